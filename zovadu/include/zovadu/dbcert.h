/* zovadu: certificate nodes and lists. A node holds one X.509 certificate and
 * the data derived from it when it was attached; lists are circular, with a
 * sentinel head of two links. */
#ifndef ZOVADU_DBCERT_H
#define ZOVADU_DBCERT_H

#include <zovadu/zovadu_api.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBCERT_ID_BYTES 32        /* size of each identifier field */
#define DBCERT_KEY_ID_LEN 20      /* SHA-1 bytes in key_id and cert_id */
#define DBCERT_THUMBPRINT_LEN 20  /* SHA-1 of the whole certificate */
#define DBCERT_FINGERPRINT_LEN 16 /* MD5 of the whole certificate */
#define DBCERT_SERIAL_UNKNOWN UINT64_MAX
#define DBCERT_TIME_BUFFER_SIZE 64     /* buffer of dbcert_time_text */
#define DBCERT_VALIDITY_BUFFER_SIZE 26 /* a validity text with its terminator */
#define DBCERT_KEY_USAGE_TEXT_SIZE 114 /* longest key-usage display text + 1 */
#define DBCERT_NAME_TEXT_MAX 511       /* names are cut to this many bytes */
#define DBCERT_LIST_MAX 2048           /* the list watchdog's bound */
#define DBCERT_MAX_RSA_BYTES 512       /* output room of the raw RSA operations */
#define DBCERT_PATH_LENGTH_NONE (-1)

/* Writer numbers: dbcert_save takes the file forms, the exporters the buffer forms. */
#define DBCERT_FILE_PEM 1
#define DBCERT_FILE_DER 2
#define DBCERT_EXPORT_PEM 0
#define DBCERT_EXPORT_DER 1
#define DBCERT_EXPORT_BASE64 2

typedef struct dbcert {
    struct dbcert *next;
    struct dbcert *prev;
    X509 *x509;
    int id_length;
    unsigned char key_id[DBCERT_ID_BYTES];
    unsigned char cert_id[DBCERT_ID_BYTES];
    unsigned char fingerprint[DBCERT_ID_BYTES];
    unsigned char thumbprint[DBCERT_ID_BYTES];
    uint64_t serial;
    int version;
    char *subject;
    char *c;
    char *st;
    char *l;
    char *o;
    char *ou;
    char *dn_qualifier;
    char *cn;
    char *issuer;
    char *issuer_cn;
    char *not_before;
    char *not_after;
    char *key_usage;
    char *user_text;
    char *keyinfo_issuer;
    char *keyinfo_serial;
    char *key_id_text;
    char *digest;
    int path_length;
} dbcert;

/* The sentinel head of a certificate list: two links and nothing else. */
typedef struct dbcert_list {
    struct dbcert *next;
    struct dbcert *prev;
} dbcert_list;

/* ---- Node life ---------------------------------------------------------- */

/* dbcert_new returns a new empty node that links to itself (path length -1),
 * or NULL when memory runs out. */
ZOVADU_NODISCARD dbcert *dbcert_new(void);

/* dbcert_clear releases every text and the certificate of a node; links, ids,
 * serial, version and path length stay. Returns nothing. */
void dbcert_clear(dbcert *node);

/* dbcert_free clears the node, takes it out of its list and releases it;
 * returns NULL (also for NULL). */
dbcert *dbcert_free(dbcert *node);

/* dbcert_fill attaches a certificate and computes every derived field; returns
 * 0, or -1 with the node left exactly as it was and the certificate still the
 * caller's (a TBS part that cannot be encoded, a name part that cannot be
 * turned into UTF-8 or holds a zero byte, memory). */
ZOVADU_NODISCARD int dbcert_fill(dbcert *node, X509 *cert);

/* ---- Readers ----------------------------------------------------------- */

