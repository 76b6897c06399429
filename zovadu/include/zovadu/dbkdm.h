/* zovadu: Key Delivery Messages - an ETM record with a KDM extension: the
 * record and its reader, the key blocks and checks, the writer and the
 * trusted and revoked certificate sources. */
#ifndef ZOVADU_DBKDM_H
#define ZOVADU_DBKDM_H

#include <zovadu/dbetm.h>
#include <zovadu/zovadu_api.h>

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBKDM_SUB_KIND 2
#define DBKDM_KEY_BYTES 16         /* a content key, a key id, a CPL id */
#define DBKDM_THUMBPRINT_BYTES 20  /* a device or signer thumbprint */
#define DBKDM_DATE_LEN 25          /* a validity text in a key block */
#define DBKDM_DEVICE_BASE64_MAX 64 /* decoded bytes a thumbprint text may give */
#define DBKDM_BLOCK_SMPTE 138      /* key block lengths */
#define DBKDM_BLOCK_INTEROP 134
#define DBKDM_BLOCK_MAX 256    /* plain bytes of a block that are looked at */
#define DBKDM_SHORT_WINDOW 300 /* seconds below which a validity window is short */
#define DBKDM_SNIFF_BYTES 256
#define DBKDM_CHANNEL_MAX 99

/* Key type codes. */
#define DBKDM_KEY_NULL 1
#define DBKDM_KEY_MDIK 2
#define DBKDM_KEY_MDAK 3
#define DBKDM_KEY_MDSK 4
#define DBKDM_KEY_FMIK 5
#define DBKDM_KEY_FMAK 6
#define DBKDM_KEY_MDEK 7

/* One content key id and, once a key block matched it, the block's fields. */
typedef struct dbkdm_key {
    unsigned char content_key[DBKDM_KEY_BYTES]; /* wiped when released */
    unsigned char key_id[DBKDM_KEY_BYTES];
    int32_t key_type;
    int32_t decrypted;
    unsigned char block_signer_thumbprint[DBKDM_THUMBPRINT_BYTES];
    unsigned char block_cpl_id[DBKDM_KEY_BYTES];
    char block_key_type[4];
    unsigned char block_key_id[DBKDM_KEY_BYTES];
    char block_not_before[DBKDM_DATE_LEN + 1];
    char block_not_after[DBKDM_DATE_LEN + 1];
} dbkdm_key;

/* A trusted device's certificate thumbprint. */
typedef struct dbkdm_device {
    unsigned char thumbprint[DBKDM_THUMBPRINT_BYTES];
} dbkdm_device;

typedef struct dbkdm_ext {
    unsigned char cpl_id[DBKDM_KEY_BYTES];
    char *content_title;
    char *content_authenticator;
    char *not_valid_before;
    int64_t not_valid_before_time;
    char *not_valid_after;
    int64_t not_valid_after_time;
    dbkdm_key *keys;
    int32_t key_count;
    int32_t key_capacity;
    dbkdm_device *devices;
    int32_t device_count;
    int32_t device_capacity;
    char *device_list_id;
    char *device_list_description;
    int32_t audio_disable;
    int32_t picture_disable;
    int32_t audio_channel;
    char *recipient_subject;
    char *recipient_cn;
    char *recipient_dnqualifier;
    char *recipient_issuer;
    char *recipient_issuer_cn;
    uint64_t recipient_serial;
    char *recipient_serial_text; /* the recipient's serial in decimal, also one longer than 64 bits; NULL when none */
    dbcert *recipient;           /* owned copy */
    int32_t flavour;
} dbkdm_ext;

/* A KDM record is an ETM record whose `kdm` extension is set. */
typedef dbetm dbkdm;

/* ---- Record life and reading -------------------------------------------- */

/* dbkdm_new returns a new KDM record (sub-kind 2, zeroed extension), or NULL. */
ZOVADU_NODISCARD dbkdm *dbkdm_new(void);
/* dbkdm_clear releases the extension's texts, arrays (content keys wiped) and
 * recipient certificate, then clears the ETM part; CPL id, validity times and
 * flavour stay. Returns nothing. */
