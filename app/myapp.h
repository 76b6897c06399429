#pragma once

#include "app/qtsingleapplication.h"

#include <QStringList>

class ReopenBridge;
class QWidget;

// The program's application object: one instance per user (through
// QtSingleApplication), fills the settings record with its defaults, starts
// and stops the security library and receives file-open and reopen events.
class myApp : public QtSingleApplication
{
    Q_OBJECT

public:
    myApp(const QString &id, int &argc, char **argv);
    ~myApp() override;

    bool event(QEvent *event) override;

    QStringList getPendingFiles() const { return pendingFiles; }
    ReopenBridge *getReopenBridge() const { return reopenBridge; }

    virtual void quitApplication();

signals:
    void loadFile(const QString &path);

public slots:
    void myabout_to_quit();

private:
    void createReopenBridge();
    void releaseReopenBridge();

    QWidget *mainWindow = nullptr; // not owned; never set in this program
    ReopenBridge *reopenBridge = nullptr;
    QStringList pendingFiles;
};
