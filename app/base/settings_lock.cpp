#include "app/base/settings_lock.h"

#include "app/base/fd_io.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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
// The longest a writer waits for a live writer's lock, and how often it
// looks meanwhile.
constexpr qint64 kLockWaitMs = 3000;
constexpr int kLockPollMs = 50;
// Where the system cannot lock a file at all, whether a writer holds its
// lock cannot be told: one that names no process of this host that has ended
// goes at the age QSettings gives a stale lock.
constexpr qint64 kUnlockableStaleMs = 30000;
// The ".rmlock" files of a chain looked at, the lock itself included.
constexpr int kChainLength = 64;

qint64 ageMs(const struct stat &st)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (qint64(now.tv_sec) - qint64(st.st_mtim.tv_sec)) * 1000 + (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
}

QByteArray localHostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? QByteArray(name) : QByteArray();
}

enum class LockText {
    Unreadable,
    NamesNone,     // empty or cut short: its writer was killed while making it
    NamesLiveHere, // a running process of this host
    NamesDeadHere, // a process of this host that has ended
    NamesOtherHost // a process of another host, which no look from here can judge
};

// What the open lock file says, as QSettings writes it: the process id on
// the first line, the program on the second, the host on the third.
LockText textOf(int fd)
{
    char text[kLockTextBytes];
    const ssize_t got = ::lseek(fd, 0, SEEK_SET) == 0 ? readFully(fd, text, sizeof text) : -1;
    if (got < 0)
        return LockText::Unreadable;
    const QList<QByteArray> lines = QByteArray(text, int(got)).split('\n');
    bool number = false;
    const qint64 pid = lines.size() > 1 ? lines.at(0).toLongLong(&number) : 0;
    if (!number || pid <= 0)
        return LockText::NamesNone;
    const QByteArray host = lines.size() > 2 ? lines.at(2) : QByteArray();
    if (!host.isEmpty() && host != localHostName())
        return LockText::NamesOtherHost;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM ? LockText::NamesLiveHere : LockText::NamesDeadHere;
}

// Whether the file open as `fd` was written since `before` was taken of it.
bool writtenSince(int fd, const struct stat &before)
{
    struct stat now;
    return ::fstat(fd, &now) != 0 || now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec
           || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

// Removes the stale lock open as `fd` at `path`: 0 when it is gone, or the
// path names another file by now; else why it stays (a sticky folder keeps
// another user's file, a read-only folder every file).
int removeStale(int fd, const char *path)
{
    if (unlinkIfStillNamed(fd, path))
        return 0;
    const int error = errno;
    struct stat held;
    struct stat now;
    const bool stays =
        ::fstat(fd, &held) == 0 && ::lstat(path, &now) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    return stays ? error : 0;
}

// Judges the lock file at `path` and removes it when stale (see
// clearSettingsLock). 0 unless it is stale and stays: then why.
int removeIfDead(const QByteArray &path, bool mayWait)
{
    // Only a regular file is opened. Everything is then judged on the file
    // opened, whatever the path comes to name meanwhile.
    struct stat held;
    if (::lstat(path.constData(), &held) != 0 || !S_ISREG(held.st_mode))
        return 0;
    LockText text = LockText::Unreadable;
    {
        // Opened for writing where that is allowed: where the system emulates
        // flock with record locks (NFS), an exclusive lock needs a file open
        // for writing. A lock the user may not write is opened read-only.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = ::open(path.constData(), O_RDWR | flags);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::open(path.constData(), O_RDONLY | flags);
        const OpenFd lock(fd);
        if (lock.get() < 0 || ::fstat(lock.get(), &held) != 0 || !S_ISREG(held.st_mode))
            return 0;
        // A live writer holds its lock file locked: one that can be locked
        // has lost its writer, or its writer has not locked it yet. It is
        // read under that lock and removed while locked here, as QSettings
        // removes a stale lock, and only while the path still names it.
        const bool locked = ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno == EWOULDBLOCK)
            return 0;
        text = textOf(lock.get());
        if (text == LockText::Unreadable)
            return 0;
        // The system cannot lock it (a read-only lock on NFS, a file system
        // without locks): judged by its text, and else by its age.
        if (!locked) {
            if (text == LockText::NamesLiveHere)
                return 0;
            return text == LockText::NamesDeadHere || ageMs(held) >= kUnlockableStaleMs
                       ? removeStale(lock.get(), path.constData())
                       : 0;
        }
        // Locked here, so no writer holds it, whatever process its text
        // names: process ids are reused, and a live process of the id it
        // names need not be its writer. One written meanwhile has a writer
        // filling it that the system did not lock for: it stays.
        if (writtenSince(lock.get(), held))
            return 0;
        if (text == LockText::NamesDeadHere || !mayWait || ageMs(held) >= kYoungLockMs)
            return removeStale(lock.get(), path.constData());
    }
    // Just made: its writer is given the moment it needs to lock it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kYoungLockMs - std::max<qint64>(ageMs(held), 0)));
    return removeIfDead(path, false);
}