void dbkdm_clear(dbkdm *kdm);
/* dbkdm_free clears the record and releases it with its extension; returns 0. */
int dbkdm_free(dbkdm *kdm);
/* dbkdm_destroy is dbkdm_free as the head's destroy function; returns nothing. */
void dbkdm_destroy(dbasset *record);
/* dbkdm_load_string reads a KDM document from a text (UTF-8, as
 * dbetm_load_string); returns 0, or -1 with the record cleared. */
ZOVADU_NODISCARD int dbkdm_load_string(dbkdm *kdm, const char *text);
/* dbkdm_load_file reads a KDM document from a regular file at its position;
 * returns 0, or -1 with the record cleared. */
ZOVADU_NODISCARD int dbkdm_load_file(dbkdm *kdm, FILE *file);
/* dbkdm_parse_extensions fills the extension from a parsed required-extensions
 * tree; returns 0, or -1. */
ZOVADU_NODISCARD int dbkdm_parse_extensions(dbkdm_ext *ext, dbkdm *kdm, dci_xml_node *tree);
/* dbkdm_sniff_string returns 1 when the text (at least 256 bytes) is a KDM
 * document, else 0. The text starts with the bytes "<?xml", after a UTF-8
 * byte-order mark and blanks (spaces, tabs, line ends) if any. The sniff
 * passes over those blanks, which dbkdm_load_* refuse before the XML
 * declaration as XML does, so a text that sniffs as a KDM may still fail to
 * load. A KDM in UTF-16 never sniffs as one, though dbkdm_load_file reads it. */
int dbkdm_sniff_string(const char *text, int length);
/* dbkdm_sniff_file returns 1 when the regular file is a KDM document as
 * dbkdm_sniff_string tells one, else 0. */
int dbkdm_sniff_file(const char *path);
/* dbkdm_key_type_code returns the code of a key type text by its first four
 * characters (1 for an unknown text). */
int dbkdm_key_type_code(const char *text);

/* ---- Getters -------------------------------------------------------------- */

const char *dbkdm_get_content_title(const dbkdm *kdm);
const char *dbkdm_get_content_authenticator(const dbkdm *kdm);
const char *dbkdm_get_not_valid_before(const dbkdm *kdm);
const char *dbkdm_get_not_valid_after(const dbkdm *kdm);
int64_t dbkdm_get_not_valid_before_time(const dbkdm *kdm);
int64_t dbkdm_get_not_valid_after_time(const dbkdm *kdm);
const char *dbkdm_get_device_list_id(const dbkdm *kdm);
const char *dbkdm_get_device_list_description(const dbkdm *kdm);
/* The recipient's texts, and the parts read from them: the common name and
 * dnQualifier of X509SubjectName, the common name of X509IssuerName (NULL
 * where a text gives none). dbkdm_set_recipient sets them from a
 * certificate; dbetm_decrypt_keys (and so dbkdm_decrypt_keys) replaces the
 * parts with those of the certificate it is given where the texts name it,
 * as dbkdm_set_recipient would set them; dbetm_decrypt_key and
 * dbkdm_decrypt_key leave them. */
const char *dbkdm_get_recipient_subject(const dbkdm *kdm);
const char *dbkdm_get_recipient_cn(const dbkdm *kdm);
const char *dbkdm_get_recipient_dnqualifier(const dbkdm *kdm);
const char *dbkdm_get_recipient_issuer(const dbkdm *kdm);
const char *dbkdm_get_recipient_issuer_cn(const dbkdm *kdm);
/* dbkdm_get_audio_forensic returns 1 when audio marking is disabled, else 2. */
int dbkdm_get_audio_forensic(const dbkdm *kdm);
/* dbkdm_get_audio_forensic_channel returns the channel above which audio
 * marking is disabled, 0 when none. */
