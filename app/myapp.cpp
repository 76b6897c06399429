/*
 * Builds the application object. Construction fills in the settings defaults and starts the dci
 * library; destruction releases the reopen bridge and then stops that library. event() creates the
 * bridge on the first activation. It turns file-open requests into loadFile signals, or queues
 * them in pendingFiles while there is no main window, and shows that window on a reopen event.
 */
#include "app/myapp.h"

#include "app/platform/reopen_bridge.h"
#include "app/platform/reopen_event.h"
#include "app/base/settings.h"
#include <zovadu/dci.h>

#include <QFileOpenEvent>
#include <QWidget>

myApp::myApp(const QString &id, int &argc, char **argv) : QtSingleApplication(id, argc, argv)
{
    connect(this, &QCoreApplication::aboutToQuit, this, &myApp::myabout_to_quit);
    g_settings.setDefaults(QLatin1String(kApplicationName));
    dci_init();
}

myApp::~myApp()
{
    releaseReopenBridge();
    dci_cleanup();
}

bool myApp::event(QEvent *e)
{
    // The bridge is made on the first activation only; createReopenBridge also refuses a second
    // one.
    if (e->type() == QEvent::ApplicationActivate && !reopenBridge)
        createReopenBridge();
    if (e->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent *>(e)->file();
        if (mainWindow)
            emit loadFile(path);
        else
            pendingFiles.append(path);
        // Consumed here, so the base class never sees a file-open event.
        return true;
    }
    // A reopen event is not consumed and still reaches the base handler.
    if (e->type() == REOpenEvent::Type && mainWindow)
        mainWindow->setVisible(true);
    return QtSingleApplication::event(e);
}

void myApp::quitApplication()
{
    QCoreApplication::quit();
}

void myApp::myabout_to_quit() {}

void myApp::createReopenBridge()
{
    if (reopenBridge)
        return;
    reopenBridge = new ReopenBridge(this);
}

void myApp::releaseReopenBridge()
{
    // Deleting null does nothing, so this also works when no bridge was ever made.
    delete reopenBridge;
    reopenBridge = nullptr;
}
