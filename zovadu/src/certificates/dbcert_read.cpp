// Certificate readers: files, memory, base64 text, DER, streams and folders.
// Input is taken into memory first and parsed with exact byte counts, so a
// certificate never gets lost in a read-ahead buffer.
#include <zovadu/dbcert.h>
#include "dbcert_internal.h"

#include <zovadu/cxx/c_locale.h>
#include "dci_path.h"
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>

using namespace zovadu;

namespace {

// Deepest subfolder level countDirectory descends to; the top folder is level 0.
constexpr int kMaxFolderDepth = 32;
// Chunk size for discarding consumed bytes from a memory stream.
constexpr size_t kSkipStep = 256;

constexpr char kPemStart[] = "-----BEGIN";
constexpr size_t kPemStartLength = sizeof kPemStart - 1;
// A block start after a line feed; the scanner searches for it to find PEM lines beyond the
// current position.
constexpr char kPemStartLine[] = "\n-----BEGIN";
constexpr size_t kPemStartLineLength = sizeof kPemStartLine - 1;
constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

// A PEM certificate from the start of the bytes; `read` receives how far the
// reader went, also when it found none.
X509 *readPem(const unsigned char *data, size_t size, size_t *consumed, size_t *read = nullptr)
{
    // The size is passed as int; the scanner and readCertificate refuse input over INT_MAX before
    // this point.
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
    if (!bio)
        return nullptr;
    ERR_set_mark();
    X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, passPhraseCallback, nullptr);
    ERR_pop_to_mark();
    char *rest = nullptr;
    const long left = BIO_get_mem_data(bio.get(), &rest);
    // The bytes left in the BIO tell how far the reader went: for size 1000 and 400 left, taken is
    // 600. consumed is set only when a certificate was read.
    const size_t taken = size - (left < 0 ? 0 : static_cast<size_t>(left));
    if (cert != nullptr)
        *consumed = taken;
    if (read != nullptr)
        *read = taken;
    return cert;
}

bool startsWith(const unsigned char *data, size_t size, const void *prefix, size_t length)
{
    return size >= length && std::memcmp(data, prefix, length) == 0;
}

X509 *readDer(const unsigned char *data, size_t size, size_t *consumed)
{
    // derElementLength gives the length of the leading DER element or 0; d2i is limited to that
    // many bytes, and consumed is how far it actually advanced.
    const size_t len = derElementLength(data, size);
    if (len == 0 || len > LONG_MAX)
        return nullptr;
    const unsigned char *p = data;
    ERR_set_mark();
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(len));
    ERR_pop_to_mark();
    if (cert != nullptr)
        *consumed = static_cast<size_t>(p - data);
    return cert;
}

X509 *readBase64(const unsigned char *data, size_t size, size_t *consumed)
{
    return readBase64Der<X509>(data, size, consumed, readDer);
}

// Appends nodes read from memory. `sameFormat`: every certificate after the
// first must have the first one's format (the stream rule); otherwise each is
// probed afresh (the file rule). Without a list only the first is read.
// Returns the first node; `consumed` gets the bytes taken.
dbcert *readSequence(dbcert_list *list, const unsigned char *data, size_t size, bool sameFormat, size_t *consumed)
{
    // pos moves only after a node is made, so consumed ends at the last certificate kept, not at a
    // failed attempt.
    dbcert *first = nullptr;
    CertificateScanner scanner(data, size);
    size_t pos = 0;
    int allowed = kCertAny;
    for (;;) {
        int format = 0;
        X509 *cert = scanner.next(allowed, &format);
        if (cert == nullptr)
            break;
        dbcert *node = dbcert_new();
        // On failure the node and the certificate are freed and reading stops; nodes already
        // appended stay in list.
        if (node == nullptr || dbcert_fill(node, cert) != 0) {
            dbcert_free(node);
            X509_free(cert);
            break;
        }
        pos = scanner.position();
        if (first == nullptr)
            first = node;
        // Without a list the first node is returned unlinked and nothing more is read.
        if (list == nullptr)
            break;
        appendNode(list, node);
        // Narrowing to the first format means bytes after a PEM bundle are never probed as DER or
        // base64.
        if (sameFormat)
            allowed = format;
    }
    if (consumed != nullptr)
        *consumed = pos;
    return first;
}