int dbkdm_get_audio_forensic_channel(const dbkdm *kdm);
/* dbkdm_get_picture_forensic returns 1 when picture marking is disabled, else 2. */
int dbkdm_get_picture_forensic(const dbkdm *kdm);
/* dbkdm_get_flavour returns 2 SMPTE, 1 Interop, 0 neither. */
int dbkdm_get_flavour(const dbkdm *kdm);
/* dbkdm_get_key_count returns the number of key ids. */
int dbkdm_get_key_count(const dbkdm *kdm);
/* dbkdm_key_count returns the same as dbkdm_get_key_count. */
int dbkdm_key_count(const dbkdm *kdm);
/* dbkdm_get_device_count returns the number of trusted devices. */
int dbkdm_get_device_count(const dbkdm *kdm);
/* dbkdm_count_decrypted_keys returns the number of key ids a key block matched. */
int dbkdm_count_decrypted_keys(const dbkdm *kdm);

/* The copy functions copy the text (cut to size - 1 characters) with a NUL
 * and return the count copied; nothing is written for an unset or empty text
 * (0). */
int dbkdm_copy_content_title(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_not_valid_before(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_not_valid_after(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_recipient_subject(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_recipient_cn(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_recipient_dnqualifier(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_recipient_issuer(const dbkdm *kdm, char *buffer, int size);
int dbkdm_copy_recipient_issuer_cn(const dbkdm *kdm, char *buffer, int size);
/* dbkdm_copy_cpl_urn writes the CPL id as "urn:uuid:" text; returns 45, or -1
 * when size is below 46. */
int dbkdm_copy_cpl_urn(const dbkdm *kdm, char *buffer, int size);

/* ---- Setters -------------------------------------------------------------- */

/* dbkdm_set_cpl_id copies the 16-byte CPL id in; returns 16, or -1. */
int dbkdm_set_cpl_id(dbkdm *kdm, const unsigned char id[DBKDM_KEY_BYTES]);
/* dbkdm_get_cpl_id copies the CPL id out; returns 16, or -1. */
int dbkdm_get_cpl_id(const dbkdm *kdm, unsigned char id[DBKDM_KEY_BYTES]);
/* The text setters store a heap copy (NULL removes the text) and return it, or NULL. */
const char *dbkdm_set_content_title(dbkdm *kdm, const char *text);
const char *dbkdm_set_content_authenticator(dbkdm *kdm, const char *text);
const char *dbkdm_set_device_list_id(dbkdm *kdm, const char *text);
const char *dbkdm_set_device_list_description(dbkdm *kdm, const char *text);
/* dbkdm_set_message_type sets the ETM message type; returns the stored copy, or NULL. */
const char *dbkdm_set_message_type(dbkdm *kdm, const char *text);
/* dbkdm_set_not_valid_before takes an ISO 8601 instant (YYYY-MM-DDThh:mm:ss,
 * an optional .fff, then Z, +hh:mm, -hh:mm or nothing for local time) and
 * stores it in the 25-character form YYYY-MM-DDThh:mm:ss+hh:mm with its
 * instant; returns 0, or -1 (nothing changed) for any other text, a date that
 * does not exist or one before 1970. */
int dbkdm_set_not_valid_before(dbkdm *kdm, const char *text);
/* dbkdm_set_not_valid_after does the same for the end of the window; 0 or -1. */
int dbkdm_set_not_valid_after(dbkdm *kdm, const char *text);
/* dbkdm_format_validity rewrites both validity texts from their instants with
 * the UTC offset in seconds; returns 0, or -1 when a text cannot be made. */
int dbkdm_format_validity(dbkdm *kdm, int offset);
/* dbkdm_set_audio_disable disables audio marking (channel 0); returns nothing. */
void dbkdm_set_audio_disable(dbkdm *kdm);
/* dbkdm_set_audio_channel disables audio marking above a channel of 1 to 99
 * (0: all audio); returns 0, or -1 (nothing changed) for another channel. */
int dbkdm_set_audio_channel(dbkdm *kdm, int channel);
/* dbkdm_clear_audio_forensic clears both audio flags; returns nothing. */
void dbkdm_clear_audio_forensic(dbkdm *kdm);
/* dbkdm_set_picture_disable disables picture marking; returns nothing. */
void dbkdm_set_picture_disable(dbkdm *kdm);
/* dbkdm_clear_picture_disable clears the picture flag; returns nothing. */
void dbkdm_clear_picture_disable(dbkdm *kdm);
/* dbkdm_set_recipient takes the recipient's names, serial and a copy of the
 * certificate; returns 0, or -1 at the first name the certificate lacks. */
ZOVADU_NODISCARD int dbkdm_set_recipient(dbkdm *kdm, const dbcert *cert);
/* dbkdm_set_issuer_list stores the borrowed list where the writer finds the
 * signer's issuers; returns nothing. */
void dbkdm_set_issuer_list(dbkdm *kdm, dbcert_list *list);

/* ---- Key and device entries ------------------------------------------------ */

/* dbkdm_add_key sets the content key (zeros for NULL) and type of the entry
 * with that key id, appending one when there is none; returns its index, or -1. */
ZOVADU_NODISCARD int dbkdm_add_key(dbkdm *kdm, const unsigned char key_id[DBKDM_KEY_BYTES],
                                   const unsigned char key[DBKDM_KEY_BYTES], int type);
/* dbkdm_get_key_id copies an entry's key id; returns 16, or -1. */
int dbkdm_get_key_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES]);
/* dbkdm_get_key_type stores an entry's type code; returns 0, or -1. */
int dbkdm_get_key_type(const dbkdm *kdm, int index, int *type);
/* dbkdm_set_key_type sets an entry's type code; returns 0, or -1. */
int dbkdm_set_key_type(dbkdm *kdm, int index, int type);
/* dbkdm_key_id_at returns the address of an entry's key id, or NULL out of range. */
unsigned char *dbkdm_key_id_at(dbkdm *kdm, int index);
/* dbkdm_key_entry_at returns the address of an entry, or NULL out of range. */
dbkdm_key *dbkdm_key_entry_at(dbkdm *kdm, int index);
/* dbkdm_key_is_decrypted returns an entry's decrypted flag, 0 out of range. */
int dbkdm_key_is_decrypted(const dbkdm *kdm, int index);
/* The block getters below copy a field of a decrypted entry and return its
 * size, or -1 unless the index is valid and the entry was decrypted. */
int dbkdm_get_content_key(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES]);
int dbkdm_get_block_key_type(const dbkdm *kdm, int index, int32_t *type);
int dbkdm_get_block_key_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES]);
int dbkdm_get_block_cpl_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES]);
int dbkdm_get_block_signer_thumbprint(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_THUMBPRINT_BYTES]);
int dbkdm_get_block_not_before(const dbkdm *kdm, int index, char buffer[DBKDM_DATE_LEN]);
int dbkdm_get_block_not_after(const dbkdm *kdm, int index, char buffer[DBKDM_DATE_LEN]);
/* dbkdm_add_device appends `size` (at most 20) bytes as a thumbprint, padded
 * with zeros; returns its index, or -1. */
