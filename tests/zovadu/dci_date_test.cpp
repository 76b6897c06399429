#include <zovadu/dci_date.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A heap copy of exactly the text's size, so that reading past it is caught.
std::unique_ptr<char[]> exactCopy(const char *text)
{
    const size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    std::memcpy(copy.get(), text, n);
    return copy;
}

TEST(DciDate, ParsesAndConvertsWorkedExamples)
{
    ScopedTimeZone tz("UTC");
    const struct {
        const char *text;
        int offset;
        time_t time;
    } cases[] = {
        {"2011-09-06T12:30:00+01:00", 3600, 1315308600},
        {"2011-09-06T12:30:00-05:30", -19800, 1315332000},
        {"2011-09-06T12:30:00Z", 0, 1315312200},
        {"2011-09-06T12:30:00.000Z", 0, 1315312200},
        {"2011-09-06T12:30:00.000+00:00", 0, 1315312200},
        {"2011-02-30T00:00:00Z", 0, 1299024000}, // day not checked against the month
        {"2040-06-01T00:00:00Z", 0, 2127427200}, // 32-bit conversion clamps to 2037
    };
    for (const auto &c : cases) {
        dci_date d;
        const auto text = exactCopy(c.text);
        ASSERT_EQ(dci_date_parse(text.get(), &d), 0) << c.text;
        EXPECT_EQ(d.offset, c.offset) << c.text;
        EXPECT_EQ(dci_date_to_time(text.get()), c.time) << c.text;
    }
    dci_date d;
    ASSERT_EQ(dci_date_parse("2011-09-06T12:30:00-05:30", &d), 0);
    EXPECT_EQ(d.year, 2011);
    EXPECT_EQ(d.month, 9);
    EXPECT_EQ(d.day, 6);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.minute, 30);
    EXPECT_EQ(d.second, 0);
    EXPECT_EQ(dci_date_to_time64("2040-06-01T00:00:00Z"), 2222121600LL);
    EXPECT_EQ(dci_date_to_time64("9999-12-31T23:59:59Z"), 253402300799LL);
    EXPECT_EQ(dci_date_to_time("1969-12-31T23:59:59Z"), -1);
    EXPECT_EQ(dci_date_to_time64("1969-12-31T23:59:59Z"), -1);
    // Before 1970 is judged on the instant, not on the wall-clock fields.
    EXPECT_EQ(dci_date_to_time("1969-12-31T19:00:00-05:00"), 0);
    EXPECT_EQ(dci_date_to_time64("1969-12-31T19:00:00-05:00"), 0);
    EXPECT_EQ(dci_date_to_time("1970-01-01T00:30:00+01:00"), -1);
    EXPECT_EQ(dci_date_to_time64("1970-01-01T00:30:00+01:00"), -1);
}

TEST(DciDate, RefusesTextsThatAreNotDates)
{
    const char *const bad[] = {
        "2011-13-06T12:30:00Z", "2011-09-06T24:30:00Z",
        "2011-09-06 12:30:00Z", "2011-09-06T12:30:0",
        "2011-00-06T12:30:00Z", "2011-09-32T12:30:00Z",
        "2011-09-06T12:60:00Z", "2011-09-06T12:30:60Z",
        "abcd-ef-ghTij:kl:mn",  "",
    };
    for (const char *text : bad) {
        dci_date d;
        EXPECT_EQ(dci_date_parse(text, &d), -1) << text;
        EXPECT_EQ(dci_date_to_time(text), -1) << text;
        EXPECT_EQ(dci_date_to_time64(text), -1) << text;
        char buf[DCI_DATE_BUFFER_SIZE];
        EXPECT_EQ(dci_date_normalize(text, buf), -1) << text;
    }
    dci_date d;
    EXPECT_EQ(dci_date_parse(nullptr, &d), -1);
}

TEST(DciDate, TextsWithoutOffsetReadAsLocalTime)
{
    {
        ScopedTimeZone tz("Etc/GMT-1"); // one hour east of UTC
        dci_date d;
        ASSERT_EQ(dci_date_parse("2011-09-06T12:30:00", &d), 0);
        EXPECT_EQ(d.offset, 3600);
        char buf[DCI_DATE_BUFFER_SIZE];
        ASSERT_EQ(dci_date_normalize("2011-09-06T12:30:00", buf), 0);
        EXPECT_STREQ(buf, "2011-09-06T12:30:00+01:00");
        // A fraction of another length before the offset reads as local time.
        ASSERT_EQ(dci_date_parse("2011-09-06T12:30:00.5+01:00", &d), 0);
        EXPECT_EQ(d.offset, 3600);
        ASSERT_EQ(dci_date_parse("2011-09-06T12:30:00.5-07:00", &d), 0);
        EXPECT_EQ(d.offset, 3600);
    }
    {
        ScopedTimeZone tz("America/New_York");
        dci_date d;
        ASSERT_EQ(dci_date_parse("2011-07-01T00:00:00", &d), 0);
        EXPECT_EQ(d.offset, -4 * 3600);
        ASSERT_EQ(dci_date_parse("2011-01-01T00:00:00", &d), 0);
        EXPECT_EQ(d.offset, -5 * 3600);
    }
}

