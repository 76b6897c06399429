// Trust sources of the KDM checks: the trusted, revoked and key-revoked
// certificate folders below a base folder, and a trusted root certificate
// file that the host configures together with the SHA-256 pin of its bytes.
#include <zovadu/dbkdm.h>

#include "dbcert_internal.h"
#include "zovadu_ossl.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>

using namespace zovadu;

namespace {

// Length of a SHA-256 digest in bytes; readPinned rejects any digest that EVP_Digest reports with
// a different length.
constexpr int kSha256Bytes = 32;
// Leaves room below PATH_MAX for the sub-folder that addFolder appends to the base; the longest,
// "/kdm/krevoked", is 13 characters.
constexpr size_t kMaxBaseLength = PATH_MAX - 64;

struct TrustSettings {
    std::string base = DBKDM_TRUST_BASE_DEFAULT;
    std::string rootPath;
    std::string rootPin;
};

// One function-local instance, built on first use; the setters change it and every list builder
// reads it, so a setting applies to all lists built after it.
TrustSettings &settings()
{
    static TrustSettings s_settings;
    return s_settings;
}

// Accepts only hexadecimal digits of either case, exactly DBKDM_PIN_HEX_LEN of them; readPinned
// and dbkdm_set_trust_root compare and store the pin in lower case.
bool isPin(const char *text)
{
    if (text == nullptr)
        return false;
    size_t n = 0;
    for (; text[n] != '\0'; ++n)
        if (!std::isxdigit(static_cast<unsigned char>(text[n])))
            return false;
    return n == DBKDM_PIN_HEX_LEN;
}

// Writes two lower-case digits per byte, high nibble first: 0xA5 gives 10 → 'a' and 5 → '5', so
// "a5".
std::string hexOf(const unsigned char *bytes, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
    return out;
}

// Reads a regular file that others may not write and whose SHA-256 is the
// pin; the bytes go to `out`. The bytes checked are the bytes used.
bool readPinned(const char *path, const char *pin, std::string &out)
{
    if (path == nullptr || !isPin(pin))
        return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO; fstat on the same descriptor then rejects
    // anything that is not a regular file, so the checks and the read concern one file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The size must be between 1 and DBKDM_TRUST_ROOT_MAX; an empty or larger file is refused
    // before any bytes are read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWOTH) == 0 && st.st_size > 0
              && st.st_size <= DBKDM_TRUST_ROOT_MAX;
    std::string bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        ssize_t n;
        while (got < bytes.size() && (n = ::read(fd, &bytes[got], bytes.size() - got)) > 0)
            got += static_cast<size_t>(n);
        // The loop ends on end of file or a read error, so a file shorter than its reported size
        // fails here.
        ok = got == bytes.size();
    }
    ::close(fd);
    unsigned char digest[kSha256Bytes];
    unsigned int length = 0;
    if (!ok || EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1
        || length != kSha256Bytes || hexOf(digest, kSha256Bytes) != lowerCase(pin))
        return false;
    // `out` changes only on success; on any failure the caller's string stays as it was.
    out.swap(bytes);
    return true;
}

void addFolder(dbcert_list *list, const char *sub)
{
    // The base is whatever dbkdm_set_trust_base last stored, or DBKDM_TRUST_BASE_DEFAULT.
    const std::string folder = settings().base + sub;
    // Only a folder that exists and that others may not write is read; a missing folder leaves the
    // list unchanged and reports nothing.
    if (dbkdm_builtin_ok(folder.c_str(), nullptr) == 1)
        (void)addDirectory(list, folder.c_str(), FolderGuard::SkipOthersWritable);
}

dbcert_list *newList(int (*fill)(dbcert_list *))
{
    // The fill result is not checked: the list comes back even when no folder added anything, and
    // null means only that the list could not be made.
    dbcert_list *list = dbcert_list_new(nullptr);
    if (list != nullptr)
        fill(list);
    return list;
}

} // namespace

extern "C" {

int dbkdm_set_trust_root(const char *path, const char *sha256_hex)
{
    // A null path clears both the path and the pin, so dbkdm_add_trusted stops reading a root
    // file.
    if (path == nullptr) {
        settings().rootPath.clear();
        settings().rootPin.clear();
        return 0;
    }
    // A malformed pin returns -1 and leaves the earlier path and pin in force; the path is not
    // opened here, only when a trusted list is filled.
    if (!isPin(sha256_hex))
        return -1;
    settings().rootPath = path;
    settings().rootPin = lowerCase(sha256_hex);
    return 0;
}

int dbkdm_set_trust_base(const char *folder)
{
    if (folder == nullptr) {
        settings().base = DBKDM_TRUST_BASE_DEFAULT;
        return 0;
    }
    const std::string text = folder;
    // Too long a base returns -1 and keeps the previous base.
    if (text.size() > kMaxBaseLength)
        return -1;
    settings().base = text;
    return 0;
}

int dbkdm_builtin_ok(const char *source, const char *check)
{
    if (source == nullptr)
        return 0;
    // With a pin, the source must be a pinned file as readPinned reads it; without one, it must be
    // a directory that others may not write (stat follows symbolic links).
    if (check != nullptr) {
        std::string bytes;
        return readPinned(source, check, bytes) ? 1 : 0;
    }
    struct stat st;
    return ::stat(source, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) == 0 ? 1 : 0;
}

int dbkdm_add_trusted(dbcert_list *list)
{
    if (list == nullptr)
        return 0;
    // The folders are read first, then the pinned root file; a root file that fails its pin is
    // passed over, and the result is 0 either way.
    addFolder(list, "/all/trusted");
    addFolder(list, "/kdm/trusted");
    const TrustSettings &s = settings();
    std::string bytes;
    if (!s.rootPath.empty() && readPinned(s.rootPath.c_str(), s.rootPin.c_str(), bytes))
        (void)dbcert_add_memory(list, reinterpret_cast<const unsigned char *>(bytes.data()),
                                static_cast<int>(bytes.size()), nullptr);
    return 0;
}

int dbkdm_add_revoked(dbcert_list *list)
{
    if (list != nullptr) {
        addFolder(list, "/all/revoked");
        addFolder(list, "/kdm/revoked");
    }
    return 0;
}

int dbkdm_add_revoked_keys(dbcert_list *list)
{
    if (list != nullptr) {
        addFolder(list, "/all/krevoked");
        addFolder(list, "/kdm/krevoked");
    }
    return 0;
}

dbcert_list *dbkdm_trusted_list(void)
{
    return newList(dbkdm_add_trusted);
}

dbcert_list *dbkdm_revoked_list(void)
{
    return newList(dbkdm_add_revoked);
}

dbcert_list *dbkdm_revoked_key_list(void)
{
    return newList(dbkdm_add_revoked_keys);
}

} // extern "C"
