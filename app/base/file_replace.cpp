#include "app/base/file_replace.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"
#include "app/base/system_reason.h"
#include <zovadu/cxx/file_in_place.h>
#include <zovadu/cxx/replacing_write.h>

#include <QList>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried for a temporary file before giving up.
constexpr int kNameAttempts = 16;
// A temporary file is named ".<file name>.<token>.partial", the token being
// this many base-36 digits.
constexpr int kTokenDigits = 13;
const char kPartialSuffix[] = ".partial";

bool isTokenDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool isPartialName(const QByteArray &name)
{
    const int suffix = int(sizeof kPartialSuffix) - 1;
    const int tokenStart = name.size() - suffix - kTokenDigits;
    if (!name.startsWith('.') || !name.endsWith(kPartialSuffix) || tokenStart < 3 || name.at(tokenStart - 1) != '.')
        return false;
    for (int i = tokenStart; i < tokenStart + kTokenDigits; ++i)
        if (!isTokenDigit(name.at(i)))
            return false;
    return true;
}

// Creates a hidden file of a fresh name beside `path` and locks it for as
// long as it is open, so that removeUnfinishedReplacements leaves it alone;
// its name goes to `made`. -1 when the folder takes no new file.
int createBeside(const QByteArray &path, mode_t mode, QByteArray &made)
{
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    const QByteArray name = path.mid(slash + 1);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray token =
            QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(kTokenDigits, '0');
        made = folder + '.' + name + '.' + token + kPartialSuffix;
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return -1;
            continue;
        }
        // Until it is locked, a removal of unfinished replacements may take
        // the new file for one: then that removal holds it, or has taken its
        // name already, and another name is tried. A file system without
        // such locks refuses them to that removal as well.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool heldElsewhere = !locked && errno == EWOULDBLOCK;
        struct stat st;
        if (!heldElsewhere && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

// The name of the file whose replacement the temporary file `name` is;
// empty for any other name.
QByteArray replacedName(const QByteArray &name)
{
    if (!isPartialName(name))
        return QByteArray();
    return name.mid(1, name.size() - 1 - 1 - kTokenDigits - (int(sizeof kPartialSuffix) - 1));
}

// Removes from `folder` the temporary files of unfinished replacements whose
// writer is gone, of the files whose names `whose` accepts. Each
// replacement looks through its folder this way, so the names are read
// straight from the folder.
void removeUnfinished(const QString &folder, const std::function<bool(const QByteArray &replaced)> &whose)
{
    const QByteArray native = QFile::encodeName(folder);
    QList<QByteArray> found;
    if (DIR *dir = ::opendir(native.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name = QByteArray::fromRawData(entry->d_name, int(std::strlen(entry->d_name)));
            if (isPartialName(name) && whose(replacedName(name)))
                found << QByteArray(entry->d_name);
        }
        ::closedir(dir);
    }
    for (const QByteArray &name : found) {
        const QByteArray path = native + '/' + name;
        // A writer holds its file locked while it writes: a file that can
        // be locked has lost its writer. It goes only while the name is
        // still its own.
        const OpenFd file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
            unlinkIfStillNamed(file.get(), path.constData());
    }
}

// Puts a regular file holding `bytes` in the place of whatever is at `path`
// (nothing, a file, a link): written beside it and renamed over it once
// complete and on disk, then the folder synced. The rename replaces a link
// itself, never what it points at. `existing` is the mode of the file being
// replaced, null when there is none: the new file takes its permissions
// where the file system keeps them.
ReplaceResult replaceAtomically(const QByteArray &path, const QByteArray &bytes, const struct stat *existing,
                                QString &reason)
{
    QByteArray made;
    // Until it has the old file's permissions, no one else may open it.
    const OpenFd file(createBeside(path, existing ? 0600 : 0666, made));
    if (file.get() < 0) {
        reason = systemReason(errno);
        return ReplaceResult::NotCreated;
    }
    if ((!existing || zovadu::setNewFileMode(file.get(), existing->st_mode & 07777))
        && writeFully(file.get(), bytes.constData(), size_t(bytes.size())) && ::fsync(file.get()) == 0
        && ::rename(made.constData(), path.constData()) == 0) {
        syncFolderOf(QFile::decodeName(path));
        return ReplaceResult::Replaced;
    }
    reason = systemReason(errno);
    ::unlink(made.constData());
    return ReplaceResult::NotWritten;
}

// Rewrites in place the regular file open at `fd` (zovadu::rewriteInPlace),
// which its folder keeps from being replaced.
ReplaceResult rewriteInPlace(int fd, const QByteArray &bytes, QString &reason)
{
    // No file this program writes is larger; the old text is held in memory.
    switch (zovadu::rewriteInPlace(fd, bytes.constData(), size_t(bytes.size()), size_t(kMaxTaskFileBytes))) {
    case zovadu::InPlaceResult::Written: return ReplaceResult::Replaced;
    case zovadu::InPlaceResult::TooLarge:
        reason = QStringLiteral("the existing file is too large to be rewritten in place");
        break;
    case zovadu::InPlaceResult::OldKept: reason = systemReason(errno); break;
    case zovadu::InPlaceResult::OldLost:
        reason = systemReason(errno) + QStringLiteral("; the old content could not be put back");
        break;
    }
    return ReplaceResult::NotWritten;
}

} // namespace

