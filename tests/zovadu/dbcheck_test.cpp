#include "dbcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct ListDeleter {
    void operator()(dbcheck_list *l) const { dbcheck_list_free(l); }
};
using List = std::unique_ptr<dbcheck_list, ListDeleter>;

std::string printed(const dbcheck_list *list, const char *prefix)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    dbcheck_print(list, f, prefix);
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

TEST(DbCheck, CodeTableHoldsEveryGroup)
{
    const struct {
        int first;
        int last;
        const char *prefix;
    } groups[] = {{1000, 1039, "DBCHECK_CERT_"}, {2000, 2016, "DBCHECK_ETM_"},
                  {3000, 3012, "DBCHECK_KDM_"},  {4000, 4007, "DBCHECK_CPL_"},
                  {5000, 5003, "DBCHECK_DLM_"},  {6000, 6000, "DBCHECK_FLM_"},
                  {6500, 6505, "DBCHECK_FLMX_"}};
    int found = 0;
    for (int code = -1; code < 7000; ++code) {
        const char *name = dbcheck_code_name(code);
        bool inGroup = false;
        for (const auto &g : groups) {
            if (code >= g.first && code <= g.last) {
                inGroup = true;
                ASSERT_NE(name, nullptr) << code;
                EXPECT_EQ(std::string(name).rfind(g.prefix, 0), 0u) << code << " " << name;
            }
        }
        if (!inGroup) {
            EXPECT_EQ(name, nullptr) << code;
        }
        found += name != nullptr;
    }
    EXPECT_EQ(found, DBCHECK_CODE_COUNT);
}

TEST(DbCheck, ResultsTakeTheDefaultLevelAndLabel)
{
    const struct {
        int code;
        const char *name;
        int level;
        const char *label;
        const char *explanation;
    } rows[] = {
        {1000, "DBCHECK_CERT_NOT_VERSION_3", 2, "Invalid certificate version", "Certificate version is not v3"},
        {1001, "DBCHECK_CERT_UNKNOWN_CRITICAL_EXTENSION", 8, "Unknown certificate critical extension", ""},
        {1002, "DBCHECK_CERT_MISSING_VERSION", 2, "Mandatory certificate 'Version' field missing", ""},
        {1007, "DBCHECK_CERT_MISSING_SERIAL", 2, "Mandatory certificate 'SerialNumber' field missing", ""},
        {1008, "DBCHECK_CERT_MISSING_ISSUER", 4, "Mandatory certificate 'Issuer' field missing", ""},
        {1012, "DBCHECK_CERT_MISSING_SUBJECTKEY", 100, "DBCHECK_CERT_MISSING_SUBJECTKEY", ""},
        {1021, "DBCHECK_CERT_MISMATCH_ON", 6, "DBCHECK_CERT_MISMATCH_ON", ""},
        {1037, "DBCHECK_CERT_TIME_VALIDITY_FAILURE", 7, "The certificate has expired or is not yet valid", ""},
        {1039, "DBCHECK_CERT_MISSING_CS_ROLE", 10, "DBCHECK_CERT_MISSING_CS_ROLE", ""},
        {2006, "DBCHECK_ETM_INVALID_XML", 0, "DBCHECK_ETM_INVALID_XML", ""},
        {2014, "DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER", 7, "DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER", ""},
        {3001, "DBCHECK_KDM_WRONG_TIME_RANGE", 2, "DBCHECK_KDM_WRONG_TIME_RANGE", ""},
        {3002, "DBCHECK_KDM_SHORT_TIME_RANGE", 100, "DBCHECK_KDM_SHORT_TIME_RANGE", ""},
        {3012, "DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST", 10, "DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST", ""},
        {4004, "DBCHECK_CPL_INVALID_XML", 0, "DBCHECK_CPL_INVALID_XML", ""},
        {5003, "DBCHECK_DLM_TIME_RANGE_EXCEEDS_SIGNER", 100, "DBCHECK_DLM_TIME_RANGE_EXCEEDS_SIGNER", ""},
        {6000, "DBCHECK_FLM_EMPTY_KEY_INFO", 10, "DBCHECK_FLM_EMPTY_KEY_INFO", ""},
        {6505, "DBCHECK_FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE", 7, "DBCHECK_FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE", ""},
    };
    List list(dbcheck_list_new());
    for (const auto &r : rows) {
        const int i = dbcheck_add(list.get(), r.code, "detail");
        ASSERT_GE(i, 0);
        EXPECT_STREQ(dbcheck_code_name(r.code), r.name);
        EXPECT_EQ(dbcheck_get_code(list.get(), i), r.code);
        EXPECT_EQ(dbcheck_get_level(list.get(), i), r.level) << r.code;
        EXPECT_STREQ(dbcheck_get_label(list.get(), i), r.label);
        EXPECT_STREQ(dbcheck_get_explanation(list.get(), i), r.explanation);
        EXPECT_STREQ(dbcheck_get_detail(list.get(), i), "detail");
    }
    const int unknown = dbcheck_add(list.get(), 7777, nullptr);
    EXPECT_EQ(dbcheck_get_level(list.get(), unknown), 0);
    EXPECT_EQ(dbcheck_get_label(list.get(), unknown), nullptr);
    EXPECT_EQ(dbcheck_get_explanation(list.get(), unknown), nullptr);
    EXPECT_EQ(dbcheck_get_detail(list.get(), unknown), nullptr);
    EXPECT_EQ(dbcheck_code_name(-1), nullptr);

    const uint32_t out = dbcheck_count(list.get());
    EXPECT_EQ(dbcheck_get_code(list.get(), out), -1);
    EXPECT_EQ(dbcheck_get_level(list.get(), out), -1);
    EXPECT_EQ(dbcheck_get_detail(list.get(), out), nullptr);
    EXPECT_EQ(dbcheck_get_label(list.get(), out), nullptr);
}

