// Certificate checks: the digital-cinema certificate rules as graded findings.
#include <zovadu/dbcert_check.h>
#include "dbcheck_internal.h"

#include <zovadu/dci.h>
#include <zovadu/dci_date.h>
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <set>
#include <string>

using namespace zovadu;

namespace {

// Compared with EVP_PKEY_get_size, which for RSA gives the modulus in bytes, so only 2048-bit keys
// pass.
constexpr int kRsaModulusBytes = 256;
// The only public exponent accepted, tested with BN_is_word.
constexpr unsigned long kRsaExponent = 65537;
// Dates from this year on must be GeneralizedTime and earlier ones UTCTime. For example, a
// notAfter in 2050 stored as UTCTime gives GENERALIZEDTIME_EXPECTED.
constexpr int kFirstGeneralizedYear = 2050;

// Matched in the CA branch as substrings of the role part, not as whole words.
const char *const kDeviceRoles[] = {"TMS", "SM", "SPB", "MDI", "MDA", "MDS", "PR", "LE", "LD", "FMI", "FMA"};

// Returns the string's bytes as stored, with no character-set conversion, so comparisons are byte
// for byte. Null gives an empty string.
std::string rawValue(const ASN1_STRING *s)
{
    if (s == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                       static_cast<size_t>(ASN1_STRING_length(s)));
}

// "CS" as a whole word of the role part.
bool hasCsWord(const std::string &roles)
{
    // Each hit needs a space or the string edge on both sides. For "CSX CS", the hit at 0 fails
    // because 'X' follows it, and the search resumes at 2 and accepts the hit at 4.
    size_t pos = 0;
    while ((pos = roles.find("CS", pos)) != std::string::npos) {
        const bool startOk = pos == 0 || roles[pos - 1] == ' ';
        const bool endOk = pos + 2 == roles.size() || roles[pos + 2] == ' ';
        if (startOk && endOk)
            return true;
        pos += 2;
    }
    return false;
}

// Returns what add gives for the one finding, or 0. Unreadable or unparseable times add nothing
// here, because dbcert_check_time reports them.
int timeEncodingRule(const ASN1_TIME *t, dbcheck_list *results)
{
    if (t == nullptr)
        return 0;
    char text[DBCERT_TIME_BUFFER_SIZE];
    dci_date d;
    if (dbcert_time_text(t, text) < 0 || dci_date_parse(text, &d) != 0)
        return 0;
    const int type = ASN1_STRING_type(t);
    if (d.year >= kFirstGeneralizedYear && type != V_ASN1_GENERALIZEDTIME)
        return add(results, DBCHECK_CERT_GENERALIZEDTIME_EXPECTED);
    if (d.year < kFirstGeneralizedYear && type != V_ASN1_UTCTIME)
        return add(results, DBCHECK_CERT_UTCTIME_EXPECTED);
    return 0;
}

// The text is parsed first because dci_date_to_time64 takes text. On failure, out is left
// unchanged.
bool timeSeconds(const ASN1_TIME *t, int64_t &out)
{
    char text[DBCERT_TIME_BUFFER_SIZE];
    if (t == nullptr || dbcert_time_text(t, text) < 0)
        return false;
    dci_date d;
    if (dci_date_parse(text, &d) != 0)
        return false;
    out = dci_date_to_time64(text);
    return true;
}

// A certificate counts as listed when the first node with its SHA-1 also has
// its MD5.
bool listed(const dbcert_list *list, const dbcert *node)
{
    if (list == nullptr)
        return false;
    // Only the first node with this SHA-1 is compared, so a later duplicate whose MD5 matches does
    // not count.
    const dbcert *hit = dbcert_find_thumbprint(list, node->thumbprint, nullptr);
    return hit != nullptr && std::memcmp(hit->fingerprint, node->fingerprint, DBCERT_FINGERPRINT_LEN) == 0;
}

bool keyListed(const dbcert_list *list, const dbcert *node)
{
    if (list == nullptr)
        return false;
    for (const dbcert *n = dbcert_next(list, nullptr); n != nullptr; n = dbcert_next(list, n)) {
        // The key-id length is clamped to the range 0 to DBCERT_ID_BYTES before memcmp.
        const int len =
            node->id_length < 0 ? 0 : (node->id_length > DBCERT_ID_BYTES ? DBCERT_ID_BYTES : node->id_length);
        if (std::memcmp(n->key_id, node->key_id, static_cast<size_t>(len)) == 0)
            return true;
    }
    return false;
}

// An empty list is treated as absent. Without this, an empty trusted list would make every signer
// untrusted at the check after the issuer walk.
const dbcert_list *usable(const dbcert_list *list)
{
    if (list == nullptr)
        return nullptr;
    const int count = dbcert_count(list);
    return count == 0 ? nullptr : list;
}

bool selfIssued(const dbcert *node)
{
    // The mark and pop drop any errors X509_check_issued queues, so they do not reach later
    // callers of the error queue.
    ERR_set_mark();
    const bool self = X509_check_issued(node->x509, node->x509) == X509_V_OK;
    ERR_pop_to_mark();
    return self;
}

} // namespace

