/*
 * Converts between 64-bit second counts and broken-down dates, so that dates outside a 32-bit
 * time_t still work. UTC is done by counting days from 1970, with jumps of whole 400-year
 * Gregorian cycles. Local time maps a year outside 1970-2037 to a table year that the platform's
 * localtime_r or mktime can handle, then puts the real year back. The asctime and ctime functions
 * format the result. The variants without _r share g_static_tm and g_static_text, so each such
 * call overwrites the result of the one before.
 */
#include "time64.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Unlike assert, this check stays on under NDEBUG: a false condition always reports and aborts.
#define TIME64_ASSERT(cond) ((cond) ? (void)0 : time64_assert_failed(__FILE__, __LINE__, #cond))

// Prints file, line and the failed condition to stderr, flushes, then aborts; it never returns.
[[noreturn]] void time64_assert_failed(const char *file, unsigned line, const char *text)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, text);
    std::fflush(stderr);
    std::abort();
}

// Indexed by is_leap's 0 or 1 result, as are the two month tables below.
const int length_of_year[2] = {365, 366};

const int days_in_month[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Day of the year on which each month starts; for example, March starts on day 60 in a leap year
// and day 59 otherwise.
const int julian_days_by_month[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Indexed by time64_safe_year's year_cycle, 0 to 27; this table serves years after 1970, the next
// one the rest.
const int safe_years_high[TIME64_SOLAR_CYCLE_LENGTH] = {
    2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029,
    2030, 2031, 2032, 2033, 2034, 2035, 2036, 2037, 2010, 2011, 2012, 2013, 2014, 2015,
};

const int safe_years_low[TIME64_SOLAR_CYCLE_LENGTH] = {
    1996, 1997, 1998, 1971, 1972, 1973, 1974, 1975, 1976, 1977, 1978, 1979, 1980, 1981,
    1982, 1983, 1984, 1985, 1986, 1987, 1988, 1989, 1990, 1991, 1992, 1993, 1994, 1995,
};

// 400 Gregorian years always hold exactly 146097 days, so whole cycles can be added or removed
// without walking through them.
const int64_t days_in_gregorian_cycle = 146097;
const int64_t years_in_gregorian_cycle = 400;
/* 2008-01-01 is day 13879 after 1970-01-01. */
const int64_t cheat_days = 13879;
// tm_year of 2008: time64_gmtime_r starts there for days past cheat_days, which shortens its year
// loop.
const int64_t cheat_years = 108;

/* Leap test on a tm_year value (years since 1900). */
inline int is_leap(int64_t tm_year)
{
    // For example, tm_year 100 (2000) is leap, tm_year 200 (2100) is not.
    const int64_t y = tm_year + 1900;
    return (y % 400 == 0 || (y % 4 == 0 && y % 100 != 0)) ? 1 : 0;
}

#define IS_LEAP(n) is_leap(n)

const int SOLAR_CYCLE_LENGTH = TIME64_SOLAR_CYCLE_LENGTH;
const int MIN_SAFE_YEAR = TIME64_MIN_SAFE_YEAR;
const int MAX_SAFE_YEAR = TIME64_MAX_SAFE_YEAR;

inline bool is_exception_century(int64_t year)
{
    return year % 100 == 0 && year % 400 != 0;
}

// Shared results of time64_gmtime, time64_localtime, time64_asctime and time64_ctime: not
// reentrant.
struct tm g_static_tm;
char g_static_text[64];

/* Days from 1970-01-01 to January 1 of the given tm_year. */
int64_t days_to_year(int64_t tm_year)
{
    // A zeroed tm on January 1 at midnight: time64_timegm ignores time zones, so the division by
    // 86400 is exact.
    struct tm jan1;
    std::memset(&jan1, 0, sizeof jan1);
    jan1.tm_mday = 1;
    jan1.tm_year = static_cast<int>(tm_year);
    return time64_timegm(&jan1) / 86400;
}

char *format_asctime(const struct tm *tm, char *buffer, size_t size)
{
    // Both fields index the name strings below, so out-of-range values are refused before
    // formatting.
    if (!time64_valid_wday(tm) || !time64_valid_mon(tm))
        return nullptr;
    /* Formatted aside first: a text that does not fit (a year beyond four
     * digits in a 26-byte buffer) is refused like the platform's asctime_r
     * does, with EOVERFLOW, rather than cut. */
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld\n",
                                &"SunMonTueWedThuFriSat"[3 * tm->tm_wday],
                                &"JanFebMarAprMayJunJulAugSepOctNovDec"[3 * tm->tm_mon], tm -> tm_mday, tm -> tm_hour,
                                tm -> tm_min, tm -> tm_sec, static_cast<long long>(tm->tm_year) + 1900);
    // For example, year 10000 gives 26 characters plus the NUL byte, so it is refused in a 26-byte
    // buffer.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        errno = EOVERFLOW;
        return nullptr;
    }
    std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
    return buffer;
}

} // namespace