TEST(DbCheck, LevelNames)
{
    const struct {
        int level;
        const char *name;
    } names[] = {{0, "None"},   {1, "Unsecure"},   {2, "Light"},     {3, "Very Low"},
                 {4, "Low"},    {5, "Medium Low"}, {6, "Medium"},    {7, "High"},
                 {8, "Very High"}, {9, "Secure"},  {10, "Very Secure"}, {100, "Crazy"},
                 {11, "Unknown"}, {-1, "Unknown"}, {99, "Unknown"}};
    for (const auto &n : names)
        EXPECT_STREQ(dbcheck_level_name(n.level), n.name) << n.level;
}

TEST(DbCheck, GrowsMinMaxAndRelax)
{
    List list(dbcheck_list_new());
    EXPECT_EQ(dbcheck_min_level(list.get()), 100);
    EXPECT_EQ(dbcheck_max_level(list.get()), 0);
    EXPECT_EQ(printed(list.get(), nullptr), "");

    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(dbcheck_add(list.get(), DBCHECK_CERT_MISMATCH_ISSUER_KID, nullptr), i);
    EXPECT_EQ(list->capacity, 128);
    EXPECT_EQ(dbcheck_add(list.get(), DBCHECK_CERT_TIME_VALIDITY_FAILURE, nullptr), 128);
    EXPECT_EQ(list->capacity, 256);
    EXPECT_EQ(dbcheck_min_level(list.get()), 5);
    EXPECT_EQ(dbcheck_max_level(list.get()), 7);

    const int waived[] = {1023, 1026, 1027, 1028, 1032, 1037, 1038, 1039, 2007, 2009, 2010, 2011, 2012, 4005};
    for (int code : waived)
        dbcheck_add(list.get(), code, nullptr);
    dbcheck_add(list.get(), DBCHECK_ETM_SIGNATURE_FAILURE, nullptr);
    dbcheck_relax(list.get());
    for (uint32_t i = 0; i < dbcheck_count(list.get()); ++i) {
        const int code = dbcheck_get_code(list.get(), i);
        const bool isWaived = std::find(std::begin(waived), std::end(waived), code) != std::end(waived);
        const int expected = isWaived ? 100 : code == 1024 ? 5 : 2;
        EXPECT_EQ(dbcheck_get_level(list.get(), i), expected) << code;
    }
    EXPECT_EQ(dbcheck_list_clear(list.get()), 0);
    EXPECT_EQ(dbcheck_count(list.get()), 0u);
    EXPECT_EQ(list->capacity, 0);
}

TEST(DbCheck, PrintAndCopy)
{
    List list(dbcheck_list_new());
    dbcheck_add(list.get(), 3001, "not shown");
    dbcheck_add(list.get(), 1037, nullptr);
    dbcheck_add(list.get(), 7777, nullptr);
    EXPECT_EQ(printed(list.get(), nullptr),
              "  0. (level Light)\t[3001] DBCHECK_KDM_WRONG_TIME_RANGE\n"
              "  1. (level High)\t[1037] The certificate has expired or is not yet valid\n"
              "  2. (level None)\t[7777] Unknown\n");
    EXPECT_EQ(printed(list.get(), ">> ").substr(0, 12), ">>   0. (lev");

    List first(dbcheck_list_new());
    dbcheck_add(first.get(), 1000, "0123456789");
    char buf[8];
    EXPECT_EQ(dbcheck_copy_label(first.get(), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Invalid");
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0123456");
    std::strcpy(buf, "keep");
    EXPECT_EQ(dbcheck_copy_label(first.get(), 1, buf, sizeof buf), -1);
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 1, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(dbcheck_copy_label(list.get(), 2, buf, sizeof buf), 0); // code not in the table
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "keep");
    EXPECT_EQ(dbcheck_copy_detail(list.get(), 1, buf, sizeof buf), 0); // no detail
    EXPECT_STREQ(buf, "keep");

    // A zero size never writes, in particular not before the buffer.
    std::unique_ptr<char[]> one(new char[1]);
    one[0] = '#';
    EXPECT_EQ(dbcheck_copy_label(first.get(), 0, one.get(), 0), 0);
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 0, one.get(), 0), 0);
    EXPECT_EQ(one[0], '#');
}

} // namespace
