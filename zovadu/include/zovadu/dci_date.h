/* zovadu: ISO 8601 date texts (YYYY-MM-DDThh:mm:ss+hh:mm) and the library clock. */
#ifndef ZOVADU_DCI_DATE_H
#define ZOVADU_DCI_DATE_H

#include <stdint.h>
#include <time.h>

#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Length of the written form without its terminator; buffers need 26 bytes. */
#define DCI_DATE_TEXT_LEN 25
#define DCI_DATE_BUFFER_SIZE 26

typedef struct dci_date {
    int32_t year;
    int32_t month;  /* 1-12 */
    int32_t day;    /* 1-31 */
    int32_t hour;   /* 0-23 */
    int32_t minute; /* 0-59 */
    int32_t second; /* 0-59 */
    int32_t offset; /* seconds east of UTC */
} dci_date;

/* dci_date_parse reads an ISO 8601 text into its fields; returns 0, or -1
 * for a text that is not one. */
ZOVADU_NODISCARD int dci_date_parse(const char *text, dci_date *d);
/* dci_date_normalize writes the text's instant in the 25-character form into
 * a buffer of DCI_DATE_BUFFER_SIZE bytes; returns 0, or -1. */
ZOVADU_NODISCARD int dci_date_normalize(const char *text, char *buffer);
/* dci_date_to_time returns the text's instant in seconds since 1970, or -1. */
time_t dci_date_to_time(const char *text);
/* dci_date_to_time64 returns the instant as 64-bit seconds, or -1. */
int64_t dci_date_to_time64(const char *text);

/* dci_date_format writes the instant with the offset and returns the buffer;
 * buffer NULL: a new 64-byte heap buffer (free()) is returned. NULL when no
 * buffer can be had, or when the instant has no 25-character written form (a
 * year beyond 9999, an offset of 100 hours or more); a caller's buffer is then
 * left untouched. dci_date_normalize gives -1 for such a date. */
char *dci_date_format(time_t t, char *buffer, int offset);
char *dci_date_format64(int64_t t, char *buffer, int offset);
char *dci_date_format_local(time_t t, char *buffer);
char *dci_date_format64_local(int64_t t, char *buffer);

time_t dci_date_now(void);
time_t dci_date_now_utc(void);
char *dci_date_now_text(char *buffer);
const char *dci_date_now_text_static(void);
char *dci_date_now_local_text(char *buffer);
const char *dci_date_now_local_text_static(void);

int dci_date_tz_offset(void);
int dci_date_local_offset(void);
void *dci_date_echo(void *p);

#ifdef __cplusplus
}
#endif

#endif
