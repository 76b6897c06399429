/*
 * Tests the program's application object in-process: the settings defaults it fills when built,
 * file-open events queued as pending files while no main window exists, the reopen bridge made on
 * activation and its path back to the application, and the single-instance check. All tests share
 * one application object, so state left by one test can remain for the next.
 */
#include "app/myapp.h"
#include "app/platform/reopen_bridge.h"
#include "app/platform/reopen_event.h"
#include "app/base/settings.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFileOpenEvent>
#include <QSignalSpy>

namespace {

// Null when the running application is not a myApp, which each test asserts against.
myApp *application()
{
    return qobject_cast<myApp *>(QCoreApplication::instance());
}

// Sees whether an event reaches the application's default handling.
class EventWatcher : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == REOpenEvent::Type)
            ++reopenEvents;
        // Returning false passes every event on to the application's default handling; the filter
        // only counts.
        return false;
    }
    int reopenEvents = 0;
};

} // namespace

TEST(ApplicationObject, FillsSettingsDefaultsWhenBuilt)
{
    ASSERT_NE(application(), nullptr);
    EXPECT_TRUE(g_settings.getSettingsFolder().endsWith("/Korvel Vantor/Settings"));
    EXPECT_EQ(g_settings.getVersion(), "1.2.5");
}

TEST(ApplicationObject, FileOpenEventsQueueWithoutMainWindow)
{
    myApp *app = application();
    ASSERT_NE(app, nullptr);
    QSignalSpy loads(app, &myApp::loadFile);
    QFileOpenEvent first(QStringLiteral("/jobs/a.xml"));
    QFileOpenEvent second(QStringLiteral("/jobs/b.xml"));
    EXPECT_TRUE(app->event(&first));
    EXPECT_TRUE(app->event(&second));
    const QStringList pending = app->getPendingFiles();
    ASSERT_GE(pending.size(), 2);
    // Only the last two entries are compared, since earlier events may already have queued files.
    EXPECT_EQ(pending.mid(pending.size() - 2), QStringList({"/jobs/a.xml", "/jobs/b.xml"}));
    EXPECT_EQ(loads.count(), 0);
}

TEST(ApplicationObject, ActivationMakesOneBridgeWhoseReopenReachesTheApplication)
{
    myApp *app = application();
    ASSERT_NE(app, nullptr);
    QEvent activate(QEvent::ApplicationActivate);
    app->event(&activate);
    ReopenBridge *bridge = app->getReopenBridge();
    ASSERT_NE(bridge, nullptr);
    // A second activation must reuse the bridge, not replace it.
    app->event(&activate);
    EXPECT_EQ(app->getReopenBridge(), bridge);

    EventWatcher watcher;
    app->installEventFilter(&watcher);
    bridge->reopen();
    // Lets a queued reopen event arrive before the count is read.
    QCoreApplication::processEvents();
    app->removeEventFilter(&watcher);
    EXPECT_EQ(watcher.reopenEvents, 1);
}

TEST(ApplicationObject, SingleInstanceIsTakenOnFirstQuestionOnly)
{
    myApp *app = application();
    ASSERT_NE(app, nullptr);
    // The lock file appears with the first isRunning call; neither call finds another instance.
    EXPECT_FALSE(QFileInfo::exists(app->lockFilePath()));
    EXPECT_FALSE(app->isRunning());
    EXPECT_TRUE(QFileInfo::exists(app->lockFilePath()));
    EXPECT_FALSE(app->isRunning());
}
