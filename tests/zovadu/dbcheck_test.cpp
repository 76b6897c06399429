/*
 * Tests the dbcheck C API, which keeps a growable list of check results, each an integer code with
 * a default level, label and explanation plus an optional caller-supplied detail. Each test builds
 * a list with dbcheck_list_new and fills it through dbcheck_add, whose return value is the entry's
 * index. It then reads entries back through the getters by that index, and the List alias frees
 * the list when the test ends. The tests pin the full code table, the level names, capacity
 * growth, the relax step that raises selected levels to 100, the printed form and the bounded copy
 * functions. They also check what each call returns for unknown codes and for out-of-range
 * indices.
 */
#include <zovadu/dbcheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Lets std::unique_ptr release a list through the library's own free function, so an ASSERT that
// returns early from a test still frees it.
struct ListDeleter {
    void operator()(dbcheck_list *l) const { dbcheck_list_free(l); }
};
using List = std::unique_ptr<dbcheck_list, ListDeleter>;

// Returns exactly what dbcheck_print writes for the list by pointing it at an in-memory stream;
// prefix is passed through unchanged and may be null.
std::string printed(const dbcheck_list *list, const char *prefix)
{
    char *data = nullptr;
    size_t size = 0;
    // open_memstream allocates the buffer itself and reports its address and length through data
    // and size.
    FILE *f = open_memstream(&data, &size);
    dbcheck_print(list, f, prefix);
    // data and size are only settled once the stream is flushed or closed, so the stream must be
    // closed before they are read.
    std::fclose(f);
    std::string out(data, size);
    // The stream's buffer comes from malloc, so it is released with free once its bytes are copied
    // into the string.
    std::free(data);
    return out;
}

