#include "app/base/system_utils.h"
#include "runtime_folder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kRunTimeoutMs = 60000;

// A private home, configuration and runtime folder for the program, so that
// instances see each other only when a test lets them share one.
class ProgramHome
{
public:
    QString path() const { return m_dir.path(); }
    QString runDir() const { return m_run.path(); }
    QString root() const { return m_dir.path() + "/Korvel Vantor"; }
    QString storeFile() const { return m_dir.path() + "/.config/KorvelLabs/Vantor.conf"; }
    QString windowStateFile() const { return root() + "/Settings/Lumora Editor.ini"; }

    void prepare(QProcess &process) const
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(path());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path());
        env.insert("XDG_CONFIG_HOME", path() + "/.config");
        env.insert("XDG_DATA_HOME", path() + "/.local/share");
        env.insert("XDG_CACHE_HOME", path() + "/.cache");
        env.insert("XDG_RUNTIME_DIR", runDir());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMORA_DIALOGS", "auto");
        for (auto it = m_extraEnv.constBegin(); it != m_extraEnv.constEnd(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    // Variables set for the program over the home's own.
    void setEnv(const QString &name, const QString &value) { m_extraEnv.insert(name, value); }

    // The lock file of the single-instance id, once a run has made it.
    QString lockFile() const
    {
        const QStringList locks = QDir(runDir()).entryList({"*.lock"}, QDir::Files | QDir::Dirs | QDir::System);
        return locks.isEmpty() ? QString() : runDir() + "/" + locks.first();
    }

    struct Result {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    Result run(const QStringList &arguments) const { return runTogether({{this, arguments}}).front(); }

    // Runs every command line as its own process in the home given with it,
    // all at the same time, and returns the results in the same order.
    static std::vector<Result> runTogether(const std::vector<std::pair<const ProgramHome *, QStringList>> &runs)
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const auto &run : runs) {
            processes.emplace_back(new QProcess);
            run.first->prepare(*processes.back());
            processes.back()->start(LUMORA_EDITOR_BIN, run.second);
        }
        std::vector<Result> results;
        for (const auto &process : processes)
            results.push_back(finish(*process));
        return results;
    }

    // The same for command lines given as the bytes a host passes: QProcess
    // takes texts and would encode them itself.
    static std::vector<Result>
    runRawTogether(const std::vector<std::pair<const ProgramHome *, std::vector<QByteArray>>> &runs);

    static Result finish(QProcess &process)
    {
        if (!process.waitForFinished(kRunTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {-1000, QByteArray(), QByteArray()};
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return {-2000, QByteArray(), process.readAllStandardError()};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // The single-instance socket of a running instance, once it listens.
    QString waitForSocket(QProcess &instance) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kRunTimeoutMs && instance.state() == QProcess::Running) {
            const QStringList sockets = QDir(runDir()).entryList({"*.sock"}, QDir::System);
            if (!sockets.isEmpty())
                return runDir() + "/" + sockets.first();
            QThread::msleep(50);
        }
        return QString();
    }

    // True once the program answers on its single-instance socket, which it
    // does only from its event loop: the job's window is up.
    bool waitForEventLoop(QProcess &instance) const;

private:
    TempDir m_dir;
    RuntimeFolder m_run{m_dir.path()};
    QMap<QString, QString> m_extraEnv;
};

QString describe(const QStringList &arguments)
{
    return arguments.isEmpty() ? QString("(none)") : "\"" + arguments.join("\" \"") + "\"";
}

QByteArray alreadyRunningLine()
{
    return QByteArray(LUMORA_EDITOR_BIN) + " is already running...\n";
}

// Sends one length-prefixed message to a peer and returns its answer.
QByteArray sendToPeer(const QString &socketPath, const QByteArray &message, quint32 announcedLength)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return "<no connection>";
    QByteArray packet;
    QDataStream(&packet, QIODevice::WriteOnly) << announcedLength;
    socket.write(packet + message);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    while (reply.size() < 3 && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply;
}

// Starts the program with exactly these argument bytes, its output going to
// the two files; -1 when it cannot be started.
pid_t spawnRaw(const ProgramHome &home, const std::vector<QByteArray> &arguments, const QByteArray &outFile,
               const QByteArray &errFile)
{
    std::vector<QByteArray> words = {QByteArray(LUMORA_EDITOR_BIN)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<QByteArray> variables;
    for (const QString &variable : home.environment().toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (const QByteArray &word : words)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);
    for (const QByteArray &variable : variables)
        envp.push_back(const_cast<char *>(variable.constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(home.path()).constData());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit code of a started program, as finish() gives it.
int waitForExit(pid_t pid)
{
    if (pid < 0)
        return -3000;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && timer.elapsed() < kRunTimeoutMs)
        QThread::msleep(20);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1000;
    }
    if (done != pid)
        return -3000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
}

QByteArray readRaw(const QByteArray &path)
{
    QByteArray bytes;
    if (std::FILE *f = std::fopen(path.constData(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, int(got));
        std::fclose(f);
    }
    return bytes;
}

bool writeRaw(const QByteArray &path, const QByteArray &bytes)
{
    std::FILE *f = std::fopen(path.constData(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    return std::fclose(f) == 0 && written;
}

std::vector<ProgramHome::Result>
ProgramHome::runRawTogether(const std::vector<std::pair<const ProgramHome *, std::vector<QByteArray>>> &runs)
{
    TempDir outputs;
    std::vector<pid_t> pids;
    for (size_t i = 0; i < runs.size(); ++i) {
        const QByteArray base = QFile::encodeName(outputs.file(QString::number(i)));
        pids.push_back(spawnRaw(*runs[i].first, runs[i].second, base + ".out", base + ".err"));
    }
    std::vector<Result> results;
    for (size_t i = 0; i < pids.size(); ++i) {
        const QByteArray base = QFile::encodeName(outputs.file(QString::number(i)));
        const int exitCode = waitForExit(pids[i]);
        results.push_back({exitCode, readRaw(base + ".out"), readRaw(base + ".err")});
    }
    return results;
}

bool ProgramHome::waitForEventLoop(QProcess &instance) const
{
    if (!instance.waitForStarted(kRunTimeoutMs))
        return false;
    const QString socketPath = waitForSocket(instance);
    if (socketPath.isEmpty())
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kRunTimeoutMs && instance.state() == QProcess::Running) {
        if (sendToPeer(socketPath, "up?", 3) == "ack")
            return true;
        QThread::msleep(100);
    }
    return false;
}

// What "-init" leaves in a fresh home: the version and core keys, every other
// key but Init with its default, and the default folder tree.
void expectInitialisedHome(const ProgramHome &home)
{
    QSettings store(home.storeFile(), QSettings::IniFormat);
    EXPECT_EQ(store.value("lumora_settings/Version").toString(), "1.2.5");
    EXPECT_EQ(store.value("lumora_settings/Core").toString(), QString::number(getCpuCount()));
    const QStringList keys = {"LumoraEditor", "LumoraSchedule", "Solvane",           "Lumora",
                              "Myrtel",       "playlist",       "Settings",          "Certs",
                              "Profiles",     "Kdms",           "Schemas",           "Database",
                              "Temp",         "DeviceList",     "MaxDecoder",        "XMLCode",
                              "Videos",       "AutoUpdateDb",   "DisplayThumbnails", "DisplayOnlyTasksForCurrentUser",
                              "Validity"};
    for (const QString &key : keys)
        EXPECT_TRUE(store.contains("lumora_settings/" + key)) << key.toStdString();
    EXPECT_FALSE(store.contains("lumora_settings/Init"));
    EXPECT_EQ(store.value("lumora_settings/Settings").toString(), home.root() + "/Settings");
    EXPECT_EQ(store.value("lumora_settings/AutoUpdateDb").toString(), "1");
    EXPECT_EQ(store.value("lumora_settings/DisplayOnlyTasksForCurrentUser").toString(), "0");
    EXPECT_EQ(store.value("lumora_settings/Database").toString(), "");
    for (const char *folder : {"Settings", "Certs", "Kdms", "Profiles", "Playlist", "Schemas", "Temp", "Temp/cache"})
        EXPECT_TRUE(QFileInfo(home.root() + "/" + folder).isDir()) << folder;
}

} // namespace

TEST(Startup, CommandLinesWithoutJobWindow)
{
    struct Case {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"-init"}, 0}, // first: its home is looked at below
        {{"-quit"}, 0},
        {{}, 255},
        {{"Compressor", "no-file"}, 255},
        {{"-init", "extra"}, 255},
        {{"-quit", "extra"}, 255},
        {{"Compressor", "no-file", ""}, 255},
        {{"Compressor", "no-file", "out.xml", "extra"}, 255},
        {{"-INIT"}, 255},
    };
    // Each command line in a home of its own, all started at once.
    std::vector<std::unique_ptr<ProgramHome>> homes;
    std::vector<std::pair<const ProgramHome *, QStringList>> runs;
    for (const Case &c : cases) {
        homes.emplace_back(new ProgramHome);
        runs.emplace_back(homes.back().get(), c.arguments);
    }
    const std::vector<ProgramHome::Result> results = ProgramHome::runTogether(runs);
    for (size_t i = 0; i < results.size(); ++i) {
        const Case &c = cases[i];
        const ProgramHome &home = *homes[i];
        const ProgramHome::Result &r = results[i];
        EXPECT_EQ(r.exitCode, c.exitCode) << describe(c.arguments).toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << describe(c.arguments).toStdString() << ": " << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.path() + "/out.xml"));
        // "-init" and "-quit" start no job and leave the window's state alone.
        if (c.exitCode == 0) {
            EXPECT_FALSE(QFileInfo::exists(home.windowStateFile())) << describe(c.arguments).toStdString();
        }
    }
    expectInitialisedHome(*homes[0]);
}

