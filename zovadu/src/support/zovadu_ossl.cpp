/*
 * Sits between the certificate, key and request readers and the crypto library: size-bounded file
 * reading, digests, DER length probing, base64 decoding that stops at the end of the first DER
 * element, and the reading of name texts, basicConstraints, keyUsage and RSA private parts. Both
 * file readers go through readAll, which checks kMaxInputFileBytes before appending each chunk.
 * Base64Span decodes groups of four characters while elementComplete inspects the decoded prefix,
 * and records where each group ends in the input so textUsed can map decoded bytes back to text.
 * Probes clear crypto-library errors or pop them to a mark so they do not reach later error
 * reports.
 */
#include "zovadu_ossl.h"

#include <zovadu/cxx/c_locale.h>

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zovadu {

namespace {

constexpr size_t kReadChunk = 65536;
// More bytes than any DER header (tag and length) the crypto library reads.
constexpr size_t kMaxDerHeader = 16;
// The longest UTF-8 sequence, less its first byte: what a cut between two
// characters may give back.
constexpr size_t kUtf8Continuation = 3;

// Appends until fread returns 0; false when the total would pass the limit (out keeps the chunks
// read so far) or when the stream reports an error.
bool readAll(FILE *file, std::string &out)
{
    char buf[kReadChunk];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        if (out.size() + n > kMaxInputFileBytes)
            return false;
        out.append(buf, n);
    }
    return !std::ferror(file);
}

} // namespace

bool readRegularFile(const char *path, std::string &out)
{
    out.clear();
    if (path == nullptr)
        return false;
    // O_NONBLOCK keeps the open of a pipe with no writer from waiting; the file type is only known
    // after fstat below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // The size check here refuses large files early; readAll still enforces the limit because the
    // file may grow while it is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxInputFileBytes) {
        ::close(fd);
        return false;
    }
    // On success the FILE owns the descriptor and fclose closes it; only on failure is it closed
    // by hand.
    FILE *file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    const bool ok = readAll(file, out);
    std::fclose(file);
    return ok;
}

bool readRestOfFile(FILE *file, std::string &out, long &start)
{
    out.clear();
    if (file == nullptr)
        return false;
    // ftell is negative for streams that cannot report a position, such as pipes.
    start = std::ftell(file);
    if (start < 0)
        return false;
    if (!readAll(file, out)) {
        // Clearing the error and end-of-file indicators before seeking back lets the caller read
        // again from the same place.
        std::clearerr(file);
        std::fseek(file, start, SEEK_SET);
        return false;
    }
    std::clearerr(file);
    return true;
}

bool writeAllToFile(FILE *file, const std::string &bytes)
{
    if (file == nullptr)
        return false;
    // An empty string skips fwrite but is still flushed.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    return std::fflush(file) == 0;
}

std::string memoryBioBytes(BIO *bio)
{
    char *data = nullptr;
    // The memory stream keeps ownership of its buffer; the bytes are copied out.
    const long n = BIO_get_mem_data(bio, &data);
    if (n <= 0 || data == nullptr)
        return std::string();
    return std::string(data, static_cast<size_t>(n));
}

bool sha1(const unsigned char *data, size_t size, unsigned char out[kSha1Bytes])
{
    unsigned int len = 0;
    return EVP_Digest(data, size, out, &len, EVP_sha1(), nullptr) == 1 && len == kSha1Bytes;
}

bool md5(const unsigned char *data, size_t size, unsigned char out[kMd5Bytes])
{
    unsigned int len = 0;
    return EVP_Digest(data, size, out, &len, EVP_md5(), nullptr) == 1 && len == kMd5Bytes;
}

size_t derElementLength(const unsigned char *data, size_t size)
{
    // The size must fit the long that ASN1_get_object takes.
    if (data == nullptr || size < 2 || size > LONG_MAX)
        return 0;
    const unsigned char *p = data;
    long len = 0;
    int tag = 0;
    int cls = 0;
    const int rc = ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(size));
    ERR_clear_error();
    if (rc & 0x80)
        return 0;
    if (rc == 0x21) // indefinite length
        return 0;
    const size_t header = static_cast<size_t>(p - data);
    // For bytes 30 03 02 01 05 the header is 2 and len 3, so 5 is returned; with only 4 bytes
    // given, 3 exceeds 4 - 2 and the result is 0.
    if (len < 0 || static_cast<size_t>(len) > size - header)
        return 0;
    return header + static_cast<size_t>(len);
}

