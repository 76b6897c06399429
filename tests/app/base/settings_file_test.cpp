// Settings files written through the program's own replacement: read back by
// QSettings as the QSettings writer would have written them, kept whole
// when a write fails, and never held up for long by a lock.
#include "app/base/ini_text.h"
#include "app/base/settings_file.h"

#include "app/base/fd_io.h"
#include "app/base/settings_path.h"
#include "app/base/settings_problems.h"
#include "call_kill.h"
#include "child_run.h"
#include "file_size_limit.h"
#include "own_mounts.h"
#include "proc_self.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool makeOld(const QString &path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A lock file holding `text`, dated a minute back.
void writeLock(const QString &path, const QByteArray &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    makeOld(path);
}

// What the link at `path` says; empty for anything else.
QByteArray linkText(const QString &path)
{
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return size < 0 ? QByteArray() : QByteArray(text, int(size));
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The address space the process takes now, in bytes; -1 when unknown.
qint64 addressSpaceBytes()
{
    const qint64 kib = procSelfField("status", "VmSize:");
    return kib < 0 ? -1 : kib * 1024;
}

// The host name a writer of this host puts in its lock.
QByteArray localHost()
{
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? QByteArray(name) : QByteArray();
}

// A settings file of `size` bytes: a few keys, then one section of tiny
// lines "=" (the shape with the most lines a file of that size can hold,
// each a key that the next one replaces).
QString writeTinyLines(const TempDir &dir, qint64 size)
{
    const QByteArray head = "[lumora_settings]\nCore=4\n[s]\n";
    QByteArray bytes = head + QByteArray("=\n").repeated(int((size - head.size()) / 2));
    bytes += QByteArray(int(size - bytes.size()), '\n');
    return dir.write("Vantor.conf", bytes);
}

} // namespace

