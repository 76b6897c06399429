// The real program under a window manager (openbox on a virtual X server):
// jobs in a row, each ended with OK, open the window where the last one left
// it, a place the user moved it to, a maximized or full-screen state and a
// screen of another size included; nothing opens larger than its screen, and
// no message box is taller than it.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const int kStartMs = 20000;
const int kJobMs = 60000;
const int kLookEveryMs = 100;
// Reads of the same window in a row that count as settled.
const int kSettledReads = 3;
const char *const kTitle = "Korvel Digital Cinema Package Export Settings:";
const char *const kNamingTitle = "Digital Cinema Naming Convention v9";

// Runs a tool to its end within a few seconds; its standard output, or
// nothing when it failed.
QByteArray toolOutput(const QString &display, const QString &tool, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? process.readAllStandardOutput()
                                                                                   : QByteArray();
}

// A window as the window manager shows it.
struct Seen {
    QString id;
    QRect window;    // the window's own rectangle on the screen
    QMargins border; // the frame around it
    bool maximized = false;
    bool fullScreen = false;

    QRect frame() const { return window.marginsAdded(border); }
    bool operator==(const Seen &other) const
    {
        return id == other.id && window == other.window && border == other.border && maximized == other.maximized
               && fullScreen == other.fullScreen;
    }
};

std::string shown(const QRect &r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y())
        .toStdString();
}

// A virtual X server of its own, on a display number it chooses, with
// openbox managing its windows.
class Desktop
{
public:
    explicit Desktop(const QSize &screen = QSize(1280, 1024)) : m_screen(screen) {}

