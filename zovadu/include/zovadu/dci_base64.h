/* zovadu: base64 (RFC 4648 standard alphabet, "=" padding, no line breaks). */
#ifndef ZOVADU_DCI_BASE64_H
#define ZOVADU_DCI_BASE64_H

#ifdef __cplusplus
extern "C" {
#endif

/* New zero-terminated text (release with free); "" for a count of 0 or less;
 * NULL when the buffer cannot be allocated. */
char *dci_base64_encode(const unsigned char *data, int count);

/* Strict decoder: white space is skipped, a group must start with two
 * characters of the alphabet, decoding ends after a group whose third or
 * fourth character is not in the alphabet. Fails (-1, count 0) on a malformed
 * group or when `capacity` cannot hold the next group's bytes; 0 on success.
 * `count` may be NULL. */
int dci_base64_decode(unsigned char *out, int *count, const char *text, int capacity);

/* Lenient decoder: stops quietly at the first character that does not belong.
 * The caller provides 3 bytes per started group of 4 significant characters
 * plus 1. Always returns 0; `count` (may be NULL) receives the data bytes. */
int dci_base64_decode_all(unsigned char *out, int *count, const char *text);

#ifdef __cplusplus
}
#endif

#endif
