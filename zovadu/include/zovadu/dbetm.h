/* zovadu: Extra-Theater Message records - the signed DCinemaSecurityMessage
 * envelope with its AuthenticatedPublic part, its RSA-encrypted keys and the
 * XML signature over both parts: record, reader, checks, key ciphering and
 * writer. A KDM record (dbkdm.h) is an ETM record with an extension. */
#ifndef ZOVADU_DBETM_H
#define ZOVADU_DBETM_H

#include <zovadu/dbasset.h>
#include <zovadu/dbcert.h>
#include <zovadu/dbcheck.h>
#include <zovadu/dci_xml_node.h>
#include <zovadu/zovadu_api.h>

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBETM_KIND 1
#define DBETM_SUB_KIND 0
#define DBETM_ERROR_MAX 510            /* characters kept of an error text */
#define DBETM_DECRYPTED_SIGNATURE 1024 /* room of the decrypted signature */
#define DBETM_SIGNATURE_MAX 256        /* bytes of a signature value taken */
#define DBETM_DIGESTINFO_SIZE 256      /* each DigestInfo buffer */
#define DBETM_CIPHER_BUFFER 1024       /* output room given to a key-cipher function */
#define DBETM_SIGN_BYTES 256           /* the signature a sign function must make */
#define DBETM_MIN_KEY_BYTES 16         /* smallest plain or cipher entry that is ciphered */
#define DBETM_SNIFF_BYTES 256          /* bytes dbetm_sniff looks at */
#define DBETM_NUMBER_BUFFER 62         /* texts converted to numbers are cut to this */
/* Room the writer keeps for the Signature beside its KeyInfo: SignedInfo
 * with its two References and the signature value take under 2 KB. */
#define DBETM_SIGNATURE_ROOM 8192
/* The most encrypted keys dbetm_decrypt_keys hands to a key-cipher function in
 * one call. A KDM carries one key per picture, sound or subtitle track of a
 * composition, a few hundred for a long one; each private-key decryption
 * costs about a millisecond with a 2048-bit key, so a document with more keys
 * than this is refused the work rather than given minutes of it. Keys beyond
 * the cap stay undecrypted (a KDM check then reports them). The two caps
 * differ on purpose: a document within DCI_XMLSIG_MAX_DOCUMENT (8 MB) can
 * carry more than 10,000 keys, more than one call decrypts. */
#define DBETM_DECRYPT_KEYS_MAX 2048

/* Flavours: the root namespace of the document. */
#define DBETM_FLAVOUR_NONE 0
#define DBETM_FLAVOUR_INTEROP 1
#define DBETM_FLAVOUR_SMPTE 2
#define DBETM_FLAVOUR_VENDOR 3

/* Indexes of the digests computed while reading. */
#define DBETM_DIGEST_PUBLIC 0
#define DBETM_DIGEST_PUBLIC_COMMENTS 1
#define DBETM_DIGEST_PRIVATE 2
#define DBETM_DIGEST_PRIVATE_COMMENTS 3
#define DBETM_DIGEST_SIGNED_INFO 4
#define DBETM_DIGEST_SIGNED_INFO_COMMENTS 5
#define DBETM_DIGEST_COUNT 6

struct dbkdm_ext;

/* One encrypted key of AuthenticatedPrivate. */
typedef struct dbetm_key {
    char *carried_key_name;
    unsigned char *cipher; /* owned; the decoded CipherValue */
    int32_t cipher_length;
    char *recipient_issuer;
    char *recipient_subject;
    uint64_t recipient_serial;   /* all ones when none */
    char *recipient_serial_text; /* the serial in decimal as given (blanks around it removed); NULL when none */
    unsigned char *plain;        /* owned; wiped when released */
    int32_t plain_length;
} dbetm_key;

