#include "app/base/file_replace.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried for a file beside a link before giving up.
constexpr int kNameAttempts = 16;
// Bytes read at a time when a file is compared with what it should hold.
constexpr size_t kCompareChunkBytes = 16384;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates a file of a fresh name beside `path`, with the permissions any new
// file gets; its name goes to `made`. -1 when the folder takes no new file.
int createBeside(const QByteArray &path, QByteArray &made)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        made = path + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Puts a regular file holding `bytes` in the place of the link at `path`:
// written beside it and renamed over it once complete and on disk. The
// rename replaces the link itself, never what it points at.
ReplaceResult replaceLink(const QString &path, const QByteArray &bytes, QString &reason)
{
    const QByteArray link = QFile::encodeName(path);
    QByteArray made;
    const OpenFd file(createBeside(link, made));
    if (file.get() < 0)
        return ReplaceResult::NotCreated;
    if (writeFully(file.get(), bytes.constData(), size_t(bytes.size())) && ::fsync(file.get()) == 0
        && ::rename(made.constData(), link.constData()) == 0)
        return ReplaceResult::Replaced;
    reason = systemText(errno);
    ::unlink(made.constData());
    return ReplaceResult::NotWritten;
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

// Rewrites the existing regular file at `path`: the new bytes over the old
// ones, then the file cut to their length and synced. The old bytes are read
// first and written back when any step fails. Where that write back fails
// too (a full disk stops it where it stopped the new text), the file itself
// tells whether the old content is whole.
ReplaceResult rewriteInPlace(const QString &path, const QByteArray &bytes, QString &reason)
{
    const OpenFd file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    const int fd = file.get();
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ReplaceResult::NotCreated;
    // No file this program writes is larger; the old text is held in memory.
    if (st.st_size > kMaxTaskFileBytes) {
        reason = QStringLiteral("the existing file is too large to be rewritten in place");
        return ReplaceResult::NotWritten;
    }
    const size_t oldSize = size_t(st.st_size);
    const std::unique_ptr<char, decltype(&std::free)> old(static_cast<char *>(std::malloc(oldSize ? oldSize : 1)),
                                                          &std::free);
    const ssize_t kept = old ? readFully(fd, old.get(), oldSize) : -1;
    if (kept < 0) {
        reason = old ? systemText(errno) : QStringLiteral("not enough memory to keep the old content");
        return ReplaceResult::NotWritten;
    }
    if (::lseek(fd, 0, SEEK_SET) == 0 && writeFully(fd, bytes.constData(), size_t(bytes.size()))
        && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0)
        return ReplaceResult::Replaced;
    reason = systemText(errno);
    const bool putBack = ::lseek(fd, 0, SEEK_SET) == 0 && writeFully(fd, old.get(), size_t(kept))
                         && ::ftruncate(fd, kept) == 0 && ::fsync(fd) == 0;
    if (!putBack && !holdsExactly(fd, old.get(), size_t(kept)))
        reason += QStringLiteral("; the old content could not be put back");
    return ReplaceResult::NotWritten;
}

} // namespace

ReplaceResult replaceFileContent(const QString &path, const QByteArray &bytes, QString &reason)
{
    // QSaveFile would write to what a link points at.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return replaceLink(path, bytes, reason);
    // Unbuffered: commit() does not notice a buffered tail that failed to
    // reach the disk, so every write is checked as it is made.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (file.write(bytes) == bytes.size() && file.commit())
            return ReplaceResult::Replaced;
        reason = file.errorString();
        file.cancelWriting();
        return ReplaceResult::NotWritten;
    }
    // Only a folder that takes no new file sends the text into the existing
    // file; any other reason the temporary file could not be made stands.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) == 0)
        return ReplaceResult::NotCreated;
    return rewriteInPlace(path, bytes, reason);
}