// Every code of the table with its name and default level; the label is the
// name except in the six rows of ResultsTakeTheDefaultLevelAndLabel.
TEST(DbCheck, CodeTableHoldsEveryCodeWithItsLevel)
{
    const struct {
        int code;
        const char *name; // without "DBCHECK_"
        int level;
    } table[] = {
        {1000, "CERT_NOT_VERSION_3", 2},
        {1001, "CERT_UNKNOWN_CRITICAL_EXTENSION", 8},
        {1002, "CERT_MISSING_VERSION", 2},
        {1003, "CERT_MISSING_SIGNATURE_ALGORITHM", 4},
        {1004, "CERT_INVALID_SIGNATURE_ALGORITHM", 4},
        {1005, "CERT_OBSOLETE_SIGNATURE_ALGORITHM", 7},
        {1006, "CERT_INVALID_SIGNATURE_LENGTH", 4},
        {1007, "CERT_MISSING_SERIAL", 2},
        {1008, "CERT_MISSING_ISSUER", 4},
        {1009, "CERT_MISSING_SUBJECT", 4},
        {1010, "CERT_MISSING_VALIDITY", 2},
        {1011, "CERT_MISSING_AUTHORITYKEY", 8},
        {1012, "CERT_MISSING_SUBJECTKEY", 100},
        {1013, "CERT_MISSING_KEY_USAGE", 5},
        {1014, "CERT_MISSING_BASIC_CONSTRAINT", 4},
        {1015, "CERT_MISSING_PATH_LEN", 8},
        {1016, "CERT_INVALID_PATH_LEN", 8},
        {1017, "CERT_UNEXPECTED_USAGE_KEYCERTSIGN", 100},
        {1018, "CERT_MISSING_USAGE_KEYCERTSIGN", 8},
        {1019, "CERT_MISSING_USAGE_DIGITALSIGNATURE", 8},
        {1020, "CERT_MISSING_USAGE_KEYENCIPHERMENT", 8},
        {1021, "CERT_MISMATCH_ON", 6},
        {1022, "CERT_SIGCHECK_FAILURE", 4},
        {1023, "CERT_ISSUER_UNEXPECTED_TIME", 2},
        {1024, "CERT_MISMATCH_ISSUER_KID", 5},
        {1025, "CERT_INVALID_DNQUALIFYER", 2},
        {1026, "CERT_MISSING_ROLE", 9},
        {1027, "CERT_UNEXPECTED_CA_ROLE", 9},
        {1028, "CERT_EMPTY_ROLE", 8},
        {1029, "CERT_INVALID_RSA_KEY", 5},
        {1030, "CERT_INVALID_RSA_SIZE", 2},
        {1031, "CERT_INVALID_RSA_EXPONENT", 2},
        {1032, "CERT_MISMATCH_ISSUER_NAME", 4},
        {1033, "CERT_UNEXPECTED_CA_KUSAGE", 9},
        {1034, "CERT_PRINTABLE_EXPECTED", 100},
        {1035, "CERT_UTCTIME_EXPECTED", 100},
        {1036, "CERT_GENERALIZEDTIME_EXPECTED", 100},
        {1037, "CERT_TIME_VALIDITY_FAILURE", 7},
        {1038, "CERT_ROLE_NOT_CS", 10},
        {1039, "CERT_MISSING_CS_ROLE", 10},
        {2000, "ETM_PUBLIC_INTEGRITY_FAILURE", 2},
        {2001, "ETM_PRIVATE_INTEGRITY_FAILURE", 2},
        {2002, "ETM_SIGNATURE_INTEGRITY_FAILURE", 2},
        {2003, "ETM_SIGNATURE_FAILURE", 2},
        {2004, "ETM_SIGNER_MISSING", 2},
        {2005, "ETM_UNKNOWN_ISSUER", 2},
        {2006, "ETM_INVALID_XML", 0},
        {2007, "ETM_UNTRUSTED_SIGNER", 8},
        {2008, "ETM_MINIMUM_CHAIN_LENGTH", 8},
        {2009, "ETM_REVOKED_SIGNER", 8},
        {2010, "ETM_REVOKED_SIGNER_KEY", 8},
        {2011, "ETM_REVOKED_SIGNER_CA", 8},
        {2012, "ETM_REVOKED_SIGNER_CA_KEY", 8},
        {2013, "ETM_SIGNER_NOT_VALID_FOR_ISSUE_DATE", 7},
        {2014, "ETM_MISMATH_CIPHERED_KEY_VS_SIGNER", 7},
        {2015, "ETM_EMPTY_KEY_CIPHER", 7},
        {2016, "ETM_INVALID_NAMESPACE", 7},
        {3000, "KDM_MISMATCH_KEY_COUNT", 2},
        {3001, "KDM_WRONG_TIME_RANGE", 2},
        {3002, "KDM_SHORT_TIME_RANGE", 100},
        {3003, "KDM_UNDECIPHERED_KEY", 8},
        {3004, "KDM_MISMATCH_CIPHERED_NOT_AFTER", 2},
        {3005, "KDM_MISMATCH_CIPHERED_NOT_BEFORE", 2},
        {3006, "KDM_MISMATCH_CIPHERED_THUMBPRINT", 2},
        {3007, "KDM_MISMATCH_CIPHERED_KEYTYPE", 2},
        {3008, "KDM_MISMATCH_CIPHERED_CPL_UUID", 2},
        {3009, "KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT", 8},
        {3010, "KDM_MISMATCH_CIPHERED_NOT_BEFORE_TEXT", 8},
        {3011, "KDM_TIME_RANGE_EXCEEDS_SIGNER", 2},
        {3012, "KDM_EMPTY_TRUSTED_DEVICE_LIST", 10},
        {4000, "CPL_ENVELOPED_INTEGRITY_FAILURE", 2},
        {4001, "CPL_SIGNATURE_INTEGRITY_FAILURE", 2},
        {4002, "CPL_SIGNATURE_FAILURE", 2},
        {4003, "CPL_SIGNER_MISSING", 2},
        {4004, "CPL_INVALID_XML", 0},
        {4005, "CPL_MINIMUM_CHAIN_LENGTH", 8},
        {4006, "CPL_NOT_SIGNED", 8},
        {4007, "CPL_MISMATCH_CONTENT_AUTHENTICATOR", 8},
        {5000, "DLM_WRONG_TIME_RANGE", 2},
        {5001, "DLM_SHORT_TIME_RANGE", 100},
        {5002, "DLM_UNDECIPHERED_KEY", 8},
        {5003, "DLM_TIME_RANGE_EXCEEDS_SIGNER", 100},
        {6000, "FLM_EMPTY_KEY_INFO", 10},
        {6500, "FLMX_FACILITY_INFO_INTEGRITY_FAILURE", 2},
        {6501, "FLMX_AUDITORIUM_LIST_INTEGRITY_FAILURE", 2},
        {6502, "FLMX_SIGNATURE_INTEGRITY_FAILURE", 2},
        {6503, "FLMX_SIGNATURE_FAILURE", 2},
        {6504, "FLMX_SIGNER_MISSING", 2},
        {6505, "FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE", 7},
    };
    // Adding or removing a code in the library without a matching row here makes this fail to
    // compile.
    static_assert(sizeof table / sizeof table[0] == DBCHECK_CODE_COUNT, "89 codes");
    // The codes whose label is not their own name; their labels and explanations are checked in
    // ResultsTakeTheDefaultLevelAndLabel.
    const int specialLabels[] = {1000, 1001, 1002, 1007, 1008, 1037};
    List list(dbcheck_list_new());
    for (const auto &row : table) {
        const std::string name = std::string("DBCHECK_") + row.name;
        ASSERT_NE(dbcheck_code_name(row.code), nullptr) << row.code;
        // EXPECT_EQ compares the returned C string with a std::string, so it compares text, not
        // pointers.
        EXPECT_EQ(dbcheck_code_name(row.code), name);
        // A null detail is accepted, and the returned index is where the entry landed, used by
        // every getter below.
        const int i = dbcheck_add(list.get(), row.code, nullptr);
        EXPECT_EQ(dbcheck_get_level(list.get(), i), row.level) << name;
        if (std::find(std::begin(specialLabels), std::end(specialLabels), row.code) == std::end(specialLabels)) {
            EXPECT_EQ(dbcheck_get_label(list.get(), i), name);
            // Rows with the default label carry an empty explanation, not a null one.
            EXPECT_STREQ(dbcheck_get_explanation(list.get(), i), "") << name;
        }
    }
    int found = 0;
    // Scans from -1 through 6999, past the highest code 6505, so a name returned for any code not
    // in the table would raise the count.
    for (int code = -1; code < 7000; ++code)
        found += dbcheck_code_name(code) != nullptr;
    EXPECT_EQ(found, DBCHECK_CODE_COUNT); // nothing beyond the table
}