// A file the size limit takes, of the shape that makes the most entries, is
// read in a few times its size: under a limit of the address space four
// times the file above what the process takes, its keys are read.
TEST(SettingsFile, AFileOfTinyLinesUnderTheLimitIsReadInAFewTimesItsSize)
{
    TempDir dir;
    const qint64 size = kMaxSettingsFileBytes - 4;
    const QString path = writeTinyLines(dir, size);
    const ChildRun run = runInChild(
        [size] {
            const qint64 now = addressSpaceBytes();
            const struct rlimit limit = {rlim_t(now + 4 * size), rlim_t(now + 4 * size)};
            return now > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0 ? QString() : QStringLiteral("no limit set");
        },
        [path] {
            const SettingsFile store(path);
            if (!store.wasRead())
                return QStringLiteral("not read: %1").arg(store.readError());
            const QString core = store.value("lumora_settings/Core").toString();
            return core == "4" ? QString() : QStringLiteral("Core reads %1").arg(core);
        },
        kChildTimeoutMs);
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

// The files the size limit takes whose readings cost the most for their
// size: one key holding a list of one-letter items, one of them an "@" form
// (QSettings makes each item a value of its own), and keys of one letter in
// many sections (each a key of its own). At the limit, each is opened, its
// value taken, and rewritten with one key set (the rewrite reads the file
// again under its lock), under a limit of the address space above what the
// process takes: the list within what ten times a file of 16 MiB allowed,
// the keys within 40 times the file (their reading takes about 28 times, and
// the rewrite of a file that has not changed holds no second one).
TEST(SettingsFile, TheCostliestShapesUnderTheLimitAreReadWithinTheirBudget)
{
    // Room for the key the rewrite adds.
    constexpr qint64 kRoom = 64;
    QByteArray list = "MainWindow_qsLastSubtitleFile=@a";
    while (list.size() + 2 <= kMaxSettingsFileBytes - kRoom)
        list += ",a";
    const int items = int(list.count(',')) + 1;
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray keys;
    for (int n = 0; keys.size() + 16 <= kMaxSettingsFileBytes - kRoom; ++n) {
        if (n % letters.size() == 0)
            keys += "[" + QByteArray::number(n / letters.size(), 36) + "]\n";
        keys += letters.at(n % letters.size()) + QByteArray("=\n");
    }
    keys += "[0]\nz=1\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 budget;
        const char *key;
        std::function<bool(const QVariant &)> read;
    } const cases[] = {
        {"a list with an @ item", list, qint64(160) << 20, "MainWindow_qsLastSubtitleFile",
         [items](const QVariant &value) { return value.toList().size() == items; }},
        {"keys of one letter", keys, 40 * kMaxSettingsFileBytes, "0/z",
         [](const QVariant &value) { return value.toString() == "1"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write("Lumora Editor.ini", c.bytes);
        const ChildRun run = runInChild(
            [&c] {
                const qint64 now = addressSpaceBytes();
                const struct rlimit limit = {rlim_t(now + c.budget), rlim_t(now + c.budget)};
                return now > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0 ? QString() : QStringLiteral("no limit set");
            },
            [&] {
                SettingsFile file(path);
                if (!file.wasRead())
                    return QStringLiteral("not read: %1").arg(file.readError());
                if (!c.read(file.value(c.key)))
                    return QStringLiteral("not read as written");
                file.setValue("lumora_settings/Validity", "2031-01-01");
                return file.sync() ? QString() : QStringLiteral("not rewritten: %1").arg(file.errorText());
            },
            kChildTimeoutMs);
        ASSERT_TRUE(run.ran) << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
    }
}

// A rewrite that would make the file larger than the limit (and so a file
// that no later run reads) is refused as any failed write: named, and the
// file kept as it was.
TEST(SettingsFile, ARewritePastTheLimitIsRefusedAndTheFileKept)
{
    TempDir dir;
    QByteArray bytes = "[lumora_settings]\nVersion=1.2.5\n; ";
    bytes += QByteArray(int(kMaxSettingsFileBytes - 100 - bytes.size() - 1), 'x');
    bytes += '\n';
    const QString path = dir.write("Vantor.conf", bytes);
    takeSettingsFileProblems();
    {
        SettingsFile store(path);
        store.setValue("lumora_settings/Validity", QString(200, 'v'));
    }
    const std::string reason = "it cannot be replaced: the new text would be larger than 2 MiB";
    EXPECT_EQ(takeSettingsFileProblems().join('\n').toStdString(),
              "Cannot write settings file " + path.toStdString() + " (" + reason + ").");
    EXPECT_TRUE(contentOf(path) == bytes);
    SettingsFile store(path);
    store.setValue("lumora_settings/Version", "1.2.6");
    EXPECT_TRUE(store.sync()) << store.errorText().toStdString();
    EXPECT_EQ(store.value("lumora_settings/Version").toString(), "1.2.6");
}

// Keys and values of every kind the program stores, and texts that need the
// format's escapes: QSettings reads back what was written, and for a new
// file the text is the very one its own writer makes.
TEST(IniText, QSettingsReadsBackWhatItsOwnWriterWouldHaveWritten)
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    const QMap<QString, QVariant> keys = {
        {"lumora_settings/Version", "1.2.5"},
        {"lumora_settings/playlist", "/home/u/Korvel Vantor/Playlist"},
        {"MainWindow_geometry", bytes},
        {"MainWindow_windowSize", QSize(1024, 768)},
        {"LutType", 2},
        {"sameLutForRgb", true},
        {"R/gamma", "2.20"},
        {"matrix/0_0", "0.412391"},
        {"a/b/c", "deeper"},
        {"studios", QStringList{"Ab", "C,d", "@e"}},
        {"one", QStringList{"only"}},
        {"none", QStringList{}},
        {"quoted", " lead, \"quote\" = ; trail "},
        {"escapes", QString::fromUtf8("tab\there\nline\\ caf\xc3\xa9 1\xe2\x82\xac"
                                      "a")},
        {"at", "@not a type"},
        {"General/x", "section named General"},
        {QString::fromUtf8("k\xc3\xa9y w\xe2\x82\xacird"), "odd key"},
        {"empty", QString()},
    };
    TempDir dir;
    const QString ours = dir.write("ours.ini", iniText(keys));
    const QString theirs = dir.file("theirs.ini");
    {
        QSettings qsettings(theirs, QSettings::IniFormat);
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            qsettings.setValue(it.key(), it.value());
    }
    EXPECT_EQ(contentOf(ours).toStdString(), contentOf(theirs).toStdString());
    const QSettings read(ours, QSettings::IniFormat);
    EXPECT_EQ(read.allKeys().size(), keys.size());
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        const QVariant back = read.value(it.key());
        if (it.value().userType() == QMetaType::QStringList)
            EXPECT_EQ(back.toStringList(), it.value().toStringList()) << it.key().toStdString();
        else if (it.value().userType() == QMetaType::QByteArray || it.value().userType() == QMetaType::QSize)
            EXPECT_EQ(back, it.value()) << it.key().toStdString();
        else
            EXPECT_EQ(back.toString(), it.value().toString()) << it.key().toStdString();
    }
}

// A write keeps the keys others wrote meanwhile, and a failed one (a
// file-size limit with SIGXFSZ ignored, as the program runs) leaves the file
// exactly as it was and says why.
TEST(SettingsFile, AFailedWriteKeepsTheOldFileAndAWriteKeepsOtherKeys)
{
    TempDir dir;
    const QString path = dir.file("Settings/Lumora Editor.ini");
    QDir().mkpath(dir.file("Settings"));
    SettingsFile mine(path);
    {
        QSettings other(path, QSettings::IniFormat);
        other.setValue("filler", QByteArray(4000, 'f'));
        other.setValue("kept", "by another writer");
    }
    mine.setValue("MainWindow_windowSize", QSize(800, 600));
    EXPECT_EQ(mine.value("MainWindow_windowSize").toSize(), QSize(800, 600));
    ASSERT_TRUE(mine.sync()) << mine.errorText().toStdString();
    {
        const QSettings read(path, QSettings::IniFormat);
        EXPECT_EQ(read.value("kept").toString(), QString("by another writer"));
        EXPECT_EQ(read.value("MainWindow_windowSize").toSize(), QSize(800, 600));
    }

    const QByteArray old = contentOf(path);
    bool synced = true;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.active());
        SettingsFile later(path);
        later.setValue("MainWindow_qsLastSubtitleFile", "/a/b.xml");
        synced = later.sync();
        EXPECT_EQ(later.errorText().toStdString(), "File too large");
    }
    EXPECT_FALSE(synced);
    EXPECT_EQ(contentOf(path), old);
    EXPECT_EQ(entries(dir.file("Settings")), QStringList("Lumora Editor.ini"));
}

