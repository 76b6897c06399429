#include "app/base/regular_file.h"

#include "app/base/fd_io.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

ReadResult readRegularFile(const QString &path, qint64 maxBytes, const std::function<char *(size_t capacity)> &allocate,
                           size_t &got)
{
    got = 0;
    if (path.isEmpty())
        return ReadResult::NotRegular;
    const QByteArray local = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::NotRegular : ReadResult::Failed;
    struct stat st;
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0)
        result = ReadResult::Failed;
    else if (!S_ISREG(st.st_mode))
        result = ReadResult::NotRegular;
    else if (st.st_size < 0 || st.st_size > maxBytes || st.st_size >= qint64(INT_MAX))
        result = ReadResult::TooLarge;
    if (result != ReadResult::Ok) {
        ::close(fd);
        return result;
    }
    // One byte more than the stated size tells a file that grew meanwhile.
    const size_t capacity = size_t(st.st_size) + 1;
    char *buffer = allocate(capacity);
    if (!buffer) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    const ssize_t read = readFully(fd, buffer, capacity);
    ::close(fd);
    if (read < 0)
        return ReadResult::Failed;
    if (qint64(read) > qint64(st.st_size))
        return ReadResult::TooLarge;
    got = size_t(read);
    return ReadResult::Ok;
}

ReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    size_t got = 0;
    const ReadResult result = readRegularFile(
        path, maxBytes,
        [&bytes](size_t capacity) -> char * {
            try {
                bytes.resize(int(capacity));
            } catch (const std::bad_alloc &) {
                bytes.clear();
                return nullptr;
            }
            return bytes.data();
        },
        got);
    if (result != ReadResult::Ok) {
        bytes.clear();
        return result;
    }
    bytes.resize(int(got));
    return ReadResult::Ok;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

FILE *openRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE *file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (!file)
        ::close(fd);
    return file;
}
