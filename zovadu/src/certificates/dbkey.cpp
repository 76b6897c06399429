// RSA key objects: readers, generation, writers and raw RSA operations.
#include <zovadu/dbkey.h>
#include "dbkey_internal.h"

#include "dbcert_internal.h"
#include <zovadu/dbreq.h>
#include <zovadu/dci_base64.h>
#include <zovadu/cxx/replacing_write.h>
#include "zovadu_ossl.h"

#include <openssl/bn.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zovadu;

namespace {

// PEM block name that readPemRsaPublic compares against each block it reads.
const char kRsaPublicPem[] = "RSA PUBLIC KEY";

// Keeps only RSA keys.
EVP_PKEY *rsaOnly(EVP_PKEY *pkey)
{
    // Takes ownership of pkey and frees it when it is not RSA, so callers can pass any decoder
    // result straight through. A null input is returned unchanged.
    if (pkey != nullptr && !isRsaKey(pkey)) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    return pkey;
}

// For a BIO made by BIO_new_mem_buf, BIO_get_mem_data reports the bytes not yet read, so size
// minus that is what the parse consumed. E.g. size 1000 with 200 left gives 800.
size_t memoryConsumed(BIO *bio, size_t size)
{
    char *rest = nullptr;
    const long left = BIO_get_mem_data(bio, &rest);
    return size - static_cast<size_t>(left < 0 ? 0 : left);
}

// True when the DER SEQUENCE starts like a PKCS#1 structure: RSAPrivateKey
// (INTEGER version, INTEGER modulus, ...) or RSAPublicKey (INTEGER modulus,
// INTEGER exponent), and not like PKCS#8 or SubjectPublicKeyInfo, which the
// decoders would accept as well.
bool looksLikePkcs1(const unsigned char *data, size_t size)
{
    const unsigned char *p = data;
    long len = 0;
    int tag = 0, cls = 0;
    int rc = ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(size));
    // ASN1_get_object sets bit 0x80 on a malformed header. The outer element must be a SEQUENCE.
    if ((rc & 0x80) || tag != V_ASN1_SEQUENCE)
        return false;
    const unsigned char *end = p + len;
    // Reads the first two headers inside the SEQUENCE, bounded by its end, and skips each body via
    // p += len. PKCS#8 fails because its second element is an AlgorithmIdentifier SEQUENCE, and
    // SubjectPublicKeyInfo fails because its first element is a SEQUENCE.
    for (int i = 0; i < 2; ++i) {
        const unsigned char *item = p;
        rc = ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(end - item));
        if ((rc & 0x80) || tag != V_ASN1_INTEGER || cls != V_ASN1_UNIVERSAL)
            return false;
        p += len;
    }
    return true;
}

// A PKCS#1 ("type-specific") RSA structure in DER: the private RSAPrivateKey
// or the public RSAPublicKey, so that PKCS#8 and SubjectPublicKeyInfo data do
// not pass for them.
EVP_PKEY *decodeRsaDer(const unsigned char *data, size_t size, bool privateKey, size_t *consumed)
{
    // Only the first DER element is checked, decoded and reported as consumed, so any bytes after
    // it are left for the caller. Lengths above LONG_MAX are refused because the ASN.1 calls take
    // long.
    const size_t len = derElementLength(data, size);
    if (len == 0 || len > LONG_MAX || !looksLikePkcs1(data, len))
        return nullptr;
    EVP_PKEY *pkey = nullptr;
    // Selects the whole key pair when a private key is wanted and the public part only otherwise,
    // always in the PKCS#1 "type-specific" structure.
    OSSL_DECODER_CTX *ctx = OSSL_DECODER_CTX_new_for_pkey(
        &pkey, "DER", "type-specific", "RSA", privateKey ? OSSL_KEYMGMT_SELECT_KEYPAIR : OSSL_KEYMGMT_SELECT_PUBLIC_KEY,
        nullptr, nullptr);
    if (ctx == nullptr)
        return nullptr;
    const unsigned char *p = data;
    size_t left = len;
    const int ok = OSSL_DECODER_from_data(ctx, &p, &left);
    OSSL_DECODER_CTX_free(ctx);
    if (ok != 1 || pkey == nullptr) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    // Rejects a result whose private part does not match the request. Without this, a public-only
    // read could satisfy readKey's private attempt, or the reverse.
    if (privateKey != hasRsaPrivatePart(pkey)) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    *consumed = len;
    return rsaOnly(pkey);
}