/* dbcert_add_file reads a regular file holding PEM, base64 DER or DER
 * certificates; returns the first new node (with a list every certificate up
 * to the first unreadable one is appended, without one only the first is
 * read, self-linked), or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_file(dbcert_list *list, const char *path);

/* dbcert_read_x509 reads one certificate (PEM, base64 DER, DER) at the file's
 * position and leaves the position right after it; returns the certificate,
 * or NULL with the position restored. */
ZOVADU_NODISCARD X509 *dbcert_read_x509(FILE *file);

/* dbcert_add_memory reads one certificate (PEM, base64 DER, DER) from the start
 * of the bytes; returns its node or NULL. `consumed` (may be NULL) receives
 * the bytes it took, 0 on failure. */
ZOVADU_NODISCARD dbcert *dbcert_add_memory(dbcert_list *list, const unsigned char *data, int length, int *consumed);

/* dbcert_add_base64 reads one certificate from base64 text of its DER form;
 * returns its node or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_base64(dbcert_list *list, const char *text);

/* dbcert_add_der reads one DER certificate; returns its node or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_der(dbcert_list *list, const unsigned char *data, int length);

/* dbcert_add_x509 takes a certificate over into a new node appended to the
 * list (self-linked without one); returns the node, or NULL with the
 * certificate released. */
ZOVADU_NODISCARD dbcert *dbcert_add_x509(dbcert_list *list, X509 *cert);

/* dbcert_add_x509_front does the same but puts the node first; returns the
 * node, or NULL with the certificate released. */
ZOVADU_NODISCARD dbcert *dbcert_add_x509_front(dbcert_list *list, X509 *cert);

/* dbcert_add_stream reads certificates from a stream in the format of its
 * first one; returns the first new node, or NULL. Memory, file and descriptor
 * streams are left right after the last certificate read. */
ZOVADU_NODISCARD dbcert *dbcert_add_stream(dbcert_list *list, BIO *stream);

/* dbcert_add_bundle_file reads a regular file as a stream (dbcert_add_stream);
 * returns the first new node, or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_bundle_file(dbcert_list *list, const char *path);

/* dbcert_add_bundle_memory reads bytes as a stream; returns the first new node,
 * or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_bundle_memory(dbcert_list *list, const unsigned char *data, int length);

/* dbcert_add_bundle_text reads a zero-terminated text as a stream; returns the
 * first new node, or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_add_bundle_text(dbcert_list *list, const char *text);

/* dbcert_add_directory reads every .pem and .crt file (any letter case) below
 * a folder into the list, skipping names that start with "."; returns the
 * number of files that gave a certificate, or -1 when the folder cannot be
 * opened or no list is given. Folders met twice are searched once and the
 * depth is bounded. */
ZOVADU_NODISCARD int dbcert_add_directory(dbcert_list *list, const char *folder);

/* ---- Name and time texts ----------------------------------------------- */

/* dbcert_name_text returns a new RFC 2253 text of the name (last attribute
 * first, UTF-8 unescaped, cut to 511 bytes), or NULL. */
ZOVADU_NODISCARD char *dbcert_name_text(const X509_NAME *name);

/* dbcert_name_text_forward returns the same text in the certificate's own
 * order, or NULL. */
ZOVADU_NODISCARD char *dbcert_name_text_forward(const X509_NAME *name);

/* dbcert_time_text writes the ISO 8601 text of an ASN.1 time (its own UTC
 * offset kept) into a buffer of DBCERT_TIME_BUFFER_SIZE bytes; returns its
 * length, or -1 with an empty buffer for a missing or malformed time. */
int dbcert_time_text(const ASN1_TIME *time, char *buffer);

/* ---- Accessors ---------------------------------------------------------- */

/* The getters below return the node's own text (NULL when unset; the caller
 * must not release it). The setters store a heap copy (NULL clears) and
 * return it; they prepare a generation template and never touch an attached
 * certificate. */
