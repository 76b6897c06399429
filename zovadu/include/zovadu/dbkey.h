/* zovadu: RSA key objects - readers of the usual encodings, generation,
 * writers, raw RSA operations and the import of a key with its certificates. */
#ifndef ZOVADU_DBKEY_H
#define ZOVADU_DBKEY_H

#include <zovadu/dbcert.h>
#include <zovadu/zovadu_api.h>

#include <openssl/evp.h>

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBKEY_ID_BYTES 32   /* size of the key_id field */
#define DBKEY_KEY_ID_LEN 20 /* SHA-1 bytes of key_id in use */
#define DBKEY_RSA_BITS 2048 /* generated key size */
#define DBKEY_RSA_EXPONENT 65537
#define DBKEY_MAX_RSA_BYTES 512 /* output room of the raw operations; larger keys are refused */

/* Where a key came from. */
#define DBKEY_FORMAT_GENERATED 0
#define DBKEY_FORMAT_PEM 1
#define DBKEY_FORMAT_DER 2
#define DBKEY_FORMAT_BASE64_DER 3
#define DBKEY_FORMAT_PKCS8_DER 4
#define DBKEY_FORMAT_PKCS12 5

/* dbkey_save forms. */
#define DBKEY_SAVE_PEM 0
#define DBKEY_SAVE_DER 2
#define DBKEY_SAVE_PKCS8_PEM 4

struct dbreq;

typedef struct dbkey {
    EVP_PKEY *pkey;
    char *thumbprint;
    unsigned char key_id[DBKEY_ID_BYTES];
    int format;
} dbkey;

/* dbkey_new returns a new all-zero key object, or NULL. */
ZOVADU_NODISCARD dbkey *dbkey_new(void);
/* dbkey_clear releases the key and the thumbprint text; key_id and format stay. */
void dbkey_clear(dbkey *key);
/* dbkey_free clears and releases the object; returns 0 (also for NULL). */
int dbkey_free(dbkey *key);

/* dbkey_get_pkey returns the crypto-library key (the object's own), or NULL. */
EVP_PKEY *dbkey_get_pkey(const dbkey *key);
/* dbkey_get_format returns where the key came from (DBKEY_FORMAT_*). */
int dbkey_get_format(const dbkey *key);
/* dbkey_get_thumbprint returns the base64 SHA-1 public-key thumbprint (the
 * object's own text), or NULL. */
const char *dbkey_get_thumbprint(const dbkey *key);
/* dbkey_get_key_id copies the 20 key_id bytes; returns 20 (0 for NULL). */
int dbkey_get_key_id(const dbkey *key, unsigned char *buffer);
/* dbkey_update_thumbprint recomputes key_id and thumbprint from the key;
 * returns 0, or -1 with both cleared when there is no key. */
int dbkey_update_thumbprint(dbkey *key);

/* Producers: each returns the object it filled (`key`, or a new one for NULL)
 * or NULL; on failure a given object is left as it was. Only RSA keys are
 * accepted. The pass phrase opens encrypted PEM and PKCS#12 data; without one
 * such data fails to load (nothing is ever asked on a terminal). */

/* dbkey_load_file reads a key at the file's position (PEM private, PEM public,
 * PEM RSA public, base64 DER private/public, DER private/public, PKCS#8 DER,
 * PKCS#12); returns the object, or NULL with the position restored. */
ZOVADU_NODISCARD dbkey *dbkey_load_file(dbkey *key, FILE *file, const char *pass);
/* dbkey_load_path reads a key from a regular file; returns the object or NULL. */
ZOVADU_NODISCARD dbkey *dbkey_load_path(dbkey *key, const char *path, const char *pass);
/* dbkey_load_memory reads a key in the PEM, base64 DER or DER forms from the
 * start of the bytes; returns the object or NULL; `consumed` (may be NULL)
 * gets the bytes it took. */
ZOVADU_NODISCARD dbkey *dbkey_load_memory(dbkey *key, const unsigned char *data, int length, const char *pass,
                                          int *consumed);
/* dbkey_load_text does the same over a zero-terminated text. */
ZOVADU_NODISCARD dbkey *dbkey_load_text(dbkey *key, const char *text, const char *pass, int *consumed);
/* dbkey_generate makes a new 2048-bit RSA key (exponent 65537); returns 0, or
 * -1 with a message on standard error and the object unchanged. */
