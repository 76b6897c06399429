#include <zovadu/cxx/replacing_write.h>

#include <zovadu/cxx/file_in_place.h>

#include <openssl/err.h>
#include <openssl/rand.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zovadu {

namespace {

constexpr mode_t kOwnerOnlyMode = 0600;
constexpr mode_t kSharedMode = 0666;
constexpr mode_t kPermissionBits = 0777;
constexpr int kTempNameAttempts = 64;
constexpr size_t kTempNameLength = 8;
constexpr char kTempNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kTempMark[] = ".zovadu-tmp-";
// The most of a file's old content kept while it is rewritten in place: no
// file this library writes comes near it.
constexpr size_t kMaxRewrittenBytes = size_t(64) << 20;

std::atomic<TemporaryFiles> g_temporaryFiles{TemporaryFiles::UnnamedWherePossible};

// Closes a descriptor on every way out, keeping errno.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd;
    }
    // Closes and tells whether the close succeeded (a deferred write error
    // shows here, before the file is synced).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool randomName(const std::string &target, std::string &name)
{
    unsigned char random[kTempNameLength];
    if (RAND_bytes(random, sizeof random) != 1) {
        ERR_clear_error();
        errno = EIO;
        return false;
    }
    name = target + kTempMark;
    for (unsigned char r : random)
        name += kTempNameChars[r % (sizeof kTempNameChars - 1)];
    return true;
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// What the path held before the save: a regular file's permission bits
// pass to the file that replaces it.
struct Replaced {
    bool regularFile = false;
    mode_t mode = 0;
};

// The mode the new file takes: exactly 0600 for a private file (the umask
// may only have narrowed it), the replaced file's permission bits for a
// shared one, else what the create gave (0666 narrowed by the umask).
bool setMode(int fd, FileAccess access, const Replaced &replaced)
{
    if (access == FileAccess::OwnerOnly)
        return setNewFileMode(fd, kOwnerOnlyMode);
    return !replaced.regularFile || setNewFileMode(fd, replaced.mode & kPermissionBits);
}

// Sets the mode, writes and syncs.
bool fill(int fd, const void *bytes, size_t size, FileAccess access, const Replaced &replaced)
{
    return setMode(fd, access, replaced) && writeAll(fd, static_cast<const unsigned char *>(bytes), size)
           && ::fsync(fd) == 0;
}

// Removes what an earlier save to the same target left under a temporary
// name: only regular files of this user that carry exactly such a name.
void removeLeftovers(int dirFd, const std::string &target)
{
    const int scanFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0)
        return;
    DIR *dir = ::fdopendir(scanFd);
    if (dir == nullptr) {
        ::close(scanFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (isReplaceTemporary(name, target) && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

// Gives the unnamed file `fd` the name `name` in the folder; EEXIST when it is taken.
bool linkUnnamed(int fd, int dirFd, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without /proc: a process allowed to link by descriptor can still.
    return ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0;
}

enum class Placed { Done, Failed, NoUnnamedFiles };

// Writes through an unnamed file linked into place. Once the file is
// synced, closing it tells nothing more about its content.
Placed placeUnnamed(int dirFd, const std::string &target, const void *bytes, size_t size, FileAccess access,
                    const Replaced &replaced)
{
    if (g_temporaryFiles == TemporaryFiles::NamedOnly)
        return Placed::NoUnnamedFiles;
    Descriptor file(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                             access == FileAccess::OwnerOnly ? kOwnerOnlyMode : kSharedMode));
    if (file.get() < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Placed::NoUnnamedFiles : Placed::Failed;
    if (!fill(file.get(), bytes, size, access, replaced))
        return Placed::Failed;
    if (linkUnnamed(file.get(), dirFd, target))
        return Placed::Done;
    if (errno != EEXIST)
        return errno == ENOENT || errno == EPERM ? Placed::NoUnnamedFiles : Placed::Failed;
    // The name is taken (by the old file or a link): link under a
    // temporary name and rename that over it. Another save of the same path
    // may take that name away as a leftover before the rename; the file is
    // still open, so it is linked again.
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string temp;
        if (!randomName(target, temp))
            return Placed::Failed;
        if (!linkUnnamed(file.get(), dirFd, temp)) {
            if (errno == EEXIST)
                continue;
            return Placed::Failed;
        }
        if (::renameat(dirFd, temp.c_str(), dirFd, target.c_str()) == 0)
            return Placed::Done;
        if (errno == ENOENT)
            continue;
        const int saved = errno;
        ::unlinkat(dirFd, temp.c_str(), 0);
        errno = saved;
        return Placed::Failed;
    }
    errno = EEXIST;
    return Placed::Failed;
}

// Writes through a named temporary file renamed into place.
bool placeNamed(int dirFd, const std::string &target, const void *bytes, size_t size, FileAccess access,
                const Replaced &replaced)
{
    std::string temp;
    Descriptor file(-1);
    for (int attempt = 0; attempt < kTempNameAttempts && file.get() < 0; ++attempt) {
        if (!randomName(target, temp))
            return false;
        file.reset(::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            access == FileAccess::OwnerOnly ? kOwnerOnlyMode : kSharedMode));
        if (file.get() < 0 && errno != EEXIST)
            return false;
    }
    if (file.get() < 0)
        return false;
    const bool ok = fill(file.get(), bytes, size, access, replaced) && file.close()
                    && ::renameat(dirFd, temp.c_str(), dirFd, target.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlinkat(dirFd, temp.c_str(), 0);
        errno = saved;
    }
    return ok;
}

// The save replaces what the path names, but only where the caller may
// write it: a file its owner made read-only (or that is immutable, or on a
// read-only mount) is refused with the reason an open for writing gives. A
// link is replaced and never followed, so it is not asked. A regular file
// it may replace passes its mode on.
bool mayReplace(int dirFd, const std::string &target, Replaced &replaced)
{
    struct stat st;
    if (::fstatat(dirFd, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return true;
    replaced.regularFile = true;
    replaced.mode = st.st_mode;
    // No O_TRUNC: the file stays as it is.
    const int fd = ::openat(dirFd, target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Rewrites the regular file open at `fd`, which its folder keeps from
// being replaced, in place. A private file is written only into a file of
// the user's own, made owner-only first: in another user's file its owner
// could read it.
bool writeInPlace(int fd, const void *bytes, size_t size, FileAccess access)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (access == FileAccess::OwnerOnly && (st.st_uid != ::geteuid() || !setNewFileMode(fd, kOwnerOnlyMode))) {
        errno = EPERM;
        return false;
    }
    return rewriteInPlace(fd, bytes, size, kMaxRewrittenBytes) == InPlaceResult::Written;
}

} // namespace

bool setNewFileMode(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return true;
    // The file was made by this process: only a file system whose owner and
    // modes the mount fixes refuses its mode to it (EPERM), or one that keeps
    // no modes at all and says so (a share through a desktop's FUSE bridge,
    // a FUSE file system without modes).
    return errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
}

bool isReplaceTemporary(const std::string &name, const std::string &target)
{
    const size_t head = target.size() + sizeof kTempMark - 1;
    if (name.size() != head + kTempNameLength || name.compare(0, target.size(), target) != 0
        || name.compare(target.size(), sizeof kTempMark - 1, kTempMark) != 0)
        return false;
    for (size_t i = head; i < name.size(); ++i)
        if (std::strchr(kTempNameChars, name[i]) == nullptr || name[i] == '\0')
            return false;
    return true;
}

int writeFileReplacing(const char *path, const void *bytes, size_t size, FileAccess access)
{
    if (path == nullptr || *path == '\0' || (bytes == nullptr && size > 0)) {
        errno = EINVAL;
        return -1;
    }
    const std::string whole = path;
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    const std::string target = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (target.empty() || target == "." || target == "..") {
        errno = EISDIR;
        return -1;
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Replaced replaced;
    if (dir.get() < 0 || !mayReplace(dir.get(), target, replaced))
        return -1;
    // A file the folder keeps from being replaced (a colleague's in a
    // sticky folder, one in a folder that takes no new file) is written in
    // place.
    int kept = -1;
    switch (judgeRewrite(dir.get(), target.c_str(), kept)) {
    case Rewrite::NewFile: break;
    case Rewrite::Refused: return -1;
    case Rewrite::InPlace: {
        Descriptor file(kept);
        return writeInPlace(file.get(), bytes, size, access) ? 0 : -1;
    }
    }
    removeLeftovers(dir.get(), target);
    Placed placed = placeUnnamed(dir.get(), target, bytes, size, access, replaced);
    // Another save of the same path may remove a named temporary file as a
    // leftover before it is renamed; the bytes are then written again.
    for (int attempt = 0; placed == Placed::NoUnnamedFiles && attempt < kTempNameAttempts; ++attempt) {
        if (placeNamed(dir.get(), target, bytes, size, access, replaced))
            placed = Placed::Done;
        else if (errno != ENOENT)
            placed = Placed::Failed;
    }
    if (placed == Placed::NoUnnamedFiles)
        placed = Placed::Failed;
    if (placed != Placed::Done)
        return -1;
    // The new name is on disk only once its folder is; a folder that cannot
    // be synced (some file systems refuse it) does not undo the save.
    (void)::fsync(dir.get());
    return 0;
}

int writeFileReplacing(const char *path, const std::string &bytes, FileAccess access)
{
    return writeFileReplacing(path, bytes.data(), bytes.size(), access);
}

void setTemporaryFiles(TemporaryFiles kind)
{
    g_temporaryFiles = kind;
}

} // namespace zovadu
