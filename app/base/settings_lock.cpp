#include "app/base/settings_lock.h"

#include "app/base/fd_io.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A writer makes its lock file and locks it at once; a lock younger than
// this is given the time before it is judged.
constexpr qint64 kYoungLockMs = 1000;
// A lock file that names a process is a few dozen bytes.
constexpr size_t kLockTextBytes = 4096;

qint64 ageMs(const struct stat &st)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) - qint64(st.st_mtim.tv_sec)) * 1000 + (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
}

enum class LockText { NamesAProcess, NamesNone, Unreadable };

// Whether the open lock file's first line is a process id, as the toolkit
// reads it. An empty or cut-short lock names none.
LockText textOf(int fd)
{
    char text[kLockTextBytes];
    const ssize_t got = ::lseek(fd, 0, SEEK_SET) == 0 ? readFully(fd, text, sizeof text) : -1;
    if (got < 0)
        return LockText::Unreadable;
    const QByteArray bytes(text, int(got));
    const int end = bytes.indexOf('\n');
    bool number = false;
    return end > 0 && bytes.left(end).toLongLong(&number) > 0 && number ? LockText::NamesAProcess : LockText::NamesNone;
}

void removeIfDead(const QByteArray &path, bool mayWait)
{
    // Only a regular file is opened. Everything is then judged on the file
    // opened, whatever the path comes to name meanwhile; one that cannot be
    // read is left to the toolkit.
    struct stat held;
    if (::lstat(path.constData(), &held) != 0 || !S_ISREG(held.st_mode))
        return;
    const OpenFd lock(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.get() < 0 || ::fstat(lock.get(), &held) != 0 || !S_ISREG(held.st_mode)
        || textOf(lock.get()) != LockText::NamesNone)
        return;
    const qint64 age = ageMs(held);
    if (mayWait && age < kYoungLockMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kYoungLockMs - std::max<qint64>(age, 0)));
        removeIfDead(path, false);
        return;
    }
    // A live writer holds its lock file locked: one that can be locked has
    // lost its writer. It is read again under that lock, and removed while
    // locked here, as the toolkit removes a stale lock, and only while the
    // path still names it.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 && textOf(lock.get()) == LockText::NamesNone)
        unlinkIfStillNamed(lock.get(), path.constData());
}

} // namespace

void removeDeadSettingsLock(const QString &settingsFile)
{
    removeIfDead(QFile::encodeName(settingsFile + QStringLiteral(".lock")), true);
}

void removeDeadSettingsLocks(const QString &folder)
{
    const QStringList locks =
        QDir(folder).entryList({QStringLiteral("*.ini.lock")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &lock : locks)
        removeIfDead(QFile::encodeName(folder + QLatin1Char('/') + lock), true);
}