ZOVADU_NODISCARD int dbkey_generate(dbkey *key);
/* dbkey_from_pkey copies an RSA key (private when it has its private part,
 * else public); returns the object or NULL (also for other key types). */
ZOVADU_NODISCARD dbkey *dbkey_from_pkey(dbkey *key, EVP_PKEY *pkey);
/* dbkey_from_cert copies the public key of a certificate; returns the object
 * or NULL. */
ZOVADU_NODISCARD dbkey *dbkey_from_cert(dbkey *key, const dbcert *cert);
/* dbkey_from_request copies the public key of a request; returns the object or
 * NULL. */
ZOVADU_NODISCARD dbkey *dbkey_from_request(dbkey *key, const struct dbreq *request);

/* dbkey_get_der sets *buffer to a new allocation (free) with the PKCS#1
 * RSAPrivateKey DER form and *length to its size; returns 0, or -1 (no key,
 * or a public key only). */
ZOVADU_NODISCARD int dbkey_get_der(const dbkey *key, unsigned char **buffer, int *length);
/* dbkey_export_pem sets *buffer to a new allocation (free, not terminated)
 * with one "RSA PRIVATE KEY" block, DES-EDE3-CBC encrypted under the pass
 * phrase when one is given; returns 0, or -1 after a message. */
ZOVADU_NODISCARD int dbkey_export_pem(const dbkey *key, char **buffer, int *length, const char *pass);
/* dbkey_save writes the private key to an open file (form 2 DER, form 4
 * PKCS#8 PEM, else "RSA PRIVATE KEY" PEM; encrypted under the pass phrase
 * when one is given) and flushes it; returns 0, or -1 for a public key only or
 * any failed write. */
ZOVADU_NODISCARD int dbkey_save(const dbkey *key, FILE *file, const char *pass, int form);
/* dbkey_save_path replaces the file at `path` with an "RSA PRIVATE KEY" PEM
 * block, readable by its owner only (mode 0600); returns 0 or -1. A file the
 * caller may not write is refused and kept (errno tells why); a link at the
 * path is replaced, its target left as it is. */
ZOVADU_NODISCARD int dbkey_save_path(const dbkey *key, const char *path, const char *pass);

/* Raw RSA primitives: each writes into `out` (room for the modulus;
 * DBKEY_MAX_RSA_BYTES always suffices) and returns the bytes written, or -1. */
ZOVADU_NODISCARD int dbkey_public_decrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out);
/* dbkey_public_decrypt_oaep returns -1 always: OAEP has no public decryption. */
ZOVADU_NODISCARD int dbkey_public_decrypt_oaep(const dbkey *key, const unsigned char *in, int length,
                                               unsigned char *out);
ZOVADU_NODISCARD int dbkey_private_decrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out);
ZOVADU_NODISCARD int dbkey_private_decrypt_oaep(const dbkey *key, const unsigned char *in, int length,
                                                unsigned char *out);
ZOVADU_NODISCARD int dbkey_public_encrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out);
ZOVADU_NODISCARD int dbkey_public_encrypt_oaep(const dbkey *key, const unsigned char *in, int length,
                                               unsigned char *out);
/* dbkey_private_encrypt makes a PKCS#1 v1.5 signature block of the input (the
 * sign callback of XML signatures); returns its length or -1. */
ZOVADU_NODISCARD int dbkey_private_encrypt(const dbkey *key, const unsigned char *in, int length, unsigned char *out);
/* dbkey_private_encrypt_oaep returns -1 always: OAEP cannot sign. */
ZOVADU_NODISCARD int dbkey_private_encrypt_oaep(const dbkey *key, const unsigned char *in, int length,
                                                unsigned char *out);

/* dbcert_import_bundle reads a key and certificates from one file (PKCS#12,
 * or any key format followed by certificates); the key's certificates go to
 * `key_certs` (or `others` without it), the rest to `others`, the key to
 * *key. Returns the number of objects handed over, or -1 when the file cannot
 * be read or a working list cannot be made. */
ZOVADU_NODISCARD int dbcert_import_bundle(const char *path, dbkey **key, dbcert_list *key_certs, dbcert_list *others,
                                          const char *pass);

#ifdef __cplusplus
}
#endif

#endif