const char *dbcert_get_subject(const dbcert *node);
const char *dbcert_get_c(const dbcert *node);
const char *dbcert_set_c(dbcert *node, const char *text);
const char *dbcert_get_st(const dbcert *node);
const char *dbcert_set_st(dbcert *node, const char *text);
const char *dbcert_get_l(const dbcert *node);
const char *dbcert_set_l(dbcert *node, const char *text);
const char *dbcert_get_o(const dbcert *node);
const char *dbcert_set_o(dbcert *node, const char *text);
const char *dbcert_get_ou(const dbcert *node);
const char *dbcert_set_ou(dbcert *node, const char *text);
const char *dbcert_get_dn_qualifier(const dbcert *node);
const char *dbcert_set_dn_qualifier(dbcert *node, const char *text);
const char *dbcert_get_cn(const dbcert *node);
const char *dbcert_set_cn(dbcert *node, const char *text);
const char *dbcert_get_issuer(const dbcert *node);
const char *dbcert_get_issuer_cn(const dbcert *node);
const char *dbcert_get_not_before(const dbcert *node);
const char *dbcert_set_not_before(dbcert *node, const char *text);
const char *dbcert_get_not_after(const dbcert *node);
const char *dbcert_set_not_after(dbcert *node, const char *text);
const char *dbcert_get_key_usage(const dbcert *node);
const char *dbcert_set_key_usage(dbcert *node, const char *text);
const char *dbcert_get_user_text(const dbcert *node);
const char *dbcert_set_user_text(dbcert *node, const char *text);
const char *dbcert_get_keyinfo_issuer(const dbcert *node);
const char *dbcert_set_keyinfo_issuer(dbcert *node, const char *text);
const char *dbcert_get_keyinfo_serial(const dbcert *node);
const char *dbcert_set_keyinfo_serial(dbcert *node, const char *text);
const char *dbcert_get_key_id_text(const dbcert *node);
const char *dbcert_get_digest(const dbcert *node);
const char *dbcert_get_algorithm(const dbcert *node);
const char *dbcert_set_digest(dbcert *node, const char *text);

/* dbcert_get_version returns the stored version number (2 for version 3). */
int dbcert_get_version(const dbcert *node);
/* dbcert_set_version stores a version number for a template. */
void dbcert_set_version(dbcert *node, int version);
/* dbcert_get_path_length returns the path length, -1 when there is none. */
int dbcert_get_path_length(const dbcert *node);
/* dbcert_set_path_length stores a path length for a template (-1: none). */
void dbcert_set_path_length(dbcert *node, int path_length);
/* dbcert_get_serial returns the serial, all ones when it does not fit 64 bits,
 * is negative or absent. */
uint64_t dbcert_get_serial(const dbcert *node);
/* dbcert_set_serial stores a serial for a template. */
void dbcert_set_serial(dbcert *node, uint64_t serial);

/* dbcert_serial_text returns a new decimal text of the certificate's true
 * serial number (also when it is longer than 8 bytes or negative), or NULL
 * when the node has no certificate. */
ZOVADU_NODISCARD char *dbcert_serial_text(const dbcert *node);

/* dbcert_get_key_id copies id_length bytes of key_id; returns that count. */
int dbcert_get_key_id(const dbcert *node, unsigned char *buffer);
/* dbcert_get_cert_id copies the 20 bytes of cert_id; returns 20. */
int dbcert_get_cert_id(const dbcert *node, unsigned char *buffer);
/* dbcert_get_fingerprint copies the 16 MD5 bytes; returns 16. */
int dbcert_get_fingerprint(const dbcert *node, unsigned char *buffer);
/* dbcert_get_thumbprint copies the 20 SHA-1 bytes; returns 20. */
int dbcert_get_thumbprint(const dbcert *node, unsigned char *buffer);

/* dbcert_get_validity copies not_before and not_after (each at most 25
 * characters and a terminator) into buffers of DBCERT_VALIDITY_BUFFER_SIZE
 * bytes, each only when both buffer and text exist; returns 0. */
