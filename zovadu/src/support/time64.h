/* zovadu: calendar conversions over signed 64-bit seconds since 1970-01-01 UTC,
 * for dates outside the 32-bit time_t range (1901-2038). UTC conversions use
 * proleptic Gregorian arithmetic; local-time conversions map the year onto a
 * year in 1971-2037 with the same calendar and let the platform do the rest. */
#ifndef ZOVADU_TIME64_H
#define ZOVADU_TIME64_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t Time64_T;

#define TIME64_MIN_SAFE_YEAR 1971
#define TIME64_MAX_SAFE_YEAR 2037
#define TIME64_SOLAR_CYCLE_LENGTH 28

/* Broken-down UTC time (tm_mon 0-11, tm_year since 1900) to seconds; the
 * fields are not normalised. */
Time64_T time64_timegm(const struct tm *tm);

/* NULL with errno EOVERFLOW when the year does not fit tm_year. */
struct tm *time64_gmtime_r(const Time64_T *t, struct tm *p);
struct tm *time64_gmtime(const Time64_T *t);

struct tm *time64_localtime_r(const Time64_T *t, struct tm *local);
struct tm *time64_localtime(const Time64_T *t);

/* Broken-down local time to seconds; the caller's record is not changed. */
Time64_T time64_mktime(const struct tm *tm);
Time64_T time64_timelocal(const struct tm *tm);

/* "Thu Jan  1 00:00:00 1970\n"; the buffer holds at least 26 bytes.
 * NULL when tm_wday or tm_mon is out of range, or (errno EOVERFLOW) when the
 * text does not fit 26 bytes, as for a year beyond 9999. */
char *time64_asctime_r(const struct tm *tm, char *buffer);
char *time64_asctime(const struct tm *tm);
char *time64_ctime_r(const Time64_T *t, char *buffer);
char *time64_ctime(const Time64_T *t);

/* A year in 1971-2037 with the same leap status and January 1 weekday. */
int time64_safe_year(int64_t year);

/* Aborts with a "failed assertion" line when the record is inconsistent. */
void time64_check_tm(const struct tm *tm);
/* NULL source: every field of the destination becomes 0. */
void time64_copy_tm(const struct tm *src, struct tm *dest);
int time64_valid_wday(const struct tm *tm);
int time64_valid_mon(const struct tm *tm);
struct tm *time64_fake_localtime_r(const time_t *t, struct tm *result);

#ifdef __cplusplus
}
#endif

#endif
