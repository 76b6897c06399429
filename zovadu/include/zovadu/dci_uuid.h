/* zovadu: RFC 4122 UUIDs as 16 bytes and as "urn:uuid:" text. */
#ifndef ZOVADU_DCI_UUID_H
#define ZOVADU_DCI_UUID_H

#include <stddef.h>

#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DCI_UUID_BYTES 16 /* a UUID in binary form */
#define DCI_UUID_URN_PREFIX "urn:uuid:"
#define DCI_UUID_URN_LEN 45  /* "urn:uuid:" + 36 */
#define DCI_UUID_URN_SIZE 46 /* with the terminator */
#define DCI_UUID_TEXT_LEN 36 /* 8-4-4-4-12 */

/* dci_uuid_from_hex reads up to n bytes from hexadecimal digit pairs (a leading "urn:uuid:" and
 * any separators are skipped). Returns the count written, or -1 after a
 * message when a pair is broken. */
int dci_uuid_from_hex(unsigned char *out, const char *text, int n);
/* dci_uuid_from_urn reads 16 bytes from a "urn:uuid:" text; returns the count
 * written, or -1. */
int dci_uuid_from_urn(unsigned char out[DCI_UUID_BYTES], const char *text);

/* dci_uuid_validate returns 0 for a 36-character 8-4-4-4-12 text (either case), else -1. */
ZOVADU_NODISCARD int dci_uuid_validate(const char *text);
/* dci_uuid_parse reads a UUID text into 16 bytes; returns `out`, or NULL. */
ZOVADU_NODISCARD unsigned char *dci_uuid_parse(unsigned char out[DCI_UUID_BYTES], const char *text);

/* dci_uuid_to_urn writes the "urn:uuid:" text into a buffer of
 * DCI_UUID_URN_SIZE bytes; returns the buffer. */
char *dci_uuid_to_urn(char *buffer, const unsigned char uuid[DCI_UUID_BYTES]);
/* dci_uuid_format_urn writes the same text; returns its length. */
int dci_uuid_format_urn(char *buffer, const unsigned char uuid[DCI_UUID_BYTES]);
/* dci_uuid_to_urn_static returns the text in a process-wide buffer. */
const char *dci_uuid_to_urn_static(const unsigned char uuid[DCI_UUID_BYTES]);

/* dci_uuid_generate fills `out` with a random version-4 UUID; returns `out`. */
unsigned char *dci_uuid_generate(unsigned char out[DCI_UUID_BYTES]);

/* dci_uuid_normalize_urn rewrites a "urn:uuid:" text in place in lower case; NULL (text unchanged)
 * when it is not one. */
char *dci_uuid_normalize_urn(char *text);

#ifdef __cplusplus
}
#endif

#endif
