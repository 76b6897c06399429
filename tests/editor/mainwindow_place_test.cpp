// The real program under a window manager (openbox on a virtual X server):
// jobs in a row, each ended with OK, open the window where the last one left
// it, a place the user moved it to included.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <memory>

namespace {

const int kStartMs = 20000;
const int kJobMs = 60000;
const int kLookEveryMs = 100;
// Reads of the same frame place in a row that count as settled.
const int kSettledReads = 3;
const char *const kTitle = "Korvel Digital Cinema Package Export Settings:";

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

// A virtual X server of its own, on a display number it chooses, with
// openbox managing its windows.
class Desktop
{
public:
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
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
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

    // The window of that title and the place of its frame: the window's
    // place on the screen less its place inside its parent, the frame.
    // False while it is not framed by the window manager yet.
    bool framePlace(QString &window, QPoint &frame) const
    {
        const QString tree = QString::fromUtf8(toolOutput(m_display, "xwininfo", {"-root", "-tree"}));
        const QRegularExpression line("(0x[0-9a-f]+) \"" + QRegularExpression::escape(kTitle)
                                      + "\":.* \\d+x\\d+\\+(-?\\d+)\\+(-?\\d+) +\\+(-?\\d+)\\+(-?\\d+)\n");
        const QRegularExpressionMatch match = line.match(tree);
        if (!match.hasMatch())
            return false;
        const QPoint inParent(match.captured(2).toInt(), match.captured(3).toInt());
        if (inParent.isNull())
            return false;
        window = match.captured(1);
        frame = QPoint(match.captured(4).toInt(), match.captured(5).toInt()) - inParent;
        return true;
    }

    // Waits until the window is framed and its frame stays put.
    bool settledFramePlace(QString &window, QPoint &frame) const
    {
        QElapsedTimer clock;
        clock.start();
        int same = 0;
        QPoint last(-1, -1);
        while (clock.elapsed() < kJobMs && same < kSettledReads) {
            QPoint now;
            if (framePlace(window, now)) {
                same = now == last ? same + 1 : 1;
                last = now;
            }
            if (same < kSettledReads)
                QThread::msleep(kLookEveryMs);
        }
        frame = last;
        return same == kSettledReads;
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
};

struct JobPlaces {
    QPoint opened{-1, -1}; // the frame's settled place once shown
    QPoint left{-1, -1};   // and when OK was pressed
    int status = -1;       // the exit status; -1 when it did not end by itself
};

// One job in the given home: the window shows, the test looks at it and,
// with `moveTo` set, moves it, then OK is pressed.
JobPlaces runJob(const Desktop &desktop, const TempDir &home, const QPoint &moveTo)
{
    QFile::remove(home.file("press"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.file(".config"));
    env.insert("XDG_RUNTIME_DIR", home.file("run"));
    env.insert("DISPLAY", desktop.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LUMORA_DIALOGS", "auto");
    env.insert("QT_PLUGIN_PATH", LUMORA_TEST_PLUGIN_DIR);
    env.insert("QT_QPA_GENERIC_PLUGINS", "lumorapress:pbOk");
    env.insert("LUMORA_PRESS_WHEN", home.file("press"));
    program.setProcessEnvironment(env);
    program.start(LUMORA_EDITOR_BIN, {"Compressor", home.file("job.xml"), home.file("task.xml")});

    JobPlaces places;
    QString window;
    if (desktop.settledFramePlace(window, places.opened)) {
        places.left = places.opened;
        if (!moveTo.isNull()) {
            toolOutput(desktop.display(), "xdotool",
                       {"windowmove", window, QString::number(moveTo.x()), QString::number(moveTo.y())});
            if (!desktop.settledFramePlace(window, places.left))
                places.left = QPoint(-1, -1);
        }
    }
    home.write("press", "");
    if (program.waitForFinished(kJobMs) && program.exitStatus() == QProcess::NormalExit)
        places.status = program.exitCode();
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
    return places;
}

} // namespace

// The first job opens where the window manager puts it; each later one where
// the job before it left the window, never a title bar's height lower.
TEST(MainWindowPlace, EachJobOpensWhereTheLastOneLeftTheWindow)
{
    Desktop desktop;
    const QString notReady = desktop.start();
    ASSERT_TRUE(notReady.isEmpty()) << notReady.toStdString();
    TempDir home;
    home.write("run/.keep", "");
    QFile::setPermissions(home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    home.write("job.xml", "<PLUGINS_GUI_TASK>\n<CPL_TITLE>Harbour</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n"
                          "<ISSUER>Issuer</ISSUER>\n<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                          "</PLUGINS_GUI_TASK>\n");

    // The second job is moved (as a user drags the title bar) before OK.
    const QPoint moves[] = {QPoint(), QPoint(300, 200), QPoint(), QPoint()};
    QPoint left;
    for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
        SCOPED_TRACE("job " + std::to_string(i + 1));
        const JobPlaces places = runJob(desktop, home, moves[i]);
        ASSERT_NE(places.opened, QPoint(-1, -1)) << "the window was not shown and framed in time";
        ASSERT_NE(places.left, QPoint(-1, -1)) << "the moved window did not settle in time";
        ASSERT_EQ(places.status, 0);
        if (i > 0) {
            EXPECT_EQ(places.opened.x(), left.x());
            EXPECT_EQ(places.opened.y(), left.y());
        }
        if (!moves[i].isNull()) {
            EXPECT_NE(places.left, places.opened) << "the window did not move";
        }
        left = places.left;
    }
}
