#include <zovadu/dci_uuid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

const unsigned char kBytes[16] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const char kUrn[] = "urn:uuid:12345678-9abc-def0-0123-456789abcdef";

TEST(DciUuid, ReadsEveryAcceptedSpelling)
{
    const char *const spellings[] = {
        kUrn,
        "12345678-9abc-def0-0123-456789abcdef",
        "12345678-9ABC-DEF0-0123-456789ABCDEF",
        "{12345678-9abc-def0-0123-456789abcdef}",
        "123456789abcdef00123456789abcdef",
    };
    for (const char *text : spellings) {
        unsigned char out[16] = {};
        EXPECT_EQ(dci_uuid_from_urn(out, text), 16) << text;
        EXPECT_EQ(std::memcmp(out, kBytes, 16), 0) << text;
    }
    unsigned char out[16];
    EXPECT_EQ(dci_uuid_from_urn(out, "123456789abcdef0123456789abcde"), 15); // 30 digits
    EXPECT_EQ(dci_uuid_from_hex(out, kUrn, 4), 4);
}

TEST(DciUuid, BrokenDigitPairIsReported)
{
    unsigned char out[16];
    testing::internal::CaptureStderr();
    EXPECT_EQ(dci_uuid_from_urn(out, "12345678-9gbc"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid char 'gbc' for string '12345678-9gbc'\n");
    // The prefix is recognised in lower case only: in capitals, 'D' is a digit
    // and the colon after it breaks the pair.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dci_uuid_from_urn(out, "URN:UUID:12345678-9abc-def0-0123-456789abcdef"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid char ':12345678"), std::string::npos);
}

TEST(DciUuid, ValidateAndParse)
{
    const char *const good[] = {"12345678-9abc-def0-0123-456789abcdef", "12345678-9ABC-DEF0-0123-456789ABCDEF"};
    for (const char *text : good) {
        EXPECT_EQ(dci_uuid_validate(text), 0) << text;
        unsigned char out[16];
        ASSERT_EQ(dci_uuid_parse(out, text), out);
        EXPECT_EQ(std::memcmp(out, kBytes, 16), 0);
    }
    const char *const bad[] = {
        "12345678-9abc-def0-0123-456789abcde",   // 35
        "12345678-9abc-def0-0123-456789abcdef0", // 37
        "123456789-abc-def0-0123-456789abcdef",  // dash moved
        "12345678-9abc-def0-0123_456789abcdef",  // dash missing
        "12345678-9abc-def0-0123-456789abcdeg",  // not a digit
        "12345678-9abc-def0-0123-456789abcd-f",  "", kUrn,
    };
    for (const char *text : bad) {
        EXPECT_EQ(dci_uuid_validate(text), -1) << text;
        unsigned char out[16];
        EXPECT_EQ(dci_uuid_parse(out, text), nullptr) << text;
    }
    EXPECT_EQ(dci_uuid_validate(nullptr), -1);
}

TEST(DciUuid, FormatsAndRoundTrips)
{
    const unsigned char zero[16] = {};
    char buf[DCI_UUID_URN_SIZE];
    EXPECT_STREQ(dci_uuid_to_urn(buf, zero), "urn:uuid:00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(dci_uuid_format_urn(buf, kBytes), 45);
    EXPECT_STREQ(buf, kUrn);
    EXPECT_STREQ(dci_uuid_to_urn_static(kBytes), kUrn);

    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        unsigned char u[16];
        ASSERT_EQ(dci_uuid_generate(u), u);
        const std::string text = dci_uuid_to_urn(buf, u);
        ASSERT_EQ(text.size(), 45u);
        EXPECT_EQ(text[9 + 14], '4') << text;                                         // version digit
        EXPECT_NE(std::string("89ab").find(text[9 + 19]), std::string::npos) << text; // variant
        EXPECT_EQ(dci_uuid_validate(text.c_str() + 9), 0);
        unsigned char back[16];
        ASSERT_EQ(dci_uuid_from_urn(back, text.c_str()), 16);
        EXPECT_EQ(std::memcmp(back, u, 16), 0);
        ASSERT_NE(dci_uuid_parse(back, text.c_str() + 9), nullptr);
        EXPECT_EQ(std::memcmp(back, u, 16), 0);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(DciUuid, NormalizeUrnInPlace)
{
    char upper[] = "urn:uuid:12345678-9ABC-DEF0-0123-456789ABCDEF";
    EXPECT_EQ(dci_uuid_normalize_urn(upper), upper);
    EXPECT_STREQ(upper, kUrn);

    const char *const refused[] = {"12345678-9ABC-DEF0-0123-456789ABCDEF",
                                   "urn:uuid:12345678-9ABC-DEF0-0123-456789ABCDE",
                                   "URN:UUID:12345678-9ABC-DEF0-0123-456789ABCDEF"};
    for (const char *text : refused) {
        std::string copy = text;
        EXPECT_EQ(dci_uuid_normalize_urn(&copy[0]), nullptr) << text;
        EXPECT_EQ(copy, text);
    }
}

} // namespace