Base64Span::Base64Span(const unsigned char *data, size_t size)
{
    unsigned int quad[4];
    int have = 0;
    size_t i = 0;
    // Checking before each character stops decoding right after the group that completes the first
    // element, leaving the next text unread.
    while (i < size && !elementComplete()) {
        const unsigned char c = data[i];
        if (isBase64Space(c)) {
            ++i;
            continue;
        }
        if (c == '=') {
            // Padding closes a group of two or three characters.
            if (have < 2)
                break;
            size_t j = i;
            int pads = 0;
            // Pads are counted across white space between them; j ends after the padding and the
            // white space that follows it.
            while (j < size && (data[j] == '=' || isBase64Space(data[j]))) {
                if (data[j] == '=')
                    ++pads;
                ++j;
            }
            // Two characters need two pads and three need one; e.g. values 16 and 16 give the
            // single byte (16 << 2) | (16 >> 4) = 65.
            if (have + pads != 4)
                break;
            m_decoded.push_back(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
            if (have == 3)
                m_decoded.push_back(static_cast<char>(((quad[1] & 0xF) << 4) | (quad[2] >> 2)));
            m_groupEnds.push_back(j);
            have = 0;
            i = j;
            // A padded group is always the last one decoded.
            break;
        }
        const int v = base64Value(c);
        if (v < 0)
            break;
        quad[have++] = static_cast<unsigned int>(v);
        ++i;
        if (have == 4) {
            m_decoded.push_back(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
            m_decoded.push_back(static_cast<char>(((quad[1] & 0xF) << 4) | (quad[2] >> 2)));
            m_decoded.push_back(static_cast<char>(((quad[2] & 0x3) << 6) | quad[3]));
            // The recorded end includes trailing white space, so the consumed length covers it.
            size_t j = i;
            while (j < size && isBase64Space(data[j]))
                ++j;
            m_groupEnds.push_back(j);
            have = 0;
        }
    }
}

// True once the decoded bytes hold the whole first DER element, or show that
// they cannot start one (a reader refuses them either way).
bool Base64Span::elementComplete()
{
    // The element end is computed once, from the first header that parses, and cached.
    if (m_elementEnd == 0) {
        const unsigned char *start = reinterpret_cast<const unsigned char *>(m_decoded.data());
        const unsigned char *p = start;
        long length = 0;
        int tag = 0;
        int cls = 0;
        if (m_decoded.empty())
            return false;
        // The error bit of rc is not looked at, only whether p moved past a header, since the
        // content is expected to be incomplete while decoding goes on.
        ERR_set_mark();
        const int rc = ASN1_get_object(&p, &length, &tag, &cls, static_cast<long>(m_decoded.size()));
        ERR_pop_to_mark();
        // Once 16 or more bytes are decoded without a header, none will ever parse, so decoding
        // stops.
        if (p == start) // the header is not complete yet, or never will be
            return m_decoded.size() >= kMaxDerHeader;
        if ((rc & 0x01) != 0 || length < 0) // indefinite length
            return true;
        // E.g. header 30 82 01 00 is 4 bytes with length 256, so 260 decoded bytes are needed.
        m_elementEnd = static_cast<size_t>(p - start) + static_cast<size_t>(length);
    }
    return m_decoded.size() >= m_elementEnd;
}

size_t Base64Span::textUsed(size_t decodedBytes) const
{
    if (decodedBytes == 0 || m_groupEnds.empty())
        return 0;
    // Every group but a padded last one gives 3 bytes, so n bytes end in group ceil(n / 3); e.g. 5
    // bytes end in the second group.
    size_t group = (decodedBytes + 2) / 3;
    if (group > m_groupEnds.size())
        group = m_groupEnds.size();
    return m_groupEnds[group - 1];
}

std::string digestNameOfSignature(const X509_ALGOR *alg)
{
    if (alg == nullptr)
        return "unknown";
    const ASN1_OBJECT *obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    if (obj == nullptr)
        return "unknown";
    const int nid = OBJ_obj2nid(obj);
    // Only these three names are mapped to a digest; any other algorithm gives the signature
    // algorithm's own short name.
    switch (nid) {
    case NID_sha1WithRSAEncryption: return "sha1";
    case NID_sha256WithRSAEncryption: return "sha256";
    case NID_md5WithRSAEncryption: return "md5";
    default: break;
    }
    const char *sn = OBJ_nid2sn(nid);
    return sn != nullptr ? std::string(sn) : std::string("unknown");
}

bool nameText(const X509_NAME *name, RdnOrder order, std::string &out, NameLength length)
{
    out.clear();
    if (name == nullptr)
        return false;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return false;
    // Without ESC_MSB, UTF-8 bytes stay as they are instead of being escaped; without DUMP_DER,
    // values come out as text rather than hex.
    unsigned long flags = XN_FLAG_RFC2253 & ~(ASN1_STRFLGS_ESC_MSB | ASN1_STRFLGS_DUMP_DER);
    // XN_FLAG_RFC2253 includes XN_FLAG_DN_REV; clearing it keeps the certificate's RDN order.
    if (order == RdnOrder::CertificateOrder)
        flags &= ~XN_FLAG_DN_REV;
    if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0)
        return false;
    out = memoryBioBytes(bio.get());
    if (length == NameLength::Kept && out.size() > kMaxKeptNameText) {
        // out[cut] is the first byte dropped; while it is a continuation byte the cut moves back
        // to the lead byte, which is dropped too. E.g. a three-byte character at 510 gives a cut
        // at 510.
        size_t cut = kMaxKeptNameText;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return true;
}

bool wholeTextOf(const X509_NAME *name, const char *kept, std::string &out)
{
    // A cut text is at least 511 - 3 = 508 bytes long, so a kept text under 508 bytes cannot have
    // been cut; e.g. 507 bytes is used as is, 508 is rebuilt from the name.
    if (kept != nullptr && std::strlen(kept) + kUtf8Continuation < kMaxKeptNameText) {
        out = kept;
        return true;
    }
    out.clear();
    return name != nullptr && nameText(name, RdnOrder::LastFirst, out, NameLength::Whole);
}

const ASN1_STRING *nameEntryValue(const X509_NAME *name, int nid)
{
    if (name == nullptr)
        return nullptr;
    // Searching from -1 finds the first matching entry.
    const int idx = X509_NAME_get_index_by_NID(name, nid, -1);
    if (idx < 0)
        return nullptr;
    const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, idx);
    return entry != nullptr ? X509_NAME_ENTRY_get_data(entry) : nullptr;
}

bool namePartsUtf8(const X509_NAME *name, std::string parts[kNamePartCount], bool present[kNamePartCount])
{
    // Stops at the first failing part; parts and present entries after it are left as they were.
    for (int i = 0; i < kNamePartCount; ++i) {
        const int state = nameEntryUtf8(name, kPartNids[i], parts[i]);
        if (state < 0)
            return false;
        present[i] = state > 0;
    }
    return true;
}

int nameEntryUtf8(const X509_NAME *name, int nid, std::string &out)
{
    out.clear();
    const ASN1_STRING *value = nameEntryValue(name, nid);
    if (value == nullptr || ASN1_STRING_length(value) <= 0)
        return 0;
    unsigned char *utf8 = nullptr;
    // The library allocates the UTF-8 copy, freed with OPENSSL_free once copied into out.
    const int n = ASN1_STRING_to_UTF8(&utf8, value);
    if (n < 0) {
        ERR_clear_error();
        return -1;
    }
    out.assign(reinterpret_cast<const char *>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    // A zero byte would silently shorten the text wherever it is used as a C string.
    if (out.find('\0') != std::string::npos) {
        out.clear();
        return -1;
    }
    return out.empty() ? 0 : 1;
}

bool isPrintableStringText(const std::string &text)
{
    for (unsigned char c : text) {
        // The c < 0x80 test limits letters and digits to ASCII whatever isalnum accepts in the
        // current locale.
        if (std::isalnum(c) && c < 0x80)
            continue;
        // strchr finds the terminator when c is zero, so zero is excluded explicitly. An empty
        // text passes.
        if (std::strchr(" '()+,-./:=?", c) != nullptr && c != '\0')
            continue;
        return false;
    }
    return true;
}

BasicConstraintsInfo basicConstraints(X509 *cert)
{
    BasicConstraintsInfo info;
    if (cert == nullptr)
        return info;
    int crit = 0;
    // A missing extension and one that cannot be decoded both give NULL here.
    BasicConstraintsPtr bc(
        static_cast<BASIC_CONSTRAINTS *>(X509_get_ext_d2i(cert, NID_basic_constraints, &crit, nullptr)));
    if (!bc) {
        ERR_clear_error();
        return info;
    }
    info.present = true;
    info.ca = bc->ca != 0;
    if (bc->pathlen != nullptr) {
        int64_t v = 0;
        if (ASN1_INTEGER_get_int64(&v, bc->pathlen) == 1) {
            info.hasPathLength = true;
            info.pathLength = v;
        } else {
            ERR_clear_error();
            info.hasPathLength = true;
            // A path length that does not fit int64 saturates by its sign, so checks still see a
            // length, and an out-of-range one.
            info.pathLength = ASN1_STRING_type(bc->pathlen) == V_ASN1_NEG_INTEGER ? INT64_MIN : INT64_MAX;
        }
    }
    return info;
}

// The keyUsage extension, decoded here: the crypto library reports no usage
// at all once any other extension of the certificate is malformed.
bool readKeyUsage(X509 *cert, uint32_t &bits)
{
    bits = 0;
    if (cert == nullptr)
        return false;
    int crit = 0;
    ASN1_BIT_STRING *usage = static_cast<ASN1_BIT_STRING *>(X509_get_ext_d2i(cert, NID_key_usage, &crit, nullptr));
    if (usage == nullptr) {
        ERR_clear_error();
        return false;
    }
    const unsigned char *data = ASN1_STRING_get0_data(usage);
    const int length = ASN1_STRING_length(usage);
    // The first content octet holds bits 0x80 (digitalSignature) down to 0x01; the second's 0x80
    // (decipherOnly) shifts to 0x8000, matching KU_DECIPHER_ONLY. Later octets are ignored.
    if (length > 0)
        bits = data[0];
    if (length > 1)
        bits |= static_cast<uint32_t>(data[1]) << 8;
    ASN1_BIT_STRING_free(usage);
    return true;
}

uint32_t keyUsageBits(X509 *cert)
{
    uint32_t bits = 0;
    readKeyUsage(cert, bits);
    return bits;
}

bool publicKeyId(const ASN1_BIT_STRING *bits, unsigned char out[kSha1Bytes])
{
    if (bits == nullptr)
        return false;
    const unsigned char *data = ASN1_STRING_get0_data(bits);
    const int len = ASN1_STRING_length(bits);
    // Null data with zero length is hashed as empty input.
    if (len < 0 || (data == nullptr && len > 0))
        return false;
    return sha1(data, static_cast<size_t>(len), out);
}

bool isRsaKey(const EVP_PKEY *pkey)
{
    return pkey != nullptr && EVP_PKEY_get_base_id(pkey) == EVP_PKEY_RSA;
}

bool hasRsaPrivatePart(const EVP_PKEY *pkey)
{
    if (!isRsaKey(pkey))
        return false;
    BIGNUM *d = nullptr;
    // BN_clear_free wipes the private exponent before freeing; the error raised by a key without
    // "d" is cleared.
    const bool ok = EVP_PKEY_get_bn_param(pkey, "d", &d) == 1 && d != nullptr && !BN_is_zero(d);
    BN_clear_free(d);
    ERR_clear_error();
    return ok;
}

bool privateKeyMatches(X509 *cert, EVP_PKEY *pkey)
{
    if (cert == nullptr || !hasRsaPrivatePart(pkey))
        return false;
    // The marks keep errors from a failed match out of the error queue.
    ERR_set_mark();
    const bool ok = X509_check_private_key(cert, pkey) == 1;
    ERR_pop_to_mark();
    return ok;
}

int passPhraseCallback(char *buf, int size, int, void *userdata)
{
    if (buf == nullptr || size <= 0 || userdata == nullptr)
        return 0;
    const char *pass = static_cast<const char *>(userdata);
    const size_t len = std::strlen(pass);
    // A pass phrase longer than the buffer gives an empty answer instead of a truncated one; no
    // terminator is written, the returned length counts.
    if (len > static_cast<size_t>(size))
        return 0;
    std::memcpy(buf, pass, len);
    return static_cast<int>(len);
}

namespace {
OSSL_PROVIDER *g_legacyProvider = nullptr;

void unloadLegacyProvider()
{
    if (g_legacyProvider != nullptr)
        OSSL_PROVIDER_unload(g_legacyProvider);
    g_legacyProvider = nullptr;
}
} // namespace

void ensureLegacyProvider()
{
    // The flag is set before loading, so a failed load is not tried again.
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    ERR_set_mark();
    // Keep the default provider usable next to the legacy one.
    g_legacyProvider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    ERR_pop_to_mark();
    // Released before the crypto library's own clean-up at exit.
    if (g_legacyProvider != nullptr)
        std::atexit(unloadLegacyProvider);
}

char *heapCopy(const std::string &text)
{
    // One byte more for the terminator; embedded zero bytes are copied, though C-string readers
    // stop at the first.
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

char *heapCopy(const char *text)
{
    return text != nullptr ? heapCopy(std::string(text)) : nullptr;
}

char *replaceText(char *&slot, const char *text)
{
    // Copying before freeing keeps this correct when text points into the old slot; NULL text
    // frees the slot and leaves it NULL.
    char *copy = heapCopy(text);
    std::free(slot);
    slot = copy;
    return slot;
}

std::string lowerCase(const char *text)
{
    // A null text gives an empty string.
    std::string out = text != nullptr ? text : "";
    for (char &c : out)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace zovadu
