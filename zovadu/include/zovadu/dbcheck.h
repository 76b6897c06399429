/* zovadu: graded check results and the DBCHECK_* check codes. */
#ifndef ZOVADU_DBCHECK_H
#define ZOVADU_DBCHECK_H

#include <stdint.h>
#include <stdio.h>

#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codes are grouped by thousands by what was checked: 1000s certificates, 2000s ETM envelopes,
   3000s KDM, 4000s CPL, 5000s DLM, 6000 FLM and 6500s FLMX. Within each group the values run
   without gaps. A stored result keeps only the number, which is what dbcheck_get_code reports, so
   an existing value keeps its meaning only if it is left unchanged. */
enum dbcheck_code {
    DBCHECK_CERT_NOT_VERSION_3 = 1000,
    DBCHECK_CERT_UNKNOWN_CRITICAL_EXTENSION = 1001,
    DBCHECK_CERT_MISSING_VERSION = 1002,
    DBCHECK_CERT_MISSING_SIGNATURE_ALGORITHM = 1003,
    DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM = 1004,
    DBCHECK_CERT_OBSOLETE_SIGNATURE_ALGORITHM = 1005,
    DBCHECK_CERT_INVALID_SIGNATURE_LENGTH = 1006,
    DBCHECK_CERT_MISSING_SERIAL = 1007,
    DBCHECK_CERT_MISSING_ISSUER = 1008,
    DBCHECK_CERT_MISSING_SUBJECT = 1009,
    DBCHECK_CERT_MISSING_VALIDITY = 1010,
    DBCHECK_CERT_MISSING_AUTHORITYKEY = 1011,
    DBCHECK_CERT_MISSING_SUBJECTKEY = 1012,
    DBCHECK_CERT_MISSING_KEY_USAGE = 1013,
    DBCHECK_CERT_MISSING_BASIC_CONSTRAINT = 1014,
    DBCHECK_CERT_MISSING_PATH_LEN = 1015,
    DBCHECK_CERT_INVALID_PATH_LEN = 1016,
    DBCHECK_CERT_UNEXPECTED_USAGE_KEYCERTSIGN = 1017,
    DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN = 1018,
    DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE = 1019,
    DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT = 1020,
    DBCHECK_CERT_MISMATCH_ON = 1021,
    DBCHECK_CERT_SIGCHECK_FAILURE = 1022,
    DBCHECK_CERT_ISSUER_UNEXPECTED_TIME = 1023,
    DBCHECK_CERT_MISMATCH_ISSUER_KID = 1024,
    DBCHECK_CERT_INVALID_DNQUALIFYER = 1025,
    DBCHECK_CERT_MISSING_ROLE = 1026,
    DBCHECK_CERT_UNEXPECTED_CA_ROLE = 1027,
    DBCHECK_CERT_EMPTY_ROLE = 1028,
    DBCHECK_CERT_INVALID_RSA_KEY = 1029,
    DBCHECK_CERT_INVALID_RSA_SIZE = 1030,
    DBCHECK_CERT_INVALID_RSA_EXPONENT = 1031,
    DBCHECK_CERT_MISMATCH_ISSUER_NAME = 1032,
    DBCHECK_CERT_UNEXPECTED_CA_KUSAGE = 1033,
    DBCHECK_CERT_PRINTABLE_EXPECTED = 1034,
    DBCHECK_CERT_UTCTIME_EXPECTED = 1035,
    DBCHECK_CERT_GENERALIZEDTIME_EXPECTED = 1036,
    DBCHECK_CERT_TIME_VALIDITY_FAILURE = 1037,
    DBCHECK_CERT_ROLE_NOT_CS = 1038,
    DBCHECK_CERT_MISSING_CS_ROLE = 1039,
    DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE = 2000,
    DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE = 2001,
    DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE = 2002,
    DBCHECK_ETM_SIGNATURE_FAILURE = 2003,
    DBCHECK_ETM_SIGNER_MISSING = 2004,
    DBCHECK_ETM_UNKNOWN_ISSUER = 2005,
    DBCHECK_ETM_INVALID_XML = 2006,
    DBCHECK_ETM_UNTRUSTED_SIGNER = 2007,
    DBCHECK_ETM_MINIMUM_CHAIN_LENGTH = 2008,
    DBCHECK_ETM_REVOKED_SIGNER = 2009,
    DBCHECK_ETM_REVOKED_SIGNER_KEY = 2010,
    DBCHECK_ETM_REVOKED_SIGNER_CA = 2011,
    DBCHECK_ETM_REVOKED_SIGNER_CA_KEY = 2012,
    DBCHECK_ETM_SIGNER_NOT_VALID_FOR_ISSUE_DATE = 2013,
    DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER = 2014,
    DBCHECK_ETM_EMPTY_KEY_CIPHER = 2015,
    DBCHECK_ETM_INVALID_NAMESPACE = 2016,
    DBCHECK_KDM_MISMATCH_KEY_COUNT = 3000,
    DBCHECK_KDM_WRONG_TIME_RANGE = 3001,
    DBCHECK_KDM_SHORT_TIME_RANGE = 3002,
    DBCHECK_KDM_UNDECIPHERED_KEY = 3003,
    DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER = 3004,
    DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE = 3005,
    DBCHECK_KDM_MISMATCH_CIPHERED_THUMBPRINT = 3006,
    DBCHECK_KDM_MISMATCH_CIPHERED_KEYTYPE = 3007,
    DBCHECK_KDM_MISMATCH_CIPHERED_CPL_UUID = 3008,
    DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT = 3009,
    DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE_TEXT = 3010,
    DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER = 3011,
    DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST = 3012,
    DBCHECK_CPL_ENVELOPED_INTEGRITY_FAILURE = 4000,
    DBCHECK_CPL_SIGNATURE_INTEGRITY_FAILURE = 4001,
    DBCHECK_CPL_SIGNATURE_FAILURE = 4002,
    DBCHECK_CPL_SIGNER_MISSING = 4003,
    DBCHECK_CPL_INVALID_XML = 4004,
    DBCHECK_CPL_MINIMUM_CHAIN_LENGTH = 4005,
    DBCHECK_CPL_NOT_SIGNED = 4006,
    DBCHECK_CPL_MISMATCH_CONTENT_AUTHENTICATOR = 4007,
    DBCHECK_DLM_WRONG_TIME_RANGE = 5000,
    DBCHECK_DLM_SHORT_TIME_RANGE = 5001,
    DBCHECK_DLM_UNDECIPHERED_KEY = 5002,
    DBCHECK_DLM_TIME_RANGE_EXCEEDS_SIGNER = 5003,
    DBCHECK_FLM_EMPTY_KEY_INFO = 6000,
    DBCHECK_FLMX_FACILITY_INFO_INTEGRITY_FAILURE = 6500,
    DBCHECK_FLMX_AUDITORIUM_LIST_INTEGRITY_FAILURE = 6501,
    DBCHECK_FLMX_SIGNATURE_INTEGRITY_FAILURE = 6502,
    DBCHECK_FLMX_SIGNATURE_FAILURE = 6503,
    DBCHECK_FLMX_SIGNER_MISSING = 6504,
    DBCHECK_FLMX_SIGNER_NOT_VALID_FOR_ISSUE_DATE = 6505,
};

