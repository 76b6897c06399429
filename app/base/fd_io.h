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

#endif