typedef struct dbetm {
    dbasset head; /* kind 1, sub-kind 0 (2 for a KDM); the UUID is the MessageId */
    char *error;
    char *annotation;
    char *header_comment;
    char *trailer_comment;
    char *message_type;
    char *required_extensions;    /* the element's content */
    char *noncritical_extensions; /* the element's content */
    char *public_id;
    char *private_id;
    char *issue_date;
    char *root_attributes;
    int64_t issue_time; /* UTC seconds */
    int32_t flavour;
    char *signer_issuer;
    char *signer_subject;
    uint64_t signer_serial;   /* all ones when none */
    char *signer_serial_text; /* the Signer's serial in decimal as read (blanks around it removed), also one longer
                                 than 64 bits; NULL when none */
    dbcert *signer;           /* borrowed: the node of `chain` that verified the signature */
    int32_t public_digest_algorithm;
    char *public_digest_value;
    int32_t private_digest_algorithm;
    char *private_digest_value;
    int32_t signature_algorithm;
    char *signature_value;
    unsigned char decrypted_signature[DBETM_DECRYPTED_SIGNATURE];
    int32_t decrypted_signature_length;
    char *computed_digests[DBETM_DIGEST_COUNT];
    unsigned char digest_info[DBETM_DIGESTINFO_SIZE];
    unsigned char digest_info_comments[DBETM_DIGESTINFO_SIZE];
    dbetm_key *keys;
    int32_t key_count;
    int32_t key_capacity;
    dbcert_list *chain;       /* owned; the KeyInfo certificates */
    dbcert_list *issuer_list; /* borrowed; where the writer finds the signer's issuers */
    struct dbkdm_ext *kdm;    /* owned by a KDM record */
} dbetm;

/* A key-cipher function: ciphers `length` bytes of entry `index` into `out`
 * (DBETM_CIPHER_BUFFER bytes); returns the output length (> 0), or 0 or less. */
typedef int (*dbetm_key_cipher_fn)(dbetm *etm, int index, void *value, const unsigned char *in, int length,
                                   unsigned char *out);
/* A sign function: signs `length` bytes of DigestInfo into `out` (room for the
 * signer's modulus and never less than DBETM_SIGN_BYTES); must return 256. */
typedef int (*dbetm_sign_fn)(dbetm *etm, void *value, const unsigned char *in, int length, unsigned char *out);

/* What dbetm_sign_adapter is given as context. */
typedef struct dbetm_sign_context {
    dbetm *etm;
    dbetm_sign_fn sign;
    void *value;
} dbetm_sign_context;

/* ---- Life and reading ---------------------------------------------------- */

/* dbetm_new returns a new empty ETM record (kind 1, sub-kind 0, signer serial
 * all ones), or NULL when memory runs out. */
ZOVADU_NODISCARD dbetm *dbetm_new(void);
/* dbetm_clear releases every text, digest, key entry and the chain, and
 * clears the head; flavour, times, algorithms, buffers, issuer list and KDM
 * extension stay. Returns nothing. */
void dbetm_clear(dbetm *etm);
/* dbetm_free clears and releases the record; returns 0 (also for NULL). */
int dbetm_free(dbetm *etm);
/* dbetm_destroy is dbetm_free as the head's destroy function; returns nothing. */
void dbetm_destroy(dbasset *record);
/* dbetm_load_string clears the record and reads a document from a text (UTF-8;
 * one that starts with a UTF-16 byte-order mark is refused: read it with
 * dbetm_load_file); returns 0, or -1 with the error text set. */
ZOVADU_NODISCARD int dbetm_load_string(dbetm *etm, const char *text);
/* dbetm_load_file clears the record and reads a document from a regular file
 * at its position; returns 0, or -1. */
ZOVADU_NODISCARD int dbetm_load_file(dbetm *etm, FILE *file);
/* dbetm_parse fills the record from a parsed document; returns 0, or -1 with
 * the error text set. The tree is only read. */
ZOVADU_NODISCARD int dbetm_parse(dbetm *etm, dci_xml_node *tree);
/* dbetm_clone returns a new plain ETM record holding a copy of the record
 * (the KDM extension excepted), or NULL. */
ZOVADU_NODISCARD dbetm *dbetm_clone(const dbetm *etm);
/* dbetm_sniff returns 1 when the regular file starts like a
 * DCinemaSecurityMessage document, else 0. */
int dbetm_sniff(const char *path);