    ~Desktop()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Empty when the desktop is ready, else why not.
    QString start()
    {
        const QString screen = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!m_server.waitForStarted(kStartMs))
            return "Xvfb cannot be started (scripts/install-deps installs it)";
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && clock.elapsed() < kStartMs && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(kLookEveryMs);
            number += m_server.readAllStandardOutput();
        }
        if (!number.endsWith('\n'))
            return "Xvfb gave no display number";
        m_display = ":" + QString::fromLatin1(number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.start("openbox", QStringList());
        if (!m_windowManager.waitForStarted(kStartMs))
            return "openbox cannot be started (scripts/install-deps installs it)";
        clock.restart();
        while (clock.elapsed() < kStartMs && m_windowManager.state() == QProcess::Running) {
            if (toolOutput(m_display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
                return QString();
            QThread::msleep(kLookEveryMs);
        }
        return "openbox did not take the display " + m_display;
    }

    QString display() const { return m_display; }
    QRect screen() const { return QRect(QPoint(0, 0), m_screen); }

    // The window of that title as the window manager shows it: its place on
    // the screen, its frame and its state. False while it is not framed yet:
    // the window manager has not told the frame, or not put the window in it.
    bool look(const QString &title, Seen &seen) const
    {
        const QString tree = QString::fromUtf8(toolOutput(m_display, "xwininfo", {"-root", "-tree"}));
        const QRegularExpression line("(0x[0-9a-f]+) \"" + QRegularExpression::escape(title)
                                      + "\":.* (\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+) +\\+(-?\\d+)\\+(-?\\d+)\n");
        const QRegularExpressionMatch match = line.match(tree);
        if (!match.hasMatch())
            return false;
        const auto number = [&match](int i) { return match.captured(i).toInt(); };
        seen.id = match.captured(1);
        seen.window = QRect(number(6), number(7), number(2), number(3));
        const QString props =
            QString::fromUtf8(toolOutput(m_display, "xprop", {"-id", seen.id, "_NET_WM_STATE", "_NET_FRAME_EXTENTS"}));
        const QRegularExpressionMatch extents =
            QRegularExpression("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)").match(props);
        if (!extents.hasMatch())
            return false;
        // Left, right, top, bottom.
        seen.border = QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(), extents.captured(2).toInt(),
                               extents.captured(4).toInt());
        seen.maximized =
            props.contains("_NET_WM_STATE_MAXIMIZED_VERT") && props.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
        seen.fullScreen = props.contains("_NET_WM_STATE_FULLSCREEN");
        // The window lies in its frame as far in as the frame's border.
        return QPoint(number(4), number(5)) == QPoint(seen.border.left(), seen.border.top());
    }

    // Waits until the window is framed, is as `until` wants it (when given)
    // and stays as it is.
    bool settled(const QString &title, Seen &seen, const std::function<bool(const Seen &)> &until) const
    {
        QElapsedTimer clock;
        clock.start();
        int same = 0;
        Seen last;
        while (clock.elapsed() < kJobMs && same < kSettledReads) {
            Seen now;
            if (look(title, now) && (!until || until(now))) {
                same = now == last ? same + 1 : 1;
                last = now;
            }
            if (same < kSettledReads)
                QThread::msleep(kLookEveryMs);
        }
        seen = last;
        return same == kSettledReads;
    }

    // What a user does with the window manager: a drag, a resize, the
    // maximize button, the full-screen key.
    void move(const Seen &window, const QPoint &frame) const
    {
        toolOutput(m_display, "xdotool",
                   {"windowmove", window.id, QString::number(frame.x()), QString::number(frame.y())});
    }
    void resize(const Seen &window, const QSize &size) const
    {
        toolOutput(m_display, "xdotool",
                   {"windowsize", window.id, QString::number(size.width()), QString::number(size.height())});
    }
    void setState(const Seen &window, const char *change) const
    {
        toolOutput(m_display, "wmctrl", {"-i", "-r", window.id, "-b", change});
    }
    void close(const Seen &window) const { toolOutput(m_display, "wmctrl", {"-i", "-c", window.id}); }

private:
    QSize m_screen;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

const char *const kMaximize = "add,maximized_vert,maximized_horz";
const char *const kUnmaximize = "remove,maximized_vert,maximized_horz";
const char *const kFullScreen = "add,fullscreen";
const char *const kLeaveFullScreen = "remove,fullscreen";

// A home of its own for a row of jobs, with a job to open.
class Home
{
public:
    Home()
    {
        m_dir.write("run/.keep", "");
        QFile::setPermissions(m_dir.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setJob(QByteArray());
    }
    // The job the next run opens, with `more` in its task.
    void setJob(const QByteArray &more) const
    {
        m_dir.write("job.xml", "<PLUGINS_GUI_TASK>\n<CPL_TITLE>Harbour</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n"
                               "<ISSUER>Issuer</ISSUER>\n<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                                   + more + "</PLUGINS_GUI_TASK>\n");
    }
    const TempDir &dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// How a job's message boxes come: answered with their default without
// showing, or shown to the user.
enum class Boxes { Answered, Shown };

// One job of the program in a home on a desktop: started, looked at and
// acted on while the test wishes, ended with OK.
class Job
{
public:
    Job(const Desktop &desktop, const Home &home, Boxes boxes = Boxes::Answered)
        : m_desktop(desktop),
          m_home(home.dir())
    {
        QFile::remove(m_home.file("press"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.file(".config"));
        env.insert("XDG_RUNTIME_DIR", m_home.file("run"));
        env.insert("DISPLAY", desktop.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        if (boxes == Boxes::Answered)
            env.insert("LUMORA_DIALOGS", "auto");
        else
            env.remove("LUMORA_DIALOGS");
        env.insert("QT_PLUGIN_PATH", LUMORA_TEST_PLUGIN_DIR);
        env.insert("QT_QPA_GENERIC_PLUGINS", "lumorapress:pbOk");
        env.insert("LUMORA_PRESS_WHEN", m_home.file("press"));
        m_program.setProcessEnvironment(env);
        m_program.start(LUMORA_EDITOR_BIN, {"Compressor", m_home.file("job.xml"), m_home.file("task.xml")});
    }

    ~Job()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    // The main window (or the window of that title) once it is shown and
    // framed, is as `until` wants it and stays so; an empty id when it did
    // not come to that in time.
    Seen window(const std::function<bool(const Seen &)> &until = nullptr, const QString &title = kTitle) const
    {
        Seen seen;
        if (!m_desktop.settled(title, seen, until))
            seen.id.clear();
        return seen;
    }

    // Presses a button of the shown windows (a test that opens a dialog).
    void press(const QString &button) const
    {
        // The file is put in place whole: the program must never read it
        // half-written (empty, which would ask for OK).
        m_home.write("press.new", button.toUtf8());
        QDir().rename(m_home.file("press.new"), m_home.file("press"));
    }

    // Presses OK, once a button asked for before has been pressed; the exit
    // status, or -1 when the program did not end.
    int ok()
    {
        QElapsedTimer clock;
        clock.start();
        while (QFile::exists(m_home.file("press")) && clock.elapsed() < kJobMs)
            QThread::msleep(kLookEveryMs);
        m_home.write("press", "");
        if (m_program.waitForFinished(kJobMs) && m_program.exitStatus() == QProcess::NormalExit)
            return m_program.exitCode();
        return -1;
    }

private:
    const Desktop &m_desktop;
    const TempDir &m_home;
    QProcess m_program;
};

#define START_DESKTOP(desktop)                                                                                         \
    do {                                                                                                               \
        const QString notReady = (desktop).start();                                                                    \
        ASSERT_TRUE(notReady.isEmpty()) << notReady.toStdString();                                                     \
    } while (false)

} // namespace

// The first job opens where the window manager puts it; each later one where
// the job before it left the window, never a title bar's height lower.
TEST(MainWindowPlace, EachJobOpensWhereTheLastOneLeftTheWindow)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;

    // The second job is moved (as a user drags the title bar) before OK.
    const QPoint moves[] = {QPoint(), QPoint(300, 200), QPoint(), QPoint()};
    QPoint left;
    for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
        SCOPED_TRACE("job " + std::to_string(i + 1));
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty()) << "the window was not shown and framed in time";
        Seen leaving = opened;
        if (!moves[i].isNull()) {
            desktop.move(opened, moves[i]);
            leaving = job.window([&](const Seen &s) { return s.frame() != opened.frame(); });
            ASSERT_FALSE(leaving.id.isEmpty()) << "the moved window did not settle in time";
            EXPECT_NE(leaving.frame().topLeft(), opened.frame().topLeft()) << "the window did not move";
        }
        ASSERT_EQ(job.ok(), 0);
        if (i > 0) {
            EXPECT_EQ(opened.frame().x(), left.x());
            EXPECT_EQ(opened.frame().y(), left.y());
        }
        left = leaving.frame().topLeft();
    }
}

// A job ended maximized or full screen opens so again; leaving that state
// gives back the normal place and size the window had before.
TEST(MainWindowPlace, MaximizedAndFullScreenJobsOpenSoAndKeepTheNormalPlace)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;

    QRect normal;
    {
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, QSize(900, 700));
        desktop.move(opened, QPoint(200, 150));
        normal =
            job.window([&](const Seen &s) { return s.window.size() == QSize(900, 700) && s.frame() != opened.frame(); })
                .window;
        ASSERT_FALSE(normal.isNull()) << "the window was not resized and moved";
        ASSERT_EQ(job.ok(), 0);
    }
    // Each job opens in the state the last one ended in, leaves it, shows the
    // normal place and size, and ends in the next state.
    const struct Step {
        const char *opensIn;
        bool (*inState)(const Seen &);
        const char *leave;
        const char *enter;
    } steps[] = {
        {"normal", [](const Seen &s) { return !s.maximized && !s.fullScreen; }, nullptr, kMaximize},
        {"maximized", [](const Seen &s) { return s.maximized; }, kUnmaximize, kFullScreen},
        {"full screen", [](const Seen &s) { return s.fullScreen; }, kLeaveFullScreen, nullptr},
    };
    const auto isNormal = [](const Seen &s) { return !s.maximized && !s.fullScreen; };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string("opens ") + step.opensIn);
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_TRUE(step.inState(seen)) << "opened " << shown(seen.window);
        if (step.leave) {
            desktop.setState(seen, step.leave);
            seen = job.window(isNormal);
            ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        }
        EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
        if (step.enter) {
            desktop.setState(seen, step.enter);
            ASSERT_FALSE(job.window([&](const Seen &s) { return !isNormal(s); }).id.isEmpty())
                << "the window manager did not change the state";
        }
        ASSERT_EQ(job.ok(), 0);
    }
}

