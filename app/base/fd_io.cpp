/*
 * Moves whole buffers through POSIX read and write, retrying calls a signal interrupts; OpenFd
 * closes its descriptor as it leaves scope; unlinkIfStillNamed removes a path only while it names
 * the file held open.
 */
#include "app/base/fd_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

ssize_t readFully(int fd, void *buffer, size_t size)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Zero means end of file, so the shorter count is returned: 60 when 100 bytes were asked
        // for and only 60 remained.
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool writeFully(int fd, const void *data, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

OpenFd::~OpenFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool unlinkIfStillNamed(int fd, const char *path)
{
    struct stat held;
    struct stat now;
    // lstat is used rather than stat, so a link put at the path never matches the held file's
    // device and inode.
    return ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::lstat(path, &now) == 0 && held.st_dev == now.st_dev
           && held.st_ino == now.st_ino && ::unlink(path) == 0;
}