extern "C" {

// A time of 0 means "now": the installed clock callback when there is one, else the system UTC
// clock, so the epoch instant itself can never be checked. Both bounds must parse, notBefore must
// be strictly before notAfter, and the instant must lie within them inclusively. For example, with
// bounds 100 and 200, t = 200 passes and t = 201 fails. A null node or certificate adds a finding
// here, whereas dbcert_check returns 0 for it.
int dbcert_check_time(const dbcert *node, dbcheck_list *results, time_t time)
{
    if (node == nullptr || node->x509 == nullptr)
        return add(results, DBCHECK_CERT_TIME_VALIDITY_FAILURE);
    int64_t t = time;
    if (t == 0) {
        dci_time_callback clock = dci_get_time_callback();
        t = clock != nullptr ? clock() : dci_date_now_utc();
    }
    int64_t nb = 0, na = 0;
    const bool ok = timeSeconds(X509_get0_notBefore(node->x509), nb) && timeSeconds(X509_get0_notAfter(node->x509), na)
                    && nb < na && nb <= t && t <= na;
    return ok ? 0 : add(results, DBCHECK_CERT_TIME_VALIDITY_FAILURE);
}

int dbcert_check_time_now(const dbcert *node, dbcheck_list *results)
{
    return dbcert_check_time(node, results, 0);
}

// Runs every rule and adds one finding per failure, so a single flaw can produce several. Returns
// the sum that add gave for them. A null node or certificate returns 0 with no finding.
int dbcert_check(const dbcert *node, int flavour, int use, dbcheck_list *results, time_t time)
{
    if (node == nullptr || node->x509 == nullptr)
        return 0;
    X509 *x = node->x509;
    int n = 0;
    const long version = X509_get_version(x);
    // X509_get_version is zero-based, and 2 is v3. A v1 certificate (0) gets both MISSING_VERSION
    // and NOT_VERSION_3.
    if (version == 0)
        n += add(results, DBCHECK_CERT_MISSING_VERSION);
    if (version != 2)
        n += add(results, DBCHECK_CERT_NOT_VERSION_3);
    const ASN1_INTEGER *serial = X509_get0_serialNumber(x);
    // The stored bytes are the magnitude, so any non-negative serial up to 2^64-1 fits in 8. A
    // zero-length serial, as written for the value 0, is reported as missing.
    if (serial == nullptr || ASN1_STRING_type(serial) == V_ASN1_NEG_INTEGER || ASN1_STRING_length(serial) > 8
        || ASN1_STRING_length(serial) <= 0)
        n += add(results, DBCHECK_CERT_MISSING_SERIAL);
    // OpenSSL sets this flag when a critical extension it does not handle is present.
    if (X509_get_extension_flags(x) & EXFLAG_CRITICAL)
        n += add(results, DBCHECK_CERT_UNKNOWN_CRITICAL_EXTENSION);
    const ASN1_BIT_STRING *sig = nullptr;
    const X509_ALGOR *alg = nullptr;
    X509_get0_signature(&sig, &alg, x);
    const ASN1_OBJECT *algObj = nullptr;
    if (alg != nullptr)
        X509_ALGOR_get0(&algObj, nullptr, nullptr, alg);
    const int sigNid = algObj != nullptr ? OBJ_obj2nid(algObj) : NID_undef;
    if (sigNid == NID_undef)
        n += add(results, DBCHECK_CERT_MISSING_SIGNATURE_ALGORITHM);
    if (sig == nullptr || ASN1_STRING_length(sig) <= 0)
        n += add(results, DBCHECK_CERT_INVALID_SIGNATURE_LENGTH);
    const ASN1_TIME *notBefore = X509_get0_notBefore(x);
    const ASN1_TIME *notAfter = X509_get0_notAfter(x);
    // Each missing bound adds its own finding, so two missing bounds give two.
    if (notAfter == nullptr || ASN1_STRING_length(notAfter) <= 0)
        n += add(results, DBCHECK_CERT_MISSING_VALIDITY);
    if (notBefore == nullptr || ASN1_STRING_length(notBefore) <= 0)
        n += add(results, DBCHECK_CERT_MISSING_VALIDITY);

    // The authority key identifier must carry the issuer name and serial, not only a key id.
    AkidPtr akid(static_cast<AUTHORITY_KEYID *>(X509_get_ext_d2i(x, NID_authority_key_identifier, nullptr, nullptr)));
    if (!akid || akid->issuer == nullptr || akid->serial == nullptr)
        n += add(results, DBCHECK_CERT_MISSING_AUTHORITYKEY);

    const BasicConstraintsInfo bc = basicConstraints(x);
    // A CA needs a path length of 0 or more. An end entity may omit it or give 0.
    if (!bc.present) {
        n += add(results, DBCHECK_CERT_MISSING_BASIC_CONSTRAINT);
    } else if (bc.ca) {
        if (!bc.hasPathLength)
            n += add(results, DBCHECK_CERT_MISSING_PATH_LEN);
        else if (bc.pathLength < 0)
            n += add(results, DBCHECK_CERT_INVALID_PATH_LEN);
    } else if (bc.hasPathLength && bc.pathLength != 0) {
        n += add(results, DBCHECK_CERT_INVALID_PATH_LEN);
    }
    uint32_t usage = 0;
    if (!readKeyUsage(x, usage))
        n += add(results, DBCHECK_CERT_MISSING_KEY_USAGE);

    // Without basic constraints the certificate is treated as an end entity for the usage and role
    // rules.
    const bool ca = bc.present && bc.ca;
    if (ca) {
        if (!(usage & KU_KEY_CERT_SIGN))
            n += add(results, DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN);
        // A CA may carry only keyCertSign and cRLSign. For example, digitalSignature on a CA is
        // flagged.
        if (usage & ~static_cast<uint32_t>(KU_KEY_CERT_SIGN | KU_CRL_SIGN))
            n += add(results, DBCHECK_CERT_UNEXPECTED_CA_KUSAGE);
    } else {
        if (usage & KU_KEY_CERT_SIGN)
            n += add(results, DBCHECK_CERT_UNEXPECTED_USAGE_KEYCERTSIGN);
        if (use == DBCERT_USE_ENCIPHERMENT) {
            if (!(usage & KU_KEY_ENCIPHERMENT))
                n += add(results, DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT);
        } else if (use == DBCERT_USE_SIGNING) {
            if (!(usage & KU_DIGITAL_SIGNATURE))
                n += add(results, DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE);
        } else {
            if (!(usage & KU_KEY_ENCIPHERMENT))
                n += add(results, DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT);
            if (!(usage & KU_DIGITAL_SIGNATURE))
                n += add(results, DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE);
        }
    }

    const X509_NAME *subject = X509_get_subject_name(x);
    const ASN1_STRING *org = nameEntryValue(subject, NID_organizationName);
    if (org != nullptr && ASN1_STRING_type(org) != V_ASN1_PRINTABLESTRING)
        n += add(results, DBCHECK_CERT_PRINTABLE_EXPECTED);
    const ASN1_STRING *issuerOrg = nameEntryValue(X509_get_issuer_name(x), NID_organizationName);
    // Organization must equal the issuer's organization byte for byte. A missing value on either
    // side counts as a mismatch.
    if (org == nullptr || issuerOrg == nullptr || rawValue(org) != rawValue(issuerOrg))
        n += add(results, DBCHECK_CERT_MISMATCH_ON);

    const ASN1_STRING *cnValue = nameEntryValue(subject, NID_commonName);
    if (cnValue != nullptr && ASN1_STRING_type(cnValue) != V_ASN1_PRINTABLESTRING)
        n += add(results, DBCHECK_CERT_PRINTABLE_EXPECTED);
    // The role part is the subject CN text before the first '.'. For "SM.x" it is "SM". A CN with
    // no dot leaves roles empty.
    const std::string cn = rawValue(cnValue);
    const size_t dot = cn.find('.');
    std::string roles;
    if (cnValue == nullptr || dot == std::string::npos)
        n += add(results, DBCHECK_CERT_MISSING_ROLE);
    else
        roles = cn.substr(0, dot);
    if (!ca) {
        if (roles.empty())
            n += add(results, DBCHECK_CERT_EMPTY_ROLE);
        // These checks read the stored node->cn rather than the certificate's CN. For "CS SM.x",
        // the prefix is "CS " rather than "CS.", so ROLE_NOT_CS is added, but hasCsWord("CS SM")
        // holds, so MISSING_CS_ROLE is not.
        if (flavour == DBCERT_FLAVOUR_SMPTE && use == DBCERT_USE_CONTENT_SIGNER && node->cn != nullptr) {
            const std::string storedCn = node->cn;
            if (storedCn.compare(0, 3, "CS.") != 0)
                n += add(results, DBCHECK_CERT_ROLE_NOT_CS);
            const size_t storedDot = storedCn.find('.');
            if (storedDot != std::string::npos && !hasCsWord(storedCn.substr(0, storedDot)))
                n += add(results, DBCHECK_CERT_MISSING_CS_ROLE);
        }
    } else if (!roles.empty()) {
        // The break reports at most one finding however many device roles appear.
        for (const char *role : kDeviceRoles) {
            if (roles.find(role) != std::string::npos) {
                n += add(results, DBCHECK_CERT_UNEXPECTED_CA_ROLE);
                break;
            }
        }
    }

    const X509_ALGOR *inner = X509_get0_tbs_sigalg(x);
    // The outer signature algorithm must equal the one inside the signed part. A non-SHA-256
    // algorithm that also mismatches can add INVALID_SIGNATURE_ALGORITHM twice.
    if (alg == nullptr || inner == nullptr || X509_ALGOR_cmp(alg, inner) != 0)
        n += add(results, DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM);
    if (sigNid == NID_sha1WithRSAEncryption) {
        if (flavour == DBCERT_FLAVOUR_SMPTE)
            n += add(results, DBCHECK_CERT_OBSOLETE_SIGNATURE_ALGORITHM);
    } else if (sigNid != NID_sha256WithRSAEncryption) {
        n += add(results, DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM);
    }

    EVP_PKEY *pkey = X509_get0_pubkey(x);
    // Stale errors are cleared before the key probes, and again after the parameter read, so the
    // queue is left empty.
    ERR_clear_error();
    if (!isRsaKey(pkey)) {
        n += add(results, DBCHECK_CERT_INVALID_RSA_KEY);
    } else {
        if (EVP_PKEY_get_size(pkey) != kRsaModulusBytes)
            n += add(results, DBCHECK_CERT_INVALID_RSA_SIZE);
        BIGNUM *e = nullptr;
        const bool exponentOk = EVP_PKEY_get_bn_param(pkey, "e", &e) == 1 && BN_is_word(e, kRsaExponent);
        BN_free(e);
        ERR_clear_error();
        if (!exponentOk)
            n += add(results, DBCHECK_CERT_INVALID_RSA_EXPONENT);
    }

    const ASN1_STRING *dnq = nameEntryValue(subject, NID_dnQualifier);
    if (dnq != nullptr && ASN1_STRING_type(dnq) != V_ASN1_PRINTABLESTRING)
        n += add(results, DBCHECK_CERT_PRINTABLE_EXPECTED);
    // dnQualifier must equal the node's stored key-id text exactly.
    if (dnq == nullptr || node->key_id_text == nullptr || rawValue(dnq) != node->key_id_text)
        n += add(results, DBCHECK_CERT_INVALID_DNQUALIFYER);

    // Encoding rules and validity are reported separately, so one bad time can yield two findings.
    n += timeEncodingRule(notBefore, results);
    n += timeEncodingRule(notAfter, results);
    n += dbcert_check_time(node, results, time);
    return n;
}

int dbcert_check_now(const dbcert *node, int flavour, int use, dbcheck_list *results)
{
    return dbcert_check(node, flavour, use, results, 0);
}

// Verifies the child's signature with the issuer's public key. The errors that this and
// X509_check_issued queue are dropped at the pop. Return codes of X509_check_issued other than
// those mapped below add nothing.
int dbcert_check_issuer(const dbcert *child, const dbcert *issuer, dbcheck_list *results)
{
    if (child == nullptr || issuer == nullptr || child->x509 == nullptr || issuer->x509 == nullptr)
        return 0;
    int n = 0;
    EVP_PKEY *pub = X509_get0_pubkey(issuer->x509);
    ERR_set_mark();
    if (pub == nullptr || X509_verify(child->x509, pub) != 1)
        n += add(results, DBCHECK_CERT_SIGCHECK_FAILURE);
    const int rc = X509_check_issued(issuer->x509, child->x509);
    ERR_pop_to_mark();
    if (rc == X509_V_ERR_SUBJECT_ISSUER_MISMATCH)
        n += add(results, DBCHECK_CERT_MISMATCH_ISSUER_NAME);
    else if (rc == X509_V_ERR_AKID_SKID_MISMATCH || rc == X509_V_ERR_AKID_ISSUER_SERIAL_MISMATCH)
        n += add(results, DBCHECK_CERT_MISMATCH_ISSUER_KID);
    else if (rc == X509_V_ERR_KEYUSAGE_NO_CERTSIGN)
        n += add(results, DBCHECK_CERT_MISSING_USAGE_KEYCERTSIGN);
    // This name comparison runs in every case, so one name mismatch can add MISMATCH_ISSUER_NAME
    // twice.
    if (X509_NAME_cmp(X509_get_subject_name(issuer->x509), X509_get_issuer_name(child->x509)) != 0)
        n += add(results, DBCHECK_CERT_MISMATCH_ISSUER_NAME);
    // Validity nesting, compared as instants.
    int64_t cb = 0, ca = 0, ib = 0, ia = 0;
    const bool childTimes =
        timeSeconds(X509_get0_notBefore(child->x509), cb) && timeSeconds(X509_get0_notAfter(child->x509), ca);
    const bool issuerTimes =
        timeSeconds(X509_get0_notBefore(issuer->x509), ib) && timeSeconds(X509_get0_notAfter(issuer->x509), ia);
    // The child's validity must sit inside the issuer's, with equal bounds allowed. If any time is
    // unparseable, this rule is skipped silently.
    if (childTimes && issuerTimes) {
        if (cb < ib)
            n += add(results, DBCHECK_CERT_ISSUER_UNEXPECTED_TIME);
        if (ca > ia)
            n += add(results, DBCHECK_CERT_ISSUER_UNEXPECTED_TIME);
    }
    return n;
}

// Walks from node through issuers found in pool, fully checking each certificate once. A
// self-issued certificate (issuer == current) ends the walk after its self-signature check.
int dbcert_check_chain(const dbcert_list *pool, const dbcert *node, int flavour, int use, dbcheck_list *results,
                       time_t time)
{
    int n = 0;
    std::set<const dbcert *> seen;
    const dbcert *current = node;
    // A node without a certificate ends the walk with no finding.
    while (current != nullptr && current->x509 != nullptr && seen.insert(current).second) {
        n += dbcert_check(current, flavour, use, results, time);
        const dbcert *issuer = pool != nullptr ? dbcert_find_issuer(pool, current, nullptr) : nullptr;
        // No issuer, issuers that go round in a circle, or an issuer that would
        // make the chain longer than any real one: it does not end at a root.
        if (issuer == nullptr
            || (issuer != current
                && (seen.count(issuer) != 0 || static_cast<int>(seen.size()) >= DBCERT_CHAIN_DEPTH_MAX))) {
            n += add(results, DBCHECK_ETM_UNKNOWN_ISSUER);
            break;
        }
        n += dbcert_check_issuer(current, issuer, results);
        if (issuer == current)
            break;
        current = issuer;
    }
    return n;
}

int dbcert_check_chain_now(const dbcert_list *pool, const dbcert *node, int flavour, int use, dbcheck_list *results)
{
    return dbcert_check_chain(pool, node, flavour, use, results, 0);
}

// The node and every issuer up to a self-issued root are tested against the revoked lists. Trust
// holds if any of them is listed as trusted. Untrusted is reported only when the trusted list is
// non-empty.
int dbcert_check_trust(const dbcert_list *pool, const dbcert *node, const dbcert_list *trusted,
                       const dbcert_list *revoked, const dbcert_list *key_revoked, dbcheck_list *results)
{
    if (node == nullptr)
        return 0;
    trusted = usable(trusted);
    revoked = usable(revoked);
    key_revoked = usable(key_revoked);
    int n = 0;
    bool isTrusted = listed(trusted, node);
    if (listed(revoked, node))
        n += add(results, DBCHECK_ETM_REVOKED_SIGNER);
    if (keyListed(key_revoked, node))
        n += add(results, DBCHECK_ETM_REVOKED_SIGNER_KEY);
    std::set<const dbcert *> seen{node};
    const dbcert *current = node;
    // The walk stops at the first self-issued certificate, which was already tested as an issuer
    // or as the node itself.
    while (pool != nullptr && current->x509 != nullptr && !selfIssued(current)) {
        const dbcert *issuer = dbcert_find_issuer(pool, current, nullptr);
        // Because the node is counted in seen, at most DBCERT_CHAIN_DEPTH_MAX - 1 issuers are
        // examined. A cycle or the cap ends the walk silently, unlike dbcert_check_chain.
        if (issuer == nullptr || !seen.insert(issuer).second || static_cast<int>(seen.size()) > DBCERT_CHAIN_DEPTH_MAX)
            break;
        if (listed(trusted, issuer))
            isTrusted = true;
        if (listed(revoked, issuer))
            n += add(results, DBCHECK_ETM_REVOKED_SIGNER_CA);
        if (keyListed(key_revoked, issuer))
            n += add(results, DBCHECK_ETM_REVOKED_SIGNER_CA_KEY);
        current = issuer;
    }
    if (trusted != nullptr && !isTrusted)
        n += add(results, DBCHECK_ETM_UNTRUSTED_SIGNER);
    return n;
}

// Splits the role part of the stored CN at spaces, skipping empty tokens, and fills at most count
// slots. For example, "SM  LE.x" gives "SM" and "LE" and returns 2.
int dbcert_get_roles(const dbcert *node, char (*slots)[DBCERT_ROLE_SLOT_SIZE], int count)
{
    if (node == nullptr || node->cn == nullptr || slots == nullptr || count <= 0)
        return 0;
    const std::string cn = node->cn;
    const size_t dot = cn.find('.');
    if (dot == std::string::npos)
        return 0;
    const std::string roles = cn.substr(0, dot);
    int stored = 0;
    size_t pos = 0;
    while (pos < roles.size() && stored < count) {
        const size_t space = roles.find(' ', pos);
        const size_t end = space == std::string::npos ? roles.size() : space;
        if (end > pos) {
            std::memset(slots[stored], 0, DBCERT_ROLE_SLOT_SIZE);
            // The slot is zero-filled and the copy is cut to DBCERT_ROLE_SLOT_SIZE - 1, so each
            // role stays NUL-terminated.
            const size_t len = end - pos < DBCERT_ROLE_SLOT_SIZE - 1 ? end - pos : DBCERT_ROLE_SLOT_SIZE - 1;
            std::memcpy(slots[stored], roles.data() + pos, len);
            ++stored;
        }
        pos = end + 1;
    }
    return stored;
}

// Returns 0 when the key matches the certificate. Null arguments or a mismatch return -1.
int dbcert_check_key(const dbcert *node, const dbkey *key)
{
    if (node == nullptr || key == nullptr)
        return -1;
    return privateKeyMatches(node->x509, key->pkey) ? 0 : -1;
}

} /* extern "C" */