EVP_PKEY *readPemPrivate(const unsigned char *data, size_t size, const char *pass, size_t *consumed)
{
    // The int cast relies on readKey having limited size to INT_MAX.
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
    if (!bio)
        return nullptr;
    // pass is handed to passPhraseCallback as its user data. An encrypted key that the passphrase
    // cannot open yields nullptr here.
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, passPhraseCallback, const_cast<char *>(pass));
    if (pkey != nullptr)
        *consumed = memoryConsumed(bio.get(), size);
    return rsaOnly(pkey);
}

EVP_PKEY *readPemPublic(const unsigned char *data, size_t size, size_t *consumed)
{
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
    if (!bio)
        return nullptr;
    EVP_PKEY *pkey = PEM_read_bio_PUBKEY(bio.get(), nullptr, passPhraseCallback, nullptr);
    if (pkey != nullptr)
        *consumed = memoryConsumed(bio.get(), size);
    return rsaOnly(pkey);
}

// Walks the PEM blocks in order and decides on the first block named kRsaPublicPem: it either
// decodes it or gives up. Blocks with other names are skipped. Reaching the end without such a
// block returns nullptr.
EVP_PKEY *readPemRsaPublic(const unsigned char *data, size_t size, size_t *consumed)
{
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(size)));
    if (!bio)
        return nullptr;
    for (;;) {
        char *name = nullptr;
        char *header = nullptr;
        unsigned char *der = nullptr;
        long len = 0;
        if (PEM_read_bio(bio.get(), &name, &header, &der, &len) != 1)
            return nullptr;
        EVP_PKEY *pkey = nullptr;
        size_t used = 0;
        const bool match = std::strcmp(name, kRsaPublicPem) == 0;
        if (match)
            pkey = decodeRsaDer(der, static_cast<size_t>(len), false, &used);
        // name, header and der are freed on every pass before returning or moving on, so no path
        // leaks them.
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(der);
        if (pkey != nullptr) {
            *consumed = memoryConsumed(bio.get(), size);
            return pkey;
        }
        if (match)
            return nullptr;
    }
}

// Delegates the text handling to readBase64Der and uses decodeRsaDer, in the requested private or
// public mode, for the decoded bytes.
EVP_PKEY *readBase64Rsa(const unsigned char *data, size_t size, bool privateKey, size_t *consumed)
{
    return readBase64Der<EVP_PKEY>(data, size, consumed,
                                   [privateKey](const unsigned char *der, size_t n, size_t *used) {
                                       return decodeRsaDer(der, n, privateKey, used);
                                   });
}

// Accepts only an unencrypted PKCS#8 PrivateKeyInfo. consumed comes from how far d2i advanced p,
// not from the element length.
EVP_PKEY *readPkcs8(const unsigned char *data, size_t size, size_t *consumed)
{
    const size_t len = derElementLength(data, size);
    if (len == 0 || len > LONG_MAX)
        return nullptr;
    const unsigned char *p = data;
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(len));
    if (info == nullptr)
        return nullptr;
    EVP_PKEY *pkey = EVP_PKCS82PKEY(info);
    PKCS8_PRIV_KEY_INFO_free(info);
    pkey = rsaOnly(pkey);
    if (pkey != nullptr)
        *consumed = static_cast<size_t>(p - data);
    return pkey;
}

} // namespace

