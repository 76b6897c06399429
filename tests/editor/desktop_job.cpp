#include "desktop_job.h"

#include "press_requests.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

const char *const kMainTitle = "Korvel Digital Cinema Package Export Settings:";
const char *const kMaximize = "add,maximized_vert,maximized_horz";
const char *const kUnmaximize = "remove,maximized_vert,maximized_horz";
const char *const kFullScreen = "add,fullscreen";
const char *const kLeaveFullScreen = "remove,fullscreen";

namespace {

// A window test is given 300 s in all (tests/editor/CMakeLists.txt) for up
// to four desktops and their jobs, each in a process of its own; on two
// loaded cores a server or a window manager may take a good part of it to
// start, and is waited for that long, but never past the time the test has
// left less what its jobs may still take: a desktop that does not come in
// time says why, rather than the test being stopped without a word.
const qint64 kTestMs = 300000;
const qint64 kDesktopMs = 120000;
const qint64 kJobsAfterMs = 60000;
const qint64 kLeastDesktopMs = 10000;
// A window manager that ends before it takes the display is started again,
// this many times in all.
const int kWindowManagerStarts = 4;
const int kJobMs = 60000;
// A tool that asks the X server something; it waits its turn on a loaded
// machine.
const int kToolMs = 15000;
const int kLookEveryMs = 100;
// The program acts on a click or a key it was given within this time.
const int kUntilMs = 5000;
// Reads of the same window in a row that count as settled.
const int kSettledReads = 3;

// How long this test has run: its process runs this test alone.
const QElapsedTimer kSinceTestStart = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

qint64 desktopWaitMs()
{
    return qBound(kLeastDesktopMs, kTestMs - kJobsAfterMs - kSinceTestStart.elapsed(), kDesktopMs);
}

// Runs a tool to its end; its standard output, or nothing when it failed.
QByteArray toolOutput(const QString &display, const QString &tool, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForFinished(kToolMs)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? process.readAllStandardOutput()
                                                                                   : QByteArray();
}

// How a process that ended did so, with what it said (on standard error,
// then on standard output).
QString howItEnded(QProcess &process)
{
    const QString status = process.exitStatus() == QProcess::CrashExit
                               ? QStringLiteral("it was killed or crashed")
                               : QStringLiteral("it ended with status %1").arg(process.exitCode());
    const QString said =
        QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
    return status + (said.isEmpty() ? QStringLiteral(", saying nothing") : QStringLiteral(", saying: ") + said);
}

// A value as the press plugin writes it on one line: its line ends as
// "\n", its backslashes doubled.
QString unescaped(const QString &value)
{
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            ++i;
            text += value.at(i) == QLatin1Char('n') ? QLatin1Char('\n') : value.at(i);
        } else {
            text += value.at(i);
        }
    }
    return text;
}

