/*
 * Keeps a growable list of check results, each holding a numeric code, an optional copied detail
 * string and a level, and maps codes to a label, explanation, level and symbolic name through the
 * static kCodes table. A caller creates a list with dbcheck_list_new and appends with dbcheck_add,
 * which looks up the level once, at insertion. It then reads entries by index, summarises them
 * with dbcheck_min_level and dbcheck_max_level, or prints them. dbcheck_relax overwrites the
 * stored level of chosen codes after insertion. The list owns its item array and detail copies
 * until dbcheck_list_clear or dbcheck_list_free releases them.
 */
#include <zovadu/dbcheck.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One table row. code is the value stored in results, and label is what the label accessors and
// dbcheck_print show. explanation is returned by dbcheck_get_explanation, level is copied into a
// result when it is added, and name is returned by dbcheck_code_name.
struct CodeRow {
    int32_t code;
    const char *label;
    const char *explanation;
    int32_t level;
    const char *name;
};

// find_row scans rows by code, so their order does not change any result, but each code should
// appear once because only the first match is used. Every level here is in 0..10 or is 100, the
// values dbcheck_level_name names.
const CodeRow kCodes[] = {
    {1000, "Invalid certificate version", "Certificate version is not v3", 2, "DBCHECK_CERT_NOT_VERSION_3"},
    {1001, "Unknown certificate critical extension", "", 8, "DBCHECK_CERT_UNKNOWN_CRITICAL_EXTENSION"},
    {1002, "Mandatory certificate 'Version' field missing", "", 2, "DBCHECK_CERT_MISSING_VERSION"},
    {1003, "DBCHECK_CERT_MISSING_SIGNATURE_ALGORITHM", "", 4, "DBCHECK_CERT_MISSING_SIGNATURE_ALGORITHM"},
    {1004, "DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM", "", 4, "DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM"},
    {1005, "DBCHECK_CERT_OBSOLETE_SIGNATURE_ALGORITHM", "", 7, "DBCHECK_CERT_OBSOLETE_SIGNATURE_ALGORITHM"},
    {1006, "DBCHECK_CERT_INVALID_SIGNATURE_LENGTH", "", 4, "DBCHECK_CERT_INVALID_SIGNATURE_LENGTH"},
    {1007, "Mandatory certificate 'SerialNumber' field missing", "", 2, "DBCHECK_CERT_MISSING_SERIAL"},
    {1008, "Mandatory certificate 'Issuer' field missing", "", 4, "DBCHECK_CERT_MISSING_ISSUER"},
    {1009, "DBCHECK_CERT_MISSING_SUBJECT", "", 4, "DBCHECK_CERT_MISSING_SUBJECT"},
    {1010, "DBCHECK_CERT_MISSING_VALIDITY", "", 2, "DBCHECK_CERT_MISSING_VALIDITY"},
    {1011, "DBCHECK_CERT_MISSING_AUTHORITYKEY", "", 8, "DBCHECK_CERT_MISSING_AUTHORITYKEY"},
    {1012, "DBCHECK_CERT_MISSING_SUBJECTKEY", "", 100, "DBCHECK_CERT_MISSING_SUBJECTKEY"},
    {1013, "DBCHECK_CERT_MISSING_KEY_USAGE", "", 5, "DBCHECK_CERT_MISSING_KEY_USAGE"},
    {1014, "DBCHECK_CERT_MISSING_BASIC_CONSTRAINT", "", 4, "DBCHECK_CERT_MISSING_BASIC_CONSTRAINT"},
    {1015, "DBCHECK_CERT_MISSING_PATH_LEN", "", 8, "DBCHECK_CERT_MISSING_PATH_LEN"},
    {1016, "DBCHECK_CERT_INVALID_PATH_LEN", "", 8, "DBCHECK_CERT_INVALID_PATH_LEN"},
    {1017, "DBCHECK_CERT_UNEXPECTED_USAGE_KEYCERTSIGN", "", 100, "DBCHECK_CERT_UNEXPECTED_USAGE_KEYCERTSIGN"},
    {1018, "DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN", "", 8, "DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN"},
    {1019, "DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE", "", 8, "DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE"},
    {1020, "DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT", "", 8, "DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT"},
    {1021, "DBCHECK_CERT_MISMATCH_ON", "", 6, "DBCHECK_CERT_MISMATCH_ON"},
    {1022, "DBCHECK_CERT_SIGCHECK_FAILURE", "", 4, "DBCHECK_CERT_SIGCHECK_FAILURE"},
    {1023, "DBCHECK_CERT_ISSUER_UNEXPECTED_TIME", "", 2, "DBCHECK_CERT_ISSUER_UNEXPECTED_TIME"},
    {1024, "DBCHECK_CERT_MISMATCH_ISSUER_KID", "", 5, "DBCHECK_CERT_MISMATCH_ISSUER_KID"},
    {1025, "DBCHECK_CERT_INVALID_DNQUALIFYER", "", 2, "DBCHECK_CERT_INVALID_DNQUALIFYER"},
    {1026, "DBCHECK_CERT_MISSING_ROLE", "", 9, "DBCHECK_CERT_MISSING_ROLE"},
    {1027, "DBCHECK_CERT_UNEXPECTED_CA_ROLE", "", 9, "DBCHECK_CERT_UNEXPECTED_CA_ROLE"},
    {1028, "DBCHECK_CERT_EMPTY_ROLE", "", 8, "DBCHECK_CERT_EMPTY_ROLE"},
    {1029, "DBCHECK_CERT_INVALID_RSA_KEY", "", 5, "DBCHECK_CERT_INVALID_RSA_KEY"},
    {1030, "DBCHECK_CERT_INVALID_RSA_SIZE", "", 2, "DBCHECK_CERT_INVALID_RSA_SIZE"},
    {1031, "DBCHECK_CERT_INVALID_RSA_EXPONENT", "", 2, "DBCHECK_CERT_INVALID_RSA_EXPONENT"},
    {1032, "DBCHECK_CERT_MISMATCH_ISSUER_NAME", "", 4, "DBCHECK_CERT_MISMATCH_ISSUER_NAME"},
    {1033, "DBCHECK_CERT_UNEXPECTED_CA_KUSAGE", "", 9, "DBCHECK_CERT_UNEXPECTED_CA_KUSAGE"},
    {1034, "DBCHECK_CERT_PRINTABLE_EXPECTED", "", 100, "DBCHECK_CERT_PRINTABLE_EXPECTED"},
    {1035, "DBCHECK_CERT_UTCTIME_EXPECTED", "", 100, "DBCHECK_CERT_UTCTIME_EXPECTED"},
    {1036, "DBCHECK_CERT_GENERALIZEDTIME_EXPECTED", "", 100, "DBCHECK_CERT_GENERALIZEDTIME_EXPECTED"},
    {1037, "The certificate has expired or is not yet valid", "", 7, "DBCHECK_CERT_TIME_VALIDITY_FAILURE"},
    {1038, "DBCHECK_CERT_ROLE_NOT_CS", "", 10, "DBCHECK_CERT_ROLE_NOT_CS"},
    {1039, "DBCHECK_CERT_MISSING_CS_ROLE", "", 10, "DBCHECK_CERT_MISSING_CS_ROLE"},
    {2000, "DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE", "", 2, "DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE"},
    {2001, "DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE", "", 2, "DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE"},
    {2002, "DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE", "", 2, "DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE"},
    {2003, "DBCHECK_ETM_SIGNATURE_FAILURE", "", 2, "DBCHECK_ETM_SIGNATURE_FAILURE"},
    {2004, "DBCHECK_ETM_SIGNER_MISSING", "", 2, "DBCHECK_ETM_SIGNER_MISSING"},
    {2005, "DBCHECK_ETM_UNKNOWN_ISSUER", "", 2, "DBCHECK_ETM_UNKNOWN_ISSUER"},
    {2006, "DBCHECK_ETM_INVALID_XML", "", 0, "DBCHECK_ETM_INVALID_XML"},
    {2007, "DBCHECK_ETM_UNTRUSTED_SIGNER", "", 8, "DBCHECK_ETM_UNTRUSTED_SIGNER"},
    {2008, "DBCHECK_ETM_MINIMUM_CHAIN_LENGTH", "", 8, "DBCHECK_ETM_MINIMUM_CHAIN_LENGTH"},
    {2009, "DBCHECK_ETM_REVOKED_SIGNER", "", 8, "DBCHECK_ETM_REVOKED_SIGNER"},
    {2010, "DBCHECK_ETM_REVOKED_SIGNER_KEY", "", 8, "DBCHECK_ETM_REVOKED_SIGNER_KEY"},
    {2011, "DBCHECK_ETM_REVOKED_SIGNER_CA", "", 8, "DBCHECK_ETM_REVOKED_SIGNER_CA"},
    {2012, "DBCHECK_ETM_REVOKED_SIGNER_CA_KEY", "", 8, "DBCHECK_ETM_REVOKED_SIGNER_CA_KEY"},
    {2013, "DBCHECK_ETM_SIGNER_NOT_VALID_FOR_ISSUE_DATE", "", 7, "DBCHECK_ETM_SIGNER_NOT_VALID_FOR_ISSUE_DATE"},
    {2014, "DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER", "", 7, "DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER"},
    {2015, "DBCHECK_ETM_EMPTY_KEY_CIPHER", "", 7, "DBCHECK_ETM_EMPTY_KEY_CIPHER"},
    {2016, "DBCHECK_ETM_INVALID_NAMESPACE", "", 7, "DBCHECK_ETM_INVALID_NAMESPACE"},
    {3000, "DBCHECK_KDM_MISMATCH_KEY_COUNT", "", 2, "DBCHECK_KDM_MISMATCH_KEY_COUNT"},
    {3001, "DBCHECK_KDM_WRONG_TIME_RANGE", "", 2, "DBCHECK_KDM_WRONG_TIME_RANGE"},
    {3002, "DBCHECK_KDM_SHORT_TIME_RANGE", "", 100, "DBCHECK_KDM_SHORT_TIME_RANGE"},
    {3003, "DBCHECK_KDM_UNDECIPHERED_KEY", "", 8, "DBCHECK_KDM_UNDECIPHERED_KEY"},
    {3004, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER", "", 2, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER"},
    {3005, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE", "", 2, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE"},
    {3006, "DBCHECK_KDM_MISMATCH_CIPHERED_THUMBPRINT", "", 2, "DBCHECK_KDM_MISMATCH_CIPHERED_THUMBPRINT"},
    {3007, "DBCHECK_KDM_MISMATCH_CIPHERED_KEYTYPE", "", 2, "DBCHECK_KDM_MISMATCH_CIPHERED_KEYTYPE"},
    {3008, "DBCHECK_KDM_MISMATCH_CIPHERED_CPL_UUID", "", 2, "DBCHECK_KDM_MISMATCH_CIPHERED_CPL_UUID"},
    {3009, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT", "", 8, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT"},
    {3010, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE_TEXT", "", 8, "DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE_TEXT"},
    {3011, "DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER", "", 2, "DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER"},
    {3012, "DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST", "", 10, "DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST"},
    {4000, "DBCHECK_CPL_ENVELOPED_INTEGRITY_FAILURE", "", 2, "DBCHECK_CPL_ENVELOPED_INTEGRITY_FAILURE"},
    {4001, "DBCHECK_CPL_SIGNATURE_INTEGRITY_FAILURE", "", 2, "DBCHECK_CPL_SIGNATURE_INTEGRITY_FAILURE"},
    {4002, "DBCHECK_CPL_SIGNATURE_FAILURE", "", 2, "DBCHECK_CPL_SIGNATURE_FAILURE"},
    {4003, "DBCHECK_CPL_SIGNER_MISSING", "", 2, "DBCHECK_CPL_SIGNER_MISSING"},
    {4004, "DBCHECK_CPL_INVALID_XML", "", 0, "DBCHECK_CPL_INVALID_XML"},
    {4005, "DBCHECK_CPL_MINIMUM_CHAIN_LENGTH", "", 8, "DBCHECK_CPL_MINIMUM_CHAIN_LENGTH"},
    {4006, "DBCHECK_CPL_NOT_SIGNED", "", 8, "DBCHECK_CPL_NOT_SIGNED"},
    {4007, "DBCHECK_CPL_MISMATCH_CONTENT_AUTHENTICATOR", "", 8, "DBCHECK_CPL_MISMATCH_CONTENT_AUTHENTICATOR"},
    {5000, "DBCHECK_DLM_WRONG_TIME_RANGE", "", 2, "DBCHECK_DLM_WRONG_TIME_RANGE"},
    {5001, "DBCHECK_DLM_SHORT_TIME_RANGE", "", 100, "DBCHECK_DLM_SHORT_TIME_RANGE"},
    {5002, "DBCHECK_DLM_UNDECIPHERED_KEY", "", 8, "DBCHECK_DLM_UNDECIPHERED_KEY"},
    {5003, "DBCHECK_DLM_TIME_RANGE_EXCEEDS_SIGNER", "", 100, "DBCHECK_DLM_TIME_RANGE_EXCEEDS_SIGNER"},
    {6000, "DBCHECK_FLM_EMPTY_KEY_INFO", "", 10, "DBCHECK_FLM_EMPTY_KEY_INFO"},
    {6500, "DBCHECK_FLMX_FACILITY_INFO_INTEGRITY_FAILURE", "", 2, "DBCHECK_FLMX_FACILITY_INFO_INTEGRITY_FAILURE"},
    {6501, "DBCHECK_FLMX_AUDITORIUM_LIST_INTEGRITY_FAILURE", "", 2, "DBCHECK_FLMX_AUDITORIUM_LIST_INTEGRITY_FAILURE"},
    {6502, "DBCHECK_FLMX_SIGNATURE_INTEGRITY_FAILURE", "", 2, "DBCHECK_FLMX_SIGNATURE_INTEGRITY_FAILURE"},
    {6503, "DBCHECK_FLMX_SIGNATURE_FAILURE", "", 2, "DBCHECK_FLMX_SIGNATURE_FAILURE"},
    {6504, "DBCHECK_FLMX_SIGNER_MISSING", "", 2, "DBCHECK_FLMX_SIGNER_MISSING"},
    {6505, "DBCHECK_FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE", "", 7, "DBCHECK_FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE"},
};
// Fallback row used only by dbcheck_print for codes absent from kCodes, so such entries print
// "Unknown" as their label. Its null name is never read.
const CodeRow kUnknownRow = {-1, "Unknown", "Unknown", 0, nullptr};

// Only the row count is compared with DBCHECK_CODE_COUNT. A row with a wrong or repeated code
// still compiles as long as the count matches.
static_assert(sizeof kCodes / sizeof kCodes[0] == DBCHECK_CODE_COUNT, "one row per check code");

// Returns the first row whose code matches, or nullptr for codes not in the table. Every accessor
// that resolves text calls this linear scan, so each call costs up to one pass over all rows.
const CodeRow *find_row(int32_t code)
{
    for (const CodeRow &row : kCodes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Bounds-checks the index against count, so every by-index accessor returns its error value (-1 or
// nullptr) for a null list or an index past the end. For example, index 3 on a list of 3 entries
// fails.
const dbcheck_result *item(const dbcheck_list *list, uint32_t index)
{
    if (list == nullptr || index >= list->count)
        return nullptr;
    return &list->items[index];
}

// Copies at most size-1 characters and always terminates. strncpy alone leaves no terminator when
// text has size characters or more, so the last byte is forced to zero. E.g. size 4 with "Light"
// yields "Lig". A null buffer or a size of zero or less writes nothing.
void copy_bounded(const char *text, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    std::strncpy(buffer, text, static_cast<size_t>(size));
    buffer[size - 1] = '\0';
}

} // namespace

extern "C" {

// The zero-filled allocation gives count 0, capacity 0 and null items, which dbcheck_add treats as
// having no storage yet.
dbcheck_list *dbcheck_list_new(void)
{
    return static_cast<dbcheck_list *>(std::calloc(1, sizeof(dbcheck_list)));
}

// Returns the new entry's index, or -1 for a null list or a failed grow. On failure no entry is
// added.
int dbcheck_add(dbcheck_list *list, int32_t code, const char *detail)
{
    if (list == nullptr)
        return -1;
    // count is unsigned and capacity is signed, so both are widened to 64 bits before comparing.
    if (static_cast<int64_t>(list->count) >= list->capacity) {
        // Stops growing once doubling would pass INT32_MAX, so capacity never overflows. Entries
        // already stored are kept.
        if (list->capacity > INT32_MAX / 2)
            return -1;
        // Capacity runs 128, 256, 512 and so on. If realloc fails, items keeps its old block and
        // nothing is appended.
        const int32_t capacity = list->capacity == 0 ? 128 : list->capacity * 2;
        void *grown = std::realloc(list->items, sizeof(dbcheck_result) * static_cast<size_t>(capacity));
        if (grown == nullptr)
            return -1;
        list->items = static_cast<dbcheck_result *>(grown);
        list->capacity = capacity;
    }
    dbcheck_result &r = list->items[list->count];
    r.code = code;
    // The detail text is duplicated, so the caller may free its own string right after this call.
    // The copy is released by dbcheck_list_clear.
    r.detail = detail != nullptr ? strdup(detail) : nullptr;
    const CodeRow *row = find_row(code);
    // The level is fixed here from the table, and codes not in kCodes get level 0. Only
    // dbcheck_relax changes it afterwards.
    r.level = row != nullptr ? row->level : 0;
    return static_cast<int>(list->count++);
}

uint32_t dbcheck_count(const dbcheck_list *list)
{
    return list != nullptr ? list->count : 0;
}

// Returns -1 for a null list or an out-of-range index.
int32_t dbcheck_get_code(const dbcheck_list *list, uint32_t index)
{
    const dbcheck_result *r = item(list, index);
    return r != nullptr ? r->code : -1;
}

// Returns the stored level, which may differ from the table after dbcheck_relax. Returns -1 for a
// bad index.
int32_t dbcheck_get_level(const dbcheck_list *list, uint32_t index)
{
    const dbcheck_result *r = item(list, index);
    return r != nullptr ? r->level : -1;
}

// Returns the list's own copy, valid until the list is cleared or freed. Returns nullptr both for
// a bad index and for an entry added without detail.
const char *dbcheck_get_detail(const dbcheck_list *list, uint32_t index)
{
    const dbcheck_result *r = item(list, index);
    return r != nullptr ? r->detail : nullptr;
}

// Returns nullptr both for a bad index and for a code missing from the table.
const char *dbcheck_get_label(const dbcheck_list *list, uint32_t index)
{
    const dbcheck_result *r = item(list, index);
    const CodeRow *row = r != nullptr ? find_row(r->code) : nullptr;
    return row != nullptr ? row->label : nullptr;
}

// Most rows hold an empty explanation, so an empty string is the usual result. nullptr means a bad
// index or an unknown code.
const char *dbcheck_get_explanation(const dbcheck_list *list, uint32_t index)
{
    const dbcheck_result *r = item(list, index);
    const CodeRow *row = r != nullptr ? find_row(r->code) : nullptr;
    return row != nullptr ? row->explanation : nullptr;
}

// The buffer is first set to an empty string, so it holds a terminated value even when the code
// has no row. A bad index returns -1 without touching the buffer.
int dbcheck_copy_label(const dbcheck_list *list, uint32_t index, char *buffer, int size)
{
    const dbcheck_result *r = item(list, index);
    if (r == nullptr)
        return -1;
    copy_bounded("", buffer, size);
    const CodeRow *row = find_row(r->code);
    if (row != nullptr)
        copy_bounded(row->label, buffer, size);
    return 0;
}

// Unlike dbcheck_copy_label, an entry without detail leaves the buffer exactly as it was, yet
// still returns 0.
int dbcheck_copy_detail(const dbcheck_list *list, uint32_t index, char *buffer, int size)
{
    const dbcheck_result *r = item(list, index);
    if (r == nullptr)
        return -1;
    if (r->detail != nullptr)
        copy_bounded(r->detail, buffer, size);
    return 0;
}

// Starts at 100, so an empty or null list reports 100, and a list with levels 2 and 8 reports 2.
int32_t dbcheck_min_level(const dbcheck_list *list)
{
    int32_t level = 100;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->items[i].level < level)
            level = list->items[i].level;
    }
    return level;
}

// Starts at 0, so an empty or null list reports 0, the same as a list whose entries all have level
// 0.
int32_t dbcheck_max_level(const dbcheck_list *list)
{
    int32_t level = 0;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->items[i].level > level)
            level = list->items[i].level;
    }
    return level;
}