namespace zovadu {

// With a passphrase, only that passphrase is tried for the MAC. Without one, both an empty and a
// null password are tried, and parsing then uses the empty string. A failed MAC returns false
// before PKCS12_parse runs. ensureLegacyProvider is called first, before any MAC check.
bool parsePkcs12(PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, STACK_OF(X509) * *ca)
{
    ensureLegacyProvider();
    const char *use = nullptr;
    if (pass != nullptr) {
        if (PKCS12_verify_mac(p12, pass, -1) == 1)
            use = pass;
    } else if (PKCS12_verify_mac(p12, "", 0) == 1 || PKCS12_verify_mac(p12, nullptr, 0) == 1) {
        use = "";
    }
    if (use == nullptr)
        return false;
    return PKCS12_parse(p12, use, pkey, cert, ca) == 1;
}

// Only the private key is kept. The certificate and CA chain that PKCS12_parse returns are freed
// at once, and a non-RSA key is dropped. consumed is the whole PKCS#12 element.
EVP_PKEY *readPkcs12Key(const unsigned char *data, size_t size, const char *pass, size_t *consumed)
{
    const size_t len = derElementLength(data, size);
    if (len == 0 || len > LONG_MAX)
        return nullptr;
    const unsigned char *p = data;
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(len)));
    if (!p12)
        return nullptr;
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    const bool ok = parsePkcs12(p12.get(), pass, &pkey, &cert, &ca);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    if (!ok) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    pkey = rsaOnly(pkey);
    if (pkey != nullptr)
        *consumed = len;
    return pkey;
}

// Tries the formats in a fixed order, and the first success wins: PEM private, PEM public, PEM RSA
// public, base64 DER private then public, raw DER private then public, and, only when allFormats
// is set, PKCS#8 and PKCS#12. size is capped at INT_MAX because the memory BIOs take an int
// length. On failure consumed is 0 and format is left untouched.
EVP_PKEY *readKey(const unsigned char *data, size_t size, const char *pass, bool allFormats, size_t *consumed,
                  int *format)
{
    *consumed = 0;
    if (data == nullptr || size == 0 || size > INT_MAX)
        return nullptr;
    EVP_PKEY *pkey = nullptr;
    // Errors queued by failed attempts are discarded at ERR_pop_to_mark, so a later successful
    // format leaves no stale errors behind.
    ERR_set_mark();
    if ((pkey = readPemPrivate(data, size, pass, consumed)) != nullptr
        || (pkey = readPemPublic(data, size, consumed)) != nullptr
        || (pkey = readPemRsaPublic(data, size, consumed)) != nullptr) {
        *format = DBKEY_FORMAT_PEM;
    } else if ((pkey = readBase64Rsa(data, size, true, consumed)) != nullptr
               || (pkey = readBase64Rsa(data, size, false, consumed)) != nullptr) {
        *format = DBKEY_FORMAT_BASE64_DER;
    } else if ((pkey = decodeRsaDer(data, size, true, consumed)) != nullptr
               || (pkey = decodeRsaDer(data, size, false, consumed)) != nullptr) {
        *format = DBKEY_FORMAT_DER;
    } else if (allFormats && (pkey = readPkcs8(data, size, consumed)) != nullptr) {
        *format = DBKEY_FORMAT_PKCS8_DER;
    } else if (allFormats && (pkey = readPkcs12Key(data, size, pass, consumed)) != nullptr) {
        *format = DBKEY_FORMAT_PKCS12;
    }
    ERR_pop_to_mark();
    if (pkey == nullptr)
        *consumed = 0;
    return pkey;
}

// Hashes with SHA-1 the public key bytes that X509_PUBKEY_get0_param returns from the key's
// SubjectPublicKeyInfo encoding. Queued errors are dropped in every case.
bool computeKeyId(EVP_PKEY *pkey, unsigned char out[kSha1Bytes])
{
    if (pkey == nullptr)
        return false;
    X509_PUBKEY *xpk = nullptr;
    ERR_set_mark();
    bool ok = X509_PUBKEY_set(&xpk, pkey) == 1;
    const unsigned char *pk = nullptr;
    int pkLen = 0;
    if (ok)
        ok = X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, nullptr, xpk) == 1 && pk != nullptr && pkLen > 0;
    if (ok)
        ok = sha1(pk, static_cast<size_t>(pkLen), out);
    X509_PUBKEY_free(xpk);
    ERR_pop_to_mark();
    return ok;
}

