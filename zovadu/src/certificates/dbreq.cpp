// Certificate requests: building, signing, reading, writing.
#include <zovadu/dbreq.h>
#include "dbreq_internal.h"

#include "dbcert_internal.h"
#include "dbkey_internal.h"
#include <zovadu/dci_base64.h>
#include <zovadu/cxx/replacing_write.h>
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zovadu;

namespace {

// Maps indices 0 to 6 to C, ST, L, O, OU, dnQualifier and CN; dbreq_fill stores parts[i] from
// namePartsUtf8 in slot i, so both must use this same order.
char **partSlot(dbreq *r, int i)
{
    char **slots[7] = {&r->c, &r->st, &r->l, &r->o, &r->ou, &r->dn_qualifier, &r->cn};
    return slots[i];
}

// Tries PEM first, then the bytes as base64 text decoded to DER, then the bytes as raw DER; the
// error mark and pop drop the errors of the failed attempts.
X509_REQ *readRequest(const std::string &bytes)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    // BIO_new_mem_buf takes an int length, hence the INT_MAX cap.
    if (bytes.empty() || bytes.size() > INT_MAX)
        return nullptr;
    ERR_set_mark();
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(bytes.size())));
    X509_REQ *req = bio ? PEM_read_bio_X509_REQ(bio.get(), nullptr, passPhraseCallback, nullptr) : nullptr;
    if (req == nullptr) {
        Base64Span span(data, bytes.size());
        const std::string &der = span.decoded();
        const size_t len = derElementLength(reinterpret_cast<const unsigned char *>(der.data()), der.size());
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
        if (len > 0)
            req = d2i_X509_REQ(nullptr, &p, static_cast<long>(len));
    }
    if (req == nullptr) {
        const size_t len = derElementLength(data, bytes.size());
        const unsigned char *p = data;
        if (len > 0)
            req = d2i_X509_REQ(nullptr, &p, static_cast<long>(len));
    }
    ERR_pop_to_mark();
    return req;
}

} // namespace

namespace zovadu {

bool addSubjectEntries(X509_NAME *name, const char *const values[6], const char *dnQualifier,
                       const unsigned char keyId[20])
{
    const int nids[6] = {NID_countryName,      NID_stateOrProvinceName,    NID_localityName,
                         NID_organizationName, NID_organizationalUnitName, NID_commonName};
    // Entries are appended in the order C, ST, L, O, OU, CN; a NULL value skips its entry, and any
    // value outside the PrintableString set fails the whole name.
    for (int i = 0; i < 6; ++i) {
        if (values[i] == nullptr)
            continue;
        if (!isPrintableStringText(values[i])
            || X509_NAME_add_entry_by_NID(name, nids[i], V_ASN1_PRINTABLESTRING,
                                          reinterpret_cast<const unsigned char *>(values[i]), -1, -1, 0)
                   != 1)
            return false;
    }
    std::string dnq;
    if (dnQualifier == nullptr) {
        // Without a given dnQualifier the 20-byte key id is base64 encoded: 20 bytes make six full
        // groups plus two bytes, so 28 characters ending in one '=', which is still
        // PrintableString text.
        char *b64 = dci_base64_encode(keyId, kSha1Bytes);
        if (b64 == nullptr)
            return false;
        dnq = b64;
        std::free(b64);
    } else {
        dnq = dnQualifier;
    }
    // An empty dnQualifier string means the name gets no dnQualifier entry.
    if (dnq.empty())
        return true;
    return isPrintableStringText(dnq)
           && X509_NAME_add_entry_by_NID(name, NID_dnQualifier, V_ASN1_PRINTABLESTRING,
                                         reinterpret_cast<const unsigned char *>(dnq.c_str()), -1, -1, 0)
                  == 1;
}

} // namespace zovadu