// Every lock shape that once held a job: the chain two kills leave (a lock
// naming a dead process, an empty ".rmlock" after it, just made), a lock of
// another host, a read-only lock of a dead process, a folder, a dangling
// link, and a lock a live writer keeps (waited for a few seconds). The stale
// ones go and the file is written; what is no regular file, or is held,
// stays and is named, and the file keeps its content. Files beside it that
// the program did not make stay, whatever their names: a user's copies, and
// what QSettings' own writers may have left.
TEST(SettingsFile, NoLockHoldsAWriteForMoreThanAFewSeconds)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray dead = "4194305\nLumoraEditor\n" + QByteArray(host) + "\n";
    struct Case {
        const char *name;
        std::function<void(const QString &lock)> make;
        bool written;
    } const cases[] = {
        {"two kills",
         [&](const QString &lock) {
             writeLock(lock, dead);
             QFile(lock + ".rmlock").open(QIODevice::WriteOnly);
         },
         true},
        {"another host", [](const QString &lock) { writeLock(lock, "4194305\nLumoraEditor\nsomewhere-else\n"); }, true},
        {"read-only",
         [&](const QString &lock) {
             writeLock(lock, dead);
             ::chmod(QFile::encodeName(lock).constData(), 0444);
         },
         true},
        {"a folder", [](const QString &lock) { QDir().mkpath(lock); }, false},
        {"a dangling link", [](const QString &lock) { QFile::link("nowhere", lock); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write("Vantor.conf", "[lumora_settings]\nVersion=1.2.5\n");
        const QString lock = path + ".lock";
        c.make(lock);
        dir.write("Vantor.conf.zSNfuB", "[lumora_settings]\nVers");
        dir.write("Vantor.conf.backup1", "a user's copy");
        dir.write("Vantor.conf.backup", "a user's copy");
        dir.write("Vantor.conf.Backup", "a user's copy");
        SettingsFile store(path);
        store.setValue("lumora_settings/Core", "4");
        EXPECT_EQ(store.sync(), c.written) << store.errorText().toStdString();
        const QSettings read(path, QSettings::IniFormat);
        EXPECT_EQ(read.value("lumora_settings/Core").toString(), c.written ? QString("4") : QString());
        EXPECT_EQ(read.value("lumora_settings/Version").toString(), QString("1.2.5"));
        if (c.written) {
            EXPECT_EQ(entries(dir.path()), QStringList({"Vantor.conf", "Vantor.conf.Backup", "Vantor.conf.backup",
                                                        "Vantor.conf.backup1", "Vantor.conf.zSNfuB"}));
        } else {
            EXPECT_EQ(store.errorText().toStdString(),
                      ("the lock file " + lock + " is not a regular file and is in the way").toStdString());
            EXPECT_TRUE(QFileInfo(lock).isSymLink() || QFileInfo(lock).isDir());
        }
    }

    // A live writer's lock: waited for, then named, also in a second write of
    // the same run (which does not wait again).
    TempDir dir;
    const QString path = dir.write("Lumora.ini", "[General]\na=1\n");
    const OpenFd held(::open(QFile::encodeName(path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SettingsFile ini(path);
        ini.setValue("a", 2);
        EXPECT_FALSE(ini.sync());
        EXPECT_EQ(ini.errorText().toStdString(), ("the lock file " + path + ".lock is in the way").toStdString());
    }
    EXPECT_EQ(contentOf(path), QByteArray("[General]\na=1\n"));
}

// A live writer's lock is waited for while it holds it: the writer that
// holds it (a QSettings program: its process id, program and host in the
// lock, which it keeps locked) writes the file with its key meanwhile, and
// the write that waited keeps that key beside its own.
TEST(SettingsFile, ALiveWritersLockIsWaitedForAndBothWritersKeepTheirKeys)
{
    TempDir dir;
    const QString path = dir.write("Settings/Lumora.ini", "[General]\na=1\n");
    const QByteArray lock = QFile::encodeName(path + ".lock");
    const QByteArray text = QByteArray::number(::getpid()) + "\nLumora\n" + localHost() + "\n";
    std::unique_ptr<OpenFd> held(new OpenFd(::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)));
    ASSERT_EQ(::flock(held->get(), LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(writeFully(held->get(), text.constData(), size_t(text.size())));
    auto waited = std::async(std::launch::async, [&] {
        SettingsFile mine(path);
        mine.setValue("mine", 2);
        return mine.sync() ? QString() : mine.errorText();
    });
    // The other writer's write, as it ends: its file, then its lock gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    dir.write("Settings/Lumora.ini", "[General]\na=1\nother=3\n");
    ::unlink(lock.constData());
    held.reset();
    EXPECT_EQ(waited.get().toStdString(), "");
    const QSettings read(path, QSettings::IniFormat);
    EXPECT_EQ(read.value("other").toString(), QString("3"));
    EXPECT_EQ(read.value("mine").toString(), QString("2"));
    EXPECT_EQ(read.value("a").toString(), QString("1"));
}

// On a file system whose rename over a file is not atomic (exFAT through
// FUSE), another program's save makes the file missing for a moment: an
// open that falls in between finds nothing, a look just after finds the new
// file. Such a file is read, at the start and at each read of a write: none
// of its keys is lost, nothing is said, and the write goes through.
TEST(SettingsFile, AFileMissingForAMomentAsItIsOpenedIsRead)
{
    TempDir dir;
    const QString path = dir.file("Settings/Lumora Editor.ini");
    const QString report = dir.file("report.txt");
    const char *const reads[] = {"the read at the start", "the write's read", "the write's read under its lock"};
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(reads[nth - 1]);
        dir.write("Settings/Lumora Editor.ini", "[General]\nMainWindow_serverCertDir=/db/certs\n");
        QFile::remove(report);
        const CallKill run = runWithOneOpenMissing(
            [&] {
                takeSettingsFileProblems();
                QStringList faults;
                SettingsFile state(path, SettingsFile::UnwritableNamed::OnRead);
                if (state.value("MainWindow_serverCertDir").toString() != "/db/certs")
                    faults << "not read: " + state.readError();
                state.setValue("MainWindow_kdmDir", "/db/kdms");
                if (!state.sync())
                    faults << "not written: " + state.errorText();
                faults << takeSettingsFileProblems();
                QFile out(report);
                if (out.open(QIODevice::WriteOnly))
                    out.write(faults.join('\n').toUtf8());
            },
            QFile::encodeName(settingsPath(path)).toStdString(), nth);
        if (run == CallKill::Failed)
            GTEST_SKIP() << "no child could be traced, or its calls cannot be answered here";
        ASSERT_TRUE(QFileInfo::exists(report));
        EXPECT_EQ(contentOf(report).toStdString(), "");
        const QSettings read(path, QSettings::IniFormat);
        EXPECT_EQ(read.value("MainWindow_serverCertDir").toString().toStdString(), "/db/certs");
        EXPECT_EQ(read.value("MainWindow_kdmDir").toString().toStdString(), "/db/kdms");
    }
}

// A file that cannot be read whole (its user may only write it) is not
// rewritten with the new keys alone: the write is refused, says why, and
// leaves the file as it was.
TEST(SettingsFile, AFileThatCannotBeReadIsNotRewritten)
{
    TempDir dir;
    const QByteArray old = "[General]\na=1\nb=2\n";
    const QString path = dir.write("Settings/Lumora Editor.ini", old);
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    const UnprivilegedRun run = runUnprivileged([&] {
        SettingsFile ini(path);
        ini.setValue("k/new", "v");
        if (ini.sync())
            return QStringLiteral("written");
        return ini.errorText() == QLatin1String("it cannot be read: Permission denied") ? QString() : ini.errorText();
    });
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(contentOf(path), old);
}

// A FIFO at the path (as any file that is no regular one) is never opened:
// reading it, or writing it, would wait for a writer or reader that never
// comes. Each call returns at once, the write is refused and says why, and
// the FIFO stays.
TEST(SettingsFile, APathThatIsNoRegularFileIsNeitherReadNorWritten)
{
    TempDir dir;
    const QString path = dir.file("Vantor.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto done = std::async(std::launch::async, [&] {
        SettingsFile store(path);
        const QVariant read = store.value("lumora_settings/Version", "none");
        store.setValue("lumora_settings/Core", "4");
        const bool synced = store.sync();
        return QStringList({read.toString(), synced ? "written" : "refused", store.errorText()});
    });
    // A hanging call is given a reader to end it, so that the test ends.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "a settings call waits on the FIFO";
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            ::close(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        return;
    }
    EXPECT_EQ(done.get(), QStringList({"none", "refused", "it is not a regular file"}));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file larger than any settings file (sparse: a few blocks on disk) is not
// read: its keys are not taken, it is named once, and it is never written
// over.
TEST(SettingsFile, AFileOverTheLimitIsNeitherReadNorWritten)
{
    TempDir dir;
    const QByteArray start = "[General]\nMainWindow_qsLastSubtitleFile=/big/reel.xml\n";
    const QString path = dir.write("Lumora Editor.ini", start);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kMaxSettingsFileBytes + 1), 0);
    takeSettingsFileProblems();
    SettingsFile ini(path);
    EXPECT_FALSE(ini.contains("MainWindow_qsLastSubtitleFile"));
    ini.setValue("MainWindow_windowSize", QSize(800, 600));
    EXPECT_FALSE(ini.sync());
    const std::string reason = "it cannot be read: larger than 2 MiB";
    EXPECT_EQ(ini.errorText().toStdString(), reason);
    EXPECT_EQ(takeSettingsFileProblems().join('\n').toStdString(),
              "Cannot read settings file " + path.toStdString() + " (" + reason
                  + "); its settings are not used, and the file is left as it is.");
    EXPECT_EQ(QFileInfo(path).size(), kMaxSettingsFileBytes + 1);
    EXPECT_EQ(contentOf(path).left(start.size()), start);
}

// A settings file kept elsewhere (a link at its path, as a dotfile manager
// makes it) is written through its link, as the QSettings writer does: the
// file the link names is replaced in its own folder, keeping its mode and
// its other lines, and the link stays; a dangling symbolic link makes the file it
// names. A chain of links that never ends, or a link into a folder that is
// not there, is refused with the system's reason.
TEST(SettingsFile, ALinkedFileIsWrittenThroughItsLink)
{
    const QByteArray old = "; mine\n[General]\nkept=by hand\n";
    struct Case {
        const char *name;
        const char *link;   // at Settings/Lumora.ini
        const char *target; // the file written, below the test's folder
        bool there;         // whether it holds `old` before
        const char *error;  // why nothing is written
    } const cases[] = {
        {"to a file of mode 0600", "../dotfiles/Lumora.ini", "dotfiles/Lumora.ini", true, ""},
        {"to a link to such a file", "../dotfiles/next.ini", "dotfiles/Lumora.ini", true, ""},
        {"dangling", "../dotfiles/Lumora.ini", "dotfiles/Lumora.ini", false, ""},
        {"into a folder that is not there", "../gone/Lumora.ini", "gone/Lumora.ini", false,
         "it cannot be created or replaced: No such file or directory"},
        {"to itself", "Lumora.ini", "Settings/Lumora.ini", false,
         "it cannot be read: Too many levels of symbolic links"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QDir().mkpath(dir.file("Settings"));
        QDir().mkpath(dir.file("dotfiles"));
        if (c.there) {
            dir.write(c.target, old);
            ASSERT_EQ(::chmod(QFile::encodeName(dir.file(c.target)).constData(), 0600), 0);
        }
        QFile::link("Lumora.ini", dir.file("dotfiles/next.ini"));
        const QString path = dir.file("Settings/Lumora.ini");
        ASSERT_EQ(::symlink(c.link, QFile::encodeName(path).constData()), 0);
        SettingsFile ini(path);
        ini.setValue("Server_tbSearch_columnIndex", 2);
        EXPECT_EQ(ini.sync(), !*c.error);
        EXPECT_EQ(ini.errorText().toStdString(), c.error);
        EXPECT_EQ(linkText(path), QByteArray(c.link));
        EXPECT_EQ(entries(dir.file("Settings")), QStringList("Lumora.ini"));
        if (*c.error)
            continue;
        EXPECT_EQ(contentOf(dir.file(c.target)),
                  (c.there ? old : QByteArray("[General]\n")) + "Server_tbSearch_columnIndex=2\n");
        EXPECT_TRUE(S_ISREG(modeOf(dir.file(c.target))));
        if (c.there) {
            EXPECT_EQ(modeOf(dir.file(c.target)) & 07777, 0600u);
        }
        EXPECT_EQ(entries(dir.file("dotfiles")), QStringList({"Lumora.ini", "next.ini"}));
    }
}

// A link whose text steps back ("..") from a folder that a link led to is
// followed as the system follows it: the write goes to the file the reader
// read.
TEST(SettingsFile, ALinkSteppingBackFromALinkedFolderIsFollowedAsTheSystemDoes)
{
    TempDir dir;
    const QString read = dir.write("dotfiles/Lumora.ini", "[General]\nkept=by hand\n");
    QDir().mkpath(dir.file("dotfiles/inner"));
    QDir().mkpath(dir.file("Settings"));
    ASSERT_TRUE(QFile::link("../Lumora.ini", dir.file("dotfiles/inner/next.ini")));
    ASSERT_TRUE(QFile::link("dotfiles/inner", dir.file("deep")));
    const QString path = dir.file("Settings/Lumora.ini");
    ASSERT_TRUE(QFile::link("../deep/next.ini", path));
    SettingsFile ini(path);
    EXPECT_EQ(ini.value("kept").toString(), "by hand");
    ini.setValue("Server_tbSearch_columnIndex", 2);
    EXPECT_TRUE(ini.sync());
    EXPECT_EQ(contentOf(read), "[General]\nkept=by hand\nServer_tbSearch_columnIndex=2\n");
    EXPECT_FALSE(QFileInfo::exists(dir.file("Lumora.ini")));
    EXPECT_EQ(SettingsFile(path).value("Server_tbSearch_columnIndex").toInt(), 2);
}

// A path that steps back ("..") after a folder that is a link, as a login
// script may set the configuration folder: QSettings takes ".." as text, so
// the file beside the link (not beside its target) is the one read, locked
// and written, its folder made there when missing, and QSettings reads what
// the program wrote there. Nothing appears where the system would lead.
TEST(SettingsFile, APathSteppingBackAfterALinkedFolderIsReadAndWrittenWhereQSettingsTakesIt)
{
    struct Case {
        const char *name;
        bool there;
    } const cases[] = {{"a file there", true}, {"no folder yet", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QDir().mkpath(dir.file("real/sub"));
        ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
        const QString file = dir.file("cfg/KorvelLabs/Vantor.conf");
        if (c.there)
            dir.write("cfg/KorvelLabs/Vantor.conf", "[lumora_settings]\nKdms=/mine\n");
        const QString path = dir.file("lnk/../cfg/KorvelLabs/Vantor.conf");
        if (c.there) {
            // A lock in the way where QSettings takes it holds the write.
            QDir().mkpath(file + ".lock");
            SettingsFile store(path);
            EXPECT_EQ(store.value("lumora_settings/Kdms").toString(), "/mine");
            store.setValue("lumora_settings/Core", "4");
            EXPECT_FALSE(store.sync());
            EXPECT_EQ(store.errorText(), "the lock file " + file + ".lock is not a regular file and is in the way");
            QDir().rmdir(file + ".lock");
        }
        SettingsFile store(path);
        store.setValue("lumora_settings/Core", "4");
        EXPECT_TRUE(store.sync()) << store.errorText().toStdString();
        EXPECT_EQ(contentOf(file),
                  QByteArray(c.there ? "[lumora_settings]\nKdms=/mine\nCore=4\n" : "[lumora_settings]\nCore=4\n"));
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("lumora_settings/Core").toString(), "4");
        EXPECT_EQ(entries(dir.file("cfg/KorvelLabs")), QStringList("Vantor.conf"));
        EXPECT_EQ(entries(dir.file("real")), QStringList("sub"));
        EXPECT_EQ(entries(dir.file("real/sub")), QStringList());
    }
}

// Killed at any of its file-changing calls, a write through a link leaves
// the link as it was and the file it names whole, with its old or its new
// text and its mode; the next write goes through and leaves nothing else.
TEST(SettingsFile, AWriteThroughALinkKilledAtAnyStepLeavesTheLinkAndAWholeFile)
{
    TempDir dir;
    const QByteArray old = "; mine\n[General]\nkept=by hand\nsize=@Size(1 2)\n";
    const QByteArray written = "; mine\n[General]\nkept=by hand\nsize=@Size(3 4)\n";
    const QString target = dir.write("dotfiles/Lumora Editor.ini", old);
    QDir().mkpath(dir.file("Settings"));
    const QString path = dir.file("Settings/Lumora Editor.ini");
    ASSERT_TRUE(QFile::link("../dotfiles/Lumora Editor.ini", path));
    const auto setUp = [&] {
        QFile file(target);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(old);
        file.close();
        ::chmod(QFile::encodeName(target).constData(), 0600);
    };
    const auto work = [&] {
        SettingsFile ini(path);
        ini.setValue("size", QSize(3, 4));
        ini.sync();
    };
    setUp();
    const std::vector<long> calls = callsMade(work, fileChangingCalls());
    if (calls.empty())
        GTEST_SKIP() << "no child could be traced";
    EXPECT_EQ(contentOf(target), written);
    for (int nth = 1; nth <= int(calls.size()); ++nth) {
        SCOPED_TRACE("killed at call " + std::to_string(nth));
        setUp();
        ASSERT_EQ(runKilledAtCall(work, fileChangingCalls(), nth), CallKill::Killed);
        const QByteArray now = contentOf(target);
        EXPECT_TRUE(now == old || now == written) << now.toStdString();
        EXPECT_EQ(linkText(path), QByteArray("../dotfiles/Lumora Editor.ini"));
        EXPECT_EQ(modeOf(target), mode_t(S_IFREG | 0600));
        SettingsFile next(path);
        next.setValue("next", 1);
        EXPECT_TRUE(next.sync()) << next.errorText().toStdString();
        EXPECT_EQ(entries(dir.file("dotfiles")), QStringList("Lumora Editor.ini"));
        EXPECT_EQ(entries(dir.file("Settings")), QStringList("Lumora Editor.ini"));
    }
}

// A write the system refuses says why in the system's words: a file its
// user may not write ("Permission denied"), named as soon as it is read
// (unless it is to be named only when a write fails, as the store is), and
// a folder that its user may not make, and a lock that a full disk keeps
// from being made.
TEST(SettingsFile, RefusalsGiveTheSystemsReason)
{
    TempDir dir;
    const QString store = dir.write("KorvelLabs/Vantor.conf", "[lumora_settings]\nVersion=1.2.5\n");
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0444), 0);
    const UnprivilegedRun readOnly = runUnprivileged([&] {
        const QString reason = "it cannot be created or replaced: Permission denied";
        takeSettingsFileProblems();
        SettingsFile file(store, SettingsFile::UnwritableNamed::OnRead);
        const QStringList told = takeSettingsFileProblems();
        file.setValue("lumora_settings/Core", "4");
        QStringList faults;
        if (file.sync() || file.errorText() != reason)
            faults << "written, or not as told: " + file.errorText();
        if (told != QStringList("Cannot write settings file " + store + " (" + reason + ")."))
            faults << "named as: " + told.join('\n');
        return faults.join('\n');
    });
    ASSERT_TRUE(readOnly.ran) << readOnly.report.toStdString();
    EXPECT_EQ(readOnly.report.toStdString(), "");

    // A configuration folder that belongs to another user: the store's
    // folder cannot be made in it, and that is the reason given, not what
    // it leads to later (a lock file in a folder that is not there).
    const QString config = dir.file("config");
    QDir().mkpath(config);
    ASSERT_TRUE(::geteuid() == 0 ? ::chown(QFile::encodeName(config).constData(), 0, 0) == 0
                                 : ::chmod(QFile::encodeName(config).constData(), 0555) == 0);
    const UnprivilegedRun otherUsers = runUnprivileged([&] {
        SettingsFile file(config + "/KorvelLabs/Vantor.conf");
        file.setValue("lumora_settings/Core", "4");
        const QString expected = "the folder " + config + "/KorvelLabs cannot be made (Permission denied)";
        return file.sync() || file.errorText() != expected ? "written, or not as told: " + file.errorText() : QString();
    });
    ASSERT_TRUE(otherUsers.ran) << otherUsers.report.toStdString();
    EXPECT_EQ(otherUsers.report.toStdString(), "");

    const ChildRun fullDisk = runWithOwnMounts([&]() -> QString {
        const QString folder = dir.file("full");
        QDir().mkpath(folder);
        const QString mounted = mountTmpfs(folder);
        if (!mounted.isEmpty())
            return mounted;
        QFile filler(folder + "/filler");
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size()) {}
        SettingsFile ini(folder + "/Lumora.ini");
        ini.setValue("a", 1);
        const QString expected =
            "the lock file " + folder + "/Lumora.ini.lock cannot be made (No space left on device)";
        return ini.sync() || ini.errorText() != expected ? "written, or not as told: " + ini.errorText() : QString();
    });
    if (!fullDisk.ran)
        GTEST_SKIP() << fullDisk.report.toStdString();
    EXPECT_EQ(fullDisk.report.toStdString(), "");
}