// A window left large, or maximized, on a large screen opens whole on a
// smaller one, and leaving the maximized state keeps it whole.
TEST(MainWindowPlace, AJobFromALargerScreenOpensWithinTheSmallerOne)
{
    Home home;
    const QSize large(3840, 2160);
    const QSize small(1280, 1024);
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "resized");
        {
            Desktop desktop(large);
            START_DESKTOP(desktop);
            Job job(desktop, home);
            const Seen opened = job.window();
            ASSERT_FALSE(opened.id.isEmpty());
            desktop.resize(opened, QSize(2400, 1500));
            desktop.move(opened, QPoint(1000, 500));
            const Seen seen = job.window(
                [&](const Seen &s) { return s.window.size() == QSize(2400, 1500) && s.frame() != opened.frame(); });
            ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
            if (maximized) {
                desktop.setState(seen, kMaximize);
                ASSERT_FALSE(job.window([](const Seen &s) { return s.maximized; }).id.isEmpty());
            }
            ASSERT_EQ(job.ok(), 0);
        }
        Desktop desktop(small);
        START_DESKTOP(desktop);
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_EQ(seen.maximized, maximized);
        if (maximized) {
            desktop.setState(seen, kUnmaximize);
            seen = job.window([](const Seen &s) { return !s.maximized; });
            ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        }
        EXPECT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
        ASSERT_EQ(job.ok(), 0);
    }
}