extern "C" {

dbreq *dbreq_new(void)
{
    // calloc leaves every pointer NULL and id_length 0, which dbreq_free and the getters accept.
    return static_cast<dbreq *>(std::calloc(1, sizeof(dbreq)));
}

int dbreq_free(dbreq *request)
{
    // A NULL record is accepted and still returns 0, as does every other call.
    if (request == nullptr)
        return 0;
    for (int i = 0; i < 7; ++i)
        std::free(*partSlot(request, i));
    std::free(request->subject);
    std::free(request->thumbprint);
    std::free(request->digest);
    X509_REQ_free(request->req);
    std::free(request);
    return 0;
}

#define ZOVADU_REQ_GETTER(field)                                                                                       \
    const char *dbreq_get_##field(const dbreq *request)                                                                \
    {                                                                                                                  \
        return request != nullptr ? request->field : nullptr;                                                          \
    }
// No setters exist for subject or thumbprint; those are written only by dbreq_fill.
#define ZOVADU_REQ_SETTER(field)                                                                                       \
    const char *dbreq_set_##field(dbreq *request, const char *text)                                                    \
    {                                                                                                                  \
        return request != nullptr ? replaceText(request->field, text) : nullptr;                                       \
    }

ZOVADU_REQ_GETTER(subject)
ZOVADU_REQ_GETTER(c)
ZOVADU_REQ_GETTER(st)
ZOVADU_REQ_GETTER(l)
ZOVADU_REQ_GETTER(o)
ZOVADU_REQ_GETTER(ou)
ZOVADU_REQ_GETTER(dn_qualifier)
ZOVADU_REQ_GETTER(cn)
ZOVADU_REQ_GETTER(thumbprint)
ZOVADU_REQ_GETTER(digest)
ZOVADU_REQ_SETTER(c)
ZOVADU_REQ_SETTER(st)
ZOVADU_REQ_SETTER(l)
ZOVADU_REQ_SETTER(o)
ZOVADU_REQ_SETTER(ou)
ZOVADU_REQ_SETTER(dn_qualifier)
ZOVADU_REQ_SETTER(cn)
ZOVADU_REQ_SETTER(digest)

#undef ZOVADU_REQ_GETTER
#undef ZOVADU_REQ_SETTER

int dbreq_fill(dbreq *request, X509_REQ *req)
{
    // Every check runs before the record is touched, so on failure the record is unchanged and the
    // caller still owns req; on success the record owns req.
    if (request == nullptr || req == nullptr)
        return -1;
    unsigned char id[kSha1Bytes];
    EVP_PKEY *pub = X509_REQ_get0_pubkey(req);
    ERR_clear_error();
    char *thumb = nullptr;
    // Only requests carrying an RSA public key are accepted; the thumbprint is the base64 of the
    // SHA-1 key id.
    if (!isRsaKey(pub) || !computeKeyIdOfRequest(req, id) || (thumb = dci_base64_encode(id, kSha1Bytes)) == nullptr)
        return -1;
    const X509_ALGOR *alg = nullptr;
    X509_REQ_get0_signature(req, nullptr, &alg);
    std::string subject;
    std::string parts[7];
    bool present[7] = {};
    const bool ok = nameText(X509_REQ_get_subject_name(req), RdnOrder::LastFirst, subject, NameLength::Kept)
                    && namePartsUtf8(X509_REQ_get_subject_name(req), parts, present);
    if (!ok) {
        std::free(thumb);
        return -1;
    }
    replaceText(request->digest, digestNameOfSignature(alg).c_str());
    replaceText(request->subject, subject.c_str());
    for (int i = 0; i < 7; ++i)
        replaceText(*partSlot(request, i), present[i] ? parts[i].c_str() : nullptr);
    std::free(request->thumbprint);
    request->thumbprint = thumb;
    // key_id is zeroed first so any bytes past the 20-byte id stay zero.
    std::memset(request->key_id, 0, sizeof request->key_id);
    std::memcpy(request->key_id, id, kSha1Bytes);
    request->id_length = DBREQ_KEY_ID_LEN;
    // Passing the request the record already holds must not free it before it is stored again.
    if (request->req != req)
        X509_REQ_free(request->req);
    request->req = req;
    return 0;
}

int dbreq_create(dbreq *request, const dbkey *key)
{
    if (request == nullptr)
        return -1;
    // The old request is dropped first, so any failure below leaves the record without one and
    // with id_length 0.
    X509_REQ_free(request->req);
    request->req = nullptr;
    request->id_length = 0;
    if (key == nullptr || !hasRsaPrivatePart(key->pkey))
        return -1;
    const EVP_MD *md = nullptr;
    // Digest names are compared without case; an unset digest means SHA-1, and any name other than
    // sha1, sha256 or md5 fails.
    const std::string digest = lowerCase(request->digest);
    if (request->digest == nullptr || digest == "sha1")
        md = EVP_sha1();
    else if (digest == "sha256")
        md = EVP_sha256();
    else if (digest == "md5")
        md = EVP_md5();
    else
        return -1;
    X509ReqPtr req(X509_REQ_new());
    unsigned char id[kSha1Bytes];
    // Version 0 is the value for a version 1 request.
    if (!req || X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_pubkey(req.get(), key->pkey) != 1
        || !computeKeyId(key->pkey, id))
        return -1;
    NamePtr name(X509_NAME_new());
    const char *values[6] = {request->c, request->st, request->l, request->o, request->ou, request->cn};
    if (!name || !addSubjectEntries(name.get(), values, request->dn_qualifier, id)
        || X509_REQ_set_subject_name(req.get(), name.get()) != 1) {
        ERR_clear_error();
        return -1;
    }
    if (X509_REQ_sign(req.get(), key->pkey, md) <= 0) {
        ERR_clear_error();
        return -1;
    }
    // Fill from the encoded form, so that the record describes the bytes.
    unsigned char *der = nullptr;
    const int len = i2d_X509_REQ(req.get(), &der);
    const unsigned char *p = der;
    X509_REQ *signed_ = len > 0 ? d2i_X509_REQ(nullptr, &p, len) : nullptr;
    OPENSSL_free(der);
    // On success the record takes signed_ while req is freed by its holder on return; on failure
    // signed_ is freed here.
    if (signed_ == nullptr || dbreq_fill(request, signed_) != 0) {
        X509_REQ_free(signed_);
        ERR_clear_error();
        return -1;
    }
    return 0;
}

dbreq *dbreq_load(dbreq *request, const char *path)
{
    std::string bytes;
    if (!readRegularFile(path, bytes))
        return nullptr;
    X509_REQ *req = readRequest(bytes);
    if (req == nullptr)
        return nullptr;
    EVP_PKEY *pub = X509_REQ_get0_pubkey(req);
    ERR_set_mark();
    // The signature is checked with the request's own public key; a request that does not verify
    // is never loaded.
    const bool verified = pub != nullptr && X509_REQ_verify(req, pub) == 1;
    ERR_pop_to_mark();
    if (!verified) {
        X509_REQ_free(req);
        return nullptr;
    }
    // A given record is filled in place; otherwise a new one is made, and only that new one is
    // freed when filling fails.
    dbreq *target = request != nullptr ? request : dbreq_new();
    if (target == nullptr || dbreq_fill(target, req) != 0) {
        X509_REQ_free(req);
        if (target != request)
            dbreq_free(target);
        return nullptr;
    }
    return target;
}

int dbreq_save_path(const dbreq *request, const char *path)
{
    if (request == nullptr || request->req == nullptr)
        return -1;
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem || PEM_write_bio_X509_REQ(mem.get(), request->req) != 1) {
        ERR_clear_error();
        return -1;
    }
    // The PEM text is built in memory first and the file is then replaced as a whole.
    return writeFileReplacing(path, memoryBioBytes(mem.get()), FileAccess::Shared);
}

int dbreq_get_der(const dbreq *request, unsigned char **buffer, int *length)
{
    if (request == nullptr || request->req == nullptr || buffer == nullptr)
        return -1;
    unsigned char *der = nullptr;
    const int len = i2d_X509_REQ(request->req, &der);
    if (len <= 0) {
        ERR_clear_error();
        return -1;
    }
    // With *buffer NULL a malloc'd copy is returned for the caller to free; otherwise the bytes go
    // into the caller's buffer, which must hold len bytes, and *buffer is advanced past them, so a
    // 600-byte request moves it from p to p+600.
    if (*buffer == nullptr) {
        unsigned char *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(len)));
        if (out == nullptr) {
            OPENSSL_free(der);
            return -1;
        }
        std::memcpy(out, der, static_cast<size_t>(len));
        *buffer = out;
    } else {
        std::memcpy(*buffer, der, static_cast<size_t>(len));
        *buffer += len;
    }
    OPENSSL_free(der);
    if (length != nullptr)
        *length = len;
    return 0;
}

} /* extern "C" */
