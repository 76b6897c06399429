// Certificate nodes: attaching a certificate, the derived fields, accessors,
// capability tests and the RSA operations with the certificate's public key.
#include <zovadu/dbcert.h>
#include "dbcert_internal.h"

#include <zovadu/dci_base64.h>
#include "zovadu_ossl.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/params.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace zovadu;

namespace {

// Serials of at most 8 content bytes fit the 64-bit serial field; a longer serial keeps
// DBCERT_SERIAL_UNKNOWN.
constexpr int kSerialMaxBytes = 8;

// The derived fields of a node, computed before anything of the node changes.
struct Derived {
    std::string digest;
    std::string notBefore, notAfter;
    bool hasNotBefore = false, hasNotAfter = false;
    unsigned char keyId[DBCERT_ID_BYTES] = {};
    std::string keyIdText;
    unsigned char certId[DBCERT_ID_BYTES] = {};
    unsigned char thumbprint[DBCERT_ID_BYTES] = {};
    unsigned char fingerprint[DBCERT_ID_BYTES] = {};
    // The serial stays DBCERT_SERIAL_UNKNOWN unless the certificate's serial is a non-negative
    // INTEGER of at most kSerialMaxBytes bytes.
    uint64_t serial = DBCERT_SERIAL_UNKNOWN;
    int version = 0;
    std::string issuer, issuerCn, subject;
    // Subject parts, indexed as dbcert_fill's slots expect: country, state, locality,
    // organization, unit, dnQualifier, common name; hasPart marks the ones present.
    std::string parts[7];
    bool hasPart[7] = {};
    std::string keyUsage;
    // Keeps DBCERT_PATH_LENGTH_NONE when the basic constraints carry no path length.
    int pathLength = DBCERT_PATH_LENGTH_NONE;
};

struct UsageWord {
    uint32_t bit;
    const char *keyword;
    const char *display;
};
// The order of this table is the order of words in both the comma list stored as key_usage
// (keyword) and the text of dbcert_key_usage_text (display).
const UsageWord kUsageWords[] = {
    {KU_KEY_CERT_SIGN, "keyCertSign", "Certificate Signature"},
    {KU_CRL_SIGN, "cRLSign", "CRL Signature"},
    {KU_DIGITAL_SIGNATURE, "digitalSignature", "Digital Signature"},
    {KU_KEY_ENCIPHERMENT, "keyEncipherment", "Key Encipherment"},
    {KU_DATA_ENCIPHERMENT, "dataEncipherment", "Data Encipherment"},
    {KU_NON_REPUDIATION, "nonRepudiation", "Non Repudiation"},
};

// Returns true in every case: a missing, empty or malformed time only leaves present false and out
// empty, so a certificate without readable validity is still filled.
bool timeText(const ASN1_TIME *t, std::string &out, bool &present)
{
    present = false;
    out.clear();
    if (t == nullptr || ASN1_STRING_length(t) <= 0)
        return true;
    char buf[DBCERT_TIME_BUFFER_SIZE];
    if (dbcert_time_text(t, buf) < 0)
        return true; // a malformed time leaves the text unset
    out = buf;
    present = true;
    return true;
}

bool computeDerived(X509 *cert, Derived &d)
{
    const X509_ALGOR *alg = nullptr;
    // Passing nullptr for the signature fetches only the signature algorithm, whose digest name
    // becomes the node's digest text.
    X509_get0_signature(nullptr, &alg, cert);
    d.digest = digestNameOfSignature(alg);

    timeText(X509_get0_notBefore(cert), d.notBefore, d.hasNotBefore);
    timeText(X509_get0_notAfter(cert), d.notAfter, d.hasNotAfter);

    // The key id derives from the subject public key bit string; a failure here aborts the whole
    // fill.
    if (!publicKeyId(X509_get0_pubkey_bitstr(cert), d.keyId))
        return false;
    char *b64 = dci_base64_encode(d.keyId, DBCERT_KEY_ID_LEN);
    if (b64 == nullptr)
        return false;
    d.keyIdText = b64;
    std::free(b64);

    // The identifiers are taken over the certificate's own DER bytes.
    unsigned char *der = nullptr;
    // i2d_X509 allocates der; every path after a successful encoding reaches the OPENSSL_free
    // below.
    const int derLen = i2d_X509(cert, &der);
    if (derLen <= 0) {
        ERR_clear_error();
        return false;
    }
    // The thumbprint is the SHA-1 and the fingerprint the MD5 of the whole DER encoding.
    bool ok =
        sha1(der, static_cast<size_t>(derLen), d.thumbprint) && md5(der, static_cast<size_t>(derLen), d.fingerprint);
    // TBSCertificate: the first element inside the outer SEQUENCE.
    const unsigned char *p = der;
    long len = 0;
    int tag = 0, cls = 0;
    // ASN1_get_object reads the outer SEQUENCE header and leaves p at its content, where
    // TBSCertificate starts; bit 0x80 of its result flags an error.
    const int rc = ASN1_get_object(&p, &len, &tag, &cls, derLen);
    if (ok && !(rc & 0x80) && tag == V_ASN1_SEQUENCE) {
        // rest is what follows the outer header; derElementLength measures the first element
        // there, so certId is the SHA-1 of the TBSCertificate encoding, header included.
        const size_t rest = static_cast<size_t>(derLen) - static_cast<size_t>(p - der);
        const size_t tbsLen = derElementLength(p, rest);
        ok = tbsLen > 0 && sha1(p, tbsLen, d.certId);
    } else {
        ok = false;
    }
    // Clears whatever errors the calls above queued, so later OpenSSL error checks do not see
    // them.
    ERR_clear_error();
    OPENSSL_free(der);
    if (!ok)
        return false;

    // Computes and caches the extension data.
    (void)X509_get_extension_flags(cert);

    const ASN1_INTEGER *serial = X509_get0_serialNumber(cert);
    // A negative serial has type V_ASN1_NEG_INTEGER and is skipped, as is one longer than 8 bytes.
    if (serial != nullptr && ASN1_STRING_type(serial) == V_ASN1_INTEGER
        && ASN1_STRING_length(serial) <= kSerialMaxBytes) {
        const unsigned char *bytes = ASN1_STRING_get0_data(serial);
        uint64_t v = 0;
        // Big-endian accumulation: content bytes 01 02 give 0x0102, serial 258.
        for (int i = 0; i < ASN1_STRING_length(serial); ++i)
            v = (v << 8) | bytes[i];
        d.serial = v;
    }

    // X509_get_version gives the zero-based field value, 2 for a v3 certificate.
    d.version = static_cast<int>(X509_get_version(cert));

    if (!nameText(X509_get_issuer_name(cert), RdnOrder::LastFirst, d.issuer, NameLength::Kept))
        return false;
    std::string cn;
    const int cnState = nameEntryUtf8(X509_get_issuer_name(cert), NID_commonName, cn);
    if (cnState < 0)
        return false;
    // Without a common name in the issuer (cnState 0), issuer_cn falls back to the whole issuer
    // text.
    d.issuerCn = cnState > 0 ? cn : d.issuer;

    if (!nameText(X509_get_subject_name(cert), RdnOrder::LastFirst, d.subject, NameLength::Kept))
        return false;
    if (!namePartsUtf8(X509_get_subject_name(cert), d.parts, d.hasPart))
        return false;

    // Words are joined by a comma without a space: digitalSignature and keyEncipherment give
    // "digitalSignature,keyEncipherment"; with no bits set keyUsage stays empty and the node's
    // key_usage ends up NULL.
    const uint32_t usage = keyUsageBits(cert);
    for (const UsageWord &w : kUsageWords) {
        if (usage & w.bit) {
            if (!d.keyUsage.empty())
                d.keyUsage += ",";
            d.keyUsage += w.keyword;
        }
    }

    const BasicConstraintsInfo bc = basicConstraints(cert);
    if (bc.hasPathLength) {
        // The path length is clamped into int range, so a value beyond it becomes INT32_MAX or
        // INT32_MIN instead of wrapping.
        if (bc.pathLength > INT32_MAX)
            d.pathLength = INT32_MAX;
        else if (bc.pathLength < INT32_MIN)
            d.pathLength = INT32_MIN;
        else
            d.pathLength = static_cast<int>(bc.pathLength);
    }
    return true;
}

// A null node and a node without a certificate both give nullptr, which each capability test below
// turns into 0.
X509 *certOf(const dbcert *node)
{
    return node != nullptr ? node->x509 : nullptr;
}

// The RSA public key of a node, or NULL for other keys and keys above 4096 bits.
EVP_PKEY *rsaPublicKey(const dbcert *node)
{
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return nullptr;
    // X509_get0_pubkey returns a key owned by the certificate; callers of rsaPublicKey do not free
    // it.
    EVP_PKEY *pkey = X509_get0_pubkey(cert);
    ERR_clear_error();
    // For RSA, EVP_PKEY_get_size is the modulus length in bytes, so kMaxRsaBytes caps the modulus.
    if (!isRsaKey(pkey) || EVP_PKEY_get_size(pkey) > kMaxRsaBytes)
        return nullptr;
    return pkey;
}

} // namespace

