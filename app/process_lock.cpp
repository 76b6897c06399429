#include "app/process_lock.h"

#include "app/base/fd_io.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const mode_t kLockFileMode = 0600;

// The folder with its missing parents; the last step for this user alone.
bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

ProcessLock::ProcessLock(const QString &path) : m_path(path) {}

ProcessLock::~ProcessLock()
{
    if (m_fd >= 0) {
        // The file stays: removing it could race with a process that has it
        // open and is about to lock it.
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

int ProcessLock::openLockFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), flags, kLockFileMode);
    if (fd < 0 && errno == EACCES && ::chmod(name.constData(), kLockFileMode) == 0)
        fd = ::open(name.constData(), flags, kLockFileMode);
    struct stat st;
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            return fd;
        ::close(fd);
    } else if (errno != EACCES && errno != EISDIR && errno != ELOOP && errno != ENXIO) {
        return -1;
    }
    // Something unusable stands in the lock file's place: an unreadable file,
    // an empty folder, a link or a special file. The folder is the user's
    // own private runtime folder, so it is cleared and the file made anew.
    if (::lstat(name.constData(), &st) != 0)
        return -1;
    const int removed = S_ISDIR(st.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData());
    if (removed != 0)
        return -1;
    return ::open(name.constData(), flags | O_EXCL, kLockFileMode);
}

ProcessLock::State ProcessLock::tryAcquire()
{
    if (m_fd >= 0)
        return State::Acquired;
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(folder).isDir() && !makePrivateFolder(folder)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(shownPath(folder));
        return State::Failed;
    }
    const int fd = openLockFile();
    if (fd < 0) {
        m_error = QStringLiteral("cannot open the lock file %1: %2").arg(shownPath(m_path), systemReason(errno));
        return State::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return State::HeldElsewhere;
        m_error = QStringLiteral("cannot lock %1: %2").arg(shownPath(m_path), systemReason(error));
        return State::Failed;
    }
    // Informative content for a person looking at the folder.
    const QByteArray info = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)writeFully(fd, info.constData(), size_t(info.size()));
    m_fd = fd;
    return State::Acquired;
}
