#include "app/base/file_replace.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"
#include "app/base/system_reason.h"
#include "zovadu/include/file_replace.h"

#include <QList>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// Names tried for a temporary file before giving up.
constexpr int kNameAttempts = 16;
// A temporary file is named ".<file name>.<token>.partial", the token being
// this many base-36 digits.
constexpr int kTokenDigits = 13;
const char kPartialSuffix[] = ".partial";
// Bytes read at a time when a file is compared with what it should hold.
constexpr size_t kCompareChunkBytes = 16384;

using Buffer = std::unique_ptr<char, decltype(&std::free)>;
// The parts one writev takes (IOV_MAX on Linux), and the least block of line
// feeds that pads a rewrite.
constexpr size_t kWriteParts = 1024;
constexpr size_t kFeedBlockBytes = 64 * 1024;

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

// Writes `size` bytes of `text` and then `padding` line feeds, in one call
// where the system takes them at once.
bool writePadded(int fd, const char *text, size_t size, size_t padding)
{
    // The line feeds come from one block, repeated in as many parts as one
    // call takes, so that they cost no second copy of the file in memory.
    const size_t feedParts = kWriteParts - 1;
    const size_t block = std::min(padding, std::max(kFeedBlockBytes, (padding + feedParts - 1) / feedParts));
    const Buffer feeds(static_cast<char *>(std::malloc(block ? block : 1)), &std::free);
    if (!feeds) {
        errno = ENOMEM;
        return false;
    }
    std::memset(feeds.get(), '\n', block);
    std::vector<struct iovec> parts = {{const_cast<char *>(text), size}};
    for (size_t left = padding; left > 0; left -= std::min(left, block))
        parts.push_back({feeds.get(), std::min(left, block)});
    size_t first = 0;
    for (;;) {
        while (first < parts.size() && parts[first].iov_len == 0)
            ++first;
        if (first == parts.size())
            return true;
        const ssize_t n = ::writev(fd, parts.data() + first, int(parts.size() - first));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (size_t done = size_t(n); done > 0;) {
            const size_t step = std::min(done, parts[first].iov_len);
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + step;
            parts[first].iov_len -= step;
            done -= step;
            if (parts[first].iov_len == 0)
                ++first;
        }
    }
}

// Makes the open file hold exactly `size` bytes of `text`. The text goes over
// the file's start in one write together with line feeds up to the file's
// present length, and is synced before the file is cut to it: a kill at any
// point leaves what the file held or `text`, at most followed by line feeds.
bool putText(int fd, const char *text, size_t size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const size_t padding = size_t(st.st_size) > size ? size_t(st.st_size) - size : 0;
    return ::lseek(fd, 0, SEEK_SET) == 0 && writePadded(fd, text, size, padding) && ::fsync(fd) == 0
           && ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
}

// True when the open file holds exactly the `size` bytes of `expected`.
bool holdsExactly(int fd, const char *expected, size_t size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size != off_t(size))
        return false;
    char chunk[kCompareChunkBytes];
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, chunk, std::min(size - done, sizeof chunk), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memcmp(chunk, expected + done, size_t(n)) != 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Rewrites the existing regular file at `path` with putText. The old bytes
// are read first and put back the same way when any step fails. Where that
// fails too (a full disk stops it where it stopped the new text), the file
// itself tells whether the old content is whole.
ReplaceResult rewriteInPlace(const QByteArray &path, const QByteArray &bytes, QString &reason)
{
    const OpenFd file(::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    const int fd = file.get();
    // Where nothing is there to rewrite, the folder's refusal of a new file
    // (already in `reason`) says why.
    if (fd < 0 && errno != ENOENT)
        reason = systemReason(errno);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ReplaceResult::NotCreated;
    // No file this program writes is larger; the old text is held in memory.
    if (st.st_size > kMaxTaskFileBytes) {
        reason = QStringLiteral("the existing file is too large to be rewritten in place");
        return ReplaceResult::NotWritten;
    }
    const size_t oldSize = size_t(st.st_size);
    const Buffer old(static_cast<char *>(std::malloc(oldSize ? oldSize : 1)), &std::free);
    const ssize_t kept = old ? readFully(fd, old.get(), oldSize) : -1;
    if (kept < 0) {
        reason = old ? systemReason(errno) : QStringLiteral("not enough memory to keep the old content");
        return ReplaceResult::NotWritten;
    }
    if (putText(fd, bytes.constData(), size_t(bytes.size())))
        return ReplaceResult::Replaced;
    reason = systemReason(errno);
    if (!putText(fd, old.get(), size_t(kept)) && !holdsExactly(fd, old.get(), size_t(kept)))
        reason += QStringLiteral("; the old content could not be put back");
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
    const ReplaceResult result = replaceAtomically(target, bytes, exists ? &st : nullptr, reason);
    if (result != ReplaceResult::NotCreated)
        return result;
    // Only a folder that takes no new file sends the text into the existing
    // file; any other reason the temporary file could not be made stands.
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0)
        return ReplaceResult::NotCreated;
    return rewriteInPlace(target, bytes, reason);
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