// Where a file or descriptor stream stands, or -1 for other kinds.
long streamPosition(BIO *bio)
{
    const int type = BIO_method_type(bio);
    if (type == BIO_TYPE_FILE || type == BIO_TYPE_FD)
        return BIO_tell(bio);
    return -1;
}

// Reads .pem and .crt files, case ignored, under folder into list and returns how many files gave
// at least one node, not how many certificates; -1 only when folder cannot be opened. Entries
// starting with a dot are skipped.
int countDirectory(dbcert_list *list, const std::string &folder, int depth, std::set<std::pair<dev_t, ino_t>> &seen,
                   bool skipOthersWritable)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return -1;
    struct stat self;
    // The device and inode pair keeps a folder reached twice, for instance through a link, from
    // being read again; such a folder, and with the guard a world-writable one, counts 0.
    if (::fstat(::dirfd(dir), &self) != 0 || !seen.insert({self.st_dev, self.st_ino}).second
        || (skipOthersWritable && (self.st_mode & S_IWOTH) != 0)) {
        ::closedir(dir);
        return 0;
    }
    int count = 0;
    while (struct dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char *path = dci_get_absolute_path(nullptr, 0, folder.c_str(), entry->d_name);
        if (path == nullptr)
            continue;
        struct stat st;
        // stat follows links, so a link is treated as its target; with the guard, entries writable
        // by others are skipped.
        if (::stat(path, &st) == 0 && !(skipOthersWritable && (st.st_mode & S_IWOTH) != 0)) {
            if (S_ISREG(st.st_mode)) {
                const char *ext = dci_get_extension(path);
                if (ext != nullptr
                    && (zovadu::asciiEqualIgnoringCase(ext, "pem") || zovadu::asciiEqualIgnoringCase(ext, "crt"))) {
                    if (dbcert_add_file(list, path) != nullptr)
                        ++count;
                }
            } else if (S_ISDIR(st.st_mode) && depth < kMaxFolderDepth) {
                const int sub = countDirectory(list, path, depth + 1, seen, skipOthersWritable);
                // A subfolder that cannot be opened returns -1 and adds nothing.
                if (sub > 0)
                    count += sub;
            }
        }
        std::free(path);
    }
    ::closedir(dir);
    return count;
}

// Wraps cert in a new node and links it after the sentinel when front is set, else at the tail;
// without a list the node is returned unlinked. On failure cert is freed, so the caller must not
// use it afterwards.
dbcert *takeOver(dbcert_list *list, X509 *cert, bool front)
{
    if (cert == nullptr)
        return nullptr;
    dbcert *node = dbcert_new();
    if (node == nullptr || dbcert_fill(node, cert) != 0) {
        dbcert_free(node);
        X509_free(cert);
        return nullptr;
    }
    if (list != nullptr) {
        dbcert *head = reinterpret_cast<dbcert *>(list);
        if (front) {
            node->next = head->next;
            node->prev = head;
            head->next->prev = node;
            head->next = node;
        } else {
            appendNode(list, node);
        }
    }
    return node;
}

} // namespace