TEST(Startup, JobWhoseStartFailsEndsBeforeTheWindow)
{
    ProgramHome home;
    const QString kdms = home.path() + "/missing/Kdms";
    {
        QSettings store(home.storeFile(), QSettings::IniFormat);
        store.setValue("lumora_settings/Kdms", kdms);
    }
    const ProgramHome::Result r = home.run({"Compressor", "no-file", home.path() + "/out.xml"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.out.isEmpty());
    // One box: the job's refusal, and the folder that cannot be made with
    // the system's reason.
    const QByteArray box = "[dialog critical] LumoraSchedule: Error: Cannot read application settings.\nCannot create "
                           "folder "
                           + kdms.toUtf8() + " (No such file or directory)\n";
    EXPECT_EQ(r.err.count(box), 1) << r.err.toStdString();
    EXPECT_EQ(r.err.count("[dialog "), 1) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/out.xml"));
}

// A host passes file names as bytes. A path that does not come back as the
// same bytes once the program has read it as text in its locale names a file
// the program cannot reach: "report\xff.xml" would be read as the name of an
// unrelated "report\uFFFD.xml". Such a job is refused before it starts and
// nothing is written; every name valid in the locale is taken. (The homes make
// the job's start fail right after the arguments, so every run ends by itself.)
TEST(Startup, PathArgumentsThatDoNotSurviveTheLocaleAreRefused)
{
    const QByteArray lookalike = "report\xef\xbf\xbd.xml"; // what "report\xff.xml" reads as
    struct Case {
        QByteArray input; // inside the home, or "no-file"
        QByteArray output;
        const char *refused; // the argument the refusal names; null when the job starts
    } cases[] = {
        {"no-file", "report\xff.xml", "output"},
        {"task\xed\xa0\x80.xml", "out.xml", "input"}, // an encoded surrogate
        {"task.xml", "caf\xc3", "output"},            // a character cut short
        {"no-file", "r\xc3\xa9sum\xc3\xa9.xml", nullptr},
        {"t\xc3\xa2"
         "che.xml",
         lookalike, nullptr},
    };
    std::vector<std::unique_ptr<ProgramHome>> homes;
    std::vector<std::pair<const ProgramHome *, std::vector<QByteArray>>> runs;
    std::vector<QByteArray> stores;
    for (const Case &c : cases) {
        homes.emplace_back(new ProgramHome);
        ProgramHome &home = *homes.back();
        home.setEnv("LC_ALL", "C.UTF-8");
        QSettings(home.storeFile(), QSettings::IniFormat)
            .setValue("lumora_settings/Kdms", home.path() + "/missing/Kdms");
        const QByteArray base = QFile::encodeName(home.path()) + "/";
        ASSERT_TRUE(writeRaw(base + lookalike, "unrelated"));
        stores.push_back(readRaw(QFile::encodeName(home.storeFile())));
        runs.push_back({&home, {"Compressor", c.input == "no-file" ? c.input : base + c.input, base + c.output}});
    }
    const std::vector<ProgramHome::Result> results = ProgramHome::runRawTogether(runs);
    for (size_t i = 0; i < results.size(); ++i) {
        const Case &c = cases[i];
        const ProgramHome::Result &r = results[i];
        const QByteArray base = QFile::encodeName(homes[i]->path()) + "/";
        const std::string label = c.input.toStdString() + " " + c.output.toStdString() + ": " + r.err.toStdString();
        EXPECT_EQ(r.exitCode, 255) << label;
        EXPECT_TRUE(r.out.isEmpty()) << label;
        if (c.refused) {
            const QByteArray refusal = QByteArray(LUMORA_EDITOR_BIN) + ": the " + c.refused + " path is not a valid";
            EXPECT_TRUE(r.err.contains(refusal)) << label;
            EXPECT_NE(::access((base + c.output).constData(), F_OK), 0) << label;
            // Refused before the settings and the window exist: nothing of
            // the program's own is written either.
            EXPECT_EQ(readRaw(QFile::encodeName(homes[i]->storeFile())), stores[i]) << label;
            EXPECT_FALSE(QFileInfo::exists(homes[i]->root())) << label;
        } else {
            EXPECT_TRUE(r.err.contains("Error: Cannot read application settings.")) << label;
            EXPECT_FALSE(r.err.contains("not a valid")) << label;
        }
        EXPECT_EQ(readRaw(base + lookalike), QByteArray("unrelated")) << label;
    }
}

TEST(Startup, SecondInstanceIsRefusedWhileTheFirstRuns)
{
    ProgramHome home;
    QProcess first;
    home.prepare(first);
    first.start(LUMORA_EDITOR_BIN, {"Compressor", "no-file", home.path() + "/first.xml"});
    ASSERT_TRUE(first.waitForStarted(kRunTimeoutMs));
    const QString socketPath = home.waitForSocket(first);
    ASSERT_FALSE(socketPath.isEmpty()) << first.readAllStandardError().toStdString();

    // Only the owner may talk to the instance.
    const QFile::Permissions perms = QFileInfo(socketPath).permissions();
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    struct Case {
        QStringList arguments;
        int exitCode;
        bool printsLine;
    } cases[] = {
        {{"Compressor", "no-file", "second.xml"}, 255, true},
        {{"-quit"}, 255, true},
        {{"-init"}, 0, false},
        {{"-init", "extra"}, 255, true},
    };
    std::vector<std::pair<const ProgramHome *, QStringList>> runs;
    for (const Case &c : cases)
        runs.emplace_back(&home, c.arguments);
    const std::vector<ProgramHome::Result> results = ProgramHome::runTogether(runs);
    for (size_t i = 0; i < results.size(); ++i) {
        const Case &c = cases[i];
        const ProgramHome::Result &r = results[i];
        EXPECT_EQ(r.exitCode, c.exitCode) << describe(c.arguments).toStdString();
        EXPECT_EQ(r.out, c.printsLine ? alreadyRunningLine() : QByteArray()) << describe(c.arguments).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/second.xml"));
    // "-init" wrote its keys beside the running instance.
    EXPECT_EQ(QSettings(home.storeFile(), QSettings::IniFormat).value("lumora_settings/Version").toString(), "1.2.5");

    // The peer acknowledges messages and drops oversized ones.
    EXPECT_EQ(sendToPeer(socketPath, "hello", 5), QByteArray("ack"));
    EXPECT_EQ(sendToPeer(socketPath, "x", 0x7FFFFFFF), QByteArray());
    EXPECT_EQ(sendToPeer(socketPath, "again", 5), QByteArray("ack"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // A crashed instance leaves its lock behind; the next start takes it over.
    first.kill();
    first.waitForFinished(kRunTimeoutMs);
    const ProgramHome::Result after = home.run({"-quit"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_TRUE(after.out.isEmpty());
}

TEST(Startup, DamagedLockFilesDoNotKeepTheProgramOut)
{
    ProgramHome home;
    ASSERT_EQ(home.run({"-quit"}).exitCode, 0);
    const QString lock = home.lockFile();
    ASSERT_FALSE(lock.isEmpty());

    struct Case {
        const char *name;
        std::function<void()> damage;
    } cases[] = {
        {"empty",
         [&] {
             QFile f(lock);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         }},
        {"garbage",
         [&] {
             QFile f(lock);
             f.open(QIODevice::WriteOnly);
             f.write("\xff\xfe not a lock\n\0\1");
         }},
        {"another host",
         [&] {
             QFile f(lock);
             f.open(QIODevice::WriteOnly);
             f.write("1\nLumoraEditor\nelsewhere\n");
         }},
        {"unreadable", [&] { ::chmod(QFile::encodeName(lock).constData(), 0); }},
        {"a folder",
         [&] {
             QFile::remove(lock);
             QDir().mkdir(lock);
         }},
    };
    for (const Case &c : cases) {
        c.damage();
        const ProgramHome::Result r = home.run({"-quit"});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(QFileInfo(lock).isFile()) << c.name;
    }
}

TEST(Startup, ConcurrentStartsLeaveExactlyOneInstance)
{
    const int kStarts = 12;
    ProgramHome home;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kStarts; ++i) {
        processes.emplace_back(new QProcess);
        home.prepare(*processes.back());
        processes.back()->start(LUMORA_EDITOR_BIN,
                                {"Compressor", "no-file", home.path() + QString("/out%1.xml").arg(i)});
    }
    // All but one end, however long a loaded machine takes to start them;
    // the one left is the instance.
    std::vector<QProcess *> left;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        left.clear();
        for (const auto &process : processes) {
            if (!process->waitForFinished(0) && process->state() != QProcess::NotRunning)
                left.push_back(process.get());
        }
        if (left.size() <= 1 || timer.elapsed() >= kRunTimeoutMs)
            break;
        QThread::msleep(50);
    }
    ASSERT_EQ(left.size(), 1u) << "instances left running";
    QProcess *running = left.front();
    for (const auto &process : processes) {
        if (process.get() == running)
            continue;
        EXPECT_EQ(process->exitCode(), 255);
        EXPECT_EQ(process->readAllStandardOutput(), alreadyRunningLine());
    }
    EXPECT_TRUE(home.waitForEventLoop(*running));
    running->kill();
    running->waitForFinished(kRunTimeoutMs);
}

TEST(Startup, RuntimeFolderThatCannotBeMadeIsReportedAsSuch)
{
    ProgramHome home;
    // Nothing can be made in /proc, not even by root. (The temporary folder
    // stays usable: Qt itself falls back to it for its own runtime folder.)
    home.setEnv("XDG_RUNTIME_DIR", "/proc");
    home.setEnv("TMPDIR", home.path());
    const ProgramHome::Result r = home.run({"Compressor", "no-file", home.path() + "/out.xml"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString(); // no "already running"
    EXPECT_TRUE(r.err.contains("cannot check for a running instance")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("/proc/")) << r.err.toStdString();
}

// Inputs that used to block before the window (a FIFO, an endless device) or
// crash the program (a task nested 25,000 deep, a task file of 1 GiB, files
// whose reading needs more memory than the program may have) now give the
// default job.
TEST(Startup, HostileTaskInputsStillReachTheWindow)
{
    // Under the address sanitizer no single allocation above 16 MiB succeeds:
    // the 12 MiB files below can be read, but neither decoded whole nor
    // parsed into a text of their size. Without it they are ordinary inputs.
    const QString kTightMemory = "allocator_may_return_null=1:max_allocation_size_mb=16";
    const int kTwelveMiB = 12 << 20;
    std::vector<std::unique_ptr<ProgramHome>> homes;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<QString> inputs;
    for (int i = 0; i < 7; ++i) {
        homes.emplace_back(new ProgramHome);
        const QString base = homes.back()->path();
        switch (i) {
        case 0:
            inputs.push_back(base + "/pipe.xml");
            ::mkfifo(QFile::encodeName(inputs.back()).constData(), 0600);
            break;
        case 1: inputs.push_back("/dev/zero"); break;
        case 2: {
            inputs.push_back(base + "/deep.xml");
            QFile deep(inputs.back());
            deep.open(QIODevice::WriteOnly);
            deep.write("<PLUGINS_GUI_TASK>" + QByteArray("<a>").repeated(25000) + QByteArray("</a>").repeated(25000)
                       + "</PLUGINS_GUI_TASK>");
            break;
        }
        case 3: inputs.push_back(base); break;
        case 4: {
            // Sparse: NUL bytes that take no disk space.
            inputs.push_back(base + "/huge.xml");
            QFile huge(inputs.back());
            huge.open(QIODevice::WriteOnly);
            huge.resize(qint64(1) << 30);
            break;
        }
        case 5: {
            inputs.push_back(base + "/nul.xml");
            QFile nul(inputs.back());
            nul.open(QIODevice::WriteOnly);
            nul.resize(kTwelveMiB);
            homes.back()->setEnv("ASAN_OPTIONS", kTightMemory);
            break;
        }
        default: {
            inputs.push_back(base + "/long.xml");
            QFile text(inputs.back());
            text.open(QIODevice::WriteOnly);
            text.write("<PLUGINS_GUI_TASK><DESCRIPTION>" + QByteArray(kTwelveMiB, 'x')
                       + "</DESCRIPTION><MODE>Long</MODE></PLUGINS_GUI_TASK>");
            homes.back()->setEnv("ASAN_OPTIONS", kTightMemory);
            break;
        }
        }
        processes.emplace_back(new QProcess);
        homes.back()->prepare(*processes.back());
        processes.back()->start(LUMORA_EDITOR_BIN, {"Compressor", inputs.back(), base + "/out.xml"});
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        EXPECT_TRUE(homes[i]->waitForEventLoop(*processes[i]))
            << inputs[i].toStdString() << ": " << processes[i]->readAllStandardError().toStdString();
        processes[i]->kill();
        processes[i]->waitForFinished(kRunTimeoutMs);
        EXPECT_FALSE(QFileInfo::exists(homes[i]->path() + "/out.xml"));
    }
}
