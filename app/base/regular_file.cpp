/*
 * Reads regular files without hanging on a FIFO or taking memory for a huge file: each open is
 * non-blocking, and the checks run on the opened descriptor, so what is read is the file that was
 * checked. RegularFileReader opens, then reads at most the stated size plus one byte, so a file
 * that grew meanwhile ends as TooLarge. readRegularFile drives a reader into a buffer from the
 * caller's allocator, and the QByteArray form supplies one. A failed read leaves its errno in a
 * thread-local value, which readRefusal turns into a reason.
 */
#include "app/base/regular_file.h"

#include "app/base/system_reason.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace {

// The system's reason for the last read of this thread that failed.
thread_local int t_lastReadError = 0;

} // namespace

RegularFileReader::~RegularFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadResult RegularFileReader::open(const QString &path, qint64 maxBytes)
{
    // Every field is reset first, so a reused reader keeps no old descriptor, count or result; an
    // empty path ends as NotRegular.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_statedSize = 0;
    m_got = 0;
    m_result = ReadResult::NotRegular;
    t_lastReadError = 0;
    if (path.isEmpty())
        return m_result;
    const QByteArray local = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        t_lastReadError = errno;
        // A missing file or path part counts as NotRegular, which readRefusal reports as "no such
        // file"; any other open error is Failed.
        m_result = errno == ENOENT || errno == ENOTDIR ? ReadResult::NotRegular : ReadResult::Failed;
        return m_result;
    }
    struct stat st;
    ReadResult result = ReadResult::Ok;
    // Sizes at or above INT_MAX are refused even under maxBytes, since the buffer sizes go through
    // int.
    if (::fstat(fd, &st) != 0) {
        t_lastReadError = errno;
        result = ReadResult::Failed;
    } else if (!S_ISREG(st.st_mode))
        result = ReadResult::NotRegular;
    else if (st.st_size < 0 || st.st_size > maxBytes || st.st_size >= qint64(INT_MAX))
        result = ReadResult::TooLarge;
    m_result = result;
    if (result != ReadResult::Ok) {
        ::close(fd);
        return result;
    }
    m_fd = fd;
    m_statedSize = size_t(st.st_size);
    return result;
}

long long RegularFileReader::read(char *buffer, size_t capacity)
{
    if (m_result != ReadResult::Ok || m_fd < 0)
        return -1;
    // One byte more than the stated size tells a file that grew meanwhile.
    const size_t want = std::min(capacity, m_statedSize + 1 - m_got);
    ssize_t got = 0;
    do
        got = want > 0 ? ::read(m_fd, buffer, want) : 0;
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        t_lastReadError = errno;
        m_result = ReadResult::Failed;
    } else if (m_got + size_t(got) > m_statedSize)
        m_result = ReadResult::TooLarge;
    // Once the result is not Ok, the descriptor is closed and this and every later call returns
    // -1.
    if (m_result != ReadResult::Ok) {
        ::close(m_fd);
        m_fd = -1;
        return -1;
    }
    m_got += size_t(got);
    return got;
}

ReadResult readRegularFile(const QString &path, qint64 maxBytes, const std::function<char *(size_t capacity)> &allocate,
                           size_t &got)
{
    got = 0;
    RegularFileReader reader;
    const ReadResult opened = reader.open(path, maxBytes);
    if (opened != ReadResult::Ok)
        return opened;
    // One byte more than the stated size, so the reader's extra byte has room; the loop stops at
    // end of file (0) or on failure (-1).
    const size_t capacity = reader.statedSize() + 1;
    char *buffer = allocate(capacity);
    // An allocator that gives no buffer is reported as TooLarge; readRefusal then says "not enough
    // memory" for a file within the limit.
    if (!buffer)
        return ReadResult::TooLarge;
    size_t done = 0;
    while (done < capacity) {
        const long long n = reader.read(buffer + done, capacity - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (reader.result() != ReadResult::Ok)
        return reader.result();
    got = done;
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
    // The file may have shrunk since fstat, so the array is cut to the bytes read.
    bytes.resize(int(got));
    return ReadResult::Ok;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int openRegularFd(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE *openRegularFile(const QString &path)
{
    const int fd = openRegularFd(path);
    if (fd < 0)
        return nullptr;
    FILE *file = ::fdopen(fd, "rb");
    // On success the FILE owns the descriptor; if fdopen fails, the descriptor is closed here.
    if (!file)
        ::close(fd);
    return file;
}

QString readRefusal(const QString &path, ReadResult result, qint64 maxBytes)
{
    const QFileInfo file(path);
    switch (result) {
    case ReadResult::Ok: break;
    case ReadResult::NotRegular:
        return file.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file");
    case ReadResult::TooLarge:
        // A file within the limit is refused so only when no buffer can hold it.
        return file.size() > maxBytes ? QStringLiteral("larger than %1").arg(byteCountText(maxBytes))
                                      : QStringLiteral("not enough memory");
    case ReadResult::Failed: break;
    }
    // The system's reason: that of the open when the file cannot be opened
    // (a file the user may not read), else that of the failed read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int error = fd < 0 ? errno : t_lastReadError;
    if (fd >= 0)
        ::close(fd);
    return error != 0 ? systemReason(error) : QStringLiteral("a read error");
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    // For example, 16 << 20 gives "16 MiB", 2048 gives "2 KiB", and 1536 or 0 gives a count of
    // bytes.
    if (bytes > 0 && bytes % (kKiB * kKiB) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (kKiB * kKiB));
    if (bytes > 0 && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}