TEST(DciDate, NormalizeWritesTheCanonicalForm)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"2011-09-06T12:30:00.123+01:00", "2011-09-06T12:30:00+01:00"},
        {"2011-09-06T12:30:00Z", "2011-09-06T12:30:00+00:00"},
        {"2011-09-06T12:30:00.000Z", "2011-09-06T12:30:00+00:00"},
        {"2011-09-06T12:30:00-05:30", "2011-09-06T12:30:00-05:30"},
    };
    for (const auto &c : cases) {
        char buf[DCI_DATE_BUFFER_SIZE];
        ASSERT_EQ(dci_date_normalize(c.in, buf), 0) << c.in;
        EXPECT_STREQ(buf, c.out);
    }
}

// Odd offsets must neither read past a short text nor write past a 26-byte
// buffer; a date without a 25-character written form is refused, not cut.
TEST(DciDate, OddOffsetsStayInsideTheirBuffers)
{
    const struct {
        const char *text;
        const char *normalized;                                            // nullptr: refused
    } odd[] = {{"2011-09-06T12:30:00.000+0", "2011-09-06T12:30:00+00:00"}, // fields cut short
               {"2011-09-06T12:30:00+99:59", "2011-09-06T12:30:00+99:59"},
               {"2011-09-06T12:30:00+99:99", nullptr}, // 100 hours 39 minutes
               {"2011-09-06T12:30:00-99:99", nullptr},
               {"2011-09-06T12:30:00+-9:-9", "2011-09-06T12:30:00-09:09"}};
    for (const auto &c : odd) {
        const auto copy = exactCopy(c.text);
        std::unique_ptr<char[]> out(new char[DCI_DATE_BUFFER_SIZE]);
        std::strcpy(out.get(), "untouched");
        if (c.normalized == nullptr) {
            EXPECT_EQ(dci_date_normalize(copy.get(), out.get()), -1) << c.text;
            EXPECT_STREQ(out.get(), "untouched") << c.text;
            continue;
        }
        ASSERT_EQ(dci_date_normalize(copy.get(), out.get()), 0) << c.text;
        EXPECT_STREQ(out.get(), c.normalized);
    }
    std::unique_ptr<char[]> out(new char[DCI_DATE_BUFFER_SIZE]);
    std::strcpy(out.get(), "untouched");
    EXPECT_EQ(dci_date_format(0, out.get(), 100 * 3600), nullptr);
    EXPECT_EQ(dci_date_format64(4000000000000LL, out.get(), 0), nullptr); // a six-digit year
    EXPECT_EQ(dci_date_format64(253402300800LL, nullptr, 0), nullptr);    // 10000-01-01
    EXPECT_EQ(dci_date_format64(INT64_MAX, out.get(), 3600), nullptr);
    EXPECT_STREQ(out.get(), "untouched");
    EXPECT_STREQ(dci_date_format(0, out.get(), 99 * 3600), "1970-01-05T03:00:00+99:00");
}

TEST(DciDate, FormatsInstantsWithOffsets)
{
    const struct {
        time_t t;
        int offset;
        const char *text;
    } cases[] = {
        {0, 3600, "1970-01-01T01:00:00+01:00"},         {0, -30, "1970-01-01T00:00:00+00:00"},
        {0, -60, "1969-12-31T23:59:00-00:01"},          {1315308600, -19800, "2011-09-06T06:00:00-05:30"},
        {2147483648LL, 0, "2038-01-19T03:14:08+00:00"},
    };
    for (const auto &c : cases) {
        char buf[DCI_DATE_BUFFER_SIZE];
        EXPECT_STREQ(dci_date_format(c.t, buf, c.offset), c.text);
        EXPECT_STREQ(dci_date_format64(c.t, buf, c.offset), c.text);
        char *heap = dci_date_format(c.t, nullptr, c.offset);
        ASSERT_NE(heap, nullptr);
        EXPECT_STREQ(heap, c.text);
        std::free(heap);
    }
    char buf[DCI_DATE_BUFFER_SIZE];
    EXPECT_STREQ(dci_date_format64(253402300799LL, buf, 0), "9999-12-31T23:59:59+00:00");
    EXPECT_EQ(dci_date_to_time64(buf), 253402300799LL);
}

