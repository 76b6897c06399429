// Forms in which the fuzz targets hand their input to a reader.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A stream at the start of a new in-memory regular file holding the bytes;
// empty when none can be made.
inline FilePtr memoryFile(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("fuzz_input", MFD_CLOEXEC);
    if (fd < 0)
        return FilePtr();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return FilePtr();
        }
        done += static_cast<size_t>(n);
    }
    FILE *file = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr)
        close(fd);
    return FilePtr(file);
}
