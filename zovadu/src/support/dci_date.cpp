/*
 * Parses and writes the ISO 8601 form YYYY-MM-DDThh:mm:ss±hh:mm and converts it to and from
 * seconds since 1970. dci_date_parse fills a dci_date with the fields and an offset in seconds
 * east of UTC, taken from the text's sign, a trailing 'Z' or the local time zone. The conversions
 * subtract that offset from the fields read as UTC to get the instant. The format functions shift
 * an instant by the offset, break it down as UTC and write it through write_date, into a caller's
 * buffer or a new heap buffer. The *_static variants write into file-level buffers that every
 * caller shares.
 */
#include <zovadu/dci_date.h>
#include "dci_date_private.h"
#include "time64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace {

const size_t kHeapBufferSize = 64;
// Filled by dci_date_now_text_static and dci_date_now_local_text_static; each call overwrites the
// text the last call returned.
char g_now_text[64];
char g_now_local_text[64];

/* Broken-down time of the parsed fields; years from 2038 on are taken as 2037
 * so that the platform's 32-bit-era conversions stay in range. */
struct tm clamped_tm(const dci_date &d)
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    // A year of 2050 is read as 2037 here, so an offset computed from this tm follows the zone
    // rules of 2037.
    tm.tm_year = (d.year >= 2038 ? 2037 : d.year) - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // A value of -1 lets mktime decide itself whether daylight saving applies to these fields.
    tm.tm_isdst = -1;
    return tm;
}

/* The written form; offsets of -59 seconds or more take the '+' sign. A date
 * whose text would not be the 25 characters of the form (a year beyond four
 * digits, an offset of 100 hours or more) is not written: false, buffer
 * untouched, rather than a cut text that names another instant. */
bool write_date(char *buffer, long long year, int month, int day, int hour, int minute, int second, long long offset,
                bool plus_from_minus59)
{
    // Offsets from -59 to -1 second round to zero minutes. With plus_from_minus59 they are written
    // as "+00:00", because magnitude stays negative and both fields divide to 0. An offset of
    // -3600 is written as "-01:00".
    const bool plus = plus_from_minus59 ? offset >= -59 : offset >= 0;
    const long long magnitude = plus ? offset : -offset;
    char text[96];
    // The text is first formatted into a 96-byte local, so an oversized result never reaches the
    // caller's buffer before its length is checked.
    const int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", year, month, day,
                                hour, minute, second, plus ? '+' : '-', magnitude / 3600, (magnitude / 60) % 60);
    if (n != DCI_DATE_TEXT_LEN)
        return false;
    std::memcpy(buffer, text, DCI_DATE_BUFFER_SIZE);
    return true;
}

/* A caller's buffer or a new heap buffer. */
char *obtain_buffer(char *buffer, bool *allocated)
{
    *allocated = false;
    if (buffer != nullptr)
        return buffer;
    char *heap = static_cast<char *>(std::malloc(kHeapBufferSize));
    if (heap == nullptr)
        return nullptr;
    *allocated = true;
    return heap;
}

/* Writes the date of tm with the offset; NULL (and a heap buffer released)
 * when it has no 25-character written form. */
char *format_tm(const struct tm &tm, char *buffer, bool allocated, long long offset)
{
    // The offset is only written into the text here; callers have already shifted the instant, so
    // tm holds the wall clock at that offset.
    if (write_date(buffer, static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                   tm.tm_sec, offset, true))
        return buffer;
    if (allocated)
        std::free(buffer);
    return nullptr;
}

} // namespace

bool dci_date_detail::instantOf(const char *text, Time64_T &out)
{
    dci_date d;
    if (text == nullptr || dci_date_parse(text, &d) != 0)
        return false;
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    // The year is not clamped and the conversion is 64-bit, so years after 2037 keep their real
    // instant, unlike dci_date_to_time.
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // Subtracting the offset turns local fields into UTC: fields with offset 7200 (+02:00) give an
    // instant 7200 seconds earlier than the same fields read as UTC.
    out = time64_timegm(&tm) - d.offset;
    return true;
}

