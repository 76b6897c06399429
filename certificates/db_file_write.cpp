#include "certificates/db_file_write.h"

#include "app/base/fd_io.h"
#include "app/base/file_replace.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include <zovadu/cxx/replacing_write.h>

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfile {

namespace {

// Made as a plain create makes a file, so that the user's umask tells who
// else may change it (a team's group folder with umask 002), as it does for
// every other file the database shares.
constexpr mode_t kCopyMode = 0666;

// Makes the new file `destination` from what `fill` writes into the
// descriptor it is given, as placeCopy tells.
bool makeNew(const QString &destination, const std::function<bool(int)> &fill, int *error)
{
    QString made;
    // Open, and so locked against a refresh, until it has its name.
    const OpenFd file(createReplacementFile(destination, kCopyMode, made));
    const int fd = file.get();
    struct stat st;
    // Owner-writable whatever the umask, so that the database can remove it
    // (a disk whose modes the mount fixes keeps its own).
    if (fd >= 0 && fill(fd) && ::fstat(fd, &st) == 0
        && zovadu::setNewFileMode(fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR) && ::fsync(fd) == 0
        && moveToNewName(QFile::encodeName(made), QFile::encodeName(destination))) {
        syncFolderOf(destination);
        return true;
    }
    if (error != nullptr)
        *error = errno;
    if (fd >= 0)
        ::unlink(QFile::encodeName(made).constData());
    return false;
}

} // namespace

bool moveToNewName(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a hard link,
    // then the old name goes.
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        // Two hard links to one file would list it twice: the move is undone.
        const int code = errno;
        ::unlink(to.constData());
        errno = code;
        return false;
    }
    if (errno == EEXIST)
        return false;
    // Nor hard links: a plain rename, once nothing is there.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from.constData(), to.constData()) == 0;
}

bool save(const QString &path, const QByteArray &bytes, QString &error)
{
    struct stat st;
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if ((present && !S_ISREG(st.st_mode)) || (!present && errno != ENOENT)) {
        const int code = present ? (S_ISLNK(st.st_mode) ? ELOOP : EISDIR) : errno;
        error = QStringLiteral("Error: Failed to write file %1. %2").arg(shownPath(path), systemReason(code));
        return false;
    }
    QString reason;
    errno = 0;
    switch (replaceFileContent(path, bytes, reason)) {
    case ReplaceResult::Replaced: return true;
    case ReplaceResult::NotCreated: {
        // The last call that failed says why nothing could be made there.
        const int code = errno != 0 ? errno : EACCES;
        error = QStringLiteral("Error: Failed to open file %1. %2").arg(shownPath(path), systemReason(code));
        break;
    }
    case ReplaceResult::NotWritten:
        error = QStringLiteral("Error: Failed to write file %1. %2").arg(shownPath(path), reason);
        break;
    }
    return false;
}

bool placeCopy(const QByteArray &bytes, const QString &destination, int *error)
{
    return makeNew(
        destination, [&bytes](int fd) { return writeFully(fd, bytes.constData(), size_t(bytes.size())); }, error);
}

} // namespace dbfile
