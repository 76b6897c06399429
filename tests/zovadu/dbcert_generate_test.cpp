/*
 * Tests the library's certificate generator, its certificate requests and its checks. Chain
 * generates a root, an intermediate and a leaf from library keys built on the test keys. The
 * results are checked by the openssl tool and by the library's chain, trust and single-certificate
 * checks. Certificates of forms the generator refuses come from certtest::build. After each check,
 * codes() drains the one results list so it can be reused.
 */
#include <zovadu/dbcert_check.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>
#include <zovadu/dci_date.h>

#include "cert_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace certtest;

namespace {

// A check time inside every validity below (2030-06-01).
const time_t kCheckTime = 1906502400;

// Each call makes a new dbkey around the cached test key; the caller releases it with dbkey_free,
// as Chain's destructor does.
dbkey *libKey(int index)
{
    return dbkey_from_pkey(nullptr, key(index));
}

// The default validity, 2021 to 2040, contains kCheckTime. The serial is fixed, and a null digest
// tests what the generator does without one.
dbcert *templateNode(const char *cn, const char *usage, int pathLength, const char *digest,
                     const char *notBefore = "2021-01-01T00:00:00+00:00",
                     const char *notAfter = "2040-01-01T00:00:00+00:00")
{
    dbcert *node = dbcert_new();
    dbcert_set_o(node, "Example Org");
    dbcert_set_ou(node, "Test Unit");
    dbcert_set_cn(node, cn);
    dbcert_set_key_usage(node, usage);
    dbcert_set_path_length(node, pathLength);
    dbcert_set_digest(node, digest);
    dbcert_set_not_before(node, notBefore);
    dbcert_set_not_after(node, notAfter);
    dbcert_set_serial(node, 0x1122334455667788ull);
    return node;
}

// Members are set up in declaration order, keys before nodes. The constructor generates from the
// top down, because each certificate needs its issuer's. The validities nest: root 2021 to 2040,
// mid 2022 to 2039, leaf 2023 to 2038.
struct Chain {
    dbkey *rootKey = libKey(0), *midKey = libKey(1), *leafKey = libKey(2);
    dbcert *root = templateNode(".root", "keyCertSign,cRLSign", 1, "sha256");
    dbcert *mid = templateNode(".mid", "keyCertSign,cRLSign", 0, "SHA256", "2022-01-01T00:00:00+00:00",
                               "2039-01-01T00:00:00+00:00");
    // The leaf has no digest of its own, yet dbcert_get_digest later reports "sha256". Its
    // notBefore carries +01:00 to test the conversion to UTC.
    dbcert *leaf = templateNode("SM.leaf", "digitalSignature,keyEncipherment", -1, nullptr, "2023-01-01T00:00:00+01:00",
                                "2038-01-01T00:00:00+00:00");
    Chain()
    {
        EXPECT_EQ(dbcert_generate(root, rootKey, nullptr, rootKey), 0);
        EXPECT_EQ(dbcert_generate(mid, midKey, root, rootKey), 0);
        EXPECT_EQ(dbcert_generate(leaf, leafKey, mid, midKey), 0);
    }
    ~Chain()
    {
        for (dbcert *n : {root, mid, leaf})
            dbcert_free(n);
        for (dbkey *k : {rootKey, midKey, leafKey})
            dbkey_free(k);
    }
};

TEST(DbcertGenerate, ChainPassesTheToolAndTheLibraryChecks)
{
    dci_init();
    Chain c;
    ASSERT_NE(c.leaf->x509, nullptr);
    const std::string root = workDir() + "/g_root.pem", mid = workDir() + "/g_mid.pem",
                      leaf = workDir() + "/g_leaf.pem";
    ASSERT_EQ(dbcert_save_pem_path(c.root, root.c_str()), 0);
    ASSERT_EQ(dbcert_save_pem_path(c.mid, mid.c_str()), 0);
    ASSERT_EQ(dbcert_save_pem_path(c.leaf, leaf.c_str()), 0);
    int status = 0;
    // The tool checks at the same instant as kCheckTime; exit status 0 means it accepted the whole
    // chain.
    const std::string verify =
        shell("openssl verify -attime 1906502400 -CAfile '" + root + "' -untrusted '" + mid + "' '" + leaf + "' 2>&1",
              &status);
    EXPECT_EQ(status, 0) << verify;
    const std::string rootText = shell("openssl x509 -noout -text -in '" + root + "'");
    EXPECT_NE(rootText.find("Version: 3"), std::string::npos);
    EXPECT_NE(rootText.find("CA:TRUE, pathlen:1"), std::string::npos);
    EXPECT_NE(rootText.find("Certificate Sign, CRL Sign"), std::string::npos);
    EXPECT_NE(rootText.find("X509v3 Subject Key Identifier"), std::string::npos);
    const std::string midText = shell("openssl x509 -noout -text -in '" + mid + "'");
    EXPECT_NE(midText.find("CA:TRUE, pathlen:0"), std::string::npos);
    const std::string leafText = shell("openssl x509 -noout -text -in '" + leaf + "'");
    EXPECT_NE(leafText.find("CA:FALSE"), std::string::npos);
    // DirName and serial come from the leaf's authorityKeyIdentifier, which names its issuer by
    // name and serial number.
    EXPECT_NE(leafText.find("DirName:"), std::string::npos);
    EXPECT_NE(leafText.find("serial:"), std::string::npos);
    // 2023-01-01 00:00 at +01:00 is 2022-12-31 23:00 UTC, in the tool's text and in the library's
    // text below.
    EXPECT_NE(leafText.find("Not Before: Dec 31 23:00:00 2022 GMT"), std::string::npos) << leafText;

    EXPECT_STREQ(dbcert_get_issuer(c.root), dbcert_get_subject(c.root));
    EXPECT_STREQ(dbcert_get_dn_qualifier(c.leaf), dbcert_get_key_id_text(c.leaf));
    EXPECT_STREQ(dbcert_get_key_id_text(c.leaf), dbkey_get_thumbprint(c.leafKey));
    EXPECT_STREQ(dbcert_get_digest(c.leaf), "sha256");
    EXPECT_STREQ(dbcert_get_not_before(c.leaf), "2022-12-31T23:00:00+00:00");
    EXPECT_EQ(dbcert_get_path_length(c.mid), 0);
    EXPECT_EQ(dbcert_check_key(c.leaf, c.leafKey), 0);
    EXPECT_EQ(dbcert_check_key(c.leaf, c.midKey), -1);
    dbkey *pub = dbkey_from_cert(nullptr, c.leaf);
    // A dbkey made from the certificate holds only the public key, and check_key refuses it.
    EXPECT_EQ(dbcert_check_key(c.leaf, pub), -1); // the public half is not enough
    dbkey_free(pub);

    dbcert_list *pool = dbcert_list_new(nullptr);
    // The pool holds clones, so freeing the pool never frees Chain's nodes.
    for (dbcert *n : {c.root, c.mid, c.leaf})
        dbcert_append(pool, dbcert_clone(n));
    EXPECT_EQ(dbcert_chain_length(pool, c.leaf), 3);
    dbcheck_list *results = dbcheck_list_new();
    EXPECT_EQ(dbcert_check_chain(pool, c.leaf, DBCERT_FLAVOUR_SMPTE, 1, results, kCheckTime), 0);
    EXPECT_EQ(codes(results), std::vector<int>{});
    // Trust: only the root is trusted; revoking the intermediate is seen.
    dbcert_list *trusted = dbcert_list_new(nullptr);
    dbcert_append(trusted, dbcert_clone(c.root));
    dbcert_list *empty = dbcert_list_new(nullptr);
    // With the trusted root, and also with an empty trusted list, there are no findings. The fifth
    // argument set to the whole pool revokes all three certificates: one signer-key code and two
    // CA-key codes.
    EXPECT_EQ(dbcert_check_trust(pool, c.leaf, trusted, nullptr, nullptr, results), 0);
    EXPECT_EQ(dbcert_check_trust(pool, c.leaf, empty, nullptr, nullptr, results), 0);
    EXPECT_EQ(dbcert_check_trust(pool, c.leaf, trusted, nullptr, pool, results), 3);
    EXPECT_EQ(codes(results), (std::vector<int>{DBCHECK_ETM_REVOKED_SIGNER_KEY, DBCHECK_ETM_REVOKED_SIGNER_CA_KEY,
                                                DBCHECK_ETM_REVOKED_SIGNER_CA_KEY}));
    dbcert_list_clear(trusted);
    dbcert_append(trusted, dbcert_clone(c.leaf));
    dbcert_free(dbcert_next(trusted, nullptr));
    dbcert_append(trusted, dbcert_clone(c.mid));
    dbcert_list *otherRoot = dbcert_list_new(nullptr);
    dbcert_append(otherRoot, dbcert_clone(c.mid));
    // Finding the intermediate by thumbprint and freeing it breaks the chain: the length becomes
    // -1 and the chain check reports one unknown issuer.
    dbcert_free(dbcert_find_thumbprint(pool, c.mid->thumbprint, nullptr));
    EXPECT_EQ(dbcert_chain_length(pool, c.leaf), -1);
    EXPECT_EQ(dbcert_check_chain(pool, c.leaf, DBCERT_FLAVOUR_SMPTE, 1, results, kCheckTime), 1);
    EXPECT_EQ(codes(results), std::vector<int>{DBCHECK_ETM_UNKNOWN_ISSUER});
    for (dbcert_list *l : {pool, trusted, empty, otherRoot})
        dbcert_list_free(l);
    dbcheck_list_free(results);
}

TEST(DbcertGenerate, RefusalsLeaveTheNodeAsItWas)
{
    Chain c;
    struct Case {
        const char *what;
        const char *cn;
        const char *notAfter;
        const char *digest;
        bool selfSigned;
    } cases[] = {
        {"notAfter after the issuer's", "SM.late", "2041-01-01T00:00:00+00:00", nullptr, false},
        {"self-signed without digest", "SM.self", "2030-01-01T00:00:00+00:00", nullptr, true},
        {"value outside PrintableString", "SM.a*b", "2030-01-01T00:00:00+00:00", "sha256", false},
        {"unknown digest", "SM.x", "2030-01-01T00:00:00+00:00", "sha384", false},
    };
    for (const Case &k : cases) {
        dbcert *node = templateNode(k.cn, "digitalSignature,keyEncipherment", -1, k.digest, "2023-01-01T00:00:00+00:00",
                                    k.notAfter);
        EXPECT_EQ(dbcert_generate(node, c.leafKey, k.selfSigned ? nullptr : c.mid, k.selfSigned ? c.leafKey : c.midKey),
                  -1)
            << k.what;
        // A refused node keeps no certificate, and its fields stay as they were set.
        EXPECT_EQ(node->x509, nullptr);
        EXPECT_STREQ(dbcert_get_cn(node), k.cn);
        dbcert_free(node);
    }
    // A CA under an issuer of path length 0 is refused; a regenerated node keeps
    // its old certificate when the new one is refused.
    dbcert *sub = templateNode(".sub", "keyCertSign,cRLSign", 0, "sha256");
    // The intermediate has path length 0, so no CA may be issued under it.
    EXPECT_EQ(dbcert_generate(sub, c.leafKey, c.mid, c.midKey), -1);
    X509 *before = c.leaf->x509;
    // 2045 is past the intermediate's end, so regeneration is refused and the earlier X509 pointer
    // stays in place.
    dbcert_set_not_after(c.leaf, "2045-01-01T00:00:00+00:00");
    EXPECT_EQ(dbcert_generate(c.leaf, c.leafKey, c.mid, c.midKey), -1);
    EXPECT_EQ(c.leaf->x509, before);
    dbcert_free(sub);

    // Validities before 1970 are written as they are and still nest.
    dbcert *old = templateNode(".old", "keyCertSign,cRLSign", 1, "sha256", "1960-01-01T00:00:00+00:00");
    ASSERT_EQ(dbcert_generate(old, c.rootKey, nullptr, c.rootKey), 0);
    EXPECT_STREQ(dbcert_get_not_before(old), "1960-01-01T00:00:00+00:00");
    dbcert *early = templateNode("SM.early", "digitalSignature,keyEncipherment", -1, "sha256",
                                 "1940-01-01T00:00:00+00:00", "2030-01-01T00:00:00+00:00");
    // A 1940 start lies before the 1960 issuer's start, so it does not nest; 1965 does.
    EXPECT_EQ(dbcert_generate(early, c.leafKey, old, c.rootKey), -1);
    dbcert_set_not_before(early, "1965-06-01T12:00:00-01:00");
    ASSERT_EQ(dbcert_generate(early, c.leafKey, old, c.rootKey), 0);
    // 12:00 at -01:00 is 13:00 UTC.
    EXPECT_STREQ(dbcert_get_not_before(early), "1965-06-01T13:00:00+00:00");
    dbcert_free(early);
    dbcert_free(old);
}

// The time is converted to UTC before the encoding is chosen. UTCTime holds years 1950 to 2049 and
// GeneralizedTime holds the rest. For example, 2050-01-01T00:00+01:00 is 2049-12-31T23:00Z and
// stays UTCTime. 1950-01-01T00:30+01:00 is 1949-12-31T23:30Z and needs GeneralizedTime.
TEST(DbcertGenerate, TimeAndIntegerHelpers)
{
    struct Case {
        const char *text;
        int type;
        const char *asn1;
    } cases[] = {
        {"2049-12-31T23:59:59+00:00", V_ASN1_UTCTIME, "491231235959Z"},
        {"2050-01-01T00:00:00+01:00", V_ASN1_UTCTIME, "491231230000Z"},
        {"2050-01-01T01:00:00+01:00", V_ASN1_GENERALIZEDTIME, "20500101000000Z"},
        {"2030-06-01T10:00:00-02:30", V_ASN1_UTCTIME, "300601123000Z"},
        // Before 1970, and before 1950 where only GeneralizedTime can hold the year.
        {"1960-05-01T12:00:00Z", V_ASN1_UTCTIME, "600501120000Z"},
        {"1969-07-20T22:17:40+02:00", V_ASN1_UTCTIME, "690720201740Z"},
        {"1950-01-01T00:30:00+01:00", V_ASN1_GENERALIZEDTIME, "19491231233000Z"},
        {"1900-03-01T00:00:00Z", V_ASN1_GENERALIZEDTIME, "19000301000000Z"},
        {"0001-01-01T00:00:00Z", V_ASN1_GENERALIZEDTIME, "00010101000000Z"},
    };
    for (const Case &c : cases) {
        ASN1_TIME *t = dbcert_asn1_time(c.text, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(ASN1_STRING_type(t), c.type) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(t)), ASN1_STRING_length(t)), c.asn1);
        ASN1_TIME_free(t);
    }
    EXPECT_EQ(dbcert_asn1_time("not a date", nullptr), nullptr);
    ASN1_INTEGER *i = ASN1_INTEGER_new();
    // Zero is written with no content bytes; UINT64_MAX takes eight bytes of 0xFF.
    ASSERT_EQ(dbcert_asn1_set_uint64(i, 0), 1);
    EXPECT_EQ(ASN1_STRING_length(i), 0);
    ASSERT_EQ(dbcert_asn1_set_uint64(i, UINT64_MAX), 1);
    EXPECT_EQ(ASN1_STRING_length(i), 8);
    EXPECT_EQ(ASN1_STRING_get0_data(i)[7], 0xFF);
    ASN1_INTEGER_free(i);
}