// On a 1024x768 screen the window of a first job and the naming dialog open
// whole (OK and Cancel on the screen), the dialog at its own size, also when
// the window lies partly off the screen.
TEST(MainWindowPlace, OnASmallScreenTheWindowAndTheNamingDialogFit)
{
    Desktop desktop(QSize(1024, 768));
    START_DESKTOP(desktop);
    Home home;
    Job job(desktop, home);
    const Seen window = job.window();
    ASSERT_FALSE(window.id.isEmpty());
    EXPECT_TRUE(desktop.screen().contains(window.frame())) << "frame " << shown(window.frame());

    desktop.move(window, QPoint(-300, 200));
    ASSERT_FALSE(job.window([](const Seen &s) { return s.frame().left() < 0; }).id.isEmpty());
    job.press("pbEditWithDcnc");
    const Seen dialog = job.window(nullptr, kNamingTitle);
    ASSERT_FALSE(dialog.id.isEmpty()) << "the naming dialog was not shown";
    EXPECT_TRUE(desktop.screen().contains(dialog.frame())) << "frame " << shown(dialog.frame());
    EXPECT_EQ(dialog.window.size(), QSize(1016, 661));
    job.press("pb_cancel");
    EXPECT_EQ(job.ok(), 0);
}

// A window left wholly on a large screen opens wholly on a smaller one at
// the size it had, though its place would still show a corner of it there.
TEST(MainWindowPlace, AWindowLeftWhollyOnALargerScreenOpensWholeOnASmallerOne)
{
    Home home;
    const QSize left(1000, 560);
    {
        Desktop desktop(QSize(1920, 1080));
        START_DESKTOP(desktop);
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, left);
        desktop.move(opened, QPoint(900, 500));
        const Seen seen =
            job.window([&](const Seen &s) { return s.window.size() == left && s.frame() != opened.frame(); });
        ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
        ASSERT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
        ASSERT_EQ(job.ok(), 0);
    }
    Desktop desktop(QSize(1024, 768));
    START_DESKTOP(desktop);
    Job job(desktop, home);
    const Seen seen = job.window();
    ASSERT_FALSE(seen.id.isEmpty());
    EXPECT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
    EXPECT_EQ(seen.window.size(), left);
    ASSERT_EQ(job.ok(), 0);
}