ZOVADU_NODISCARD int dbkdm_add_device(dbkdm *kdm, const unsigned char *bytes, int size);
/* dbkdm_add_device_hex appends a thumbprint of exactly 20 bytes in hexadecimal; its index, or -1. */
ZOVADU_NODISCARD int dbkdm_add_device_hex(dbkdm *kdm, const char *text);
/* dbkdm_add_device_base64 appends a base64 thumbprint of at most 20 bytes; its index, or -1. */
ZOVADU_NODISCARD int dbkdm_add_device_base64(dbkdm *kdm, const char *text);
/* dbkdm_get_device copies a thumbprint; returns 20, or -1. */
int dbkdm_get_device(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_THUMBPRINT_BYTES]);
/* dbkdm_get_device_text returns a new base64 text of a thumbprint, or NULL. */
ZOVADU_NODISCARD char *dbkdm_get_device_text(const dbkdm *kdm, int index);
/* dbkdm_remove_device removes a device keeping the others' order; returns 0, or -1. */
int dbkdm_remove_device(dbkdm *kdm, int index);
/* dbkdm_clear_devices removes every device; returns 0. */
int dbkdm_clear_devices(dbkdm *kdm);

/* ---- ETM operations under KDM names --------------------------------------- */

dbcert_list *dbkdm_get_chain(dbkdm *kdm);
int dbkdm_chain_count(const dbkdm *kdm);
void dbkdm_clear_chain(dbkdm *kdm);
const char *dbkdm_get_annotation(const dbkdm *kdm);
const char *dbkdm_set_annotation(dbkdm *kdm, const char *text);
int dbkdm_copy_annotation(const dbkdm *kdm, char *buffer, int size);
const char *dbkdm_get_message_type(const dbkdm *kdm);
int dbkdm_copy_message_type(const dbkdm *kdm, char *buffer, int size);
int dbkdm_get_message_id(const dbkdm *kdm, unsigned char buffer[16]);
unsigned char *dbkdm_message_id_bytes(dbkdm *kdm);
int dbkdm_copy_message_urn(const dbkdm *kdm, char *buffer, int size);
const char *dbkdm_set_header_comment(dbkdm *kdm, const char *text);
const char *dbkdm_set_trailer_comment(dbkdm *kdm, const char *text);
const char *dbkdm_get_signer_issuer(const dbkdm *kdm);
const char *dbkdm_get_signer_subject(const dbkdm *kdm);
const char *dbkdm_get_signer_cn(const dbkdm *kdm);
const char *dbkdm_get_signer_issuer_cn(const dbkdm *kdm);
int dbkdm_copy_signer_thumbprint(const dbkdm *kdm, unsigned char buffer[DBKDM_THUMBPRINT_BYTES]);
int dbkdm_get_cipher_count(const dbkdm *kdm);
const char *dbkdm_get_error(const dbkdm *kdm);