/* ---- Getters and setters ------------------------------------------------- */

/* dbetm_get_error returns the last error text, or "" when there is none. */
const char *dbetm_get_error(const dbetm *etm);
/* dbetm_set_error replaces the error text with the formatted message (cut to
 * 510 bytes between two characters, marked with "..."), or removes it for a NULL format; returns nothing. */
void dbetm_set_error(dbetm *etm, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The text getters return the record's own text, or NULL when unset. */
const char *dbetm_get_message_type(const dbetm *etm);
const char *dbetm_get_annotation(const dbetm *etm);
const char *dbetm_get_required_extensions(const dbetm *etm);
const char *dbetm_get_noncritical_extensions(const dbetm *etm);
const char *dbetm_get_issue_date(const dbetm *etm);

/* The text setters store a heap copy (NULL removes the text) and return it,
 * or NULL. */
const char *dbetm_set_message_type(dbetm *etm, const char *text);
const char *dbetm_set_annotation(dbetm *etm, const char *text);
const char *dbetm_set_required_extensions(dbetm *etm, const char *text);
const char *dbetm_set_noncritical_extensions(dbetm *etm, const char *text);
const char *dbetm_set_header_comment(dbetm *etm, const char *text);
const char *dbetm_set_trailer_comment(dbetm *etm, const char *text);
const char *dbetm_set_root_attributes(dbetm *etm, const char *text);
const char *dbetm_set_signer_issuer(dbetm *etm, const char *text);
const char *dbetm_set_signer_subject(dbetm *etm, const char *text);

/* The copy functions copy at most size characters into the buffer and end it
 * with a NUL in its last byte; they return the length in the buffer, or -1
 * when the text is unset or size is below 1. */
int dbetm_copy_message_type(const dbetm *etm, char *buffer, int size);
int dbetm_copy_annotation(const dbetm *etm, char *buffer, int size);
int dbetm_copy_required_extensions(const dbetm *etm, char *buffer, int size);
int dbetm_copy_noncritical_extensions(const dbetm *etm, char *buffer, int size);
int dbetm_copy_issue_date(const dbetm *etm, char *buffer, int size);

/* dbetm_get_signer_issuer returns the record's signer issuer, else the signer
 * certificate's issuer name, or NULL when neither exists. */
const char *dbetm_get_signer_issuer(const dbetm *etm);
/* dbetm_get_signer_subject returns the record's signer subject, else the
 * signer certificate's subject, or NULL. */
const char *dbetm_get_signer_subject(const dbetm *etm);
/* dbetm_copy_signer_issuer copies that text like the copy functions; -1 when none. */
int dbetm_copy_signer_issuer(const dbetm *etm, char *buffer, int size);
/* dbetm_copy_signer_subject copies that text like the copy functions; -1 when none. */
int dbetm_copy_signer_subject(const dbetm *etm, char *buffer, int size);
/* dbetm_get_signer_cn returns the signer certificate's common name, or NULL. */
const char *dbetm_get_signer_cn(const dbetm *etm);
/* dbetm_get_signer_issuer_cn returns the signer certificate's issuer common name, or NULL. */
const char *dbetm_get_signer_issuer_cn(const dbetm *etm);
/* dbetm_copy_signer_thumbprint copies the signer certificate's identifier
 * (SHA-1 of its to-be-signed part); returns 20, or 0 without a signer. */
int dbetm_copy_signer_thumbprint(const dbetm *etm, unsigned char buffer[DBCERT_KEY_ID_LEN]);
/* dbetm_get_issue_time returns the issue time in UTC seconds. */
int64_t dbetm_get_issue_time(const dbetm *etm);
/* dbetm_read_issue_time stores the issue time through the pointer; returns 8, its size. */
int dbetm_read_issue_time(const dbetm *etm, int64_t *out);
/* dbetm_get_flavour returns the flavour (DBETM_FLAVOUR_*). */
int dbetm_get_flavour(const dbetm *etm);
/* dbetm_get_message_id copies the 16 MessageId bytes; returns 16. */
int dbetm_get_message_id(const dbetm *etm, unsigned char buffer[16]);
/* dbetm_message_id_bytes returns the address of the MessageId bytes. */
unsigned char *dbetm_message_id_bytes(dbetm *etm);
/* dbetm_copy_message_urn writes the MessageId as "urn:uuid:" text; returns 45,
 * or -1 when size is below 46. */
int dbetm_copy_message_urn(const dbetm *etm, char *buffer, int size);
/* dbetm_get_chain returns the chain list (created empty on first use), or NULL
 * when it cannot be made. */
dbcert_list *dbetm_get_chain(dbetm *etm);
/* dbetm_chain_count returns the number of chain certificates, 0 without a chain. */
int dbetm_chain_count(const dbetm *etm);
/* dbetm_clear_chain empties the chain list when there is one; returns nothing. */
void dbetm_clear_chain(dbetm *etm);
/* dbetm_set_issuer_list stores the borrowed issuer list; returns nothing. */
void dbetm_set_issuer_list(dbetm *etm, dbcert_list *list);
/* dbetm_get_cipher_count returns the number of encrypted-key entries. */
int dbetm_get_cipher_count(const dbetm *etm);

/* ---- Encrypted-key entries (an index not below the count gives -1) -------- */

/* dbetm_add_cipher_key appends an entry holding a copy of the bytes as cipher;
 * returns its index, or -1 with the error "Memory error". */
ZOVADU_NODISCARD int dbetm_add_cipher_key(dbetm *etm, const unsigned char *bytes, int length);
/* dbetm_add_plain_key appends an entry holding a copy of the bytes as plain;
 * returns its index, or -1. */
ZOVADU_NODISCARD int dbetm_add_plain_key(dbetm *etm, const unsigned char *bytes, int length);
/* dbetm_set_cipher_key replaces an entry's cipher bytes with a copy; returns the length, or -1. */
int dbetm_set_cipher_key(dbetm *etm, int index, const unsigned char *bytes, int length);
/* dbetm_set_plain_key replaces an entry's plain bytes with a copy; returns the length, or -1. */
int dbetm_set_plain_key(dbetm *etm, int index, const unsigned char *bytes, int length);
/* dbetm_get_cipher_key copies min(size, length) cipher bytes; returns that count, or -1 when none. */
int dbetm_get_cipher_key(const dbetm *etm, int index, unsigned char *buffer, int size);
/* dbetm_get_plain_key copies min(size, length) plain bytes; returns that count, or -1 when none. */
int dbetm_get_plain_key(const dbetm *etm, int index, unsigned char *buffer, int size);
/* dbetm_clear_keys releases every entry (plain bytes wiped); returns nothing. */
void dbetm_clear_keys(dbetm *etm);

/* ---- Checks ---------------------------------------------------------------- */

/* dbetm_check grades the record's digests, signature, signer chain and
 * validity and its encrypted keys; returns the number of findings added. */
int dbetm_check(dbetm *etm, dbcheck_list *results);
/* dbetm_check_chain looks the signer and its issuers up in the trusted,
 * revoked and key-revoked lists (each may be NULL; an empty list is not
 * consulted); returns the number of findings. The signer is the certificate
 * of the chain that the Signer element names (issuer and serial) and whose
 * public key opens the SignatureValue (recovers a PKCS#1 v1.5 block), found
 * when the record was read. Without one the check stops at one finding: 2006
 * (no SignatureValue), 2002 (the chain holds a certificate so named, but no
 * such certificate's key opens the SignatureValue) or 2004 (the chain holds
 * no certificate so named; its detail says why: the Signer's text is cut or
 * names two issuers, or the texts searched and what the Signer's text alone
 * tells). It compares no digest: whether the opened value
 * signs this SignedInfo and whether each DigestValue matches its part (junk
 * after a DigestValue, say) is for dbetm_check, which a caller runs for the
 * signature. */
int dbetm_check_chain(dbetm *etm, const dbcert_list *trusted, const dbcert_list *revoked,
                      const dbcert_list *key_revoked, dbcheck_list *results);

/* ---- Key ciphering and writing ------------------------------------------- */

/* dbetm_encrypt_key encrypts an entry's plain bytes (at least 16) with the
 * function, or with the certificate's public key (RSA-OAEP) without one;
 * returns 0, or -1 with the entry unchanged. */
ZOVADU_NODISCARD int dbetm_encrypt_key(dbetm *etm, int index, const dbcert *cert, dbetm_key_cipher_fn fn, void *value);
/* dbetm_encrypt_keys encrypts every entry; returns how many succeeded. */
int dbetm_encrypt_keys(dbetm *etm, const dbcert *cert, dbetm_key_cipher_fn fn, void *value);
/* dbetm_decrypt_key decrypts an entry's cipher bytes (at least 16) unless it
 * holds plain bytes already; returns 0, or -1 with the error text saying
 * why. It is given no certificate and changes nothing else (a KDM's
 * recipient parts stay). */
ZOVADU_NODISCARD int dbetm_decrypt_key(dbetm *etm, int index, dbetm_key_cipher_fn fn, void *value);
/* dbetm_decrypt_keys decrypts every entry meant for the certificate (all for
 * NULL) that holds no plain bytes yet, calling the function at most
 * DBETM_DECRYPT_KEYS_MAX times; returns how many entries hold plain bytes
 * from a decryption or from before. An entry that names another subject,
 * issuer or serial is meant for another certificate; a serial of 0 names
 * none. On a KDM, a certificate that the Recipient's X509SubjectName names
 * also gives the recipient's common name and dnQualifier, and one its
 * X509IssuerName names the issuer's common name, as the node gives them
 * (dbcert_get_cn, dbcert_get_dn_qualifier, dbcert_get_issuer_cn): the
 * values dbkdm_set_recipient sets, in place of those read from the texts.
 * When no entry holds plain bytes, the error text says why, for the first
 * entry: which of its names or its serial is not the certificate's and
 * why, or why it did not decrypt. */
int dbetm_decrypt_keys(dbetm *etm, const dbcert *cert, dbetm_key_cipher_fn fn, void *value);
/* dbetm_encrypt_with_certificate is a key-cipher function: RSA-OAEP with the
 * public key of the certificate node given as value; returns the length, or -1. */
int dbetm_encrypt_with_certificate(dbetm *etm, int index, void *value, const unsigned char *in, int length,
                                   unsigned char *out);
/* dbetm_encrypt_with_key is a key-cipher function: RSA-OAEP with the dbkey
 * given as value; returns the length, or -1. */
int dbetm_encrypt_with_key(dbetm *etm, int index, void *value, const unsigned char *in, int length, unsigned char *out);
/* dbetm_decrypt_with_key is a key-cipher function: RSA-OAEP decryption with
 * the private dbkey given as value; returns the length, or -1. */
int dbetm_decrypt_with_key(dbetm *etm, int index, void *value, const unsigned char *in, int length, unsigned char *out);
/* dbetm_write returns a new text holding the signed document (flavour 2
 * SMPTE with RSA-SHA256, any other Interop with RSA-SHA1), or NULL with the
 * error text set. A text that is not UTF-8, holds a character XML 1.0
 * forbids, or a comment holding "--" is refused with an error naming it
 * ("invalid UTF-8 in the annotation", "header comment text holds --"). A
 * signer and its issuers found in the issuer list that are more than 16
 * certificates (DBCERT_CHAIN_DEPTH_MAX) are refused with "signer chain longer
 * than 16 certificates". A document that with its KeyInfo,
 * DBETM_SIGNATURE_ROOM bytes for the rest of the Signature, the end tag and
 * the trailer comment would be longer than DCI_XMLSIG_MAX_DOCUMENT is
 * refused with "document too large to sign" before the sign function is
 * called. */
ZOVADU_NODISCARD char *dbetm_write(dbetm *etm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour);
/* dbetm_sign_adapter is the XML-signature sign callback over a
 * dbetm_sign_context; returns the sign function's result, or -1. */
int dbetm_sign_adapter(void *context, const unsigned char *in, int length, unsigned char *out);

#ifdef __cplusplus
}
#endif

#endif