// Sets the stored level of each listed code to 100, so those entries stop lowering
// dbcheck_min_level while still being counted and printed. Calling this again changes nothing
// more. Entries added afterwards keep their table level until the next call.
void dbcheck_relax(dbcheck_list *list)
{
    static const int32_t waivable[] = {
        DBCHECK_CERT_ISSUER_UNEXPECTED_TIME,
        DBCHECK_CERT_MISSING_ROLE,
        DBCHECK_CERT_UNEXPECTED_CA_ROLE,
        DBCHECK_CERT_EMPTY_ROLE,
        DBCHECK_CERT_MISMATCH_ISSUER_NAME,
        DBCHECK_CERT_TIME_VALIDITY_FAILURE,
        DBCHECK_CERT_ROLE_NOT_CS,
        DBCHECK_CERT_MISSING_CS_ROLE,
        DBCHECK_ETM_UNTRUSTED_SIGNER,
        DBCHECK_ETM_REVOKED_SIGNER,
        DBCHECK_ETM_REVOKED_SIGNER_KEY,
        DBCHECK_ETM_REVOKED_SIGNER_CA,
        DBCHECK_ETM_REVOKED_SIGNER_CA_KEY,
        DBCHECK_CPL_MINIMUM_CHAIN_LENGTH,
    };
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        for (int32_t code : waivable) {
            if (list->items[i].code == code)
                list->items[i].level = 100;
        }
    }
}