// Why the lock file at `path` cannot be made, in the system's words: the
// steps of making it (creating it, writing a process id into it) are tried
// on a file of that name, which is removed again when it was made here.
QString lockRefusal(const QByteArray &path)
{
    errno = 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    if (fd >= 0) {
        const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
        error = writeFully(fd, text.constData(), size_t(text.size())) && ::fsync(fd) == 0 ? 0 : errno;
        unlinkIfStillNamed(fd, path.constData());
        ::close(fd);
    }
    return error != 0 ? systemReason(error) : QStringLiteral("the system refused it");
}

// The locks found in the way in this process: a later write of the same file
// tries once and does not wait again.
QMutex g_inTheWayMutex;
QSet<QString> g_inTheWay;

} // namespace

QString clearSettingsLock(const QString &settingsFile)
{
    const QString lockFile = settingsFile + QStringLiteral(".lock");
    QList<QByteArray> chain;
    QByteArray path = QFile::encodeName(lockFile);
    struct stat st;
    for (int i = 0; i < kChainLength && ::lstat(path.constData(), &st) == 0; ++i) {
        chain.prepend(path);
        path += ".rmlock";
    }
    // The deepest first: each guarded the removal of the one before it.
    // Only the lock itself keeps a writer out.
    int error = 0;
    for (const QByteArray &lock : chain)
        error = removeIfDead(lock, true);
    if (error != 0)
        return QStringLiteral("the lock file %1 is stale and cannot be removed (%2)")
            .arg(shownPath(lockFile), systemReason(error));
    if (::lstat(QFile::encodeName(lockFile).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QStringLiteral("the lock file %1 is not a regular file and is in the way").arg(shownPath(lockFile));
    return QString();
}

SettingsLock::SettingsLock(const QString &settingsFile) : m_path(settingsFile + QStringLiteral(".lock")), m_lock(m_path)
{
    // Age says nothing of a lock here: it is judged by clearSettingsLock.
    m_lock.setStaleLockTime(0);
}

SettingsLock::~SettingsLock() = default;

bool SettingsLock::acquire(QString &reason)
{
    const QString settingsFile = m_path.left(m_path.size() - int(std::strlen(".lock")));
    bool waitAllowed = true;
    {
        QMutexLocker guard(&g_inTheWayMutex);
        waitAllowed = !g_inTheWay.contains(m_path);
    }
    QElapsedTimer clock;
    clock.start();
    const QByteArray native = QFile::encodeName(m_path);
    for (;;) {
        // A lock no writer will remove is not waited for.
        reason = clearSettingsLock(settingsFile);
        if (!reason.isEmpty())
            break;
        if (m_lock.tryLock(0)) {
            QMutexLocker guard(&g_inTheWayMutex);
            g_inTheWay.remove(m_path);
            return true;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            reason = QStringLiteral("the lock file %1 cannot be made (%2)").arg(shownPath(m_path), lockRefusal(native));
            return false;
        }
        if (!waitAllowed || clock.elapsed() >= kLockWaitMs) {
            reason = QStringLiteral("the lock file %1 is in the way").arg(shownPath(m_path));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
    QMutexLocker guard(&g_inTheWayMutex);
    g_inTheWay.insert(m_path);
    return false;
}