namespace zovadu {

// Runs one RSA primitive with the given padding over length input bytes into out, which needs room
// for the modulus; returns the output length or -1, refusing input longer than the modulus before
// any OpenSSL call.
int rawRsa(EVP_PKEY *pkey, RsaOperation op, int padding, const unsigned char *in, int length, unsigned char *out)
{
    if (!isRsaKey(pkey) || in == nullptr || out == nullptr || length <= 0)
        return -1;
    const int modulus = EVP_PKEY_get_size(pkey);
    if (modulus <= 0 || modulus > kMaxRsaBytes || length > modulus)
        return -1;
    // PkeyCtxPtr frees the context on every return path.
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    if (!ctx)
        return -1;
    int rc = 0;
    switch (op) {
    case RsaOperation::Recover: rc = EVP_PKEY_verify_recover_init(ctx.get()); break;
    case RsaOperation::Sign: rc = EVP_PKEY_sign_init(ctx.get()); break;
    case RsaOperation::Encrypt: rc = EVP_PKEY_encrypt_init(ctx.get()); break;
    case RsaOperation::Decrypt: rc = EVP_PKEY_decrypt_init(ctx.get()); break;
    }
    if (rc != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding) != 1)
        return -1;
    // OAEP here uses SHA-1 both as the digest and for MGF1; the other side must use the same
    // settings.
    if (padding == RSA_PKCS1_OAEP_PADDING) {
        if (EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) != 1
            || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) != 1)
            return -1;
    }
    if (op == RsaOperation::Decrypt && padding == RSA_PKCS1_PADDING) {
        // Newer 3.x releases answer bad padding with random bytes (implicit
        // rejection); a caller of this primitive expects -1.
        unsigned int off = 0;
        OSSL_PARAM params[2] = {OSSL_PARAM_construct_uint("implicit-rejection", &off), OSSL_PARAM_construct_end()};
        // The error mark drops the error a release without the implicit-rejection parameter would
        // queue, so its absence does not count as failure.
        ERR_set_mark();
        (void)EVP_PKEY_CTX_set_params(ctx.get(), params);
        ERR_pop_to_mark();
    }
    // outLen starts as the capacity of out, the modulus size, and comes back as the bytes written;
    // a result larger than the modulus is refused.
    size_t outLen = static_cast<size_t>(modulus);
    const size_t inLen = static_cast<size_t>(length);
    switch (op) {
    case RsaOperation::Recover: rc = EVP_PKEY_verify_recover(ctx.get(), out, &outLen, in, inLen); break;
    case RsaOperation::Sign: rc = EVP_PKEY_sign(ctx.get(), out, &outLen, in, inLen); break;
    case RsaOperation::Encrypt: rc = EVP_PKEY_encrypt(ctx.get(), out, &outLen, in, inLen); break;
    case RsaOperation::Decrypt: rc = EVP_PKEY_decrypt(ctx.get(), out, &outLen, in, inLen); break;
    }
    if (rc != 1 || outLen > static_cast<size_t>(modulus))
        return -1;
    return static_cast<int>(outLen);
}