// Round-trips the key through SubjectPublicKeyInfo DER, which gives a new key object holding only
// the public part. Non-RSA input returns nullptr.
EVP_PKEY *publicCopy(EVP_PKEY *pkey)
{
    if (!isRsaKey(pkey))
        return nullptr;
    unsigned char *der = nullptr;
    const int len = i2d_PUBKEY(pkey, &der);
    if (len <= 0) {
        ERR_clear_error();
        return nullptr;
    }
    const unsigned char *p = der;
    EVP_PKEY *copy = d2i_PUBKEY(nullptr, &p, len);
    OPENSSL_free(der);
    ERR_clear_error();
    return rsaOnly(copy);
}

// Takes ownership of pkey and frees it on every failure. If key is null, a new dbkey is allocated.
// Otherwise its previous key and thumbprint are freed and replaced. When key is given and the call
// fails, that key is left unchanged.
dbkey *storeKey(dbkey *key, EVP_PKEY *pkey, int format, bool keepFormat)
{
    if (pkey == nullptr)
        return nullptr;
    unsigned char id[kSha1Bytes];
    char *text = nullptr;
    // The thumbprint is the base64 text of the SHA-1 key id.
    if (!computeKeyId(pkey, id) || (text = dci_base64_encode(id, kSha1Bytes)) == nullptr) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    dbkey *target = key != nullptr ? key : dbkey_new();
    if (target == nullptr) {
        EVP_PKEY_free(pkey);
        std::free(text);
        return nullptr;
    }
    EVP_PKEY_free(target->pkey);
    std::free(target->thumbprint);
    target->pkey = pkey;
    target->thumbprint = text;
    // The whole key_id field is zeroed before the 20 id bytes are copied, so any bytes past them
    // are zero.
    std::memset(target->key_id, 0, sizeof target->key_id);
    std::memcpy(target->key_id, id, kSha1Bytes);
    // keepFormat keeps the format a caller's existing key already had, which the from_*
    // constructors use when filling a given key.
    if (!keepFormat)
        target->format = format;
    return target;
}

} // namespace zovadu

namespace {

// Fails for keys without a private part. DBKEY_SAVE_DER gives an unencrypted PKCS#1 RSAPrivateKey
// and ignores pass. DBKEY_SAVE_PKCS8_PEM gives PKCS#8 PEM, and any other form gives traditional
// PEM. For the PEM forms, a non-null pass encrypts with 3DES-CBC and null writes plain text.
bool privateKeyBytes(const dbkey *key, int form, const char *pass, std::string &out)
{
    if (key == nullptr || !hasRsaPrivatePart(key->pkey))
        return false;
    out.clear();
    if (form == DBKEY_SAVE_DER) {
        unsigned char *der = nullptr;
        size_t len = 0;
        OSSL_ENCODER_CTX *ctx =
            OSSL_ENCODER_CTX_new_for_pkey(key->pkey, OSSL_KEYMGMT_SELECT_KEYPAIR, "DER", "type-specific", nullptr);
        const bool ok = ctx != nullptr && OSSL_ENCODER_to_data(ctx, &der, &len) == 1 && der != nullptr;
        OSSL_ENCODER_CTX_free(ctx);
        if (ok)
            out.assign(reinterpret_cast<const char *>(der), len);
        OPENSSL_free(der);
        ERR_clear_error();
        return ok && !out.empty();
    }
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem)
        return false;
    const EVP_CIPHER *cipher = pass != nullptr ? EVP_des_ede3_cbc() : nullptr;
    int rc;
    if (form == DBKEY_SAVE_PKCS8_PEM) {
        rc = PEM_write_bio_PKCS8PrivateKey(mem.get(), key->pkey, cipher, const_cast<char *>(pass),
                                           pass != nullptr ? static_cast<int>(std::strlen(pass)) : 0, nullptr, nullptr);
    } else {
        rc = PEM_write_bio_PrivateKey_traditional(
            mem.get(), key->pkey, cipher, reinterpret_cast<unsigned char *>(const_cast<char *>(pass)),
            pass != nullptr ? static_cast<int>(std::strlen(pass)) : 0, nullptr, nullptr);
    }
    ERR_clear_error();
    if (rc != 1)
        return false;
    out = memoryBioBytes(mem.get());
    return !out.empty();
}