/* ---- Key blocks and checks ------------------------------------------------- */

/* dbkdm_decrypt_key decrypts encrypted-key entry `index` (when it is meant
 * for the recipient) and copies its block into the key entries with its key
 * id; returns the index of the last entry filled, or -1 with the error text
 * saying why (no such entry, not meant for the recipient, not decrypted, no
 * key block, a key id the KDM does not list). */
int dbkdm_decrypt_key(dbkdm *kdm, int index, dbetm_key_cipher_fn fn, void *value);
/* dbkdm_decrypt_keys decrypts and matches every block; returns the number of
 * key entries a block matched. When that is 0, the error text says why for
 * the first encrypted-key entry that gave nothing. */
int dbkdm_decrypt_keys(dbkdm *kdm, dbetm_key_cipher_fn fn, void *value);
/* dbkdm_check runs the ETM checks (dbetm_check: the digests of both parts,
 * the signature over SignedInfo, the signer's chain) and grades the validity
 * window, the signer's validity and the device list; returns the number of
 * findings. */
int dbkdm_check(dbkdm *kdm, dbcheck_list *results);
/* dbkdm_check_keys grades the decrypted key blocks against the public data;
 * returns the number of findings. */
int dbkdm_check_keys(dbkdm *kdm, dbcheck_list *results);
/* dbkdm_check_chain is dbetm_check_chain on the KDM; returns the findings. It
 * grades who signed, not what was signed: the signer is a certificate of the
 * KDM's chain that the Signer element names and whose key opens the
 * SignatureValue; without one it gives 2006 (no SignatureValue), 2002 (the
 * named certificate's key does not open it) or 2004 (no certificate so named,
 * its detail saying why) and stops; otherwise it looks the signer and its issuers up in the lists.
 * No digest is compared, so changed content (junk after a DigestValue, say)
 * gives no finding here: a caller runs dbkdm_check for the signature. */