int dbcert_get_validity(const dbcert *node, char *not_before, char *not_after);

/* dbcert_key_usage_text writes the display text ("CA, Certificate Signature,
 * ...") into buffer[size] (cut to fit) and returns the number of words; -1
 * with an emptied buffer when the node has no certificate or size < 1. */
int dbcert_key_usage_text(const dbcert *node, char *buffer, int size);

/* dbcert_can_sign_certificates returns 1 for a certificate authority with
 * keyCertSign, else 0. */
int dbcert_can_sign_certificates(const dbcert *node);
/* dbcert_can_encrypt returns 1 when keyUsage has keyEncipherment or
 * dataEncipherment, else 0 (also without a keyUsage extension). */
int dbcert_can_encrypt(const dbcert *node);
/* dbcert_can_sign returns 1 when keyUsage has digitalSignature, else 0. */
int dbcert_can_sign(const dbcert *node);

/* ---- RSA with the certificate's public key ------------------------------
 * Each returns the bytes written into `out` (room for the modulus,
 * DBCERT_MAX_RSA_BYTES always suffices), or -1: no RSA public key, a key of
 * more than 4096 bits, bad padding or input. */

/* dbcert_rsa_key_in_bounds returns 1 when the certificate holds an RSA key
 * of at most 4096 bits whose public exponent has at most 32 bits, else 0:
 * a key beyond any digital-cinema certificate's (2048 bits, exponent 65537)
 * whose public operation may cost as much as a private one. No RSA
 * operation is done. */
int dbcert_rsa_key_in_bounds(const dbcert *node);
/* dbcert_public_decrypt recovers PKCS#1 v1.5 signed data; returns its length
 * or -1 (the crypto library's error queue is emptied on failure). */
ZOVADU_NODISCARD int dbcert_public_decrypt(const dbcert *node, int length, const unsigned char *in, unsigned char *out);
/* dbcert_public_decrypt_oaep returns -1 always: OAEP has no public decryption. */
ZOVADU_NODISCARD int dbcert_public_decrypt_oaep(const dbcert *node, int length, const unsigned char *in,
                                                unsigned char *out);
/* dbcert_public_encrypt encrypts with PKCS#1 v1.5 padding; returns the
 * ciphertext length or -1. */
ZOVADU_NODISCARD int dbcert_public_encrypt(const dbcert *node, int length, const unsigned char *in, unsigned char *out);
/* dbcert_public_encrypt_oaep encrypts with OAEP (SHA-1, MGF1 SHA-1); returns the
 * ciphertext length or -1. */
ZOVADU_NODISCARD int dbcert_public_encrypt_oaep(const dbcert *node, int length, const unsigned char *in,
                                                unsigned char *out);

/* ---- Lists --------------------------------------------------------------- */

/* dbcert_list_new returns a new empty list (the name is not used), or NULL. */
ZOVADU_NODISCARD dbcert_list *dbcert_list_new(const char *name);
/* dbcert_list_clear releases every node; the head stays, empty. */
void dbcert_list_clear(dbcert_list *list);
/* dbcert_list_free releases every node and the head; returns NULL. */
dbcert_list *dbcert_list_free(dbcert_list *list);
/* dbcert_next returns the node after `node` (the first for NULL), or NULL at
 * the end. */
dbcert *dbcert_next(const dbcert_list *list, const dbcert *node);
/* dbcert_prev returns the node before `node` (the last for NULL), or NULL at
 * the start. */
dbcert *dbcert_prev(const dbcert_list *list, const dbcert *node);
/* dbcert_append takes the node out of its list and appends it to `list` when
 * one is given. */
void dbcert_append(dbcert_list *list, dbcert *node);
/* dbcert_move_tail moves the node to the end of the list; returns the node. */
dbcert *dbcert_move_tail(dbcert_list *list, dbcert *node);
/* dbcert_count returns the number of nodes, or -1 after the watchdog line when
 * there are more than 2048 (or for NULL). */