namespace zovadu {

int addDirectory(dbcert_list *list, const char *folder, FolderGuard guard)
{
    // Without a list every node read would be lost.
    if (list == nullptr || folder == nullptr)
        return -1;
    std::set<std::pair<dev_t, ino_t>> seen;
    // The seen set is shared by the whole descent, so each folder is read at most once per call.
    return countDirectory(list, folder, 0, seen, guard == FolderGuard::SkipOthersWritable);
}

CertificateScanner::CertificateScanner(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}

// The first offset from `pos` on where the PEM reader, started at `pos`, may
// meet the first line of a block: `pos` itself (also after a UTF-8 byte-order
// mark) or a line after a line feed. m_size when there is none.
size_t CertificateScanner::pemLineFrom(size_t pos)
{
    const unsigned char *at = m_data + pos;
    const size_t rest = m_size - pos;
    if (startsWith(at, rest, kPemStart, kPemStartLength)
        || (startsWith(at, rest, kUtf8Bom, sizeof kUtf8Bom)
            && startsWith(at + sizeof kUtf8Bom, rest - sizeof kUtf8Bom, kPemStart, kPemStartLength)))
        return pos;
    // A line found from an earlier position stays the first one after `pos`
    // as long as it lies beyond it; every byte is searched once.
    if (!m_lineKnown || m_lineFrom > pos || m_line <= pos) {
        const void *hit = ::memmem(at, rest, kPemStartLine, kPemStartLineLength);
        // The +1 skips the line feed so m_line points at the dash; no hit gives m_size, meaning no
        // PEM line remains.
        m_line = hit != nullptr ? static_cast<size_t>(static_cast<const unsigned char *>(hit) - m_data) + 1 : m_size;
        m_lineFrom = pos;
        m_lineKnown = true;
    }
    return m_line;
}

X509 *CertificateScanner::next(int allowed, int *used)
{
    // Input over INT_MAX is refused because the readers pass the size to OpenSSL as int.
    if (m_data == nullptr || m_pos >= m_size || m_size > INT_MAX)
        return nullptr;
    const unsigned char *at = m_data + m_pos;
    const size_t rest = m_size - m_pos;
    size_t consumed = 0;
    X509 *cert = nullptr;
    if (allowed & kCertPem) {
        const size_t line = pemLineFrom(m_pos);
        // m_pemSearchedTo is where an earlier failed PEM attempt stopped; a block line before it
        // was already passed over by the PEM reader and is not tried again, so the same bytes are
        // not rescanned.
        if (line < m_size && line >= m_pemSearchedTo) {
            size_t read = 0;
            cert = readPem(at, rest, &consumed, &read);
            if (cert != nullptr) {
                *used = kCertPem;
            } else {
                const size_t end = m_pos + read;
                // If the reader stopped before the line it should reach, line + 1 still moves the
                // mark past that line so the attempt is not repeated there.
                m_pemSearchedTo = end > line ? end : line + 1;
            }
        }
    }
    if (cert == nullptr)
        cert = readCertificate(at, rest, allowed & ~kCertPem, &consumed, used);
    // A result that took no bytes is dropped so readSequence cannot loop on the same offset.
    if (cert == nullptr || consumed == 0) {
        X509_free(cert);
        return nullptr;
    }
    m_pos += consumed;
    return cert;
}

// Tries the allowed formats in the fixed order PEM, base64, DER and reports the one that succeeded
// in used; consumed is 0 when none does.
X509 *readCertificate(const unsigned char *data, size_t size, int allowed, size_t *consumed, int *used)
{
    *consumed = 0;
    if (data == nullptr || size == 0 || size > INT_MAX)
        return nullptr;
    X509 *cert = nullptr;
    if ((allowed & kCertPem) && (cert = readPem(data, size, consumed)) != nullptr) {
        *used = kCertPem;
        return cert;
    }
    if ((allowed & kCertBase64) && (cert = readBase64(data, size, consumed)) != nullptr) {
        *used = kCertBase64;
        return cert;
    }
    if ((allowed & kCertDer) && (cert = readDer(data, size, consumed)) != nullptr) {
        *used = kCertDer;
        return cert;
    }
    *consumed = 0;
    return nullptr;
}

} // namespace zovadu

extern "C" {

dbcert *dbcert_add_file(dbcert_list *list, const char *path)
{
    std::string bytes;
    if (!readRegularFile(path, bytes))
        return nullptr;
    // File rule: each certificate is probed in every format, and reading stops at the first bytes
    // that hold none.
    return readSequence(list, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), false, nullptr);
}

// Reads from the current position to the end, parses one certificate in any format and leaves the
// file just after it; without a certificate the position returns to start. If the forward seek
// fails the certificate is freed and null returned.
X509 *dbcert_read_x509(FILE *file)
{
    std::string bytes;
    long start = 0;
    if (!readRestOfFile(file, bytes, start))
        return nullptr;
    size_t used = 0;
    int format = 0;
    X509 *cert =
        readCertificate(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), kCertAny, &used, &format);
    const long target = cert != nullptr ? start + static_cast<long>(used) : start;
    if (std::fseek(file, target, SEEK_SET) != 0 && cert != nullptr) {
        X509_free(cert);
        std::fseek(file, start, SEEK_SET);
        return nullptr;
    }
    return cert;
}