int dbkdm_check_chain(dbkdm *kdm, const dbcert_list *trusted, const dbcert_list *revoked,
                      const dbcert_list *key_revoked, dbcheck_list *results);
/* dbkdm_check_revocation checks the signer chain against the configured
 * revoked-certificate and revoked-key lists, and against the configured
 * trusted list when that is not empty, as dbkdm_check_chain does (the same
 * findings without a signer, no digest compared); returns the findings. */
int dbkdm_check_revocation(dbkdm *kdm, dbcheck_list *results);

/* ---- Writer ------------------------------------------------------------------ */

/* dbkdm_write returns a new text holding the signed KDM (flavour 2 SMPTE, any
 * other Interop) with its keys encrypted for the recipient, or NULL (with the
 * error text set for a validity text that is no ISO 8601 instant, a text XML
 * cannot carry, or an ETM writer failure). Both validity texts are rewritten
 * in the 25-character form the key blocks carry. A NULL sign function signs
 * with dbkdm_sign_default and the dbkey given as value. */
ZOVADU_NODISCARD char *dbkdm_write(dbkdm *kdm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour);
/* dbkdm_sign_default signs with the private dbkey given as value (PKCS#1
 * v1.5); returns 256, or -1 (a key whose signature would not be 256 bytes is
 * refused before it is used). */
int dbkdm_sign_default(dbetm *etm, void *value, const unsigned char *in, int length, unsigned char *out);

/* ---- Trust sources -------------------------------------------------------------
 * The trusted root is a certificate file chosen by the host and pinned by the
 * SHA-256 of its bytes (none is built in); the certificate folders lie below
 * a base folder, "/korvel/etc/certs" unless the host sets another. Files and
 * folders that others may write are skipped. */

#define DBKDM_TRUST_BASE_DEFAULT "/korvel/etc/certs"
#define DBKDM_PIN_HEX_LEN 64 /* a SHA-256 pin in hexadecimal */
#define DBKDM_TRUST_ROOT_MAX (1024 * 1024)

/* dbkdm_set_trust_root sets the trusted root file and its SHA-256 pin in
 * hexadecimal (NULL path removes it); returns 0, or -1 for a pin that is not
 * 64 hexadecimal digits. */
ZOVADU_NODISCARD int dbkdm_set_trust_root(const char *path, const char *sha256_hex);
/* dbkdm_set_trust_base sets the base folder of the certificate folders (NULL
 * restores the default); returns 0, or -1 for a text too long for a path. */
ZOVADU_NODISCARD int dbkdm_set_trust_base(const char *folder);
/* dbkdm_builtin_ok returns 1 when a source passes its guard, else 0: with a
 * check value, a regular file not writable by others whose SHA-256 is that
 * hexadecimal pin; without one, a folder not writable by others. */
int dbkdm_builtin_ok(const char *source, const char *check);
/* dbkdm_add_trusted adds the trusted folders and the trusted root that pass
 * their guards; returns 0. */
int dbkdm_add_trusted(dbcert_list *list);
/* dbkdm_add_revoked adds the revoked-certificate folders; returns 0. */
int dbkdm_add_revoked(dbcert_list *list);
/* dbkdm_add_revoked_keys adds the revoked-key folders; returns 0. */
int dbkdm_add_revoked_keys(dbcert_list *list);
/* dbkdm_trusted_list returns a new list filled by dbkdm_add_trusted, or NULL. */
ZOVADU_NODISCARD dbcert_list *dbkdm_trusted_list(void);
/* dbkdm_revoked_list returns a new list filled by dbkdm_add_revoked, or NULL. */
ZOVADU_NODISCARD dbcert_list *dbkdm_revoked_list(void);
/* dbkdm_revoked_key_list returns a new list filled by dbkdm_add_revoked_keys, or NULL. */
ZOVADU_NODISCARD dbcert_list *dbkdm_revoked_key_list(void);

#ifdef __cplusplus
}
#endif

#endif
