// Certificate generation from a template node, ASN.1 time and integer helpers.
#include <zovadu/dbreq.h>
#include "dbreq_internal.h"

#include "dbkey_internal.h"
#include <zovadu/dci_date.h>
#include "dci_date_private.h"
#include "time64.h"
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace zovadu;

namespace {

constexpr int kUint64Bytes = 8;
constexpr int kIntegerBufferBytes = 9;
constexpr int kFirstGeneralizedYear = 2050;
// UTCTime's two-digit years cover 1950 through 2049. Years outside that range are written as
// GeneralizedTime.
constexpr int kFirstUtcTimeYear = 1950;
constexpr int kTimeTextSize = 32;

// Plain substring test, used on key-usage text such as "keyCertSign,cRLSign". Null text is false.
bool contains(const char *text, const char *word)
{
    return text != nullptr && std::strstr(text, word) != nullptr;
}

bool addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const std::string &value)
{
    // The context lets values such as "hash" and "keyid" resolve against the subject and issuer
    // certificates. The extension is appended at the end.
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str()));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// An explicit name is matched case-insensitively by substring, and an unknown name gives null,
// which fails generation. Without a name, the digest of the issuer's own signature is used. A
// self-signed certificate must therefore name its digest.
const EVP_MD *digestOf(const char *name, X509 *issuerCert, bool selfSigned)
{
    if (name != nullptr) {
        const std::string lower = lowerCase(name);
        if (lower.find("sha1") != std::string::npos)
            return EVP_sha1();
        if (lower.find("sha256") != std::string::npos)
            return EVP_sha256();
        if (lower.find("md5") != std::string::npos)
            return EVP_md5();
        return nullptr;
    }
    if (selfSigned || issuerCert == nullptr)
        return nullptr;
    int mdNid = NID_undef;
    if (OBJ_find_sigid_algs(X509_get_signature_nid(issuerCert), &mdNid, nullptr) != 1)
        return nullptr;
    return EVP_get_digestbynid(mdNid);
}

// The new certificate, signed; NULL on any failure.
X509 *buildCertificate(const dbcert *node, const dbkey *subjectKey, const dbcert *issuer, const dbkey *issuerKey)
{
    if (node->not_before == nullptr || node->not_after == nullptr || node->key_usage == nullptr)
        return nullptr;
    if (subjectKey == nullptr || issuerKey == nullptr || !isRsaKey(subjectKey->pkey))
        return nullptr;
    PkeyPtr publicKey(publicCopy(subjectKey->pkey));
    X509Ptr cert(X509_new());
    if (!publicKey || !cert)
        return nullptr;
    // A stored version of 0 selects 2 (v3).
    const long version = node->version != 0 ? node->version : 2;
    if (X509_set_version(cert.get(), version) != 1
        || dbcert_asn1_set_uint64(X509_get_serialNumber(cert.get()), node->serial) != 1
        || X509_set_pubkey(cert.get(), publicKey.get()) != 1)
        return nullptr;

    unsigned char keyId[kSha1Bytes];
    if (!publicKeyId(X509_get0_pubkey_bitstr(cert.get()), keyId))
        return nullptr;
    NamePtr name(X509_NAME_new());
    const char *values[6] = {node->c, node->st, node->l, node->o, node->ou, node->cn};
    if (!name || !addSubjectEntries(name.get(), values, node->dn_qualifier, keyId)
        || X509_set_subject_name(cert.get(), name.get()) != 1)
        return nullptr;

    // set1 copies the times, so both temporaries are freed on every path.
    ASN1_TIME *notBefore = dbcert_asn1_time(node->not_before, nullptr);
    ASN1_TIME *notAfter = dbcert_asn1_time(node->not_after, nullptr);
    const bool timesOk = notBefore != nullptr && notAfter != nullptr && X509_set1_notBefore(cert.get(), notBefore) == 1
                         && X509_set1_notAfter(cert.get(), notAfter) == 1;
    ASN1_TIME_free(notBefore);
    ASN1_TIME_free(notAfter);
    if (!timesOk)
        return nullptr;

    // CA status follows only from keyCertSign in the node's key-usage text.
    const bool isCa = contains(node->key_usage, "keyCertSign");
    std::string bc = "critical,CA:FALSE";
    if (isCa) {
        bc = "critical,CA:TRUE";
        // Every path length from 0 up is written; only "none" (negative) is left out.
        if (node->path_length >= 0)
            bc += ",pathlen:" + std::to_string(node->path_length);
    }
    // In the self-signed case the certificate is its own issuer, so issuerKey must match the
    // subject key at the later privateKeyMatches check.
    const bool selfSigned = issuer == nullptr || issuer == node || issuer->x509 == nullptr;
    X509 *issuerCert = selfSigned ? cert.get() : issuer->x509;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuerCert, cert.get(), nullptr, nullptr, 0);
    // The subject key identifier is added here, before the authority key identifier, because a
    // self-signed root's "keyid:always" reads it from the certificate itself.
    if (!addExtension(cert.get(), &ctx, NID_basic_constraints, bc)
        || !addExtension(cert.get(), &ctx, NID_key_usage, node->key_usage)
        || !addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash"))
        return nullptr;

    if (!privateKeyMatches(issuerCert, issuerKey->pkey))
        return nullptr;
    const char *issuerUsage = selfSigned ? node->key_usage : issuer->key_usage;
    if (!contains(issuerUsage, "keyCertSign"))
        return nullptr;
    if (!selfSigned) {
        // A new CA needs an issuer path length that is negative or greater than its own. For
        // example, issuer 1 and node 0 is accepted, issuer 1 and node 1 is refused, and issuer 0
        // refuses any CA.
        const bool pathOk =
            !isCa || (issuer->path_length != 0 && (issuer->path_length < 0 || issuer->path_length > node->path_length));
        Time64_T nb = 0, na = 0, issuerNb = 0, issuerNa = 0;
        if (!pathOk || !dci_date_detail::instantOf(node->not_before, nb)
            || !dci_date_detail::instantOf(node->not_after, na)
            || !dci_date_detail::instantOf(issuer->not_before, issuerNb)
            || !dci_date_detail::instantOf(issuer->not_after, issuerNa) || nb < issuerNb || na > issuerNa)
            return nullptr;
    }
    // The issuer name is set before the authority key identifier, because "issuer:always" takes it
    // from the issuer certificate, which is this one when self-signed.
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert)) != 1)
        return nullptr;
    // A self-signed root keeps the key id of its authority key identifier.
    if (!addExtension(cert.get(), &ctx, NID_authority_key_identifier,
                      selfSigned ? "keyid:always,issuer:always" : "keyid,issuer:always"))
        return nullptr;
    const EVP_MD *md = digestOf(node->digest, issuerCert, selfSigned);
    if (md == nullptr || X509_sign(cert.get(), issuerKey->pkey, md) <= 0)
        return nullptr;
    // The signed certificate, decoded afresh from its bytes.
    unsigned char *der = nullptr;
    const int len = i2d_X509(cert.get(), &der);
    const unsigned char *p = der;
    X509 *decoded = len > 0 ? d2i_X509(nullptr, &p, len) : nullptr;
    OPENSSL_free(der);
    return decoded;
}

} // namespace

