/* zovadu: graded checks of certificates, chains and a signer's standing
 * against trusted and revoked sets. Checks never fail: they append findings
 * (DBCHECK_* codes) to the caller's result list and return how many. */
#ifndef ZOVADU_DBCERT_CHECK_H
#define ZOVADU_DBCERT_CHECK_H

#include <zovadu/dbcert.h>
#include <zovadu/dbcheck.h>
#include <zovadu/dbkey.h>

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBCERT_FLAVOUR_INTEROP 1
#define DBCERT_FLAVOUR_SMPTE 2
#define DBCERT_USE_CONTENT_SIGNER 3
#define DBCERT_USE_SIGNING 8
#define DBCERT_USE_ENCIPHERMENT 9
#define DBCERT_ROLE_SLOT_SIZE 8   /* bytes of one role slot, terminator included */
#define DBCERT_CHAIN_DEPTH_MAX 16 /* most certificates an issuer walk looks at, both ends included */

/* dbcert_check grades one certificate (version, serial, extensions, key
 * usage, names and roles, algorithms, key, dnQualifier, time encodings,
 * validity at `time`, 0 meaning now); returns the number of findings. */
int dbcert_check(const dbcert *node, int flavour, int use, dbcheck_list *results, time_t time);
/* dbcert_check_now is dbcert_check at the current time; returns the findings. */
int dbcert_check_now(const dbcert *node, int flavour, int use, dbcheck_list *results);
/* dbcert_check_time returns 1 with DBCHECK_CERT_TIME_VALIDITY_FAILURE appended
 * when the certificate is not valid at `time` (0: now), else 0. */
int dbcert_check_time(const dbcert *node, dbcheck_list *results, time_t time);
/* dbcert_check_time_now is dbcert_check_time at the current time. */
int dbcert_check_time_now(const dbcert *node, dbcheck_list *results);
/* dbcert_check_issuer grades a certificate against its issuer (signature,
 * names, key identifiers, validity nesting); returns the findings. */
int dbcert_check_issuer(const dbcert *child, const dbcert *issuer, dbcheck_list *results);
/* dbcert_check_chain grades every certificate from the node up through the
 * pool to a self-issued one; returns the findings (an unknown issuer
 * included). A chain that goes round in a circle, or is longer than
 * DBCERT_CHAIN_DEPTH_MAX, stops there with an unknown issuer. */
int dbcert_check_chain(const dbcert_list *pool, const dbcert *node, int flavour, int use, dbcheck_list *results,
                       time_t time);
/* dbcert_check_chain_now is dbcert_check_chain at the current time. */
int dbcert_check_chain_now(const dbcert_list *pool, const dbcert *node, int flavour, int use, dbcheck_list *results);
/* dbcert_check_trust looks the node and its issuers up in the trusted,
 * revoked and key-revoked lists (each may be NULL); returns the findings. */
int dbcert_check_trust(const dbcert_list *pool, const dbcert *node, const dbcert_list *trusted,
                       const dbcert_list *revoked, const dbcert_list *key_revoked, dbcheck_list *results);
/* dbcert_get_roles stores the role codes of the commonName (before its first
 * ".") in slots of DBCERT_ROLE_SLOT_SIZE bytes, each cut to leave room for a
 * terminator; returns the number stored. */
int dbcert_get_roles(const dbcert *node, char (*slots)[DBCERT_ROLE_SLOT_SIZE], int count);
/* dbcert_check_key returns 0 when the key object holds the private key of the
 * node's certificate, else -1. */
int dbcert_check_key(const dbcert *node, const dbkey *key);

#ifdef __cplusplus
}
#endif

#endif
