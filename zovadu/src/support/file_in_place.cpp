#include <zovadu/cxx/file_in_place.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zovadu {

namespace {

// The parts one writev takes (IOV_MAX on Linux), and the least block of line
// feeds that pads a rewrite.
constexpr size_t kWriteParts = 1024;
constexpr size_t kFeedBlockBytes = 64 * 1024;
// Bytes read at a time when a file is compared with what it should hold.
constexpr size_t kCompareChunkBytes = 16384;
// Bits of one word of the capability sets.
constexpr unsigned kCapabilityWordBits = 32;

using Buffer = std::unique_ptr<char, decltype(&std::free)>;

// Whether this process may act for the owner of any file (CAP_FOWNER), as
// root normally may: a sticky folder then lets it take everyone's entries.
bool mayActForEveryOwner()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    return (data[CAP_FOWNER / kCapabilityWordBits].effective & (1u << (CAP_FOWNER % kCapabilityWordBits))) != 0;
}

// True when a read or write call that returned `n` (nothing moved) is made
// again: it was interrupted. Otherwise errno tells why it failed (EIO for a
// call that moved nothing without an error).
bool again(ssize_t n)
{
    if (n < 0 && errno == EINTR)
        return true;
    if (n == 0)
        errno = EIO;
    return false;
}

// Whether the process's file-size limit lets a write reach `end` bytes into
// a file. A write past it fails part-way, and with SIGXFSZ at its default
// (a host that leaves it so) the process ends there, the file cut.
bool sizeLimitTakes(size_t end)
{
    struct rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || end <= limit.rlim_cur;
}

// Reads the whole file open at `fd` from its start into `buffer` (`size`
// bytes, what its status gives); false when a read fails or the file
// turns out shorter.
bool readWhole(int fd, char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(done));
        if (n > 0)
            done += size_t(n);
        else if (!again(n))
            return false;
    }
    return true;
}

// Writes `size` bytes of `text` and then `padding` line feeds from the
// file's start, in one call where the system takes them at once.
bool writePadded(int fd, const char *text, size_t size, size_t padding)
{
    // The line feeds come from one block, repeated in as many parts as one
    // call takes, so that they cost no second copy of the file in memory.
    const size_t feedParts = kWriteParts - 1;
    const size_t block = std::min(padding, std::max(kFeedBlockBytes, (padding + feedParts - 1) / feedParts));
    const Buffer feeds(static_cast<char *>(std::malloc(block ? block : 1)), &std::free);
    if (!feeds) {
        errno = ENOMEM;
        return false;
    }
    std::memset(feeds.get(), '\n', block);
    std::vector<struct iovec> parts = {{const_cast<char *>(text), size}};
    for (size_t left = padding; left > 0; left -= std::min(left, block))
        parts.push_back({feeds.get(), std::min(left, block)});
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    size_t first = 0;
    for (;;) {
        while (first < parts.size() && parts[first].iov_len == 0)
            ++first;
        if (first == parts.size())
            return true;
        const ssize_t n = ::writev(fd, parts.data() + first, int(std::min(parts.size() - first, kWriteParts)));
        if (n <= 0) {
            if (again(n))
                continue;
            return false;
        }
        for (size_t done = size_t(n); done > 0;) {
            const size_t step = std::min(done, parts[first].iov_len);
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + step;
            parts[first].iov_len -= step;
            done -= step;
            if (parts[first].iov_len == 0)
                ++first;
        }
    }
}

// Makes the open file hold exactly `size` bytes of `text`: the text over the
// file's start, line feeds up to its present length, synced, then cut.
bool putText(int fd, const char *text, size_t size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const size_t padding = size_t(st.st_size) > size ? size_t(st.st_size) - size : 0;
    return writePadded(fd, text, size, padding) && ::fsync(fd) == 0 && ::ftruncate(fd, off_t(size)) == 0
           && ::fsync(fd) == 0;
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

} // namespace

int folderRefusal(int dirFd, const struct stat &entry)
{
    if (::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    struct stat folder;
    if (::fstat(dirFd, &folder) != 0)
        return errno;
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) == 0 || entry.st_uid == self || folder.st_uid == self || mayActForEveryOwner())
        return 0;
    return EPERM;
}

Rewrite judgeRewrite(int dirFd, const char *name, int &fd)
{
    fd = -1;
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || folderRefusal(dirFd, st) == 0)
        return Rewrite::NewFile;
    fd = ::openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Rewrite::Refused;
    // What is open is judged again: a file put there meanwhile that the
    // folder lets go is replaced after all.
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || folderRefusal(dirFd, opened) == 0) {
        ::close(fd);
        fd = -1;
        return Rewrite::NewFile;
    }
    return Rewrite::InPlace;
}

InPlaceResult rewriteInPlace(int fd, const void *bytes, size_t size, size_t maxOld)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return InPlaceResult::OldKept;
    if (size_t(st.st_size) > maxOld) {
        errno = EFBIG;
        return InPlaceResult::TooLarge;
    }
    const size_t oldSize = size_t(st.st_size);
    if (!sizeLimitTakes(std::max(size, oldSize))) {
        errno = EFBIG;
        return InPlaceResult::OldKept;
    }
    const Buffer old(static_cast<char *>(std::malloc(oldSize ? oldSize : 1)), &std::free);
    if (!old) {
        errno = ENOMEM;
        return InPlaceResult::OldKept;
    }
    if (!readWhole(fd, old.get(), oldSize))
        return InPlaceResult::OldKept;
    if (putText(fd, static_cast<const char *>(bytes), size))
        return InPlaceResult::Written;
    const int code = errno;
    const bool back = putText(fd, old.get(), oldSize) || holdsExactly(fd, old.get(), oldSize);
    errno = code;
    return back ? InPlaceResult::OldKept : InPlaceResult::OldLost;
}

} // namespace zovadu
