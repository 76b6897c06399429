// Forms in which the fuzz targets hand their input to a reader.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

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

// A new regular file holding the bytes, for the readers that take a path,
// in the system's temporary folder (the one TMPDIR names, as the system's
// tools take it), removed when this goes. A target that cannot make one
// stops, naming why: it would otherwise never reach the reader.
class TemporaryFile
{
public:
    TemporaryFile(const char *stem, const uint8_t *data, size_t size)
    {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error)
            fail("no temporary folder", error.message().c_str());
        m_path = (folder / (std::string(stem) + "_XXXXXX")).string();
        const int fd = mkstemp(m_path.data());
        if (fd < 0)
            fail(m_path.c_str(), std::strerror(errno));
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd, data + done, size - done);
            if (n <= 0) {
                const int code = errno;
                close(fd);
                unlink(m_path.c_str());
                fail(m_path.c_str(), std::strerror(code));
            }
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~TemporaryFile() { unlink(m_path.c_str()); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const char *path() const { return m_path.c_str(); }

private:
    [[noreturn]] static void fail(const char *what, const char *why)
    {
        std::fprintf(stderr, "no temporary file: %s: %s\n", what, why);
        std::abort();
    }

    std::string m_path;
};
