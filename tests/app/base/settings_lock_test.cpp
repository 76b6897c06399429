// Locks of settings files that no live writer holds go, whatever process
// they name; locks a live writer holds stay, and so, where the system cannot
// lock files, do locks that name a live process of this host.
#include "app/base/settings_lock.h"

#include "app/base/fd_io.h"
#include "call_kill.h"
#include "child_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Dates the file `seconds` back, as a lock left by an earlier run.
bool makeOld(const QString &path, int seconds = 60)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Makes every flock of this process fail with ENOLCK, as where the system
// cannot lock files; empty when done, else why not.
QString refuseFlock()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return QStringLiteral("no system call filter: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

} // namespace

// Which locks go: where the system locks files, every lock no process holds,
// also one naming a live process of this host (its id reused since its
// writer ended: here, this test's own); where it cannot (flock fails, as for
// a read-only lock on NFS), those that name an ended process of this host,
// and those that name no live one here after QSettings' 30 s.
TEST(SettingsLock, ALockNoLiveWriterHoldsGoes)
{
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray live = QByteArray::number(::getpid()) + "\nLumoraEditor\n" + QByteArray(host) + "\n";
    const QByteArray dead = "4194305\nLumoraEditor\n" + QByteArray(host) + "\n";
    struct Case {
        const char *ini;
        QByteArray lock;
        int ageS;
        bool held;
        bool stays;
        bool staysUnlockable; // where the system cannot lock files
    } const cases[] = {
        {"empty.ini", "", 60, false, false, false},
        {"cut.ini", "12", 60, false, false, false}, // the writer was killed while writing it
        {"garbage.ini", "not a process\n", 60, false, false, false},
        {"dead.ini", dead, 60, false, false, false},
        {"other-host.ini", "4194305\nLumoraEditor\nsomewhere-else\n", 60, false, false, false},
        {"live.ini", live, 3600, false, false, true},
        {"recent-live.ini", live, 10, false, false, true},
        {"held-live.ini", live, 3600, true, true, true},
        {"held.ini", "", 60, true, true, false},
        {"recent-empty.ini", "", 10, false, false, true},
        {"recent-other-host.ini", "4194305\nLumoraEditor\nsomewhere-else\n", 10, false, false, true},
        {"recent-dead.ini", dead, 10, false, false, false},
        {"read-only-dead.ini", dead, 10, false, false, false},
    };
    const auto judge = [&](bool unlockable) {
        TempDir dir;
        std::vector<std::unique_ptr<OpenFd>> holders;
        for (const Case &c : cases) {
            const QString lock = dir.write(QStringLiteral("Settings/%1.lock").arg(c.ini), c.lock);
            if (!makeOld(lock, c.ageS))
                return QStringLiteral("cannot date %1").arg(lock);
            if (QByteArray(c.ini).startsWith("read-only"))
                ::chmod(QFile::encodeName(lock).constData(), 0444);
            if (c.held && !unlockable) {
                holders.emplace_back(new OpenFd(::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC)));
                if (::flock(holders.back()->get(), LOCK_EX | LOCK_NB) != 0)
                    return QStringLiteral("cannot hold %1").arg(lock);
            }
        }
        for (const Case &c : cases)
            clearSettingsLock(dir.file(QStringLiteral("Settings/%1").arg(c.ini)));
        QStringList wrong;
        for (const Case &c : cases) {
            if (QFileInfo::exists(dir.file(QStringLiteral("Settings/%1.lock").arg(c.ini)))
                != (unlockable ? c.staysUnlockable : c.stays))
                wrong << c.ini;
        }
        return wrong.join(' ');
    };
    EXPECT_EQ(judge(false).toStdString(), "");

    TempDir dir;
    // The store's lock, one just made included: it is given a moment first.
    // So is the chain of ".rmlock" files that killed removals left.
    const QString store = dir.file("KorvelLabs/Vantor.conf");
    dir.write("KorvelLabs/Vantor.conf.lock", "");
    dir.write("KorvelLabs/Vantor.conf.lock.rmlock", "");
    dir.write("KorvelLabs/Vantor.conf.lock.rmlock.rmlock", "");
    clearSettingsLock(store);
    EXPECT_EQ(QDir(dir.file("KorvelLabs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // Where the system cannot lock files.
    const ChildRun run = runInChild(
        refuseFlock, [&] { return judge(true); }, kChildTimeoutMs);
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

// A lock is judged by the file opened and locked, not by a first look at its
// path. Two writers come in while a dead empty lock is judged: one whose new
// lock the system gave the old one's number (here: the same file, new), which
// locks it and writes its process id soon after; one whose process id comes
// without a system lock (QSettings writes it even where locking fails).
TEST(SettingsLock, AWriterComingInWhileTheLockIsJudgedKeepsIt)
{
    TempDir dir;
    const QString store = dir.file("KorvelLabs/Vantor.conf");
    const QByteArray lock = QFile::encodeName(store + ".lock");
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray named = QByteArray::number(::getpid()) + "\nLumoraEditor\n" + QByteArray(host) + "\n";
    const std::vector<long> calls = {
#ifdef SYS_nanosleep
        SYS_nanosleep,
#endif
        SYS_openat, SYS_clock_nanosleep, SYS_flock};
    const auto writeName = [&] {
        const OpenFd file(::open(lock.constData(), O_WRONLY | O_CLOEXEC));
        return writeFully(file.get(), named.constData(), size_t(named.size()));
    };
    for (const bool locking : {true, false}) {
        SCOPED_TRACE(locking ? "a new lock, locked soon after" : "a process id without a system lock");
        dir.write("KorvelLabs/Vantor.conf.lock", "");
        ASSERT_TRUE(makeOld(QFile::decodeName(lock)));
        std::unique_ptr<OpenFd> writer;
        const CallKill run =
            runStoppedAtCalls([&] { clearSettingsLock(store); }, calls,
                              [&](long call, int nth) {
                                  if (locking && nth == 1) {
                                      ::utimensat(AT_FDCWD, lock.constData(), nullptr, 0); // made just now
                                  } else if (locking && call != SYS_openat && call != SYS_flock && !writer) {
                                      // While the remover waits, the writer locks its file and fills it.
                                      writer.reset(new OpenFd(::open(lock.constData(), O_RDONLY | O_CLOEXEC)));
                                      ::flock(writer->get(), LOCK_EX | LOCK_NB);
                                      writeName();
                                  } else if (!locking && call == SYS_flock) {
                                      writeName();
                                  }
                              });
        if (run == CallKill::Failed)
            GTEST_SKIP() << "no child could be traced";
        EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(lock)));
    }
}