void stop(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

bool Seen::operator==(const Seen &other) const
{
    return id == other.id && window == other.window && border == other.border && maximized == other.maximized
           && fullScreen == other.fullScreen;
}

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

Desktop::~Desktop()
{
    stop(m_windowManager);
    stop(m_server);
}

QString Desktop::start()
{
    const int waitMs = int(desktopWaitMs());
    QElapsedTimer clock;
    clock.start();
    const QString screen = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    // Without -noreset the server resets as its last client leaves (the
    // probe below), and a window manager that connects meanwhile, as a
    // loaded machine lets it, fails to open the display.
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    if (!m_server.waitForStarted(waitMs))
        return "Xvfb cannot be started (scripts/install-deps installs it)";
    QByteArray number;
    while (!number.endsWith('\n') && clock.elapsed() < waitMs && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(kLookEveryMs);
        number += m_server.readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        return "Xvfb gave no display number in " + QString::number(clock.elapsed() / 1000) + " s"
               + (m_server.state() == QProcess::NotRunning ? "; " + howItEnded(m_server) : QString());
    }
    m_display = ":" + QString::fromLatin1(number.trimmed());
    // A loaded server may tell its number before it takes clients: a window
    // manager started then fails to open the display. So each start of one
    // waits until the server answers.
    const auto takesClients = [&]() -> QString {
        while (toolOutput(m_display, "xprop", {"-root"}).isEmpty()) {
            if (clock.elapsed() > waitMs || m_server.state() == QProcess::NotRunning)
                return "Xvfb took no client on " + m_display + " in " + QString::number(clock.elapsed() / 1000) + " s"
                       + (m_server.state() == QProcess::NotRunning ? "; " + howItEnded(m_server) : QString());
            m_server.waitForFinished(kLookEveryMs);
        }
        return QString();
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    m_windowManager.setProcessEnvironment(env);

    QString ended;
    for (int start = 0; start < kWindowManagerStarts && clock.elapsed() < waitMs; ++start) {
        const QString notServing = takesClients();
        if (!notServing.isEmpty())
            return notServing;
        m_windowManager.start("openbox", QStringList());
        if (!m_windowManager.waitForStarted(waitMs))
            return "openbox cannot be started (scripts/install-deps installs it)";
        while (clock.elapsed() < waitMs && m_windowManager.state() == QProcess::Running) {
            if (toolOutput(m_display, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"))
                return QString();
            // Waiting on the process itself, so that its end is seen.
            m_windowManager.waitForFinished(kLookEveryMs);
        }
        if (m_windowManager.state() != QProcess::NotRunning)
            break;
        ended = howItEnded(m_windowManager);
    }
    const QString why = m_windowManager.state() != QProcess::NotRunning ? QStringLiteral("it is still running")
                        : ended.isEmpty()                               ? QStringLiteral("it was not started")
                                                                        : ended;
    return QStringLiteral("openbox did not take the display %1 in %2 s: %3")
        .arg(m_display)
        .arg(clock.elapsed() / 1000)
        .arg(why);
}

bool Desktop::look(const QString &title, Seen &seen) const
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
    seen.maximized = props.contains("_NET_WM_STATE_MAXIMIZED_VERT") && props.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    seen.fullScreen = props.contains("_NET_WM_STATE_FULLSCREEN");
    // The window lies in its frame as far in as the frame's border.
    return QPoint(number(4), number(5)) == QPoint(seen.border.left(), seen.border.top());
}

bool Desktop::settled(const QString &title, Seen &seen, const std::function<bool(const Seen &)> &until) const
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

QString Desktop::activeWindow() const
{
    const QString props = QString::fromUtf8(toolOutput(m_display, "xprop", {"-root", "_NET_ACTIVE_WINDOW"}));
    const QRegularExpressionMatch id = QRegularExpression("window id # (0x[0-9a-f]+)").match(props);
    return id.hasMatch() ? id.captured(1) : QString();
}

void Desktop::move(const Seen &window, const QPoint &frame) const
{
    toolOutput(m_display, "xdotool", {"windowmove", window.id, QString::number(frame.x()), QString::number(frame.y())});
}

void Desktop::resize(const Seen &window, const QSize &size) const
{
    toolOutput(m_display, "xdotool",
               {"windowsize", window.id, QString::number(size.width()), QString::number(size.height())});
}

void Desktop::setState(const Seen &window, const char *change) const
{
    toolOutput(m_display, "wmctrl", {"-i", "-r", window.id, "-b", change});
}

void Desktop::close(const Seen &window) const
{
    toolOutput(m_display, "wmctrl", {"-i", "-c", window.id});
}

void Desktop::activate(const Seen &window) const
{
    toolOutput(m_display, "wmctrl", {"-i", "-a", window.id});
}

void Desktop::pointAt(const QPoint &at) const
{
    // A move to where the pointer is already waits for a move that never
    // comes.
    const QByteArray where = toolOutput(m_display, "xdotool", {"getmouselocation", "--shell"});
    if (where.contains("X=" + QByteArray::number(at.x()) + "\nY=" + QByteArray::number(at.y()) + "\n"))
        return;
    toolOutput(m_display, "xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

void Desktop::click(const QPoint &at) const
{
    pointAt(at);
    toolOutput(m_display, "xdotool", {"click", "1"});
}

void Desktop::wheel(const QPoint &at, int notches) const
{
    pointAt(at);
    // Buttons 4 and 5 are the wheel away from the user and towards them.
    toolOutput(m_display, "xdotool",
               {"click", "--repeat", QString::number(qAbs(notches)), "--delay", "50", notches > 0 ? "5" : "4"});
}

void Desktop::key(const QString &keys) const
{
    toolOutput(m_display, "xdotool", {"key", keys});
}

void Desktop::key(const QString &keys, int times) const
{
    QStringList arguments = {"key", "--delay", "20"};
    for (int i = 0; i < times; ++i)
        arguments << keys;
    toolOutput(m_display, "xdotool", arguments);
}

void Desktop::type(const QString &text) const
{
    toolOutput(m_display, "xdotool", {"type", "--delay", "50", text});
}

Home::Home()
{
    m_dir.write("run/.keep", "");
    QFile::setPermissions(m_dir.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setJob(QByteArray());
}

void Home::setJob(const QByteArray &more) const
{
    m_dir.write("job.xml", "<PLUGINS_GUI_TASK>\n<CPL_TITLE>Harbour</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n"
                           "<ISSUER>Issuer</ISSUER>\n<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                               + more + "</PLUGINS_GUI_TASK>\n");
}

Job::Job(const Desktop &desktop, const Home &home, Boxes boxes, const QMap<QString, QString> &environment,
         const QString &program)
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
    // The program draws without OpenGL, but on X Qt loads the system's GL
    // stack as it makes a window, for windows that may use it; some drivers
    // then keep an allocation they never free, which the sanitized program
    // would report as a leak of its own. Without a GL integration nothing
    // of the driver runs in the program, whatever the machine or the
    // developer's environment has, and every leak reported is the program's.
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    if (boxes == Boxes::Answered)
        env.insert("LUMORA_DIALOGS", "auto");
    else
        env.remove("LUMORA_DIALOGS");
    env.insert("QT_PLUGIN_PATH", LUMORA_TEST_PLUGIN_DIR);
    env.insert("QT_QPA_GENERIC_PLUGINS", "lumorapress:pbOk");
    env.insert("LUMORA_PRESS_WHEN", m_home.file("press"));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    m_program.setProcessEnvironment(env);
    m_program.start(program.isEmpty() ? QStringLiteral(LUMORA_EDITOR_BIN) : program,
                    {"Compressor", m_home.file("job.xml"), m_home.file("task.xml")});
}

Job::~Job()
{
    stop(m_program);
}

Seen Job::window(const std::function<bool(const Seen &)> &until, const QString &title) const
{
    Seen seen;
    if (!m_desktop.settled(title, seen, until))
        seen.id.clear();
    return seen;
}

bool Job::ask(const QByteArray &request) const
{
    return askRequest(m_program, m_home.file("press"), request);
}

void Job::press(const QString &button) const
{
    handRequest(m_home.file("press"), button.toUtf8());
}

bool Job::pressNow(const QString &button) const
{
    return ask(button.toUtf8());
}

bool Job::bringForward(const QString &name) const
{
    return ask("show " + name.toUtf8());
}

bool Job::choose(const QString &path) const
{
    return ask("choose " + path.toUtf8());
}

Look Job::look(const QString &name, const std::function<bool(const Look &)> &until) const
{
    QElapsedTimer clock;
    clock.start();
    Look look = lookOnce(name);
    while (look.found && until && !until(look) && clock.elapsed() < kUntilMs) {
        QThread::msleep(kLookEveryMs);
        look = lookOnce(name);
    }
    return look;
}

Look Job::lookOnce(const QString &name) const
{
    Look look;
    const QString seen = m_home.file("press.seen");
    const QString picture = m_home.file("press.png");
    QFile::remove(seen);
    QFile::remove(picture);
    if (!ask("look " + name.toUtf8()))
        return look;
    QFile file(seen);
    if (!file.open(QIODevice::ReadOnly))
        return look;
    const auto rect = [](const QStringList &n) {
        return n.size() == 5 ? QRect(n[1].toInt(), n[2].toInt(), n[3].toInt(), n[4].toInt()) : QRect();
    };
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList n = line.split(' ');
        if (n[0] == "whole")
            look.whole = rect(n);
        else if (n[0] == "shown")
            look.shown = rect(n);
        else if (n[0] == "checked")
            look.checked = n.value(1) == "1";
        else if (n[0] == "focus")
            look.focus = n.value(1) == "1";
        else if (n[0] == "holds")
            look.holds = n.value(1) == "1";
        else if (n[0] == "value")
            look.value = unescaped(line.section(' ', 1));
        else if (n[0] == "scroll" && n.size() == 3) {
            look.scroll = n[1].toInt();
            look.scrollMax = n[2].toInt();
        } else if (n[0] == "view")
            look.view = rect(n);
    }
    look.pixels.load(picture);
    look.found = true;
    return look;
}

QStringList Job::answer(const QByteArray &request) const
{
    const QString seen = m_home.file("press.seen");
    QFile::remove(seen);
    QFile file(seen);
    if (!ask(request) || !file.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList Job::fields(const QString &within) const
{
    return answer("fields " + within.toUtf8());
}

QStringList Job::stops() const
{
    return answer("stops");
}

QStringList Job::focuses() const
{
    return answer("focuses");
}

QString Job::focus() const
{
    return answer("focus").value(0);
}

int Job::ok()
{
    waitUntilTaken(m_program, m_home.file("press"));
    m_home.write("press", "");
    return ended();
}

int Job::ended()
{
    if (m_program.waitForFinished(kJobMs) && m_program.exitStatus() == QProcess::NormalExit)
        return m_program.exitCode();
    return -1;
}
