// Locks of settings files that no live writer holds go, whatever they say;
// locks that name a live process of this host, and locks a live writer
// holds, stay.
#include "app/base/settings_lock.h"

#include "app/base/fd_io.h"
#include "call_kill.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Dates the file a minute back, as a lock left by an earlier run.
bool makeOld(const QString &path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

TEST(SettingsLock, ALockNoLiveWriterHoldsGoes)
{
    TempDir dir;
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray live = QByteArray::number(::getpid()) + "\nLumoraEditor\n" + host + "\n";
    struct Case {
        const char *ini;
        QByteArray lock;
        bool held;
        bool stays;
    } const cases[] = {
        {"empty.ini", "", false, false},
        {"cut.ini", "12", false, false}, // the writer was killed while writing it
        {"garbage.ini", "not a process\n", false, false},
        {"dead.ini", "4194305\nLumoraEditor\n" + QByteArray(host) + "\n", false, false},
        {"other-host.ini", "4194305\nLumoraEditor\nsomewhere-else\n", false, false},
        {"live.ini", live, false, true},
        {"held.ini", "", true, true},
    };
    std::vector<std::unique_ptr<OpenFd>> holders;
    for (const Case &c : cases) {
        const QString lock = dir.write(QStringLiteral("Settings/%1.lock").arg(c.ini), c.lock);
        ASSERT_TRUE(makeOld(lock));
        if (c.held) {
            holders.emplace_back(new OpenFd(::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC)));
            ASSERT_EQ(::flock(holders.back()->get(), LOCK_EX | LOCK_NB), 0);
        }
    }
    for (const Case &c : cases)
        removeDeadSettingsLock(dir.file(QStringLiteral("Settings/%1").arg(c.ini)));
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.file(QStringLiteral("Settings/%1.lock").arg(c.ini))), c.stays) << c.ini;

    // The store's lock, one just made included: it is given a moment first.
    // So is the chain of ".rmlock" files that killed removals left.
    const QString store = dir.file("KorvelLabs/Vantor.conf");
    dir.write("KorvelLabs/Vantor.conf.lock", "");
    dir.write("KorvelLabs/Vantor.conf.lock.rmlock", "");
    dir.write("KorvelLabs/Vantor.conf.lock.rmlock.rmlock", "");
    removeDeadSettingsLock(store);
    EXPECT_EQ(QDir(dir.file("KorvelLabs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// A lock is judged by the file opened and locked, not by a first look at its
// path. Two writers come in while a dead empty lock is judged: one whose new
// lock the system gave the old one's number (here: the same file, new), which
// locks it and writes its process id soon after; one whose process id comes
// without a system lock (the toolkit writes it even where locking fails).
TEST(SettingsLock, AWriterComingInWhileTheLockIsJudgedKeepsIt)
{
    TempDir dir;
    const QString store = dir.file("KorvelLabs/Vantor.conf");
    const QByteArray lock = QFile::encodeName(store + ".lock");
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QByteArray named = QByteArray::number(::getpid()) + "\nLumoraEditor\n" + host + "\n";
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
            runStoppedAtCalls([&] { removeDeadSettingsLock(store); }, calls,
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