// Levels 0 through 10 index the names directly, e.g. 7 gives "High". 100 has its own name, and any
// other value, negatives included, gives "Unknown".
const char *dbcheck_level_name(int32_t level)
{
    static const char *const names[] = {"None",   "Unsecure", "Light",     "Very Low", "Low",        "Medium Low",
                                        "Medium", "High",     "Very High", "Secure",   "Very Secure"};
    if (level >= 0 && level <= 10)
        return names[level];
    if (level == 100)
        return "Crazy";
    return "Unknown";
}

// Returns nullptr for codes not in the table, not the text "Unknown".
const char *dbcheck_code_name(int32_t code)
{
    const CodeRow *row = find_row(code);
    return row != nullptr ? row->name : nullptr;
}

// Writes one line per entry, e.g. index 0 with level 2 and code 1000 prints "  0. (level
// Light)\t[1000] Invalid certificate version". The stored level is used, so relaxed entries show
// the name for 100. Nothing is printed if list or out is null. prefix is optional and written
// verbatim before each line.
void dbcheck_print(const dbcheck_list *list, FILE *out, const char *prefix)
{
    for (uint32_t i = 0; list != nullptr && out != nullptr && i < list->count; ++i) {
        const dbcheck_result &r = list->items[i];
        const CodeRow *row = find_row(r.code);
        if (row == nullptr)
            row = &kUnknownRow;
        if (prefix != nullptr)
            std::fputs(prefix, out);
        std::fprintf(out, "%3d. (level %s)\t[%4d] ", static_cast<int>(i), dbcheck_level_name(r.level), r.code);
        std::fprintf(out, "%s\n", row->label);
    }
}

// Frees every detail copy and the item array, then resets the fields, leaving an empty list that
// dbcheck_add can reuse. Returns 0 in all cases, null included.
int dbcheck_list_clear(dbcheck_list *list)
{
    if (list == nullptr)
        return 0;
    for (uint32_t i = 0; i < list->count; ++i)
        std::free(list->items[i].detail);
    std::free(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
    return 0;
}

// Accepts a null list. Afterwards the pointer must not be used again.
int dbcheck_list_free(dbcheck_list *list)
{
    dbcheck_list_clear(list);
    std::free(list);
    return 0;
}

} /* extern "C" */
