/*
 * Reads a whole regular file into memory within a byte limit, sorting the outcome into Ok,
 * NotRegular, TooLarge or Failed, and answers whether a path names a regular file.
 */
#include "app/regular_file.h"

#include "app/fd_io.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

ReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    if (path.isEmpty())
        return ReadResult::NotRegular;
    const QByteArray local = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::NotRegular : ReadResult::Failed;
    struct stat st;
    ReadResult result = ReadResult::Ok;
    // The size is also kept below INT_MAX because QByteArray sizes are int and one extra byte is
    // added below. With maxBytes 100, a 101-byte file gives TooLarge.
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
    try {
        bytes.resize(int(capacity));
    } catch (const std::bad_alloc &) {
        ::close(fd);
        bytes.clear();
        return ReadResult::TooLarge;
    }
    const ssize_t got = readFully(fd, bytes.data(), capacity);
    ::close(fd);
    if (got < 0) {
        bytes.clear();
        return ReadResult::Failed;
    }
    // Getting the extra byte means the file grew between fstat and the read. It is then rejected
    // as TooLarge rather than cut short: size 10 with 11 bytes read fails.
    if (qint64(got) > qint64(st.st_size)) {
        bytes.clear();
        return ReadResult::TooLarge;
    }
    // A file that shrank meanwhile keeps only the bytes actually read.
    bytes.resize(int(got));
    return ReadResult::Ok;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
