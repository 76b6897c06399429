#include "app/base/file_replace.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Rewrites the existing regular file at `path`: the new bytes over the old
// ones, then the file cut to their length and synced. The old bytes are read
// first and written back when any step fails (they fit: the file already
// holds their blocks).
ReplaceResult rewriteInPlace(const QString &path, const QByteArray &bytes, QString &reason)
{
    const OpenFd file(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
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
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeFully(fd, old.get(), size_t(kept)) || ::ftruncate(fd, kept) != 0
        || ::fsync(fd) != 0)
        reason += QStringLiteral("; the old content could not be put back");
    return ReplaceResult::NotWritten;
}

} // namespace

ReplaceResult replaceFileContent(const QString &path, const QByteArray &bytes, QString &reason)
{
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