// Returns the key only when it has a private part, so the private operations get nullptr for
// public-only keys.
EVP_PKEY *privateKeyOf(const dbkey *key)
{
    return key != nullptr && hasRsaPrivatePart(key->pkey) ? key->pkey : nullptr;
}

// Used by the public operations, which work with either a public-only or a private key.
EVP_PKEY *anyKeyOf(const dbkey *key)
{
    return key != nullptr ? key->pkey : nullptr;
}

} // namespace

extern "C" {

// Zero-filled, so pkey and thumbprint start null and format starts at 0.
dbkey *dbkey_new(void)
{
    return static_cast<dbkey *>(std::calloc(1, sizeof(dbkey)));
}

// Frees the key and the thumbprint but leaves key_id and format as they were. The dbkey itself
// stays allocated for reuse.
void dbkey_clear(dbkey *key)
{
    if (key == nullptr)
        return;
    EVP_PKEY_free(key->pkey);
    key->pkey = nullptr;
    std::free(key->thumbprint);
    key->thumbprint = nullptr;
}

int dbkey_free(dbkey *key)
{
    if (key != nullptr) {
        dbkey_clear(key);
        std::free(key);
    }
    return 0;
}

EVP_PKEY *dbkey_get_pkey(const dbkey *key)
{
    return key != nullptr ? key->pkey : nullptr;
}

int dbkey_get_format(const dbkey *key)
{
    return key != nullptr ? key->format : 0;
}

const char *dbkey_get_thumbprint(const dbkey *key)
{
    return key != nullptr ? key->thumbprint : nullptr;
}

// buffer must hold DBKEY_KEY_ID_LEN bytes. Returns that count, or 0 for null arguments.
int dbkey_get_key_id(const dbkey *key, unsigned char *buffer)
{
    if (key == nullptr || buffer == nullptr)
        return 0;
    std::memcpy(buffer, key->key_id, DBKEY_KEY_ID_LEN);
    return DBKEY_KEY_ID_LEN;
}

// On success the thumbprint and key_id are replaced. On failure, including a key with no pkey,
// both are cleared and -1 is returned.
int dbkey_update_thumbprint(dbkey *key)
{
    if (key == nullptr)
        return -1;
    unsigned char id[kSha1Bytes];
    char *text = nullptr;
    if (computeKeyId(key->pkey, id) && (text = dci_base64_encode(id, kSha1Bytes)) != nullptr) {
        std::free(key->thumbprint);
        key->thumbprint = text;
        std::memset(key->key_id, 0, sizeof key->key_id);
        std::memcpy(key->key_id, id, kSha1Bytes);
        return 0;
    }
    std::free(key->thumbprint);
    key->thumbprint = nullptr;
    std::memset(key->key_id, 0, sizeof key->key_id);
    return -1;
}

// After a successful read the stream is positioned just past the bytes the key used, so
// consecutive calls can read several keys from one file. After a failure it is returned to start,
// the offset readRestOfFile reported. All formats are tried.
dbkey *dbkey_load_file(dbkey *key, FILE *file, const char *pass)
{
    std::string bytes;
    long start = 0;
    if (!readRestOfFile(file, bytes, start))
        return nullptr;
    size_t used = 0;
    int format = 0;
    EVP_PKEY *pkey =
        readKey(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), pass, true, &used, &format);
    dbkey *result = storeKey(key, pkey, format, false);
    std::fseek(file, result != nullptr ? start + static_cast<long>(used) : start, SEEK_SET);
    return result;
}

// Reads the whole file and tries all formats. Unlike dbkey_load_file, trailing content is simply
// ignored.
dbkey *dbkey_load_path(dbkey *key, const char *path, const char *pass)
{
    std::string bytes;
    if (!readRegularFile(path, bytes))
        return nullptr;
    size_t used = 0;
    int format = 0;
    EVP_PKEY *pkey =
        readKey(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), pass, true, &used, &format);
    return storeKey(key, pkey, format, false);
}