extern "C" {

int dci_date_parse(const char *text, dci_date *d)
{
    if (text == nullptr || d == nullptr)
        return -1;
    const size_t len = std::strlen(text);
    // The separators are checked by position first, because sscanf's %02d skips spaces and accepts
    // single digits, so sscanf alone would take other layouts.
    if (len < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return -1;

    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%04d-%02d-%02dT%02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    // The day is checked only against 31, not against the length of its month.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59)
        return -1;

    d->year = year;
    d->month = month;
    d->day = day;
    d->hour = hour;
    d->minute = minute;
    d->second = second;

    size_t start = 19;
    // Only a fraction of exactly three digits moves the offset's position from 19 to 23. With a
    // fraction of any other length the sign is not found, and the text falls to the 'Z' or
    // local-zone branch.
    if (len >= 25 && text[19] == '.' && (text[23] == '+' || text[23] == '-'))
        start = 23;

    if (len >= 25 && (text[start] == '+' || text[start] == '-')) {
        int hh = 0;
        int mm = 0;
        /* Only read fields that begin inside the text. */
        if (start + 1 <= len && std::sscanf(text + start + 1, "%02d", &hh) != 1)
            hh = 0;
        if (start + 4 <= len && std::sscanf(text + start + 4, "%02d", &mm) != 1)
            mm = 0;
        // An offset of "+05:30" gives hh 5 and mm 30, so (5 * 60 + 30) * 60 = 19800 seconds.
        const int offset = (hh * 60 + mm) * 60;
        d->offset = text[start] == '-' ? -offset : offset;
    } else if (text[len - 1] == 'Z') {
        d->offset = 0;
    } else {
        // A text with neither a sign nor 'Z' is read as local wall-clock time. Reading the fields
        // as UTC and as local time differ by the zone's offset, for example 3600 for a zone one
        // hour ahead of UTC.
        struct tm as_utc = clamped_tm(*d);
        struct tm as_local = as_utc;
        const time_t utc = timegm(&as_utc);
        const time_t local = mktime(&as_local);
        d->offset = static_cast<int32_t>(utc - local);
    }
    return 0;
}

int dci_date_normalize(const char *text, char *buffer)
{
    dci_date d;
    if (buffer == nullptr || dci_date_parse(text, &d) != 0)
        return -1;
    // With plus_from_minus59 false, only offsets of zero and above take '+', so an offset of -30
    // seconds is written as "-00:00".
    if (!write_date(buffer, d.year, d.month, d.day, d.hour, d.minute, d.second, d.offset, false))
        return -1;
    return 0;
}

time_t dci_date_to_time(const char *text)
{
    dci_date d;
    if (dci_date_parse(text, &d) != 0)
        return -1;
    struct tm tm = clamped_tm(d);
    tm.tm_isdst = 0;
    /* The instant, not the wall-clock fields, must not lie before 1970:
     * 1970-01-01T00:00:00Z written as 1969-12-31T19:00:00-05:00 is 0. */
    const time_t t = timegm(&tm) - d.offset;
    // A text that does not parse and an instant before 1970 both give -1.
    return t < 0 ? -1 : t;
}

int64_t dci_date_to_time64(const char *text)
{
    Time64_T t = 0;
    if (!dci_date_detail::instantOf(text, t))
        return -1;
    return t < 0 ? -1 : t;
}

char *dci_date_format64(int64_t t, char *buffer, int offset)
{
    bool allocated = false;
    char *out = obtain_buffer(buffer, &allocated);
    if (out == nullptr)
        return nullptr;
    int64_t shifted = 0;
    struct tm tm;
    // Only whole minutes of the offset shift the instant, matching the hh:mm that the text shows:
    // 3630 shifts by 3600 and is written as "+01:00". An instant near the int64 limit gives NULL
    // instead of wrapping around.
    if (__builtin_add_overflow(t, static_cast<int64_t>(offset / 60) * 60, &shifted)
        || time64_gmtime_r(&shifted, &tm) == nullptr) {
        if (allocated)
            std::free(out);
        return nullptr;
    }
    return format_tm(tm, out, allocated, offset);
}

char *dci_date_format(time_t t, char *buffer, int offset)
{
    bool allocated = false;
    char *out = obtain_buffer(buffer, &allocated);
    if (out == nullptr)
        return nullptr;
    time_t shifted = 0;
    struct tm tm;
    if (__builtin_add_overflow(t, static_cast<time_t>(offset / 60) * 60, &shifted)
        || gmtime_r(&shifted, &tm) == nullptr) {
        if (allocated)
            std::free(out);
        return nullptr;
    }
    return format_tm(tm, out, allocated, offset);
}

char *dci_date_format_local(time_t t, char *buffer)
{
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        return nullptr;
    const time_t as_utc = timegm(&local);
    // The local offset is the local fields read as UTC minus the instant, truncated to whole
    // minutes.
    const int offset = static_cast<int>((as_utc - t) / 60 * 60);
    return dci_date_format(t, buffer, offset);
}

char *dci_date_format64_local(int64_t t, char *buffer)
{
    struct tm local;
    if (time64_localtime_r(&t, &local) == nullptr)
        return nullptr;
    const int64_t as_utc = time64_timegm(&local);
    const int offset = static_cast<int>((as_utc - t) / 60 * 60);
    return dci_date_format64(t, buffer, offset);
}

time_t dci_date_now(void)
{
    return time(nullptr);
}

// Same clock as dci_date_now. dci_init installs this function as the default time callback.
time_t dci_date_now_utc(void)
{
    return time(nullptr);
}

char *dci_date_now_text(char *buffer)
{
    return dci_date_format(dci_date_now_utc(), buffer, 0);
}

const char *dci_date_now_text_static(void)
{
    struct tm tm;
    const time_t now = dci_date_now_utc();
    if (gmtime_r(&now, &tm) == nullptr)
        return nullptr;
    // The static buffer is passed as not allocated, so format_tm never frees it even when writing
    // fails.
    return format_tm(tm, g_now_text, false, 0);
}

char *dci_date_now_local_text(char *buffer)
{
    return dci_date_format_local(dci_date_now_utc(), buffer);
}

const char *dci_date_now_local_text_static(void)
{
    // The text is built in a local buffer first, so g_now_local_text changes only when a complete
    // text was produced.
    char text[DCI_DATE_BUFFER_SIZE];
    if (dci_date_now_local_text(text) == nullptr)
        return nullptr;
    std::memcpy(g_now_local_text, text, sizeof text);
    return g_now_local_text;
}

int dci_date_tz_offset(void)
{
    // tzset makes localtime_r follow the current TZ setting. The result is in seconds east of UTC,
    // and 0 when local conversion fails.
    tzset();
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return static_cast<int>(timegm(&local) - now);
}

int dci_date_local_offset(void)
{
    return dci_date_tz_offset();
}

void *dci_date_echo(void *p)
{
    return p;
}

} /* extern "C" */