dbcert *dbcert_add_memory(dbcert_list *list, const unsigned char *data, int length, int *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (data == nullptr || length <= 0)
        return nullptr;
    size_t used = 0;
    int format = 0;
    X509 *cert = readCertificate(data, static_cast<size_t>(length), kCertAny, &used, &format);
    dbcert *node = takeOver(list, cert, false);
    // consumed is set only when a node was made.
    if (node != nullptr && consumed != nullptr)
        *consumed = static_cast<int>(used);
    return node;
}

dbcert *dbcert_add_base64(dbcert_list *list, const char *text)
{
    if (text == nullptr)
        return nullptr;
    size_t used = 0;
    int format = 0;
    // The whole string is parsed as base64 only, up to its terminating NUL.
    X509 *cert =
        readCertificate(reinterpret_cast<const unsigned char *>(text), std::strlen(text), kCertBase64, &used, &format);
    return takeOver(list, cert, false);
}

dbcert *dbcert_add_der(dbcert_list *list, const unsigned char *data, int length)
{
    if (data == nullptr || length <= 0)
        return nullptr;
    size_t used = 0;
    int format = 0;
    X509 *cert = readCertificate(data, static_cast<size_t>(length), kCertDer, &used, &format);
    return takeOver(list, cert, false);
}

dbcert *dbcert_add_x509(dbcert_list *list, X509 *cert)
{
    return takeOver(list, cert, false);
}

dbcert *dbcert_add_x509_front(dbcert_list *list, X509 *cert)
{
    return takeOver(list, cert, true);
}

dbcert *dbcert_add_stream(dbcert_list *list, BIO *stream)
{
    if (stream == nullptr)
        return nullptr;
    // For a memory BIO the unread bytes are parsed in place instead of being copied out.
    if (BIO_method_type(stream) == BIO_TYPE_MEM) {
        // Look at the unread bytes in place, then skip what was used.
        char *data = nullptr;
        const long left = BIO_get_mem_data(stream, &data);
        if (left <= 0 || data == nullptr || static_cast<size_t>(left) > kMaxInputFileBytes)
            return nullptr;
        size_t used = 0;
        dbcert *first =
            readSequence(list, reinterpret_cast<const unsigned char *>(data), static_cast<size_t>(left), true, &used);
        char skip[kSkipStep];
        // Reads and discards exactly the used bytes, at most kSkipStep at a time, so later data
        // stays in the stream for the next call.
        while (used > 0) {
            const int step = static_cast<int>(used < kSkipStep ? used : kSkipStep);
            const int n = BIO_read(stream, skip, step);
            if (n <= 0)
                break;
            used -= static_cast<size_t>(n);
        }
        return first;
    }
    const long start = streamPosition(stream);
    std::string bytes;
    char buf[4096];
    int n;
    while ((n = BIO_read(stream, buf, sizeof buf)) > 0) {
        // Input over kMaxInputFileBytes gives null, and the bytes already read stay taken from the
        // stream.
        if (bytes.size() + static_cast<size_t>(n) > kMaxInputFileBytes)
            return nullptr;
        bytes.append(buf, static_cast<size_t>(n));
    }
    size_t used = 0;
    dbcert *first =
        readSequence(list, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), true, &used);
    // File and descriptor streams move back to just after the last certificate; other streams stay
    // at their end.
    if (start >= 0)
        BIO_seek(stream, start + static_cast<long>(used));
    return first;
}

dbcert *dbcert_add_bundle_file(dbcert_list *list, const char *path)
{
    std::string bytes;
    if (!readRegularFile(path, bytes))
        return nullptr;
    // Stream rule, unlike dbcert_add_file: every certificate after the first must share its
    // format.
    return readSequence(list, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), true, nullptr);
}

dbcert *dbcert_add_bundle_memory(dbcert_list *list, const unsigned char *data, int length)
{
    if (data == nullptr || length <= 0)
        return nullptr;
    return readSequence(list, data, static_cast<size_t>(length), true, nullptr);
}

dbcert *dbcert_add_bundle_text(dbcert_list *list, const char *text)
{
    if (text == nullptr)
        return nullptr;
    return readSequence(list, reinterpret_cast<const unsigned char *>(text), std::strlen(text), true, nullptr);
}

int dbcert_add_directory(dbcert_list *list, const char *folder)
{
    // No guard: folders and files writable by others are read too.
    return zovadu::addDirectory(list, folder, FolderGuard::None);
}

} /* extern "C" */