ReplaceResult replaceFileContent(const QString &path, const QByteArray &bytes, QString &reason)
{
    const QByteArray target = QFile::encodeName(path);
    // The system would end the path at a zero character and write elsewhere.
    if (target.contains('\0')) {
        reason = systemReason(EINVAL);
        return ReplaceResult::NotCreated;
    }
    struct stat st;
    const bool exists = ::lstat(target.constData(), &st) == 0;
    const bool link = exists && S_ISLNK(st.st_mode);
    if (exists && !link && !S_ISREG(st.st_mode)) {
        reason = QStringLiteral("not a regular file");
        return ReplaceResult::NotCreated;
    }
    if (exists && !link && ::access(target.constData(), W_OK) != 0) {
        reason = systemReason(errno);
        return ReplaceResult::NotCreated;
    }
    // What earlier replacements of this file left when killed goes first.
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    removeUnfinished(info.absolutePath(), [&name](const QByteArray &replaced) { return replaced == name; });
    if (link)
        return replaceAtomically(target, bytes, nullptr, reason);
    // A file the folder keeps from being replaced (another user's in a
    // sticky folder, any in a folder that takes no new file) is rewritten in
    // place.
    const OpenFd dir(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int kept = -1;
    const zovadu::Rewrite way =
        exists && dir.get() >= 0 ? zovadu::judgeRewrite(dir.get(), name.constData(), kept) : zovadu::Rewrite::NewFile;
    const OpenFd file(kept);
    switch (way) {
    case zovadu::Rewrite::NewFile: return replaceAtomically(target, bytes, exists ? &st : nullptr, reason);
    case zovadu::Rewrite::InPlace: return rewriteInPlace(file.get(), bytes, reason);
    case zovadu::Rewrite::Refused: reason = systemReason(errno); break;
    }
    return ReplaceResult::NotCreated;
}

void removeUnfinishedReplacements(const QString &folder)
{
    removeUnfinished(folder, [](const QByteArray &) { return true; });
}

void removeUnfinishedReplacements(const QString &folder, const std::function<bool(const QString &name)> &whose)
{
    removeUnfinished(folder, [&whose](const QByteArray &replaced) { return whose(QFile::decodeName(replaced)); });
}

int createReplacementFile(const QString &path, mode_t mode, QString &made)
{
    if (path.contains(QChar(0))) {
        errno = EINVAL;
        return -1;
    }
    QByteArray name;
    const int fd = createBeside(QFile::encodeName(path), mode, name);
    made = QFile::decodeName(name);
    return fd;
}

void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const OpenFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}
