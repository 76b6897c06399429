// Whole-buffer reads and writes on a POSIX file descriptor that survive
// interrupted system calls and short transfers.
#ifndef APP_FD_IO_H
#define APP_FD_IO_H

#include <cstddef>
#include <sys/types.h>

// Reads until `size` bytes are in `buffer` or the file ends. Returns the
// number of bytes read (less than `size` only at the end of the file), or -1
// when a read fails.
ssize_t readFully(int fd, void *buffer, size_t size);

// Writes all `size` bytes. False when a write fails or writes nothing.
bool writeFully(int fd, const void *data, size_t size);

// Removes the regular file open as `fd` (which the caller holds locked) from
// `path`, only while `path` still names that very file and not one put there
// meanwhile. True when it was removed.
bool unlinkIfStillNamed(int fd, const char *path);

// Closes a descriptor (when there is one) as it goes out of scope.
class OpenFd
{
public:
    explicit OpenFd(int fd) : m_fd(fd) {}
    ~OpenFd();
    OpenFd(const OpenFd &) = delete;
    OpenFd &operator=(const OpenFd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

#endif