// allFormats is false here, so PKCS#8 and PKCS#12 data is not recognised from memory. consumed is
// zeroed first and set only on success.
dbkey *dbkey_load_memory(dbkey *key, const unsigned char *data, int length, const char *pass, int *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (data == nullptr || length <= 0)
        return nullptr;
    size_t used = 0;
    int format = 0;
    EVP_PKEY *pkey = readKey(data, static_cast<size_t>(length), pass, false, &used, &format);
    dbkey *result = storeKey(key, pkey, format, false);
    if (result != nullptr && consumed != nullptr)
        *consumed = static_cast<int>(used);
    return result;
}

// text must be NUL-terminated, and its strlen is used as the length. Lengths above INT_MAX are
// refused.
dbkey *dbkey_load_text(dbkey *key, const char *text, const char *pass, int *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return nullptr;
    const size_t len = std::strlen(text);
    if (len > INT_MAX)
        return nullptr;
    return dbkey_load_memory(key, reinterpret_cast<const unsigned char *>(text), static_cast<int>(len), pass, consumed);
}

int dbkey_generate(dbkey *key)
{
    if (key == nullptr)
        return -1;
    // Generates a key of DBKEY_RSA_BITS bits with public exponent DBKEY_RSA_EXPONENT. The && chain
    // stops at the first failing step.
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    BIGNUM *e = BN_new();
    EVP_PKEY *pkey = nullptr;
    bool ok = ctx && e != nullptr && BN_set_word(e, DBKEY_RSA_EXPONENT) == 1 && EVP_PKEY_keygen_init(ctx.get()) == 1
              && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), DBKEY_RSA_BITS) == 1
              && EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e) == 1 && EVP_PKEY_generate(ctx.get(), &pkey) == 1;
    BN_free(e);
    if (!ok) {
        unsigned long err;
        char text[256];
        // Drains and prints every queued OpenSSL error to stderr, which also leaves the error
        // queue empty.
        while ((err = ERR_get_error()) != 0) {
            ERR_error_string_n(err, text, sizeof text);
            std::fprintf(stderr, "%s\n", text);
        }
        EVP_PKEY_free(pkey);
        return -1;
    }
    // EVP_PKEY_check validates the new pair before it is stored. A key that fails is freed and
    // never reaches the dbkey.
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
    if (!check || EVP_PKEY_check(check.get()) != 1) {
        ERR_clear_error();
        EVP_PKEY_free(pkey);
        std::fputs("Error: Problems while generating RSA Key.\n", stderr);
        return -1;
    }
    // storeKey frees the key itself if it fails, so no cleanup is needed here.
    if (storeKey(key, pkey, DBKEY_FORMAT_GENERATED, false) == nullptr) {
        std::fputs("Error creating key handler for new certificate", stderr);
        return -1;
    }
    return 0;
}

// The caller keeps ownership of pkey: a private key is duplicated, and a public one is copied
// through publicCopy. When key is given, its existing format is kept.
dbkey *dbkey_from_pkey(dbkey *key, EVP_PKEY *pkey)
{
    if (!isRsaKey(pkey))
        return nullptr;
    EVP_PKEY *copy = hasRsaPrivatePart(pkey) ? EVP_PKEY_dup(pkey) : publicCopy(pkey);
    ERR_clear_error();
    return storeKey(key, copy, DBKEY_FORMAT_GENERATED, key != nullptr);
}

dbkey *dbkey_from_cert(dbkey *key, const dbcert *cert)
{
    if (cert == nullptr || cert->x509 == nullptr)
        return nullptr;
    // X509_get0_pubkey does not transfer ownership, so publicCopy makes the key object that
    // storeKey then owns.
    EVP_PKEY *pub = X509_get0_pubkey(cert->x509);
    ERR_clear_error();
    return storeKey(key, publicCopy(pub), DBKEY_FORMAT_GENERATED, key != nullptr);
}

dbkey *dbkey_from_request(dbkey *key, const struct dbreq *request)
{
    if (request == nullptr || request->req == nullptr)
        return nullptr;
    // Same pattern as dbkey_from_cert: the borrowed request key is copied before storing.
    EVP_PKEY *pub = X509_REQ_get0_pubkey(request->req);
    ERR_clear_error();
    return storeKey(key, publicCopy(pub), DBKEY_FORMAT_GENERATED, key != nullptr);
}