int dbcert_count(const dbcert_list *list);
/* dbcert_list_compare returns 0 when both lists hold the same key ids in the
 * same order (or both are NULL), else 1. */
int dbcert_list_compare(const dbcert_list *a, const dbcert_list *b);

/* Searches: each looks at the nodes after `start` (from the first for NULL)
 * and returns the first match, or NULL. */
dbcert *dbcert_find_serial(const dbcert_list *list, uint64_t serial, const dbcert *start);
dbcert *dbcert_find_issuer(const dbcert_list *list, const dbcert *node, const dbcert *start);
dbcert *dbcert_find_issuer_serial(const dbcert_list *list, const char *issuer, uint64_t serial, const dbcert *start);
dbcert *dbcert_find_key_id(const dbcert_list *list, const unsigned char *key_id, const dbcert *start);
dbcert *dbcert_find_thumbprint(const dbcert_list *list, const unsigned char *thumbprint, const dbcert *start);
dbcert *dbcert_find_fingerprint(const dbcert_list *list, const unsigned char *fingerprint, const dbcert *start);
dbcert *dbcert_find_key_id_text(const dbcert_list *list, const char *text, const dbcert *start);

/* dbcert_chain_length returns the number of certificates from the node up to
 * a self-issued one, both counted; -1 when an issuer is missing, the issuers
 * go round in a circle, or an argument is NULL. */
int dbcert_chain_length(const dbcert_list *list, const dbcert *node);

/* dbcert_get_der sets *buffer to a new allocation (free) holding the
 * certificate's DER form and *length to its size; returns 0, or -1. */
ZOVADU_NODISCARD int dbcert_get_der(const dbcert *node, unsigned char **buffer, int *length);
/* dbcert_clone returns a new self-linked node made from the DER form, or NULL. */
ZOVADU_NODISCARD dbcert *dbcert_clone(const dbcert *node);
/* dbcert_list_clone returns a new list of clones in order, or NULL. */
ZOVADU_NODISCARD dbcert_list *dbcert_list_clone(const dbcert_list *list);

/* dbcert_save writes the certificate to an open file as PEM (1) or DER (2) and
 * flushes it; returns 0, or -1 for another form, no certificate or a failed
 * write. */
ZOVADU_NODISCARD int dbcert_save(const dbcert *node, FILE *file, int form);
/* dbcert_save_pem_path replaces the file at `path` with one PEM block; 0 or -1.
 * Both path writers refuse a file the caller may not write (errno tells why)
 * and replace a link at the path, leaving its target as it is. */
ZOVADU_NODISCARD int dbcert_save_pem_path(const dbcert *node, const char *path);
/* dbcert_save_der_path replaces the file at `path` with the DER form; 0 or -1. */
ZOVADU_NODISCARD int dbcert_save_der_path(const dbcert *node, const char *path);
/* dbcert_export writes every certificate of the list into one new buffer
 * (malloc; PEM 0, DER 1, base64 DER 2, not terminated; NULL for an empty
 * list); returns 0 or -1. */
ZOVADU_NODISCARD int dbcert_export(const dbcert_list *list, unsigned char **buffer, int *length, int form);
/* dbcert_export_one writes one certificate into a new buffer (in form 2 a zero
 * byte follows the text and is counted); returns 0 or -1. */
ZOVADU_NODISCARD int dbcert_export_one(const dbcert *node, unsigned char **buffer, int *length, int form);

/* ---- Print-out ----------------------------------------------------------- */

/* dbcert_print writes the seven lines of a node to standard output, each after
 * the prefix when one is given. */
void dbcert_print(const dbcert *node, const char *prefix);
/* dbcert_print_list prints every node of the list; nothing for NULL. */
void dbcert_print_list(const dbcert_list *list, const char *prefix);

#ifdef __cplusplus
}
#endif

#endif