// Entries keep the detail passed to dbcheck_add. An unknown code still gets an entry, and an index
// past the end is told apart from it by a level of -1 instead of 0.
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
    // 7777 is outside the table, yet dbcheck_add still returns a usable index.
    const int unknown = dbcheck_add(list.get(), 7777, nullptr);
    // An unknown code gets level 0 and a null label and explanation, rather than a name or an
    // empty string.
    EXPECT_EQ(dbcheck_get_level(list.get(), unknown), 0);
    EXPECT_EQ(dbcheck_get_label(list.get(), unknown), nullptr);
    EXPECT_EQ(dbcheck_get_explanation(list.get(), unknown), nullptr);
    // The detail is null here only because nullptr was passed to dbcheck_add.
    EXPECT_EQ(dbcheck_get_detail(list.get(), unknown), nullptr);
    EXPECT_EQ(dbcheck_code_name(-1), nullptr);

    // The count is one past the last valid index, so it is the first index out of range.
    const uint32_t out = dbcheck_count(list.get());
    EXPECT_EQ(dbcheck_get_code(list.get(), out), -1);
    // -1 marks a missing entry, unlike the 0 of the unknown code above.
    EXPECT_EQ(dbcheck_get_level(list.get(), out), -1);
    EXPECT_EQ(dbcheck_get_detail(list.get(), out), nullptr);
    EXPECT_EQ(dbcheck_get_label(list.get(), out), nullptr);
}

TEST(DbCheck, LevelNames)
{
    const struct {
        int level;
        const char *name;
    } names[] = {{0, "None"},         {1, "Unsecure"}, {2, "Light"},    {3, "Very Low"},  {4, "Low"},
                 {5, "Medium Low"},   {6, "Medium"},   {7, "High"},     {8, "Very High"}, {9, "Secure"},
                 {10, "Very Secure"}, {100, "Crazy"},  {11, "Unknown"}, {-1, "Unknown"},  {99, "Unknown"}};
    // Levels 0 to 10 and 100 have names; 11, 99 and -1, just outside, between and below the named
    // values, fall back to Unknown.
    for (const auto &n : names)
        EXPECT_STREQ(dbcheck_level_name(n.level), n.name) << n.level;
}