// Outputs are reset first. Only keys with a private part succeed, and the result is the PKCS#1 DER
// allocated with malloc for the caller to free.
int dbkey_get_der(const dbkey *key, unsigned char **buffer, int *length)
{
    if (buffer == nullptr || length == nullptr)
        return -1;
    *buffer = nullptr;
    *length = 0;
    std::string der;
    if (!privateKeyBytes(key, DBKEY_SAVE_DER, nullptr, der))
        return -1;
    unsigned char *out = static_cast<unsigned char *>(std::malloc(der.size()));
    if (out == nullptr)
        return -1;
    std::memcpy(out, der.data(), der.size());
    *buffer = out;
    *length = static_cast<int>(der.size());
    return 0;
}

// Produces traditional PEM, optionally encrypted with pass. The malloc'd buffer holds exactly the
// PEM bytes with no added terminator, and length receives their count when given.
int dbkey_export_pem(const dbkey *key, char **buffer, int *length, const char *pass)
{
    if (buffer == nullptr)
        return -1;
    *buffer = nullptr;
    if (length != nullptr)
        *length = 0;
    std::string pem;
    if (!privateKeyBytes(key, DBKEY_SAVE_PEM, pass, pem)) {
        std::fputs("Error: problems while writing RSA Private Key.\n", stderr);
        return -1;
    }
    char *out = static_cast<char *>(std::malloc(pem.size()));
    if (out == nullptr) {
        std::fputs("Error: failed to allocate BIO.\n", stderr);
        return -1;
    }
    std::memcpy(out, pem.data(), pem.size());
    *buffer = out;
    if (length != nullptr)
        *length = static_cast<int>(pem.size());
    return 0;
}

// form selects the encoding as in privateKeyBytes. Public-only keys, encoding failures and write
// failures all return -1 with the same message.
int dbkey_save(const dbkey *key, FILE *file, const char *pass, int form)
{
    std::string bytes;
    if (file == nullptr || !privateKeyBytes(key, form, pass, bytes) || !writeAllToFile(file, bytes)) {
        std::fputs("Error: problems while writing RSA Private Key.\n", stderr);
        return -1;
    }
    return 0;
}

// Always writes traditional PEM, through writeFileReplacing with owner-only access.
int dbkey_save_path(const dbkey *key, const char *path, const char *pass)
{
    std::string bytes;
    if (path == nullptr || !privateKeyBytes(key, DBKEY_SAVE_PEM, pass, bytes))
        return -1;
    return writeFileReplacing(path, bytes, FileAccess::OwnerOnly);
}

int dbkey_public_decrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    // Recover with PKCS#1 padding returns the data wrapped by dbkey_private_encrypt, using the
    // public key.
    return rawRsa(anyKeyOf(key), RsaOperation::Recover, RSA_PKCS1_PADDING, in, length, out);
}

int dbkey_public_decrypt_oaep(const dbkey *, const unsigned char *, int, unsigned char *)
{
    return -1;
}

int dbkey_private_decrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    // Requires a private part. privateKeyOf supplies nullptr otherwise.
    return rawRsa(privateKeyOf(key), RsaOperation::Decrypt, RSA_PKCS1_PADDING, in, length, out);
}

int dbkey_private_decrypt_oaep(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    return rawRsa(privateKeyOf(key), RsaOperation::Decrypt, RSA_PKCS1_OAEP_PADDING, in, length, out);
}

int dbkey_public_encrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    // Works with any loaded key, since only the public part is needed.
    return rawRsa(anyKeyOf(key), RsaOperation::Encrypt, RSA_PKCS1_PADDING, in, length, out);
}

int dbkey_public_encrypt_oaep(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    return rawRsa(anyKeyOf(key), RsaOperation::Encrypt, RSA_PKCS1_OAEP_PADDING, in, length, out);
}

int dbkey_private_encrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out)
{
    // Signing with PKCS#1 padding over the raw input is the private half of dbkey_public_decrypt.
    return rawRsa(privateKeyOf(key), RsaOperation::Sign, RSA_PKCS1_PADDING, in, length, out);
}

int dbkey_private_encrypt_oaep(const dbkey *, const unsigned char *, int, unsigned char *)
{
    return -1;
}

} /* extern "C" */
