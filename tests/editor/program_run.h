// The real program run as the host runs it, for tests that look at what a
// job leaves: its exit status, its standard channels and its files.
#pragma once

#include "press_requests.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

const int kRunTimeoutMs = 60000;

// A job with every text OK asks for; the rest of it is the default job.
const QByteArray kJob = "<PLUGINS_GUI_TASK>\n<CPL_TITLE>Harbour</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n"
                        "<ISSUER>Issuer</ISSUER>\n<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                        "</PLUGINS_GUI_TASK>\n";

// Exit status of a program child that could not drop root.
const int kCannotDropRoot = 99;

// The program's process, started with SIGXFSZ at its default as a shell
// leaves it; with `asNormalUser` as nobody when the test runs as root, and
// with a `fileSizeLimit` above 0 allowed files of that many bytes only.
class ProgramProcess : public QProcess
{
public:
    bool asNormalUser = false;
    rlim_t fileSizeLimit = 0;

protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, SIG_DFL);
        if (asNormalUser && !dropRoot().isEmpty())
            ::_exit(kCannotDropRoot);
        struct rlimit limit;
        if (fileSizeLimit > 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
};

// The program in a home, configuration and runtime folder of its own,
// headless, with its message boxes answered and printed on standard error;
// with `button` set, that button of its window is pressed once it shows.
class Program
{
public:
    explicit Program(const QString &button = QString())
    {
        QDir().mkpath(m_home.file("run"));
        QFile::setPermissions(m_home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.file(".config"));
        env.insert("XDG_RUNTIME_DIR", m_home.file("run"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMORA_DIALOGS", "auto");
        // The leak checker of a sanitized build lists its suppressions on
        // standard error at exit; that list is not the program's output.
        env.insert("LSAN_OPTIONS", "print_suppressions=0");
        if (!button.isEmpty()) {
            env.insert("QT_PLUGIN_PATH", LUMORA_TEST_PLUGIN_DIR);
            env.insert("QT_QPA_GENERIC_PLUGINS", "lumorapress:" + button);
        }
        m_process.setProcessEnvironment(env);
    }

    const TempDir &home() const { return m_home; }
    // The file the press plugin takes its requests from.
    QString pressFile() const { return m_home.file("press"); }

    // Later starts press their buttons only as asked: an empty press file
    // asks for the next one (see the press plugin).
    void pressWhenAsked() { setEnvironment("LUMORA_PRESS_WHEN", pressFile()); }

    // Hands the running program `request` (see the press plugin) and waits
    // until it has taken it; false when it ended first or did not take it
    // in time.
    bool ask(const QByteArray &request) { return askRequest(m_process, pressFile(), request); }

    // Later starts have `name` set to `value` in their environment.
    void setEnvironment(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }

    void start(const QStringList &arguments) { m_process.start(LUMORA_EDITOR_BIN, arguments); }

    // Later starts run as a normal user whose files may hold `bytes` only
    // (any size for 0).
    void limitFileSize(rlim_t bytes)
    {
        m_process.asNormalUser = true;
        m_process.fileSizeLimit = bytes;
    }

    // Waits until standard error holds `text`, `times` times; false when the
    // program ends first or not in time.
    bool waitForError(const QByteArray &text, int times = 1)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kRunTimeoutMs) {
            m_err += m_process.readAllStandardError();
            if (m_err.count(text) >= times)
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForFinished(100);
        }
        return false;
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Kills the program when it still runs.
    void finishNow()
    {
        if (running()) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_err += m_process.readAllStandardError();
    }
    QString exitText() const
    {
        return m_process.exitStatus() == QProcess::CrashExit ? QStringLiteral("ended by a signal")
                                                             : QStringLiteral("exit %1").arg(m_process.exitCode());
    }

    // The exit status, or -1 when the program did not end by itself in time.
    // `meanwhile` runs every tenth of a second while the program runs.
    int finish(const std::function<void()> &meanwhile = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        bool ended = false;
        while (!ended && clock.elapsed() < kRunTimeoutMs) {
            if (meanwhile)
                meanwhile();
            ended = m_process.waitForFinished(100) || m_process.state() == QProcess::NotRunning;
        }
        if (!ended) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_out = m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return ended && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QByteArray out() const { return m_out; }
    QByteArray err() const { return m_err; }
    // Forgets what earlier runs wrote, before the next start.
    void forgetOutput()
    {
        m_out.clear();
        m_err.clear();
    }

private:
    TempDir m_home;
    ProgramProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool isTaskDocument(const QByteArray &bytes)
{
    return bytes.startsWith("<PLUGINS_GUI_TASK>\n<DESCRIPTION>") && bytes.endsWith("</PLUGINS_GUI_TASK>\n");
}

// What the offscreen platform of these runs says of itself on standard error
// when the window is raised and shown (a display's platform says nothing):
// not the program's output.
inline QByteArray withoutPlatformNotices(QByteArray err)
{
    for (const char *notice :
         {"This plugin does not support raise()\n", "This plugin does not support propagateSizeHints()\n"})
        err.replace(notice, "");
    return err;
}