TEST(DbCheck, GrowsMinMaxAndRelax)
{
    List list(dbcheck_list_new());
    // The min and max of an empty list are the highest and lowest levels, 100 and 0, rather than
    // an error value.
    EXPECT_EQ(dbcheck_min_level(list.get()), 100);
    EXPECT_EQ(dbcheck_max_level(list.get()), 0);
    EXPECT_EQ(printed(list.get(), nullptr), "");

    // Adds 128 entries of code 1024, level 5, each index equal to the count before the add.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(dbcheck_add(list.get(), DBCHECK_CERT_MISMATCH_ISSUER_KID, nullptr), i);
    // Capacity is read straight from the list's field: 128 adds fill it exactly without growing it
    // further.
    EXPECT_EQ(list->capacity, 128);
    EXPECT_EQ(dbcheck_add(list.get(), DBCHECK_CERT_TIME_VALIDITY_FAILURE, nullptr), 128);
    // The 129th add doubles the capacity from 128 to 256 rather than growing it by one.
    EXPECT_EQ(list->capacity, 256);
    // The min of 5 comes from the 128 entries of 1024, and the max of 7 from the single 1037.
    EXPECT_EQ(dbcheck_min_level(list.get()), 5);
    EXPECT_EQ(dbcheck_max_level(list.get()), 7);

    // The codes dbcheck_relax raises to level 100; 1037 is already in the list once, so it ends up
    // there twice.
    const int waived[] = {1023, 1026, 1027, 1028, 1032, 1037, 1038, 1039, 2007, 2009, 2010, 2011, 2012, 4005};
    for (int code : waived)
        dbcheck_add(list.get(), code, nullptr);
    // 2003 has level 2 and is not in waived, so it shows that relax leaves other codes at their
    // default.
    dbcheck_add(list.get(), DBCHECK_ETM_SIGNATURE_FAILURE, nullptr);
    dbcheck_relax(list.get());
    for (uint32_t i = 0; i < dbcheck_count(list.get()); ++i) {
        const int code = dbcheck_get_code(list.get(), i);
        const bool isWaived = std::find(std::begin(waived), std::end(waived), code) != std::end(waived);
        // Worked through: 1024 stays at 5 and 2003 stays at 2, while every waived code, including
        // the earlier 1037 at index 128, reads 100.
        const int expected = isWaived ? 100 : code == 1024 ? 5 : 2;
        EXPECT_EQ(dbcheck_get_level(list.get(), i), expected) << code;
    }
    // Clearing returns 0 and releases the storage, so the capacity drops to 0 along with the
    // count.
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
    // Each line is two spaces, the index, the level name in parentheses, a tab, the code in
    // brackets and the label. The detail never appears, and an unknown code prints Unknown in
    // place of its null label.
    EXPECT_EQ(printed(list.get(), nullptr),
              "  0. (level Light)\t[3001] DBCHECK_KDM_WRONG_TIME_RANGE\n"
              "  1. (level High)\t[1037] The certificate has expired or is not yet valid\n"
              "  2. (level None)\t[7777] Unknown\n");
    // The prefix is written before the line's own indentation: ">> " plus "  0. (lev" gives the 12
    // characters checked.
    EXPECT_EQ(printed(list.get(), ">> ").substr(0, 12), ">>   0. (lev");

    List first(dbcheck_list_new());
    dbcheck_add(first.get(), 1000, "0123456789");
    char buf[8];
    // An 8-byte buffer takes 7 characters and the terminator, so the 27-character label is cut to
    // "Invalid" and the call still returns 0.
    EXPECT_EQ(dbcheck_copy_label(first.get(), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Invalid");
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 0, buf, sizeof buf), 0);
    // The same truncation keeps the first 7 of the 10 digits.
    EXPECT_STREQ(buf, "0123456");
    std::strcpy(buf, "keep");
    // Index 1 is past the single entry, so both calls return -1 and leave the buffer untouched.
    EXPECT_EQ(dbcheck_copy_label(first.get(), 1, buf, sizeof buf), -1);
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 1, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "keep");
    // An unknown code's null label copies as an empty string, with status 0.
    EXPECT_EQ(dbcheck_copy_label(list.get(), 2, buf, sizeof buf), 0); // code not in the table
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "keep");
    // A null detail returns 0 but writes nothing, not even a terminator, unlike the null label
    // above.
    EXPECT_EQ(dbcheck_copy_detail(list.get(), 1, buf, sizeof buf), 0); // no detail
    EXPECT_STREQ(buf, "keep");

    // A zero size never writes, in particular not before the buffer.
    std::unique_ptr<char[]> one(new char[1]);
    one[0] = '#';
    // With size 0 both calls return 0, and the single byte keeps its '#'.
    EXPECT_EQ(dbcheck_copy_label(first.get(), 0, one.get(), 0), 0);
    EXPECT_EQ(dbcheck_copy_detail(first.get(), 0, one.get(), 0), 0);
    EXPECT_EQ(one[0], '#');
}

} // namespace