// With a certificate the name is read from its X509_NAME, the stored text passed alongside;
// without one the stored issuer or subject text is copied, and a missing text gives false.
bool wholeNameText(const dbcert *node, NameOf which, std::string &out)
{
    out.clear();
    if (node == nullptr)
        return false;
    const char *kept = which == NameOf::Issuer ? node->issuer : node->subject;
    if (node->x509 != nullptr) {
        const X509_NAME *name =
            which == NameOf::Issuer ? X509_get_issuer_name(node->x509) : X509_get_subject_name(node->x509);
        return wholeTextOf(name, kept, out);
    }
    if (kept == nullptr)
        return false;
    out = kept;
    return true;
}

// Gives an empty string when the node has no certificate or the decimal conversion fails; the
// unique_ptr frees the heap text after it is copied.
std::string serialText(const dbcert *cert)
{
    char *text = dbcert_serial_text(cert);
    if (text == nullptr)
        return std::string();
    const std::unique_ptr<char, decltype(&std::free)> owner(text, &std::free);
    return std::string(text);
}

} // namespace zovadu

extern "C" {

dbcert *dbcert_new(void)
{
    // calloc zeroes every field, so texts start NULL, id_length 0 and x509 nullptr.
    dbcert *node = static_cast<dbcert *>(std::calloc(1, sizeof(dbcert)));
    if (node == nullptr)
        return nullptr;
    // A new node links to itself, a ring of one.
    node->next = node;
    node->prev = node;
    node->path_length = DBCERT_PATH_LENGTH_NONE;
    return node;
}

// Frees every text and the certificate and sets them to NULL, but keeps the links, binary ids,
// serial, version and path length, so the node stays in its list and can be filled again.
void dbcert_clear(dbcert *node)
{
    if (node == nullptr)
        return;
    char **texts[] = {&node->subject,
                      &node->c,
                      &node->st,
                      &node->l,
                      &node->o,
                      &node->ou,
                      &node->dn_qualifier,
                      &node->cn,
                      &node->issuer,
                      &node->issuer_cn,
                      &node->not_before,
                      &node->not_after,
                      &node->key_usage,
                      &node->user_text,
                      &node->keyinfo_issuer,
                      &node->keyinfo_serial,
                      &node->key_id_text,
                      &node->digest};
    for (char **t : texts) {
        std::free(*t);
        *t = nullptr;
    }
    X509_free(node->x509);
    node->x509 = nullptr;
}

// Returns nullptr so a caller can clear its pointer in the same statement, as in node =
// dbcert_free(node).
dbcert *dbcert_free(dbcert *node)
{
    if (node == nullptr)
        return nullptr;
    dbcert_clear(node);
    unlinkNode(node);
    std::free(node);
    return nullptr;
}

// On success the node takes ownership of cert and frees any other certificate it held; on -1 the
// node is unchanged and cert is still the caller's.
int dbcert_fill(dbcert *node, X509 *cert)
{
    if (node == nullptr || cert == nullptr)
        return -1;
    Derived d;
    if (!computeDerived(cert, d))
        return -1;
    // Every allocation first, so that a failure leaves the node untouched.
    char *texts[14] = {};
    // sources, wanted and slots stay index-aligned: entries 7 through 13, the subject parts, go to
    // c, st, l, o, ou, dn_qualifier and cn.
    const std::string *sources[14] = {&d.digest,   &d.notBefore, &d.notAfter, &d.keyIdText, &d.issuer,
                                      &d.issuerCn, &d.subject,   &d.parts[0], &d.parts[1],  &d.parts[2],
                                      &d.parts[3], &d.parts[4],  &d.parts[5], &d.parts[6]};
    // An absent validity time or subject part leaves its entry NULL, so the slot's old text is
    // freed and replaced by NULL rather than kept.
    const bool wanted[14] = {true,         d.hasNotBefore, d.hasNotAfter, true,         true,
                             true,         true,           d.hasPart[0],  d.hasPart[1], d.hasPart[2],
                             d.hasPart[3], d.hasPart[4],   d.hasPart[5],  d.hasPart[6]};
    char *usage = nullptr;
    bool ok = true;
    for (int i = 0; i < 14 && ok; ++i) {
        if (wanted[i]) {
            texts[i] = heapCopy(*sources[i]);
            ok = texts[i] != nullptr;
        }
    }
    if (ok && !d.keyUsage.empty()) {
        usage = heapCopy(d.keyUsage);
        ok = usage != nullptr;
    }
    if (!ok) {
        for (char *t : texts)
            std::free(t);
        std::free(usage);
        return -1;
    }
    char **slots[14] = {&node->digest,       &node->not_before, &node->not_after, &node->key_id_text,
                        &node->issuer,       &node->issuer_cn,  &node->subject,   &node->c,
                        &node->st,           &node->l,          &node->o,         &node->ou,
                        &node->dn_qualifier, &node->cn};
    // Nothing past this point can fail, so the node is updated in one pass.
    for (int i = 0; i < 14; ++i) {
        std::free(*slots[i]);
        *slots[i] = texts[i];
    }
    std::free(node->key_usage);
    node->key_usage = usage;
    std::memcpy(node->key_id, d.keyId, sizeof node->key_id);
    std::memcpy(node->cert_id, d.certId, sizeof node->cert_id);
    std::memcpy(node->thumbprint, d.thumbprint, sizeof node->thumbprint);
    std::memcpy(node->fingerprint, d.fingerprint, sizeof node->fingerprint);
    // id_length records how many key_id bytes dbcert_get_key_id copies out.
    node->id_length = DBCERT_KEY_ID_LEN;
    node->serial = d.serial;
    node->version = d.version;
    node->path_length = d.pathLength;
    // Refilling a node with its own certificate must not free it before storing it again.
    if (node->x509 != cert)
        X509_free(node->x509);
    node->x509 = cert;
    return 0;
}

char *dbcert_name_text(const X509_NAME *name)
{
    std::string text;
    // Name texts come in last-first RDN order; the _forward variant keeps the certificate's order.
    return nameText(name, RdnOrder::LastFirst, text, NameLength::Kept) ? heapCopy(text) : nullptr;
}

char *dbcert_name_text_forward(const X509_NAME *name)
{
    std::string text;
    return nameText(name, RdnOrder::CertificateOrder, text, NameLength::Kept) ? heapCopy(text) : nullptr;
}

// Writes the time as YYYY-MM-DDThh:mm:ss followed by a signed hh:mm offset into buffer, which
// needs DBCERT_TIME_BUFFER_SIZE bytes, and returns snprintf's length; every failure returns -1
// with buffer empty.
int dbcert_time_text(const ASN1_TIME *time, char *buffer)
{
    if (buffer == nullptr)
        return -1;
    buffer[0] = '\0';
    if (time == nullptr)
        return -1;
    const int type = ASN1_STRING_type(time);
    const char *s = reinterpret_cast<const char *>(ASN1_STRING_get0_data(time));
    const int n = ASN1_STRING_length(time);
    if (s == nullptr || n <= 0 || (type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME))
        return -1;
    int pos = 0;
    // Reads exactly count decimal digits from pos and advances pos; a short or non-digit run
    // fails.
    auto digits = [&](int count, int &value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (pos >= n || !std::isdigit(static_cast<unsigned char>(s[pos])))
                return false;
            value = value * 10 + (s[pos++] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (type == V_ASN1_UTCTIME) {
        if (!digits(2, year))
            return -1;
        // Two-digit UTCTime years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
        year += year < 50 ? 2000 : 1900;
    } else if (!digits(4, year)) {
        return -1;
    }
    if (!digits(2, month) || !digits(2, day) || !digits(2, hour) || !digits(2, minute))
        return -1;
    // Seconds are optional: a time that ends right after the minutes prints :00.
    if (pos < n && std::isdigit(static_cast<unsigned char>(s[pos])) && !digits(2, second))
        return -1;
    // Fractional seconds are skipped and not printed.
    if (pos < n && s[pos] == '.') {
        ++pos;
        while (pos < n && std::isdigit(static_cast<unsigned char>(s[pos])))
            ++pos;
    }
    int offHours = 0, offMinutes = 0;
    bool negative = false;
    // An explicit offset is printed as given; a Z or no suffix prints +00:00.
    if (pos < n && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
        if (!digits(2, offHours) || !digits(2, offMinutes) || offHours > 23 || offMinutes > 59)
            return -1;
    } else if (pos < n && s[pos] == 'Z') {
        ++pos;
    }
    // Any trailing character, such as a Z after an offset, rejects the time.
    if (pos != n)
        return -1;
    // A second of 60 admits a leap second; the day is checked only against 31, not against the
    // month's length.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return -1;
    const int len = std::snprintf(buffer, DBCERT_TIME_BUFFER_SIZE, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year,
                                  month, day, hour, minute, second, negative ? '-' : '+', offHours, offMinutes);
    return len;
}

// Each use defines a getter giving NULL for a NULL node and a setter that stores through
// replaceText and returns its result, NULL for a NULL node.
#define ZOVADU_TEXT_FIELD(field)                                                                                       \
    const char *dbcert_get_##field(const dbcert *node)                                                                 \
    {                                                                                                                  \
        return node != nullptr ? node->field : nullptr;                                                                \
    }                                                                                                                  \
    const char *dbcert_set_##field(dbcert *node, const char *text)                                                     \
    {                                                                                                                  \
        return node != nullptr ? replaceText(node->field, text) : nullptr;                                             \
    }

ZOVADU_TEXT_FIELD(c)
ZOVADU_TEXT_FIELD(st)
ZOVADU_TEXT_FIELD(l)
ZOVADU_TEXT_FIELD(o)
ZOVADU_TEXT_FIELD(ou)
ZOVADU_TEXT_FIELD(dn_qualifier)
ZOVADU_TEXT_FIELD(cn)
ZOVADU_TEXT_FIELD(not_before)
ZOVADU_TEXT_FIELD(not_after)
ZOVADU_TEXT_FIELD(key_usage)
ZOVADU_TEXT_FIELD(user_text)
ZOVADU_TEXT_FIELD(keyinfo_issuer)
ZOVADU_TEXT_FIELD(keyinfo_serial)
ZOVADU_TEXT_FIELD(digest)

#undef ZOVADU_TEXT_FIELD

const char *dbcert_get_subject(const dbcert *node)
{
    return node != nullptr ? node->subject : nullptr;
}

const char *dbcert_get_issuer(const dbcert *node)
{
    return node != nullptr ? node->issuer : nullptr;
}

const char *dbcert_get_issuer_cn(const dbcert *node)
{
    return node != nullptr ? node->issuer_cn : nullptr;
}

const char *dbcert_get_key_id_text(const dbcert *node)
{
    return node != nullptr ? node->key_id_text : nullptr;
}

// The algorithm is the stored digest text, so dbcert_set_digest changes both.
const char *dbcert_get_algorithm(const dbcert *node)
{
    return dbcert_get_digest(node);
}

int dbcert_get_version(const dbcert *node)
{
    return node != nullptr ? node->version : 0;
}

void dbcert_set_version(dbcert *node, int version)
{
    if (node != nullptr)
        node->version = version;
}

int dbcert_get_path_length(const dbcert *node)
{
    return node != nullptr ? node->path_length : DBCERT_PATH_LENGTH_NONE;
}

void dbcert_set_path_length(dbcert *node, int path_length)
{
    if (node != nullptr)
        node->path_length = path_length;
}

uint64_t dbcert_get_serial(const dbcert *node)
{
    return node != nullptr ? node->serial : DBCERT_SERIAL_UNKNOWN;
}

void dbcert_set_serial(dbcert *node, uint64_t serial)
{
    if (node != nullptr)
        node->serial = serial;
}

char *dbcert_serial_text(const dbcert *node)
{
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return nullptr;
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (bn == nullptr) {
        ERR_clear_error();
        return nullptr;
    }
    char *dec = BN_bn2dec(bn);
    BN_free(bn);
    if (dec == nullptr)
        return nullptr;
    char *copy = heapCopy(dec);
    OPENSSL_free(dec);
    return copy;
}

int dbcert_get_key_id(const dbcert *node, unsigned char *buffer)
{
    if (node == nullptr || buffer == nullptr)
        return 0;
    // id_length is clamped into 0..DBCERT_ID_BYTES before copying; a node never filled copies
    // nothing and returns 0.
    const int n = node->id_length < 0 ? 0 : (node->id_length > DBCERT_ID_BYTES ? DBCERT_ID_BYTES : node->id_length);
    std::memcpy(buffer, node->key_id, static_cast<size_t>(n));
    return n;
}

int dbcert_get_cert_id(const dbcert *node, unsigned char *buffer)
{
    if (node == nullptr || buffer == nullptr)
        return 0;
    // cert_id, fingerprint and thumbprint copy fixed lengths whether or not the node was filled;
    // on a fresh node these are zero bytes.
    std::memcpy(buffer, node->cert_id, DBCERT_KEY_ID_LEN);
    return DBCERT_KEY_ID_LEN;
}

int dbcert_get_fingerprint(const dbcert *node, unsigned char *buffer)
{
    if (node == nullptr || buffer == nullptr)
        return 0;
    std::memcpy(buffer, node->fingerprint, DBCERT_FINGERPRINT_LEN);
    return DBCERT_FINGERPRINT_LEN;
}

int dbcert_get_thumbprint(const dbcert *node, unsigned char *buffer)
{
    if (node == nullptr || buffer == nullptr)
        return 0;
    std::memcpy(buffer, node->thumbprint, DBCERT_THUMBPRINT_LEN);
    return DBCERT_THUMBPRINT_LEN;
}

// Each buffer needs DBCERT_VALIDITY_BUFFER_SIZE bytes; a NULL buffer or an unset time leaves that
// buffer untouched, and any non-null node returns 0.
int dbcert_get_validity(const dbcert *node, char *not_before, char *not_after)
{
    if (node == nullptr)
        return 0;
    auto copy = [](char *buffer, const char *text) {
        if (buffer == nullptr || text == nullptr)
            return;
        std::snprintf(buffer, DBCERT_VALIDITY_BUFFER_SIZE, "%s", text);
    };
    copy(not_before, node->not_before);
    copy(not_after, node->not_after);
    return 0;
}

// Returns the word count: a CA certificate with keyCertSign and cRLSign gives "CA, Certificate
// Signature, CRL Signature" and 3; the text is cut to size-1 bytes but the count is not.
int dbcert_key_usage_text(const dbcert *node, char *buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return -1;
    buffer[0] = '\0';
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return -1;
    std::string text;
    int words = 0;
    if (basicConstraints(cert).ca) {
        text = "CA";
        ++words;
    }
    const uint32_t usage = keyUsageBits(cert);
    for (const UsageWord &w : kUsageWords) {
        if (usage & w.bit) {
            if (!text.empty())
                text += ", ";
            text += w.display;
            ++words;
        }
    }
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    return words;
}

int dbcert_can_sign_certificates(const dbcert *node)
{
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return 0;
    // Needs both the CA flag of basic constraints and the keyCertSign bit; either alone gives 0.
    return basicConstraints(cert).ca && (keyUsageBits(cert) & KU_KEY_CERT_SIGN) ? 1 : 0;
}

int dbcert_can_encrypt(const dbcert *node)
{
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return 0;
    return (keyUsageBits(cert) & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT)) ? 1 : 0;
}

int dbcert_can_sign(const dbcert *node)
{
    X509 *cert = certOf(node);
    if (cert == nullptr)
        return 0;
    return (keyUsageBits(cert) & KU_DIGITAL_SIGNATURE) ? 1 : 0;
}

// Checks the modulus through rsaPublicKey and the public exponent's bit count against
// kMaxRsaExponentBits; a missing or non-RSA key gives 0.
int dbcert_rsa_key_in_bounds(const dbcert *node)
{
    EVP_PKEY *pkey = rsaPublicKey(node);
    BIGNUM *exponent = nullptr;
    const bool within = pkey != nullptr && EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &exponent) == 1
                        && BN_num_bits(exponent) <= kMaxRsaExponentBits;
    BN_free(exponent);
    ERR_clear_error();
    return within ? 1 : 0;
}

int dbcert_public_decrypt(const dbcert *node, int length, const unsigned char *in, unsigned char *out)
{
    // Recover with PKCS#1 padding undoes a signature with the public key; a null node or non-RSA
    // key reaches rawRsa as nullptr and fails there, and the error queue is cleared on failure.
    const int rc = rawRsa(rsaPublicKey(node), RsaOperation::Recover, RSA_PKCS1_PADDING, in, length, out);
    if (rc < 0)
        ERR_clear_error();
    return rc;
}

int dbcert_public_decrypt_oaep(const dbcert *, int, const unsigned char *, unsigned char *)
{
    return -1;
}

int dbcert_public_encrypt(const dbcert *node, int length, const unsigned char *in, unsigned char *out)
{
    return rawRsa(rsaPublicKey(node), RsaOperation::Encrypt, RSA_PKCS1_PADDING, in, length, out);
}

int dbcert_public_encrypt_oaep(const dbcert *node, int length, const unsigned char *in, unsigned char *out)
{
    return rawRsa(rsaPublicKey(node), RsaOperation::Encrypt, RSA_PKCS1_OAEP_PADDING, in, length, out);
}

} /* extern "C" */
