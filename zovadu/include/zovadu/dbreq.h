/* zovadu: PKCS#10 certificate requests and the generation of X.509 version 3
 * certificates of the digital-cinema kind. */
#ifndef ZOVADU_DBREQ_H
#define ZOVADU_DBREQ_H

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/zovadu_api.h>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBREQ_ID_BYTES 32   /* size of the key_id field */
#define DBREQ_KEY_ID_LEN 20 /* SHA-1 bytes of key_id in use */

typedef struct dbreq {
    X509_REQ *req;
    int id_length;
    unsigned char key_id[DBREQ_ID_BYTES];
    char *subject;
    char *c;
    char *st;
    char *l;
    char *o;
    char *ou;
    char *dn_qualifier;
    char *cn;
    char *thumbprint;
    char *digest;
} dbreq;

/* dbreq_new returns a new all-zero request record, or NULL. */
ZOVADU_NODISCARD dbreq *dbreq_new(void);
/* dbreq_free releases the texts, the request and the record; returns 0. */
int dbreq_free(dbreq *request);

/* Getters return the record's own text (NULL when unset). */
const char *dbreq_get_subject(const dbreq *request);
const char *dbreq_get_c(const dbreq *request);
const char *dbreq_get_st(const dbreq *request);
const char *dbreq_get_l(const dbreq *request);
const char *dbreq_get_o(const dbreq *request);
const char *dbreq_get_ou(const dbreq *request);
const char *dbreq_get_dn_qualifier(const dbreq *request);
const char *dbreq_get_cn(const dbreq *request);
const char *dbreq_get_thumbprint(const dbreq *request);
const char *dbreq_get_digest(const dbreq *request);

/* Setters store a heap copy (NULL clears) and return it. */
const char *dbreq_set_c(dbreq *request, const char *text);
const char *dbreq_set_st(dbreq *request, const char *text);
const char *dbreq_set_l(dbreq *request, const char *text);
const char *dbreq_set_o(dbreq *request, const char *text);
const char *dbreq_set_ou(dbreq *request, const char *text);
const char *dbreq_set_dn_qualifier(dbreq *request, const char *text);
const char *dbreq_set_cn(dbreq *request, const char *text);
const char *dbreq_set_digest(dbreq *request, const char *text);

/* dbreq_create builds and signs a request from the record's subject fields
 * (PrintableString; the SMPTE dnQualifier added unless one is set) and the
 * key; returns 0, or -1 (no key, a value outside the PrintableString set, an
 * unknown digest, a failed signature) with the record's request released. */
ZOVADU_NODISCARD int dbreq_create(dbreq *request, const dbkey *key);
/* dbreq_fill takes a request over and computes the record's fields from it;
 * returns 0, or -1 (the request stays the caller's, the record unchanged). */
ZOVADU_NODISCARD int dbreq_fill(dbreq *request, X509_REQ *req);
/* dbreq_load reads a PEM, base64 DER or DER request from a regular file and
 * accepts it only when its self-signature verifies; returns the record (a new
 * one for NULL) or NULL. */
ZOVADU_NODISCARD dbreq *dbreq_load(dbreq *request, const char *path);
/* dbreq_save_path replaces the file at `path` with a PEM "CERTIFICATE REQUEST"
 * block; returns 0 or -1. A file the caller may not write is refused and kept
 * (errno tells why); a link at the path is replaced, its target left as it is. */
ZOVADU_NODISCARD int dbreq_save_path(const dbreq *request, const char *path);
/* dbreq_get_der writes the DER form into a new allocation (free) when *buffer
 * is NULL, else into the caller's buffer (advanced past the bytes); stores the
 * length; returns 0 or -1. */
ZOVADU_NODISCARD int dbreq_get_der(const dbreq *request, unsigned char **buffer, int *length);

/* dbcert_generate issues a certificate from the template node, signed by the
 * issuer node and key (self-signed when the issuer node is NULL or the node
 * itself); returns 0 with the node holding the certificate and its derived
 * fields, or -1 with the node left as it was. */
ZOVADU_NODISCARD int dbcert_generate(dbcert *node, const dbkey *subject_key, const dbcert *issuer,
                                     const dbkey *issuer_key);
/* dbcert_asn1_time returns the ASN.1 time (a new one when `time` is NULL) set
 * from an ISO 8601 text, converted to UTC and written with "Z" (UTCTime before
 * 2050, GeneralizedTime from 2050), or NULL for a text that does not parse. */
ZOVADU_NODISCARD ASN1_TIME *dbcert_asn1_time(const char *text, ASN1_TIME *time);
/* dbcert_asn1_set_uint64 makes the integer the non-negative value; returns 1,
 * or 0 when memory runs out. */
ZOVADU_NODISCARD int dbcert_asn1_set_uint64(ASN1_INTEGER *integer, uint64_t value);

#ifdef __cplusplus
}
#endif

#endif
