/* zovadu: content-key files, one 32-byte file per 16-byte key in the key
 * directory (plain or wrapped with AES-128 under the library's wrapping key),
 * plus the older form holding only the 16 raw key bytes. */
#ifndef ZOVADU_KEY_STORAGE_H
#define ZOVADU_KEY_STORAGE_H

#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KEY_STORAGE_KEY_BYTES 16 /* a content key and the wrapping key */
#define KEY_STORAGE_COOKIE 0x30052005u
#define KEY_STORAGE_VERSION 1u
#define KEY_STORAGE_TYPE_PLAIN 0u
#define KEY_STORAGE_TYPE_WRAPPED 12u
#define KEY_STORAGE_FILE_SIZE 32
#define KEY_STORAGE_MAX_PATH 255

/* key_storage_set_dir sets the key directory, a plain prefix ("/keys/" with its trailing slash).
 * NULL means the working directory. Returns 0, or -1 when the text is longer
 * than 255 characters: the directory is then unusable (every key operation
 * fails) until a valid one is set. */
ZOVADU_NODISCARD int key_storage_set_dir(const char *dir);

/* key_storage_set_wrapping_key installs the 16-byte AES-128 wrapping key of wrapped files, a setting of the host
 * (there is no built-in value). The library keeps a copy, never prints it,
 * and wipes it when it is replaced, on NULL and in dci_cleanup. Without one,
 * creating or loading a wrapped file fails. */
void key_storage_set_wrapping_key(const unsigned char key[KEY_STORAGE_KEY_BYTES]);

/* Key ids are "urn:uuid:" followed by a UUID, or a bare UUID; any other text
 * is refused before a file name is made from it. */
/* key_storage_exists returns 1 when a key file (either form) exists for the
 * key id, else 0. */
int key_storage_exists(const char *key_id);
/* key_storage_load_plaintext reads a plain key file into `key`; returns 0, or
 * -1 when it is missing, malformed or not plain. */
ZOVADU_NODISCARD int key_storage_load_plaintext(unsigned char key[KEY_STORAGE_KEY_BYTES], const char *key_id);
/* key_storage_load reads a plain, wrapped or legacy key file into `key`;
 * returns 0, or -1 on any failure. */
ZOVADU_NODISCARD int key_storage_load(unsigned char key[KEY_STORAGE_KEY_BYTES], const char *key_id);
/* key_storage_create_encrypted writes a wrapped key file; returns 0, or -1. */
ZOVADU_NODISCARD int key_storage_create_encrypted(const unsigned char key[KEY_STORAGE_KEY_BYTES], const char *key_id);
/* key_storage_create_plaintext writes a plain key file; returns 0, or -1. */
ZOVADU_NODISCARD int key_storage_create_plaintext(const unsigned char key[KEY_STORAGE_KEY_BYTES], const char *key_id);

#ifdef __cplusplus
}
#endif

#endif