// UTC and local texts of instants around 1970, 2038, 2100 and 9999 against
// the `date` command, in zones with whole, half-hour and half-hour-DST offsets.
TEST(DciDate, ConversionsAgreeWithTheDateCommand)
{
    const int64_t instants[] = {0,
                                1,
                                86399,
                                31535999,
                                -1,
                                -2147483649LL,
                                2145916799LL,
                                2147483647LL,
                                2147483648LL,
                                4102444799LL,
                                4102444800LL,
                                4107542400LL,
                                4133980799LL,
                                253402214400LL,
                                253402300799LL};
    const char *const zones[] = {"UTC", "Asia/Kolkata", "America/New_York", "Australia/Lord_Howe"};
    for (const char *zone : zones) {
        ScopedTimeZone tz(zone);
        std::string script = "for t in";
        for (int64_t t : instants)
            script += " " + std::to_string(t);
        script += std::string("; do date -u -d @$t '+%Y-%m-%dT%H:%M:%S+00:00'; TZ=") + zone
                  + " date -d @$t '+%Y-%m-%dT%H:%M:%S%:z'; done";
        std::istringstream lines(commandOutput(script));
        for (int64_t t : instants) {
            std::string utc, local;
            ASSERT_TRUE(std::getline(lines, utc) && std::getline(lines, local)) << script;
            char buf[DCI_DATE_BUFFER_SIZE];
            EXPECT_STREQ(dci_date_format64(t, buf, 0), utc.c_str()) << t;
            EXPECT_STREQ(dci_date_format(static_cast<time_t>(t), buf, 0), utc.c_str()) << t;
            EXPECT_EQ(dci_date_to_time64(utc.c_str()), t < 0 ? -1 : t) << utc;
            if (t < 2145916800LL) { // before 2038 no year is clamped
                EXPECT_EQ(dci_date_to_time(utc.c_str()), t < 0 ? -1 : static_cast<time_t>(t)) << utc;
            }
            if (t < 0)
                continue; // zones' historical rules before 1970 are not followed
            const char *mine = dci_date_format64_local(t, buf);
            if (local.size() != DCI_DATE_TEXT_LEN) {
                EXPECT_EQ(mine, nullptr) << local; // a five-digit year has no written form
                continue;
            }
            EXPECT_STREQ(mine, local.c_str()) << t << " " << zone;
            EXPECT_EQ(dci_date_to_time64(local.c_str()), t) << local;
            if (t <= INT32_MAX) {
                EXPECT_STREQ(dci_date_format_local(static_cast<time_t>(t), buf), local.c_str());
                if (local.compare(0, 4, "2038") < 0) {
                    EXPECT_EQ(dci_date_to_time(local.c_str()), static_cast<time_t>(t)) << local;
                }
            }
        }
    }
}

TEST(DciDate, LocalFormsFollowTheZone)
{
    ScopedTimeZone tz("Asia/Kolkata");
    char buf[DCI_DATE_BUFFER_SIZE];
    EXPECT_STREQ(dci_date_format_local(0, buf), "1970-01-01T05:30:00+05:30");
    EXPECT_STREQ(dci_date_format64_local(4102444800LL, buf), "2100-01-01T05:30:00+05:30");
    EXPECT_EQ(dci_date_to_time64(buf), 4102444800LL);
    EXPECT_EQ(dci_date_tz_offset(), 19800);
    EXPECT_EQ(dci_date_local_offset(), 19800);
}

TEST(DciDate, NowTextsNameTheSameInstant)
{
    ScopedTimeZone tz("Etc/GMT-1");
    char utc[DCI_DATE_BUFFER_SIZE];
    char local[DCI_DATE_BUFFER_SIZE];
    ASSERT_NE(dci_date_now_text(utc), nullptr);
    ASSERT_NE(dci_date_now_local_text(local), nullptr);
    EXPECT_STREQ(utc + 19, "+00:00");
    EXPECT_STREQ(local + 19, "+01:00");
    EXPECT_LE(std::llabs(static_cast<long long>(dci_date_to_time(utc) - dci_date_to_time(local))), 1);
    EXPECT_LE(std::llabs(static_cast<long long>(dci_date_to_time(utc) - dci_date_now_utc())), 1);

    const std::string clockUtc(utc + 11, 2), clockLocal(local + 11, 2);
    EXPECT_EQ((std::stoi(clockUtc) + 1) % 24, std::stoi(clockLocal));
    EXPECT_STREQ(dci_date_now_local_text_static() + 19, "+01:00");
    EXPECT_STREQ(dci_date_now_text_static() + 19, "+00:00");
    int x = 0;
    EXPECT_EQ(dci_date_echo(&x), &x);
}

} // namespace
