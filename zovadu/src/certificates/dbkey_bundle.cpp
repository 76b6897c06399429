// Import of a key with its certificates from one bundle file.
#include <zovadu/dbkey.h>
#include "dbkey_internal.h"

#include "dbcert_internal.h"
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <climits>
#include <string>

using namespace zovadu;

namespace {

void addToList(dbcert_list *list, X509 *cert)
{
    if (cert != nullptr && dbcert_add_x509(list, cert) == nullptr)
        ERR_clear_error();
}

// A PKCS#12 bundle: its key and certificates (the key's own first, then the
// others from the end of the collection). False when the bytes are no bundle.
bool readPkcs12Bundle(const std::string &bytes, const char *pass, EVP_PKEY **pkey, dbcert_list *work)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    // Only the leading DER element is decoded: a zero length (no element found) or one too large
    // for the long that d2i_PKCS12 takes rejects the bytes before any parsing.
    const size_t len = derElementLength(data, bytes.size());
    if (len == 0 || len > LONG_MAX)
        return false;
    const unsigned char *p = data;
    // The error mark and pop keep the errors of a failed decode out of the caller's OpenSSL error
    // queue.
    ERR_set_mark();
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(len)));
    ERR_pop_to_mark();
    if (!p12)
        return false;
    X509 *cert = nullptr;
    STACK_OF(X509) *ca = nullptr;
    ERR_set_mark();
    if (parsePkcs12(p12.get(), pass, pkey, &cert, &ca)) {
        // Only RSA keys are kept; any other key is freed while its certificates are still
        // collected.
        if (*pkey != nullptr && !isRsaKey(*pkey)) {
            EVP_PKEY_free(*pkey);
            *pkey = nullptr;
        }
        addToList(work, cert);
        // Cleared so that the X509_free below leaves alone the certificate just handed to the
        // list.
        cert = nullptr;
        while (ca != nullptr && sk_X509_num(ca) > 0)
            addToList(work, sk_X509_pop(ca));
    }
    ERR_pop_to_mark();
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    // True once the bytes decode as PKCS#12, even when the pass phrase or parse step fails, so the
    // caller does not retry the bytes as other formats.
    return true;
}

} // namespace

extern "C" {

// Returns the number of certificates moved into the caller's lists plus one when a key is handed
// out, or -1 when the file cannot be read or the work list cannot be made.
int dbcert_import_bundle(const char *path, dbkey **key, dbcert_list *key_certs, dbcert_list *others, const char *pass)
{
    if (key != nullptr)
        *key = nullptr;
    std::string bytes;
    if (!readRegularFile(path, bytes))
        return -1;
    dbcert_list *work = dbcert_list_new(nullptr);
    if (work == nullptr)
        return -1;
    EVP_PKEY *pkey = nullptr;
    int format = DBKEY_FORMAT_PKCS12;
    if (!readPkcs12Bundle(bytes, pass, &pkey, work)) {
        const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
        size_t used = 0;
        // When the bytes are not PKCS#12, a key is read from their start in any format, and the
        // whole buffer is then scanned for certificates of any encoding.
        pkey = readKey(data, bytes.size(), pass, true, &used, &format);
        CertificateScanner scanner(data, bytes.size());
        int certFormat = 0;
        while (X509 *cert = scanner.next(kCertAny, &certFormat)) {
            if (dbcert_add_x509(work, cert) == nullptr)
                break;
        }
    }
    int count = 0;
    // storeKey takes over pkey, so no separate free of pkey is needed on either outcome.
    dbkey *found = pkey != nullptr ? storeKey(nullptr, pkey, format, false) : nullptr;
    if (found != nullptr && dbcert_count(work) > 0 && (key_certs != nullptr || others != nullptr)) {
        dbcert_list *target = key_certs != nullptr ? key_certs : others;
        // Each pass searches the work list from its start for a certificate matching the key,
        // moves it and starts over, so every matching certificate moves in list order; with [A
        // match, B, C match] the target gets A then C and count becomes 2.
        for (;;) {
            dbcert *match = nullptr;
            for (dbcert *n = dbcert_next(work, nullptr); n != nullptr; n = dbcert_next(work, n)) {
                if (privateKeyMatches(n->x509, found->pkey)) {
                    match = n;
                    break;
                }
            }
            if (match == nullptr)
                break;
            dbcert_move_tail(target, match);
            ++count;
        }
    }
    // Whatever is left goes to others; without others it is freed with the work list at the end.
    if (others != nullptr) {
        (void)dbcert_count(work);
        while (dbcert *n = dbcert_next(work, nullptr)) {
            dbcert_move_tail(others, n);
            ++count;
        }
    }
    // The key counts only when handed to the caller; otherwise it is freed.
    if (found != nullptr) {
        if (key != nullptr) {
            *key = found;
            ++count;
        } else {
            dbkey_free(found);
        }
    }
    dbcert_list_free(work);
    return count;
}

} /* extern "C" */