namespace zovadu {

bool computeKeyIdOfRequest(X509_REQ *req, unsigned char out[kSha1Bytes])
{
    // The key id is the SHA-1 of the request's public-key bit string. A missing or empty key
    // fails.
    X509_PUBKEY *xpk = X509_REQ_get_X509_PUBKEY(req);
    const unsigned char *pk = nullptr;
    int pkLen = 0;
    if (xpk == nullptr || X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, nullptr, xpk) != 1 || pk == nullptr
        || pkLen <= 0)
        return false;
    return sha1(pk, static_cast<size_t>(pkLen), out);
}

} // namespace zovadu

extern "C" {

// Writes the value as minimal big-endian magnitude bytes with leading zeros dropped. For example,
// 0x0100 gives {0x01, 0x00}, and 0 gives no bytes.
int dbcert_asn1_set_uint64(ASN1_INTEGER *integer, uint64_t value)
{
    if (integer == nullptr)
        return 0;
    unsigned char bytes[kIntegerBufferBytes] = {};
    int n = 0;
    for (int shift = (kUint64Bytes - 1) * 8; shift >= 0; shift -= 8) {
        const unsigned char b = static_cast<unsigned char>(value >> shift);
        if (n == 0 && b == 0)
            continue;
        bytes[n++] = b;
    }
    if (ASN1_STRING_set(integer, bytes, n) != 1) {
        ERR_raise(ERR_LIB_ASN1, ERR_R_MALLOC_FAILURE);
        return 0;
    }
    integer->type = V_ASN1_INTEGER;
    return 1;
}

ASN1_TIME *dbcert_asn1_time(const char *text, ASN1_TIME *time)
{
    // Certificates carry UTC: the text's own fields are moved by its offset
    // and written with "Z", for dates before 1970 as well.
    Time64_T t = 0;
    // Fails on text the date parser cannot read.
    if (!dci_date_detail::instantOf(text, t))
        return nullptr;
    struct tm utc;
    if (time64_gmtime_r(&t, &utc) == nullptr)
        return nullptr;
    // Neither time type has a form for a year outside 0000-9999.
    const int64_t year = static_cast<int64_t>(utc.tm_year) + 1900;
    if (year < 0 || year > 9999)
        return nullptr;
    // For example, 2049-12-31T23:00:00-02:00 becomes 2050-01-01 01:00 UTC and is written as
    // "20500101010000Z".
    const bool generalized = year >= kFirstGeneralizedYear || year < kFirstUtcTimeYear;
    char buf[kTimeTextSize];
    if (generalized)
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02dZ", static_cast<int>(year), utc.tm_mon + 1, utc.tm_mday,
                      utc.tm_hour, utc.tm_min, utc.tm_sec);
    else
        std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02dZ", static_cast<int>(year % 100), utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    // A caller's object is reused and left to the caller on failure. Only an object allocated here
    // is freed.
    ASN1_TIME *out = time != nullptr ? time : ASN1_TIME_new();
    if (out == nullptr)
        return nullptr;
    if (ASN1_STRING_set(out, buf, static_cast<int>(std::strlen(buf))) != 1) {
        if (out != time)
            ASN1_TIME_free(out);
        return nullptr;
    }
    out->type = generalized ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
    return out;
}

// Builds and signs a certificate, then loads it into node with dbcert_fill. The certificate is
// freed here only when that fails. Any build failure returns -1 with the error queue cleared.
int dbcert_generate(dbcert *node, const dbkey *subject_key, const dbcert *issuer, const dbkey *issuer_key)
{
    if (node == nullptr)
        return -1;
    X509 *cert = buildCertificate(node, subject_key, issuer, issuer_key);
    ERR_clear_error();
    if (cert == nullptr)
        return -1;
    if (dbcert_fill(node, cert) != 0) {
        X509_free(cert);
        return -1;
    }
    return 0;
}

} /* extern "C" */