extern "C" {

// Aborts through TIME64_ASSERT on the first field out of range; tm_sec allows up to 61 for leap
// seconds.
void time64_check_tm(const struct tm *tm)
{
    TIME64_ASSERT(tm->tm_sec >= 0);
    TIME64_ASSERT(tm->tm_sec <= 61);
    TIME64_ASSERT(tm->tm_min >= 0);
    TIME64_ASSERT(tm->tm_min <= 59);
    TIME64_ASSERT(tm->tm_hour >= 0);
    TIME64_ASSERT(tm->tm_hour <= 23);
    TIME64_ASSERT(tm->tm_mday >= 1);
    /* The month is range-checked first so the table look-up stays in bounds. */
    TIME64_ASSERT(tm->tm_mon >= 0);
    TIME64_ASSERT(tm->tm_mon <= 11);
    TIME64_ASSERT(tm->tm_mday <= days_in_month[IS_LEAP(tm->tm_year)][tm->tm_mon]);
    TIME64_ASSERT(tm->tm_wday >= 0);
    TIME64_ASSERT(tm->tm_wday <= 6);
    TIME64_ASSERT(tm->tm_yday >= 0);
    TIME64_ASSERT(tm->tm_yday <= length_of_year[IS_LEAP(tm->tm_year)]);
}

// A null source gives an all-zero tm.
void time64_copy_tm(const struct tm *src, struct tm *dest)
{
    if (src == nullptr)
        std::memset(dest, 0, sizeof *dest);
    else
        *dest = *src;
}

int time64_valid_wday(const struct tm *tm)
{
    return (tm->tm_wday >= 0 && tm->tm_wday <= 6) ? 1 : 0;
}

int time64_valid_mon(const struct tm *tm)
{
    return (tm->tm_mon >= 0 && tm->tm_mon <= 11) ? 1 : 0;
}

// Takes the tm as UTC. Only the month is normalized; out-of-range day, hour, minute and second
// values simply add linearly.
Time64_T time64_timegm(const struct tm *tm)
{
    int64_t year = tm->tm_year;
    int64_t mon = tm->tm_mon;
    /* A month outside 0-11 moves the year, so the table look-up stays in bounds. */
    if (mon < 0 || mon > 11) {
        // C++ division truncates toward zero: tm_mon 13 gives shift 1 and month 1; tm_mon -1 gives
        // month -1, corrected to 11 with shift -1.
        int64_t shift = mon / 12;
        mon %= 12;
        if (mon < 0) {
            mon += 12;
            --shift;
        }
        year += shift;
    }
    int64_t days = 0;
    // Removes whole 400-year cycles so the year loop stays short; leap status is unchanged by the
    // shift, so the month table still fits. For example, tm_year 1000 gives cycles 2, year 200 and
    // 292194 days.
    if (year > 100 || year < -300) {
        const int64_t cycles = (year - 100) / years_in_gregorian_cycle;
        year -= cycles * years_in_gregorian_cycle;
        days += cycles * days_in_gregorian_cycle;
    }
    if (year > 70) {
        for (int64_t y = 70; y < year; ++y)
            days += length_of_year[is_leap(y)];
    } else if (year < 70) {
        for (int64_t y = 69; y >= year; --y)
            days -= length_of_year[is_leap(y)];
    }
    days += julian_days_by_month[is_leap(year)][mon];
    days += tm->tm_mday - 1;
    return days * 86400 + static_cast<int64_t>(tm->tm_hour) * 3600 + static_cast<int64_t>(tm->tm_min) * 60 + tm->tm_sec;
}

struct tm *time64_gmtime_r(const Time64_T *t, struct tm *p)
{
    TIME64_ASSERT(p != NULL);
    const int64_t time = *t;
    // Values that fit in 32 bits go to the platform's gmtime_r; larger ones are broken down here.
    if (time >= -2147483647LL && time <= 2147483647LL) {
        const time_t small = static_cast<time_t>(time);
        struct tm result;
        if (gmtime_r(&small, &result) == nullptr)
            return nullptr;
        time64_copy_tm(&result, p);
        time64_check_tm(p);
        return p;
    }

    // The remainders share the sign of time, so negative ones borrow from the next unit. For
    // example, time -1 gives sec 59, min 59, hour 23 and days -1.
    int64_t sec = time % 60;
    int64_t min = (time / 60) % 60;
    int64_t hour = (time / 3600) % 24;
    int64_t days = time / 86400;
    if (sec < 0) {
        sec += 60;
        --min;
    }
    if (min < 0) {
        min += 60;
        --hour;
    }
    if (hour < 0) {
        hour += 24;
        --days;
    }

    // Day 0, 1970-01-01, was a Thursday (4).
    int64_t wday = (days + 4) % 7;
    if (wday < 0)
        wday += 7;

    int64_t year = 70;
    int64_t m = days;
    if (m >= cheat_days) {
        year = cheat_years;
        m -= cheat_days;
    }

    int leap;
    int mon;
    // Going forward, m becomes the 0-based day within the month once whole cycles, years and
    // months are removed.
    if (m >= 0) {
        const int64_t cycles = m / days_in_gregorian_cycle;
        m -= cycles * days_in_gregorian_cycle;
        year += cycles * years_in_gregorian_cycle;
        leap = is_leap(year);
        while (m >= length_of_year[leap]) {
            m -= length_of_year[leap];
            ++year;
            leap = is_leap(year);
        }
        mon = 0;
        while (m >= days_in_month[leap][mon]) {
            m -= days_in_month[leap][mon];
            ++mon;
        }
    } else {
        // Going backward, m is a negative offset from January 1 of year+1. For example, days -1
        // ends with year 69, month 11 and m -1 + 31 = 30, so December 31, 1969.
        --year;
        const int64_t cycles = m / days_in_gregorian_cycle + 1;
        if (cycles != 0) {
            m -= cycles * days_in_gregorian_cycle;
            year += cycles * years_in_gregorian_cycle;
        }
        leap = is_leap(year);
        while (m < -static_cast<int64_t>(length_of_year[leap])) {
            m += length_of_year[leap];
            --year;
            leap = is_leap(year);
        }
        mon = 11;
        while (m < -static_cast<int64_t>(days_in_month[leap][mon])) {
            m += days_in_month[leap][mon];
            --mon;
        }
        m += days_in_month[leap][mon];
    }

    // tm_year is an int, so years beyond its range fail with EOVERFLOW.
    if (year < INT_MIN || year > INT_MAX) {
        errno = EOVERFLOW;
        return nullptr;
    }
    p->tm_year = static_cast<int>(year);
    p->tm_mon = mon;
    p->tm_mday = static_cast<int>(m) + 1;
    p->tm_yday = julian_days_by_month[leap][mon] + static_cast<int>(m);
    p->tm_hour = static_cast<int>(hour);
    p->tm_min = static_cast<int>(min);
    p->tm_sec = static_cast<int>(sec);
    p->tm_wday = static_cast<int>(wday);
    p->tm_isdst = 0;
    time64_check_tm(p);
    return p;
}

struct tm *time64_gmtime(const Time64_T *t)
{
    return time64_gmtime_r(t, &g_static_tm);
}

// Years from TIME64_MIN_SAFE_YEAR to TIME64_MAX_SAFE_YEAR pass through unchanged. Others are
// placed in the 28-year solar cycle, corrected for the century years skipped from 2000, and looked
// up in the high or low table.
int time64_safe_year(int64_t year)
{
    if (year >= TIME64_MIN_SAFE_YEAR && year <= TIME64_MAX_SAFE_YEAR)
        return static_cast<int>(year);

    int64_t diff = year - 2000;
    if (year > 2000)
        --diff;
    const int64_t exceptions = diff / 100 - diff / 400;

    int64_t year_cycle = year + 16 * exceptions;
    if (year < TIME64_MIN_SAFE_YEAR)
        year_cycle -= 8;
    if (is_exception_century(year))
        year_cycle += 11;
    if (is_exception_century(year - 1))
        year_cycle += 17;

    year_cycle %= SOLAR_CYCLE_LENGTH;
    if (year_cycle < 0)
        year_cycle += SOLAR_CYCLE_LENGTH;
    TIME64_ASSERT(year_cycle >= 0);
    TIME64_ASSERT(year_cycle < SOLAR_CYCLE_LENGTH);

    int safe_y;
    if (year > 1970)
        safe_y = safe_years_high[year_cycle];
    else
        safe_y = safe_years_low[year_cycle];
    TIME64_ASSERT(safe_y <= MAX_SAFE_YEAR && safe_y >= MIN_SAFE_YEAR);
    return safe_y;
}

struct tm *time64_localtime_r(const Time64_T *t, struct tm *local_tm)
{
    struct tm *const local = local_tm;
    TIME64_ASSERT(local_tm != NULL);
    struct tm gm;
    std::memset(&gm, 0, sizeof gm);
    if (time64_gmtime_r(t, &gm) == nullptr)
        return nullptr;

    const int orig_year = gm.tm_year;
    // Only years outside 1970-2037 are swapped for a table year, so the rebuilt value fits the
    // platform's time_t.
    if (gm.tm_year > 2037 - 1900 || gm.tm_year < 1970 - 1900)
        gm.tm_year = time64_safe_year(static_cast<int64_t>(gm.tm_year) + 1900) - 1900;

    const time_t safe_time = static_cast<time_t>(time64_timegm(&gm));
    struct tm safe_date;
    if (localtime_r(&safe_time, &safe_date) == nullptr)
        return nullptr;
    time64_copy_tm(&safe_date, local);

    int64_t year = orig_year;
    // A zone offset can move the date across New Year: local December against UTC January gives
    // -11 months, which is one year back.
    const int month_diff = local->tm_mon - gm.tm_mon;
    if (month_diff == 11)
        --year; /* local time still in December of the previous year */
    if (month_diff == -11)
        ++year; /* local time already in January of the next year */
    if (year < INT_MIN || year > INT_MAX) {
        errno = EOVERFLOW;
        return nullptr;
    }
    local->tm_year = static_cast<int>(year);
    // The table year may be leap while the real one is not; day 365 is then clamped to 364.
    if (!is_leap(local->tm_year) && local->tm_yday == 365)
        local->tm_yday = 364;
    time64_check_tm(local);
    return local;
}

struct tm *time64_localtime(const Time64_T *t)
{
    return time64_localtime_r(t, &g_static_tm);
}

Time64_T time64_mktime(const struct tm *tm)
{
    struct tm copy;
    time64_copy_tm(tm, &copy);
    const int64_t year = static_cast<int64_t>(copy.tm_year) + 1900;
    // In range, the platform's mktime is used directly, with its -1 on failure passed through.
    if (year >= TIME64_MIN_SAFE_YEAR && year <= TIME64_MAX_SAFE_YEAR)
        return static_cast<Time64_T>(mktime(&copy));

    const int safe = time64_safe_year(year);
    copy.tm_year = safe - 1900;
    const int64_t t = static_cast<int64_t>(mktime(&copy));
    /* mktime may have carried the date into a neighbouring year; carry the
     * real year along by the same amount. */
    const int64_t carried = static_cast<int64_t>(copy.tm_year) + 1900 - safe;
    const int64_t target_tm_year = year + carried - 1900;
    const int64_t copy_tm_year = copy.tm_year;
    return t + (days_to_year(target_tm_year) - days_to_year(copy_tm_year)) * 86400;
}

Time64_T time64_timelocal(const struct tm *tm)
{
    return time64_mktime(tm);
}

char *time64_asctime_r(const struct tm *tm, char *buffer)
{
    // 26 bytes, the size the standard asctime_r assumes; the caller's buffer must hold that many.
    return format_asctime(tm, buffer, 26);
}

char *time64_asctime(const struct tm *tm)
{
    return format_asctime(tm, g_static_text, sizeof g_static_text);
}

char *time64_ctime_r(const Time64_T *t, char *buffer)
{
    struct tm local;
    if (time64_localtime_r(t, &local) == nullptr)
        return nullptr;
    return time64_asctime_r(&local, buffer);
}

char *time64_ctime(const Time64_T *t)
{
    // Fills g_static_tm, then formats it into g_static_text.
    if (time64_localtime(t) == nullptr)
        return nullptr;
    return time64_asctime(&g_static_tm);
}

// Uses the platform's non-reentrant localtime and copies out its result; on failure result is
// zeroed and null returned.
struct tm *time64_fake_localtime_r(const time_t *t, struct tm *result)
{
    const struct tm *local = localtime(t);
    if (local == nullptr) {
        std::memset(result, 0, sizeof *result);
        return nullptr;
    }
    time64_copy_tm(local, result);
    return result;
}

} /* extern "C" */