/* Equals the number of enumerators above: 40 certificate, 17 ETM, 13 KDM, 8 CPL, 4 DLM, 1 FLM and
   6 FLMX codes make 89, so adding or removing a code means changing this count with it. */
#define DBCHECK_CODE_COUNT 89

/* One finding. code is a dbcheck_code value. level starts at the code's default when dbcheck_add
   stores the result, and dbcheck_relax may later raise it to 100. detail is heap text owned by the
   result, and is NULL when the finding has no detail. */
typedef struct dbcheck_result {
    int32_t code;
    char *detail; /* owned, or NULL */
    int32_t level;
} dbcheck_result;

/* Growable array that every check appends to; items holds the results and count says how many are
   in use. Each check returns how many findings it appended, so a caller can run several checks
   into one list and still tell each one's share. */
typedef struct dbcheck_list {
    dbcheck_result *items;
    uint32_t count;
    int32_t capacity;
} dbcheck_list;

/* dbcheck_list_new returns a new empty result list, or NULL. */
ZOVADU_NODISCARD dbcheck_list *dbcheck_list_new(void);
/* dbcheck_add appends a result with the code's default level; its index, or -1. */
int dbcheck_add(dbcheck_list *list, int32_t code, const char *detail);
/* Number of findings; the index-taking getters below address them from 0 up to this count less
   one. */
uint32_t dbcheck_count(const dbcheck_list *list);
int32_t dbcheck_get_code(const dbcheck_list *list, uint32_t index);
int32_t dbcheck_get_level(const dbcheck_list *list, uint32_t index);
const char *dbcheck_get_detail(const dbcheck_list *list, uint32_t index);
/* The label is the same text that dbcheck_copy_label copies into a caller's buffer. */
const char *dbcheck_get_label(const dbcheck_list *list, uint32_t index);
const char *dbcheck_get_explanation(const dbcheck_list *list, uint32_t index);
/* dbcheck_copy_label copies the label into buffer[size] with a terminator;
 * returns 0, or -1 out of range. */
ZOVADU_NODISCARD int dbcheck_copy_label(const dbcheck_list *list, uint32_t index, char *buffer, int size);
/* dbcheck_copy_detail copies the detail text likewise; returns 0, or -1. */
ZOVADU_NODISCARD int dbcheck_copy_detail(const dbcheck_list *list, uint32_t index, char *buffer, int size);
/* Lowest and highest level over the list's findings, so a caller can grade a whole run by one
   number rather than walking every result. */
int32_t dbcheck_min_level(const dbcheck_list *list);
int32_t dbcheck_max_level(const dbcheck_list *list);
/* Raises the level of the results that local policy may waive to 100. */
void dbcheck_relax(dbcheck_list *list);
/* Turns a level or a DBCHECK_* code into a text name, for printing or for callers that show
   findings. */
const char *dbcheck_level_name(int32_t level);
const char *dbcheck_code_name(int32_t code);
/* Writes the list's findings to out, with prefix put before the text written. */
void dbcheck_print(const dbcheck_list *list, FILE *out, const char *prefix);
/* Clearing drops the findings but keeps the list, so further checks can append to it; freeing also
   releases the list that dbcheck_list_new returned. */
int dbcheck_list_clear(dbcheck_list *list);
int dbcheck_list_free(dbcheck_list *list);

#ifdef __cplusplus
}
#endif

#endif
