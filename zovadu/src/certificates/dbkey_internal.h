// zovadu: key pieces shared by the key, bundle and request sources (internal).
#pragma once

#include <zovadu/dbkey.h>

#include <openssl/pkcs12.h>

#include <cstddef>

namespace zovadu {

// Reads one RSA key from the start of the bytes, trying the formats in the
// key reader's order (PKCS#8 and PKCS#12 only with `allFormats`).
EVP_PKEY *readKey(const unsigned char *data, size_t size, const char *pass, bool allFormats, size_t *consumed,
                  int *format);
// Checks the MAC of a PKCS#12 bundle with the pass phrase (or, without one,
// with an empty or no pass phrase) and parses it.
bool parsePkcs12(PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, STACK_OF(X509) * *ca);
// SHA-1 over the public-key BIT STRING content of a key.
bool computeKeyId(EVP_PKEY *pkey, unsigned char out[20]);
// A copy of the public part of an RSA key, or NULL.
EVP_PKEY *publicCopy(EVP_PKEY *pkey);
// Stores a key taken over into `key` (or a new object) with its thumbprint;
// NULL (the key released, `key` unchanged) on failure.
dbkey *storeKey(dbkey *key, EVP_PKEY *pkey, int format, bool keepFormat);

} // namespace zovadu
