/*
 * Checks a 64-bit time library against the system `date` command and against worked values. The
 * zone-sweeping tests set each zone in kZones with ScopedTimeZone, then convert every instant in
 * kInstants. describe and dateCommand print a broken-down time in the same "date wday yday" form,
 * so the two results compare as strings. Further tests cover the safe-year mapping, mktime of far
 * years, asctime's size limit, the record validators and an abort on an inconsistent record.
 */
#include "test_util.h"
#include "time64.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Takes a full year and a 1-based month, so makeTm(2038, 1, 19) stores tm_year 138 and tm_mon 0.
// All other fields are zeroed, and tm_isdst is -1 so mktime works out daylight time itself.
struct tm makeTm(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0)
{
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    return t;
}

// "YYYY-MM-DD hh:mm:ss wday yday" of a broken-down time, as `date` prints it.
std::string describe(const struct tm &t)
{
    char buf[96];
    // The year is widened to long long before 1900 is added, so far years do not overflow int.
    // tm_yday gets 1 added to match `date`'s 1-based %j, while tm_wday already matches %w.
    std::snprintf(buf, sizeof buf, "%lld-%02d-%02d %02d:%02d:%02d %d %03d", static_cast<long long>(t.tm_year) + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday + 1);
    return buf;
}

std::string dateCommand(int64_t t, const char *zone)
{
    // A null zone runs `date -u` for UTC; otherwise TZ is set for that one command. Trailing line
    // feeds are stripped so the result compares equal to describe's output.
    const std::string cmd = std::string(zone ? "TZ=" + std::string(zone) + " date" : "date -u") + " -d @"
                            + std::to_string(t) + " '+%Y-%m-%d %H:%M:%S %w %j'";
    std::string out = commandOutput(cmd);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Instants on both sides of the signed 32-bit limits, around 1900, 2038, 2100, 2101 and year 9999,
// grouped by the trailing comments.
const int64_t kInstants[] = {
    0,
    -1,
    86399,
    31535999, // around 1970
    -2147483648LL,
    -2147483649LL,
    -2208988800LL, // 1901 and 1900
    2147483647LL,
    2147483648LL,
    2177452799LL, // 2038
    4102444799LL,
    4102444800LL,
    4107542400LL,
    4133980799LL, // 2099/2100 (not a leap year)
    4136659200LL, // 2101-02-01
    253402300799LL,
    253402214400LL,
    253370764800LL, // 9999
    13601088000LL,
    4133980800LL, // 2401 and 2101: a western zone's Dec 31
};

// Zones with a zero offset, a half-hour offset and seasonal changes.
const char *const kZones[] = {"UTC", "Asia/Kolkata", "America/New_York", "Australia/Lord_Howe"};

// gmtime must not depend on TZ, so in every zone the result is compared with `date -u`.
// time64_timegm must then give back the same instant.
TEST(Time64, GmtimeAgreesWithDateInEveryZone)
{
    for (const char *zone : kZones) {
        ScopedTimeZone tz(zone);
        for (int64_t t : kInstants) {
            struct tm result;
            ASSERT_NE(time64_gmtime_r(&t, &result), nullptr) << t;
            EXPECT_EQ(describe(result), dateCommand(t, nullptr)) << "t=" << t << " TZ=" << zone;
            EXPECT_EQ(time64_timegm(&result), t) << t;
        }
    }
}

// Local time outside 1970-2037 follows the zone's rules of a stand-in year,
// so historical offsets (before 1970) are not compared.
TEST(Time64, LocaltimeAgreesWithDateInItsZone)
{
    for (const char *zone : kZones) {
        ScopedTimeZone tz(zone);
        for (int64_t t : kInstants) {
            // Negative instants are skipped, because the note above excludes offsets before 1970
            // from comparison.
            if (t < 0)
                continue;
            struct tm result;
            ASSERT_NE(time64_localtime_r(&t, &result), nullptr) << t;
            EXPECT_EQ(describe(result), dateCommand(t, zone)) << "t=" << t << " TZ=" << zone;
        }
    }
}

TEST(Time64, WorkedValues)
{
    struct tm t = makeTm(1970, 1, 1);
    EXPECT_EQ(time64_timegm(&t), 0);
    t = makeTm(2038, 1, 19, 3, 14, 8);
    // 2038-01-19 03:14:08 UTC is one second past the largest signed 32-bit value.
    EXPECT_EQ(time64_timegm(&t), 2147483648LL);
    t = makeTm(1900, 3, 1);
    // 1900 is not a leap year. Its Jan 1 is -2208988800, so Mar 1 lies 59 days later: -2208988800
    // + 59*86400 = -2203891200.
    EXPECT_EQ(time64_timegm(&t), -2203891200LL);

    struct tm r;
    int64_t v = 2147483648LL;
    ASSERT_NE(time64_gmtime_r(&v, &r), nullptr);
    // The 0-based tm_yday 18 is Jan 19, and tm_wday 2 is a Tuesday.
    EXPECT_EQ(r.tm_wday, 2);
    EXPECT_EQ(r.tm_yday, 18);
    v = -2147483648LL;
    ASSERT_NE(time64_gmtime_r(&v, &r), nullptr);
    EXPECT_EQ(describe(r), "1901-12-13 20:45:52 5 347");

    // Each of these values must make both conversions fail, and gmtime must also set errno to
    // EOVERFLOW.
    for (int64_t huge : {INT64_MAX, INT64_MIN, int64_t{67768036191676800}}) {
        errno = 0;
        EXPECT_EQ(time64_gmtime_r(&huge, &r), nullptr) << huge;
        EXPECT_EQ(errno, EOVERFLOW);
        EXPECT_EQ(time64_localtime_r(&huge, &r), nullptr);
    }
}

TEST(Time64, SafeYearKeepsLeapStatusAndWeekday)
{
    const struct {
        int year;
        int safe;
    } cases[] = {{2038, 2010}, {2100, 2027}, {2400, 2028}, {1970, 1998}, {1900, 1979}};
    for (const auto &c : cases)
        EXPECT_EQ(time64_safe_year(c.year), c.safe) << c.year;

    auto jan1 = [](int64_t year, struct tm *out) {
        struct tm t = makeTm(static_cast<int>(year), 1, 1);
        const int64_t secs = time64_timegm(&t);
        return time64_gmtime_r(&secs, out) != nullptr;
    };
    // Every seventh year from 1600 to 2800 must map into 1971..2037. Jan 1 must fall on the same
    // weekday, and Dec 31 must have the same tm_yday (365 in a leap year, 364 otherwise).
    for (int64_t year = 1600; year <= 2800; year += 7) {
        const int safe = time64_safe_year(year);
        ASSERT_GE(safe, 1971);
        ASSERT_LE(safe, 2037);
        struct tm a, b;
        ASSERT_TRUE(jan1(year, &a) && jan1(safe, &b));
        EXPECT_EQ(a.tm_wday, b.tm_wday) << year;
        struct tm dec31a = makeTm(static_cast<int>(year), 12, 31), dec31b = makeTm(safe, 12, 31);
        const int64_t sa = time64_timegm(&dec31a), sb = time64_timegm(&dec31b);
        ASSERT_TRUE(time64_gmtime_r(&sa, &a) && time64_gmtime_r(&sb, &b));
        EXPECT_EQ(a.tm_yday, b.tm_yday) << year; // same leap status
    }
}

TEST(Time64, MktimeOfFarYearsFollowsTheSafeYear)
{
    for (const char *zone : kZones) {
        ScopedTimeZone tz(zone);
        struct tm far = makeTm(2050, 7, 1, 12);
        struct tm safe = makeTm(time64_safe_year(2050), 7, 1, 12);
        struct tm far_jan = makeTm(2050, 1, 1), safe_jan = makeTm(safe.tm_year + 1900, 1, 1);
        // The far result is expected to be the safe year's local result shifted by the exact UTC
        // seconds between the two Jan 1sts.
        const int64_t years = time64_timegm(&far_jan) - time64_timegm(&safe_jan);
        EXPECT_EQ(time64_mktime(&far), time64_mktime(&safe) + years) << zone;
        // tm_year 150 is 2050 - 1900, which shows time64_mktime did not normalise the caller's
        // record into the safe year.
        EXPECT_EQ(far.tm_year, 150); // the caller's record is not changed

        // Round trip through local time for far and near years.
        for (int64_t t : kInstants) {
            struct tm local;
            ASSERT_NE(time64_localtime_r(&t, &local), nullptr);
            // Setting tm_isdst to -1 lets mktime decide daylight time again.
            local.tm_isdst = -1;
            const int64_t back = time64_mktime(&local);
            EXPECT_LE(std::llabs(back - t), 3600) << t << " " << zone; // DST folds may differ by an hour
        }
    }
}

TEST(Time64, AsctimeAndValidators)
{
    // asctime's fixed form needs 24 characters, a line feed and a NUL.
    char buf[26];
    struct tm t;
    const int64_t zero = 0;
    ASSERT_NE(time64_gmtime_r(&zero, &t), nullptr);
    ASSERT_EQ(time64_asctime_r(&t, buf), buf);
    EXPECT_STREQ(buf, "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(std::strlen(buf), 25u);

    // A year beyond four digits does not fit: refused, never cut or written past.
    const int64_t far = 100000LL * 366 * 86400;
    ASSERT_NE(time64_gmtime_r(&far, &t), nullptr);
    // A heap buffer lets a sanitised build catch any write past its 26 bytes. The "untouched"
    // check shows that nothing was written at all.
    char *heap = static_cast<char *>(std::malloc(26));
    std::strcpy(heap, "untouched");
    errno = 0;
    EXPECT_EQ(time64_asctime_r(&t, heap), nullptr);
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_STREQ(heap, "untouched");
    std::free(heap);
    const int64_t y9999 = 253402300799LL;
    ASSERT_NE(time64_gmtime_r(&y9999, &t), nullptr);
    EXPECT_STREQ(time64_asctime_r(&t, buf), "Fri Dec 31 23:59:59 9999\n");

    // 7 and -1 both lie outside the weekday range 0..6.
    for (int wday : {7, -1}) {
        t.tm_wday = wday;
        EXPECT_EQ(time64_valid_wday(&t), 0);
        EXPECT_EQ(time64_asctime_r(&t, buf), nullptr);
    }
    t.tm_wday = 3;
    t.tm_mon = 12;
    EXPECT_EQ(time64_valid_mon(&t), 0);
    EXPECT_EQ(time64_asctime_r(&t, buf), nullptr);

    struct tm copy;
    std::memset(&copy, 0x5a, sizeof copy);
    // A null source zeroes the destination, which was first filled with 0x5a bytes so stale values
    // would show.
    time64_copy_tm(nullptr, &copy);
    EXPECT_EQ(copy.tm_year, 0);
    EXPECT_EQ(copy.tm_mday, 0);
}

TEST(Time64DeathTest, InconsistentRecordAborts)
{
    // The "threadsafe" style re-runs the test binary for the death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2001 is not a leap year, so Feb 29 fails the days-in-month assertion.
    struct tm t = makeTm(2001, 2, 29);
    t.tm_wday = 4;
    EXPECT_DEATH(time64_check_tm(&t), "failed assertion `tm->tm_mday <= days_in_month");
}

} // namespace