// A maximized job's normal place at the top of the screen comes back where
// it was, and a job that went full screen from maximized leaves full screen
// for that normal place.
TEST(MainWindowPlace, TheNormalPlaceAtTheTopComesBackExactly)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;
    QRect normal;
    {
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, QSize(900, 700));
        // The window goes where its frame's top is the screen's.
        desktop.move(opened, QPoint(300, opened.border.top()));
        const Seen seen = job.window(
            [&](const Seen &s) { return s.window.size() == QSize(900, 700) && s.frame() != opened.frame(); });
        ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
        ASSERT_EQ(seen.frame().top(), 0) << "frame " << shown(seen.frame());
        normal = seen.window;
        desktop.setState(seen, kMaximize);
        ASSERT_FALSE(job.window([](const Seen &s) { return s.maximized; }).id.isEmpty());
        ASSERT_EQ(job.ok(), 0);
    }
    const auto isNormal = [](const Seen &s) { return !s.maximized && !s.fullScreen; };
    {
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_TRUE(seen.maximized);
        desktop.setState(seen, kUnmaximize);
        seen = job.window(isNormal);
        ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
        desktop.setState(seen, kMaximize);
        seen = job.window([](const Seen &s) { return s.maximized; });
        ASSERT_FALSE(seen.id.isEmpty());
        desktop.setState(seen, kFullScreen);
        ASSERT_FALSE(job.window([](const Seen &s) { return s.fullScreen; }).id.isEmpty());
        ASSERT_EQ(job.ok(), 0);
    }
    Job job(desktop, home);
    Seen seen = job.window();
    ASSERT_FALSE(seen.id.isEmpty());
    EXPECT_TRUE(seen.fullScreen);
    desktop.setState(seen, kLeaveFullScreen);
    seen = job.window([](const Seen &s) { return !s.fullScreen; });
    ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
    EXPECT_FALSE(seen.maximized);
    EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
    ASSERT_EQ(job.ok(), 0);
}

// The start warning naming seven left-out timed-text files under a deep
// folder fits a small screen: its list scrolls, its buttons are on the
// screen, and closing it lets the job go on.
TEST(MainWindowPlace, TheStartWarningFitsASmallScreen)
{
    Home home;
    QString deep = home.dir().path();
    for (const char *folder :
         {"timed-text-of-the-feature", "reels-delivered-by-the-subtitle-house", "second-delivery-after-the-review",
          "english-for-the-hearing-impaired", "closed-captions-and-open-subtitles",
          "version-three-approved-by-the-distributor", "checked-again-after-the-conform-of-the-last-reel",
          "kept-for-the-archive-of-the-release", "copied-from-the-delivery-drive-of-the-laboratory",
          "to-be-packaged-with-the-original-version", "second-territory-of-the-release-with-its-own-ratings",
          "burned-in-for-the-festival-screening-copies", "corrected-spelling-of-the-names-in-the-end-credits",
          "matched-to-the-final-picture-lock-of-the-editor", "exported-from-the-subtitle-authoring-tool-again"})
        deep += QLatin1Char('/') + QLatin1String(folder);
    QByteArray subs;
    for (int reel = 1; reel <= 7; ++reel) {
        subs += "<SUB>\n<FILE>" + QStringLiteral("%1/feature-reel-%2-subtitles.xml").arg(deep).arg(reel).toUtf8()
                + "</FILE>\n<POS>0</POS>\n<TYPE>Subtitle</TYPE>\n</SUB>\n";
    }
    home.setJob("<SUBS>\n" + subs + "</SUBS>\n");
    for (const QSize screen : {QSize(1024, 768), QSize(800, 600)}) {
        SCOPED_TRACE(shown(QRect(QPoint(), screen)));
        Desktop desktop(screen);
        START_DESKTOP(desktop);
        Job job(desktop, home, Boxes::Shown);
        const Seen box = job.window(nullptr, "Vantor");
        ASSERT_FALSE(box.id.isEmpty()) << "the warning was not shown";
        EXPECT_TRUE(desktop.screen().contains(box.frame())) << "frame " << shown(box.frame());
        desktop.close(box);
        ASSERT_FALSE(job.window().id.isEmpty()) << "the window did not come after the warning";
        EXPECT_EQ(job.ok(), 0);
    }
}