TEST(DbreqFiles, RequestsVerifyBothWays)
{
    dbkey *k = libKey(2);
    dbreq *r = dbreq_new();
    dbreq_set_cn(r, "SM.request");
    ASSERT_EQ(dbreq_create(r, k), 0);
    // A request with no digest set is signed with sha1, and its dnQualifier is the key's
    // thumbprint.
    EXPECT_STREQ(dbreq_get_digest(r), "sha1");
    EXPECT_STREQ(dbreq_get_dn_qualifier(r), dbkey_get_thumbprint(k));
    const std::string subject = dbreq_get_subject(r);
    EXPECT_EQ(subject.rfind("dnQualifier=", 0), 0u) << subject;
    EXPECT_EQ(subject.substr(subject.size() - 14), ",CN=SM.request");
    const std::string path = workDir() + "/r.csr";
    ASSERT_EQ(dbreq_save_path(r, path.c_str()), 0);
    int status = 0;
    shell("openssl req -verify -noout -in '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    // "SHA256" is stored in lower case; sha384 and a name holding '@' are refused.
    dbreq_set_digest(r, "SHA256");
    ASSERT_EQ(dbreq_create(r, k), 0);
    EXPECT_STREQ(dbreq_get_digest(r), "sha256");
    dbreq_set_digest(r, "sha384");
    EXPECT_EQ(dbreq_create(r, k), -1);
    dbreq_set_digest(r, nullptr);
    dbreq_set_cn(r, "SM.bad@name");
    EXPECT_EQ(dbreq_create(r, k), -1);
    dbreq_free(r);

    // A DER request from the tool, on the same key as k, must load with the same thumbprint.
    shell("openssl req -new -key '" + keyPath(2) + "' -subj '/O=Example Org/CN=SM.tool' -outform DER -out '" + workDir()
          + "/tool.der' 2>/dev/null");
    dbreq *loaded = dbreq_load(nullptr, (workDir() + "/tool.der").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(dbreq_get_cn(loaded), "SM.tool");
    EXPECT_STREQ(dbreq_get_thumbprint(loaded), dbkey_get_thumbprint(k));
    dbkey *fromReq = dbkey_from_request(nullptr, loaded);
    ASSERT_NE(fromReq, nullptr);
    EXPECT_STREQ(dbkey_get_thumbprint(fromReq), dbkey_get_thumbprint(k));
    dbkey_free(fromReq);
    unsigned char *der = nullptr;
    int len = 0;
    ASSERT_EQ(dbreq_get_der(loaded, &der, &len), 0);
    // len - 10 falls inside the signature, the last field of the DER; the flipped copy must fail
    // to load.
    der[len - 10] ^= 0x01; // inside the signature
    const std::string flipped = writeFile("flipped.der", std::string(reinterpret_cast<char *>(der), len));
    std::free(der);
    EXPECT_EQ(dbreq_load(loaded, flipped.c_str()), nullptr);
    // The failed load into an existing request leaves its fields as they were.
    EXPECT_STREQ(dbreq_get_cn(loaded), "SM.tool");
    dbreq_free(loaded);
    dbkey_free(k);
}

// Graded findings of single certificates made by the test's own builder.
TEST(DbcertCheck, FindingsTable)
{
    struct Case {
        const char *what;
        std::string cn;
        const EVP_MD *md;
        int flavour;
        int use;
        std::vector<int> expected;
    } cases[] = {
        {"well-formed SMPTE leaf", "SM.unit", nullptr, 2, 1, {}},
        {"SHA-1, SMPTE", "SM.unit", EVP_sha1(), 2, 1, {DBCHECK_CERT_OBSOLETE_SIGNATURE_ALGORITHM}},
        {"SHA-1, Interop", "SM.unit", EVP_sha1(), 1, 1, {}},
        {"SHA-384", "SM.unit", EVP_sha384(), 2, 1, {DBCHECK_CERT_INVALID_SIGNATURE_ALGORITHM}},
        {"no role", "SMunit", nullptr, 2, 1, {DBCHECK_CERT_MISSING_ROLE, DBCHECK_CERT_EMPTY_ROLE}},
        {"content signer", "CS.signer", nullptr, 2, 3, {}},
        {"CS second", "SM CS.x", nullptr, 2, 3, {DBCHECK_CERT_ROLE_NOT_CS}},
        {"no CS", "SM.x", nullptr, 2, 3, {DBCHECK_CERT_ROLE_NOT_CS, DBCHECK_CERT_MISSING_CS_ROLE}},
        {"CS inside a word", "XCS.x", nullptr, 2, 3, {DBCHECK_CERT_ROLE_NOT_CS, DBCHECK_CERT_MISSING_CS_ROLE}},
    };
    dbcheck_list *results = dbcheck_list_new();
    for (const Case &c : cases) {
        CertTemplate tmpl;
        tmpl.subject = smpteSubject(c.cn);
        tmpl.extensions = leafExtensions();
        // These leaves are self-signed, so their authorityKeyIdentifier must be able to name the
        // certificate itself.
        tmpl.extensions.back().second = "keyid:always,issuer:always";
        tmpl.md = c.md;
        CertPtr cert = build(tmpl, key(0), nullptr, nullptr);
        // A duplicate is passed in, so the CertPtr still frees its own copy.
        dbcert *node = dbcert_add_x509(nullptr, X509_dup(cert.get()));
        ASSERT_NE(node, nullptr);
        std::vector<int> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        // The check returns the number of findings, and the table compares it with the expected
        // codes.
        EXPECT_EQ(dbcert_check(node, c.flavour, c.use, results, kCheckTime), static_cast<int>(expected.size()))
            << c.what;
        EXPECT_EQ(codes(results), expected) << c.what;
        dbcert_free(node);
    }

    // Authorities, encodings, validity ends, a version 1 certificate, weak keys.
    auto check = [&](const CertTemplate &tmpl, EVP_PKEY *k, time_t t, int use = 1) {
        CertPtr cert = build(tmpl, k, nullptr, nullptr);
        dbcert *node = dbcert_add_x509(nullptr, X509_dup(cert.get()));
        dbcert_check(node, DBCERT_FLAVOUR_SMPTE, use, results, t);
        dbcert_free(node);
        return codes(results);
    };
    CertTemplate ca;
    ca.subject = smpteSubject(".root");
    ca.extensions = caExtensions(1, true);
    EXPECT_EQ(check(ca, key(0), kCheckTime), std::vector<int>{});
    // A CA whose CN carries the role SPB gets the unexpected-CA-role finding.
    ca.subject = smpteSubject("SPB.root");
    EXPECT_EQ(check(ca, key(0), kCheckTime), std::vector<int>{DBCHECK_CERT_UNEXPECTED_CA_ROLE});
    ca.extensions = caExtensions(-1, true);
    ca.subject = smpteSubject(".root");
    EXPECT_EQ(check(ca, key(0), kCheckTime), std::vector<int>{DBCHECK_CERT_MISSING_PATH_LEN});

    CertTemplate leaf;
    leaf.subject = smpteSubject("SM.unit");
    leaf.extensions = leafExtensions();
    leaf.extensions.back().second = "keyid:always,issuer:always";
    // As UTCTime, "49" reads as 2049. A notAfter in 2050 needs GeneralizedTime, and 2050-01-01
    // falls between the two.
    leaf.notBefore = "491231000000Z";
    leaf.notAfter = "20500102000000Z";
    leaf.notAfterGeneralized = true;
    const time_t inside = 2524608000; // 2050-01-01
    EXPECT_EQ(check(leaf, key(0), inside), std::vector<int>{});
    leaf.notAfter = "500102000000Z"; // reads as 1950: both an encoding and a validity finding
    leaf.notAfterGeneralized = false;
    EXPECT_EQ(check(leaf, key(0), inside), (std::vector<int>{DBCHECK_CERT_TIME_VALIDITY_FAILURE}));
    leaf.notAfter = "20500102000000Z";
    leaf.notAfterGeneralized = true;
    // A 2049 time written as GeneralizedTime is flagged, because UTCTime can hold that year.
    leaf.notBefore = "20491231000000Z";
    leaf.notBeforeGeneralized = true;
    EXPECT_EQ(check(leaf, key(0), inside), std::vector<int>{DBCHECK_CERT_UTCTIME_EXPECTED});
    // The check passes at notAfter itself and fails one second later, so the end of the validity
    // is inclusive.
    const time_t end = 2524694400; // notAfter itself
    leaf.notBefore = "491231000000Z";
    leaf.notBeforeGeneralized = false;
    EXPECT_EQ(check(leaf, key(0), end), std::vector<int>{});
    EXPECT_EQ(check(leaf, key(0), end + 1), std::vector<int>{DBCHECK_CERT_TIME_VALIDITY_FAILURE});

    CertTemplate weak;
    weak.subject = smpteSubject("SM.weak");
    weak.extensions = leafExtensions();
    weak.extensions.back().second = "keyid:always,issuer:always";
    // The 1024-bit key fails the size check and the exponent-3 key fails the exponent check.
    EXPECT_EQ(check(weak, key(kSmallKey), kCheckTime), std::vector<int>{DBCHECK_CERT_INVALID_RSA_SIZE});
    EXPECT_EQ(check(weak, key(kExponent3Key), kCheckTime), std::vector<int>{DBCHECK_CERT_INVALID_RSA_EXPONENT});

    CertTemplate v1;
    // A version 1 certificate with no extensions has many findings; these are checked one by one
    // for presence instead of as an exact list.
    v1.version = -1;
    v1.subject = smpteSubject("SM.old");
    const std::vector<int> old = check(v1, key(0), kCheckTime);
    for (int code : {DBCHECK_CERT_MISSING_VERSION, DBCHECK_CERT_NOT_VERSION_3, DBCHECK_CERT_MISSING_AUTHORITYKEY,
                     DBCHECK_CERT_MISSING_BASIC_CONSTRAINT, DBCHECK_CERT_MISSING_KEY_USAGE,
                     DBCHECK_CERT_MISSING_USAGE_DIGITALSIGNATURE, DBCHECK_CERT_MISSING_USAGE_KEYENCIPHERMENT})
        EXPECT_NE(std::find(old.begin(), old.end(), code), old.end()) << code;
    dbcheck_list_free(results);
}

// Chains up to the depth cap end at their root; one certificate more does not.
TEST(DbcertCheck, ChainsUpToTheDepthCap)
{
    // Lengths one below, at and one above the cap; only the longest must fail to reach its root.
    for (int length : {DBCERT_CHAIN_DEPTH_MAX - 1, DBCERT_CHAIN_DEPTH_MAX, DBCERT_CHAIN_DEPTH_MAX + 1}) {
        dbcert_list *pool = dbcert_list_new(nullptr);
        CertPtr issuer;
        int issuerKey = 0;
        // Each CA is signed by the previous one, keys cycle 0, 1, 2, and the first is self-signed.
        // Adding at the front makes the first member the bottom of the chain and the last member
        // the root.
        for (int i = 0; i < length; ++i) {
            CertTemplate tmpl;
            tmpl.subject = smpteSubject(".ca" + std::to_string(i));
            tmpl.extensions = caExtensions(-1, i == 0);
            const int k = i % 3;
            CertPtr cert = build(tmpl, key(k), issuer.get(), i == 0 ? nullptr : key(issuerKey));
            ASSERT_NE(dbcert_add_x509_front(pool, X509_dup(cert.get())), nullptr);
            issuer = std::move(cert);
            issuerKey = k;
        }
        const dbcert *bottom = dbcert_next(pool, nullptr);
        // Even the chain above the cap reports its full length here.
        EXPECT_EQ(dbcert_chain_length(pool, bottom), length);
        dbcheck_list *results = dbcheck_list_new();
        dbcert_check_chain(pool, bottom, DBCERT_FLAVOUR_SMPTE, 1, results, kCheckTime);
        const std::vector<int> found = codes(results);
        EXPECT_EQ(std::count(found.begin(), found.end(), DBCHECK_ETM_UNKNOWN_ISSUER),
                  length > DBCERT_CHAIN_DEPTH_MAX ? 1 : 0)
            << length;
        // The trust walk reaches a trusted root within the same cap.
        dbcert_list *trusted = dbcert_list_new(nullptr);
        dbcert_append(trusted, dbcert_clone(dbcert_prev(pool, nullptr)));
        EXPECT_EQ(dbcert_check_trust(pool, bottom, trusted, nullptr, nullptr, results),
                  length > DBCERT_CHAIN_DEPTH_MAX ? 1 : 0)
            << length;
        dbcheck_list_free(results);
        dbcert_list_free(trusted);
        dbcert_list_free(pool);
    }
}

TEST(DbcertCheck, RolesAndMutuallyIssuedCertificates)
{
    dbcert *node = dbcert_new();
    // Roles are the space-separated words before the '.'. The double space adds no empty role, and
    // a long role is cut to fit its slot.
    dbcert_set_cn(node, "SM  LE.name");
    char slots[4][DBCERT_ROLE_SLOT_SIZE];
    EXPECT_EQ(dbcert_get_roles(node, slots, 4), 2);
    EXPECT_STREQ(slots[0], "SM");
    EXPECT_STREQ(slots[1], "LE");
    dbcert_set_cn(node, "VERYLONGROLE.x");
    EXPECT_EQ(dbcert_get_roles(node, slots, 4), 1);
    EXPECT_STREQ(slots[0], "VERYLON");
    dbcert_free(node);

    // Two authorities that issued each other: the walks end.
    const MutualIssuers issuers = mutualIssuers();
    dbcert_list *pool = dbcert_list_new(nullptr);
    dbcert *n1 = dbcert_add_x509(pool, X509_dup(issuers.alpha.get()));
    ASSERT_NE(dbcert_add_x509(pool, X509_dup(issuers.beta.get())), nullptr);
    EXPECT_EQ(dbcert_chain_length(pool, n1), -1);
    dbcheck_list *results = dbcheck_list_new();
    EXPECT_GT(dbcert_check_chain(pool, n1, 2, 1, results, kCheckTime), 0);
    dbcert_check_trust(pool, n1, pool, nullptr, nullptr, results);
    dbcheck_list_free(results);
    dbcert_list_free(pool);
}

} // namespace