// A file named as soon as it is read is judged as its write will need it:
// what is named is what a write then fails with, word for word, and a file
// not named is written. The write makes the missing folders of the path
// (where a dangling link or a file is in the way, it cannot), makes the lock
// file in the folder of the path (where a stale lock that cannot go is in
// the way, it cannot), and replaces the file the path's links
// lead to in its folder, in place where that folder takes no new file, or
// creates it there.
TEST(SettingsFile, AFileIsNamedAtReadWithWhatItsWriteWillFailWith)
{
    // Where a folder of the path should be: "rw/dl", a link to nothing, or
    // "rw/f", a file.
    const auto danglingLink = [](const TempDir &d) {
        QDir().mkpath(d.file("rw"));
        QFile::link("gone", d.file("rw/dl"));
    };
    const auto fileInTheWay = [](const TempDir &d) { d.write("rw/f", "x"); };
    struct Case {
        const char *name;
        const char *file; // the settings path, below the test's folder
        std::function<void(const TempDir &)> shape;
        const char *told; // what the read names and the write fails with, "%1" the test's folder
    } const cases[] = {
        {"a writable file in a folder that takes no new file", "ro/a.ini",
         [](const TempDir &d) {
             d.write("ro/a.ini", "[General]\nk=1\n");
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         "the lock file %1/ro/a.ini.lock cannot be made (Permission denied)"},
        {"a read-only file in a folder that takes no new file", "ro/a.ini",
         [](const TempDir &d) {
             ::chmod(QFile::encodeName(d.write("ro/a.ini", "[General]\nk=1\n")).constData(), 0444);
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         "the lock file %1/ro/a.ini.lock cannot be made (Permission denied)"},
        {"a read-only file", "rw/a.ini",
         [](const TempDir &d) { ::chmod(QFile::encodeName(d.write("rw/a.ini", "k=1\n")).constData(), 0444); },
         "it cannot be created or replaced: Permission denied"},
        {"a missing file in a folder that takes no new file", "ro/a.ini",
         [](const TempDir &d) {
             QDir().mkpath(d.file("ro"));
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         "the lock file %1/ro/a.ini.lock cannot be made (Permission denied)"},
        {"missing folders below one that takes no new folder", "ro/x/y/a.ini",
         [](const TempDir &d) {
             QDir().mkpath(d.file("ro"));
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         "the folder %1/ro/x cannot be made (Permission denied)"},
        {"a link to a writable file in a folder that takes no new file", "rw/a.ini",
         [](const TempDir &d) {
             d.write("ro/b.ini", "k=1\n");
             QDir().mkpath(d.file("rw"));
             QFile::link("../ro/b.ini", d.file("rw/a.ini"));
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         ""},
        {"a link to a missing file in a folder that takes no new file", "rw/a.ini",
         [](const TempDir &d) {
             QDir().mkpath(d.file("ro"));
             QDir().mkpath(d.file("rw"));
             QFile::link("../ro/b.ini", d.file("rw/a.ini"));
             ::chmod(QFile::encodeName(d.file("ro")).constData(), 0555);
         },
         "it cannot be created or replaced: Permission denied"},
        {"missing folders below a writable one", "rw/x/y/a.ini", [](const TempDir &d) { QDir().mkpath(d.file("rw")); },
         ""},
        {"a dangling link where the folder should be", "rw/dl/a.ini", danglingLink,
         "the folder %1/rw/dl cannot be made (File exists)"},
        {"a dangling link where a folder on the way should be", "rw/dl/x/a.ini", danglingLink,
         "the folder %1/rw/dl cannot be made (File exists)"},
        {"a file where the folder should be", "rw/f/a.ini", fileInTheWay,
         "the lock file %1/rw/f/a.ini.lock cannot be made (Not a directory)"},
        {"a file where a folder on the way should be", "rw/f/x/a.ini", fileInTheWay,
         "the folder %1/rw/f/x cannot be made (Not a directory)"},
        // Only the owner of the file or of the folder may replace a file in
        // a sticky folder (root's below): one anyone may write is written in
        // place there.
        {"a file anyone may write in a sticky folder, both someone else's", "st/a.ini",
         [](const TempDir &d) {
             ::chmod(QFile::encodeName(d.write("st/a.ini", "k=1\n")).constData(), 0666);
             ::chmod(QFile::encodeName(d.file("st")).constData(), 01777);
         },
         ""},
        // A stale lock goes before a write; another user's in a sticky
        // folder cannot (root's below), and keeps every write out.
        {"another user's stale lock in a folder anyone may write in", "sh/a.ini",
         [](const TempDir &d) {
             d.write("sh/a.ini", "k=1\n");
             d.write("sh/a.ini.lock", "4194305\nLumoraEditor\n" + localHost() + "\n");
             ::chmod(QFile::encodeName(d.file("sh")).constData(), 01777);
         },
         "the lock file %1/sh/a.ini.lock is stale and cannot be removed (Operation not permitted)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.shape(dir);
        ASSERT_TRUE(giveToUnprivileged(dir.path()));
        // The sticky folder and its file stay root's (a test run by another
        // user than root cannot give them to root, and leaves the case out).
        bool givenToRoot = true;
        for (const char *rootOwned : {"st", "st/a.ini", "sh", "sh/a.ini.lock"})
            if (::lchown(QFile::encodeName(dir.file(QLatin1String(rootOwned))).constData(), 0, 0) != 0
                && errno != ENOENT)
                givenToRoot = false;
        if (!givenToRoot)
            continue;
        const QString path = dir.file(QLatin1String(c.file));
        QString told = QString::fromLatin1(c.told);
        if (told.contains("%1"))
            told = told.arg(dir.path());
        const UnprivilegedRun run = runUnprivileged([&] {
            takeSettingsFileProblems();
            SettingsFile file(path, SettingsFile::UnwritableNamed::OnRead);
            const QStringList named = takeSettingsFileProblems();
            const QStringList expected =
                told.isEmpty() ? QStringList() : QStringList("Cannot write settings file " + path + " (" + told + ").");
            QStringList faults;
            if (named != expected)
                faults << "named as: " + named.join('\n');
            file.setValue("k", 2);
            if (file.sync() != told.isEmpty() || file.errorText() != told)
                faults << "the write: " + file.errorText();
            return faults.join('\n');
        });
        ASSERT_TRUE(run.ran) << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
        // Each folder back to its owner's mode, so that it can be removed.
        for (const char *folder : {"ro", "rw"})
            ::chmod(QFile::encodeName(dir.file(QLatin1String(folder))).constData(), 0755);
    }
}

// A settings file whose name holds a line break, an escape sequence and a
// right-to-left override is named escaped in the problem the user is told,
// so that the message reads as it was written.
TEST(SettingsFile, AProblemNamesTheFileEscaped)
{
    TempDir dir;
    const QString path = dir.file(QString::fromUtf8("Vantor\n\x1B[0m\xE2\x80\xAE\x66noc.conf"));
    ASSERT_TRUE(QDir().mkpath(path));
    const QString shown = dir.path() + QStringLiteral("/Vantor\\n\\u001B[0m\\u202Efnoc.conf");
    takeSettingsFileProblems();
    {
        SettingsFile store(path);
    }
    EXPECT_EQ(takeSettingsFileProblems(),
              QStringList("Cannot read settings file " + shown
                          + " (it is not a regular file); its settings are not used, and the file is left as it is."));
}
