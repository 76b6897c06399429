/* zovadu: RFC 4122 UUIDs as 16 bytes and as "urn:uuid:" text. */
#ifndef ZOVADU_DCI_UUID_H
#define ZOVADU_DCI_UUID_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DCI_UUID_URN_PREFIX "urn:uuid:"
#define DCI_UUID_URN_LEN 45   /* "urn:uuid:" + 36 */
#define DCI_UUID_URN_SIZE 46  /* with the terminator */
#define DCI_UUID_TEXT_LEN 36  /* 8-4-4-4-12 */

/* Reads up to n bytes from hexadecimal digit pairs (a leading "urn:uuid:" and
 * any separators are skipped). Returns the count written, or -1 after a
 * message when a pair is broken. */
int dci_uuid_from_hex(unsigned char *out, const char *text, int n);
int dci_uuid_from_urn(unsigned char out[16], const char *text);

/* 0 for a 36-character 8-4-4-4-12 text (either case), else -1. */
int dci_uuid_validate(const char *text);
unsigned char *dci_uuid_parse(unsigned char out[16], const char *text);

/* buffer: at least 46 bytes. */
char *dci_uuid_to_urn(char *buffer, const unsigned char uuid[16]);
int dci_uuid_format_urn(char *buffer, const unsigned char uuid[16]);
const char *dci_uuid_to_urn_static(const unsigned char uuid[16]);

/* A random version-4 UUID. */
unsigned char *dci_uuid_generate(unsigned char out[16]);

/* Rewrites a "urn:uuid:" text in place in lower case; NULL (text unchanged)
 * when it is not one. */
char *dci_uuid_normalize_urn(char *text);

#ifdef __cplusplus
}
#endif

#endif
