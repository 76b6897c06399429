// The search for the signer among the certificates of KeyInfo, which is not
// signed: anyone can add candidates named by the Signer's issuer and serial.
// A Signer that names no certificate of KeyInfo is told with why.
// A candidate whose key is beyond any digital-cinema certificate's is passed
// over, and added candidates leave the genuine signer found and the KDM
// checking clean. A signer key larger than the library verifies is named
// by its size. X509Data naming their certificates by one-line texts cost
// one one-line text per certificate, however many there are.
#include "kdm_chain.h"
#include "kdm_name_texts.h"
#include "name_text_counter.h"

#include "cert_builder.h"
#include <zovadu/dbetm.h>
#include <zovadu/dbkdm.h>

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

struct BnDeleter {
    void operator()(BIGNUM *p) const { BN_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

struct PkeyDeleter {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

Bn factor(EVP_PKEY *key, const char *name)
{
    BIGNUM *out = nullptr;
    EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &out), 1) << name;
    return Bn(out);
}

// A working RSA key with the primes of a cached 2048-bit key and a private
// exponent of 256 random bits, so that its public exponent has about 2048
// bits: its public operation costs as much as a private one. `seed` gives
// another key each time.
Pkey largeExponentKey(int seed)
{
    EVP_PKEY *base = certtest::key(5);
    const Bn p = factor(base, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const Bn q = factor(base, OSSL_PKEY_PARAM_RSA_FACTOR2);
    const Bn n = factor(base, OSSL_PKEY_PARAM_RSA_N);
    BN_CTX *ctx = BN_CTX_new();
    Bn p1(BN_dup(p.get()));
    Bn q1(BN_dup(q.get()));
    BN_sub_word(p1.get(), 1);
    BN_sub_word(q1.get(), 1);
    Bn phi(BN_new());
    BN_mul(phi.get(), p1.get(), q1.get(), ctx);
    Bn d(BN_new());
    Bn e;
    for (int tries = 0; !e; ++tries) {
        BN_set_word(d.get(), static_cast<BN_ULONG>(seed * 1000 + tries));
        BN_lshift(d.get(), d.get(), 200);
        BN_add_word(d.get(), 0x10001);
        BN_set_bit(d.get(), 255);
        BN_set_bit(d.get(), 0);
        e.reset(BN_mod_inverse(nullptr, d.get(), phi.get(), ctx));
    }
    EXPECT_GT(BN_num_bits(e.get()), 32);
    Bn dp(BN_new());
    Bn dq(BN_new());
    BN_mod(dp.get(), d.get(), p1.get(), ctx);
    BN_mod(dq.get(), d.get(), q1.get(), ctx);
    Bn qinv(BN_mod_inverse(nullptr, q.get(), p.get(), ctx));
    BN_CTX_free(ctx);
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, d.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX *from = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    EXPECT_EQ(EVP_PKEY_fromdata_init(from), 1);
    EXPECT_EQ(EVP_PKEY_fromdata(from, &key, EVP_PKEY_KEYPAIR, params), 1);
    EVP_PKEY_CTX_free(from);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return Pkey(key);
}

// The genuine signer's twin: its issuer, serial and names, another key.
Party twinOfTheSigner(EVP_PKEY *key)
{
    const Chains &c = chains();
    return issueFor(key, "CS.signer", "digitalSignature,keyEncipherment", -1, &c.signerMid, 3);
}

std::string base64Of(const dbcert *cert)
{
    return certtest::toBase64(cert->x509);
}

// The KDM with each certificate put into KeyInfo in an X509Data of its own,
// before the library's.
std::string withCandidates(std::string text, const std::vector<std::string> &certificates)
{
    std::string added;
    for (const std::string &base64 : certificates)
        added += "<ds:X509Data><ds:X509Certificate>" + base64 + "</ds:X509Certificate></ds:X509Data>\n";
    text.insert(text.find("<ds:X509Data>"), added);
    return text;
}

std::vector<unsigned char> signerOf(const Loaded &read)
{
    std::vector<unsigned char> id(DBCERT_KEY_ID_LEN);
    id.resize(static_cast<size_t>(dbetm_copy_signer_thumbprint(read.kdm, id.data())));
    return id;
}

std::vector<unsigned char> identifierOf(const dbcert *cert)
{
    std::vector<unsigned char> id(DBCERT_KEY_ID_LEN);
    dbcert_get_cert_id(cert, id.data());
    return id;
}

// The check of the document and that of the signer's chain each give one
// finding, of that code and detail.
void expectOneFinding(Loaded &read, int code, const std::string &detail)
{
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "chain check" : "document check");
        dbcheck_list *results = dbcheck_list_new();
        EXPECT_EQ(chain ? dbkdm_check_chain(read.kdm, chains().trusted, nullptr, nullptr, results)
                        : dbkdm_check(read.kdm, results),
                  1);
        EXPECT_EQ(dbcheck_get_code(results, 0), code);
        const char *given = dbcheck_get_detail(results, 0);
        EXPECT_EQ(given != nullptr ? given : "", detail);
        dbcheck_list_free(results);
    }
}

// A KDM signed with a key whose public exponent has about 2048 bits, by a
// certificate its Signer names and a trusted chain issued: the signature is
// sound, but no digital-cinema certificate holds such a key, so the key is
// not tried and the KDM has no verified signer.
TEST(SignerSearch, AKeyBeyondAnyCinemaCertificateIsPassedOver)
{
    const Pkey key = largeExponentKey(1);
    ASSERT_NE(key, nullptr);
    const Party twin = twinOfTheSigner(key.get());
    dbkdm *kdm = filledKdm(2, 2);
    const std::string text = take(dbkdm_write(kdm, twin.cert, nullptr, twin.key, 2));
    dbkdm_free(kdm);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(xmlsecVerifies(text));
    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_TRUE(signerOf(read).empty());
    EXPECT_EQ(read.check(), std::vector<int>{DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE});
    dbcert_free(twin.cert);
    dbkey_free(twin.key);
}

// A KDM signed by xmlsec1 with a 3072- or 4096-bit key whose certificate
// the Signer names and KeyInfo holds, issued by the trusted chain: xmlsec1
// verifies it. The library takes signatures of keys up to 2048 bits only:
// it refuses the KDM naming the key's size (DBCHECK_CERT_INVALID_RSA_SIZE
// with the bits), not as a damaged signature, in the checks of the
// document and of the signer's chain alike.
TEST(SignerSearch, ALargerSignerKeyIsRefusedNamingItsSize)
{
    const Chains &c = chains();
    const std::string bare = undeclared(signedKdm(2, 2));
    ASSERT_FALSE(bare.empty());
    for (const int index : {certtest::k3072BitKey, certtest::k4096BitKey}) {
        const int bits = EVP_PKEY_get_bits(certtest::key(index));
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const Party large = twinOfTheSigner(certtest::key(index));
        // The twin has the genuine signer's issuer and serial, which the
        // Signer names.
        const std::string text =
            xmlsecSigned(rootDeclared(bare, 2),
                         XmlsecSigner{certtest::keyPath(index), {large.cert, c.signerMid.cert, c.signerRoot.cert}});
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(xmlsecVerifies(text));

        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_TRUE(signerOf(read).empty());
        const std::string detail = "the signer's RSA key has " + std::to_string(bits)
                                   + " bits; signatures are verified for keys of at most 2048";
        expectOneFinding(read, DBCHECK_CERT_INVALID_RSA_SIZE, detail);
        dbcert_free(large.cert);
        dbkey_free(large.key);
    }
}

// Candidates added before the genuine signer's certificate, each named by
// the Signer: twins with keys of large public exponents, and many copies of
// one twin whose ordinary key does not recover the signature. The genuine
// signer is found, and the KDM checks clean and decrypts.
TEST(SignerSearch, AddedCandidatesLeaveTheGenuineSignerFound)
{
    constexpr int kAdded = 20;
    std::vector<std::string> large;
    std::vector<Party> twins;
    for (int i = 0; i < kAdded; ++i) {
        twins.push_back(twinOfTheSigner(largeExponentKey(i + 2).get()));
        large.push_back(base64Of(twins.back().cert));
    }
    twins.push_back(twinOfTheSigner(certtest::key(0)));
    const std::vector<std::string> copies(kAdded, base64Of(twins.back().cert));
    const std::string good = signedKdm(2, 2);
    ASSERT_FALSE(good.empty());
    for (const std::string &text : {withCandidates(good, large), withCandidates(good, copies)}) {
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_EQ(signerOf(read), identifierOf(chains().signer.cert));
        EXPECT_EQ(read.check(), std::vector<int>());
        EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, chains().recipient.key), 2);
    }
    // Without the genuine certificate the signature is not verified.
    std::string alone = withCandidates(good, large);
    const size_t genuine = alone.find("<ds:X509Data>\n");
    alone.erase(genuine, alone.find("</ds:X509Data>", genuine) + 14 - genuine);
    Loaded read(alone);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_TRUE(signerOf(read).empty());
    EXPECT_EQ(read.check(), std::vector<int>{DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE});
    for (Party &twin : twins) {
        dbcert_free(twin.cert);
        dbkey_free(twin.key);
    }
}

// The Signer's serial written otherwise.
void signerSerial(std::string &text, const std::string &serial)
{
    const size_t start = text.find("<ds:X509SerialNumber>", text.find("<Signer")) + 21;
    text.replace(start, text.find("</ds:X509SerialNumber>", start) - start, serial);
}

// KDMs whose Signer names no certificate of KeyInfo, signed by xmlsec1 with
// the signer KeyInfo holds and verified by it (SMPTE and Interop): the
// checks of the document and of the signer's chain give one 2004 each, and
// it says why.
// - An earlier writer cut issuer texts past 511 bytes: a signer whose
//   issuer's text takes over 511 bytes in under 256 characters, named by
//   that cut text.
// - Another issuer's text, or another serial: the detail quotes the texts
//   searched, the Signer's and the issuers of KeyInfo's certificates of its
//   serial, or tells that none has the serial.
// - A KeyInfo without certificates (KeyInfo is not signed).
// - A signer whose issuer's name has more characters than names have
//   (which the writer refuses), named by its issuer's very text or its
//   one-line text: the detail gives the name's characters; or named by a
//   text longer than any name's, which is not read.
// - A Signer text that tells alone why it names nothing (a name of more
//   characters than names have, a one-line text read two ways): the detail
//   quotes the texts searched, the text's backslashes as they stand, and
//   says what the text tells.
TEST(SignerSearch, AMissingSignerIsToldWithWhy)
{
    const Chains &c = chains();
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "\xE6\x97\xA5"; // U+65E5
    const Party root = issueNamed(certtest::key(0), certtest::smpteSubject(".root"), 1, nullptr, 41);
    const Party mid = issueNamed(certtest::key(1),
                                 {{"O", "Example Org", V_ASN1_PRINTABLESTRING},
                                  {"OU", wide, V_ASN1_UTF8STRING},
                                  {"L", wide.substr(0, 3 * 70), V_ASN1_UTF8STRING},
                                  {"CN", ".mid.signer", V_ASN1_PRINTABLESTRING}},
                                 0, &root, 42);
    const Party signer = issueNamed(certtest::key(2), certtest::smpteSubject("CS.signer"), -1, &mid, 43);
    // "O=Example Org", "OU=" and 229 characters, "CN=.mid.long", the key's
    // "dnQualifier=" and 28 characters of base64, three separators: 300.
    const Party longMid = issueNamed(certtest::key(1),
                                     {{"O", "Example Org", V_ASN1_PRINTABLESTRING},
                                      {"OU", std::string(229, 'x'), V_ASN1_UTF8STRING},
                                      {"CN", ".mid.long", V_ASN1_PRINTABLESTRING}},
                                     0, &root, 44);
    const Party longSigner = issueNamed(certtest::key(2), certtest::smpteSubject("CS.signer"), -1, &longMid, 45);
    const std::string longText = dbcert_get_issuer(longSigner.cert);
    ASSERT_GE(longText.size(), 300u);
    ASSERT_LT(longText.size(), 511u);
    // The text the node keeps, cut at 511 bytes, short of its last RDN.
    const std::string cut = dbcert_get_issuer(signer.cert);
    ASSERT_GE(cut.size(), 508u);
    ASSERT_LE(cut.size(), 511u);
    ASSERT_EQ(cut.find("O=Example Org"), std::string::npos);
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> pool(dbcert_list_new(nullptr),
                                                                             dbcert_list_free);
    dbcert_append(pool.get(), dbcert_clone(root.cert));
    dbcert_append(pool.get(), dbcert_clone(mid.cert));

    const std::string genuine = dbcert_get_issuer(c.signer.cert);
    const std::string other = dbcert_get_issuer(c.recipient.cert);
    const std::string signerText = "the Signer's X509IssuerName ";
    // Who signs: the shared signer, the one whose issuer's text is cut, or
    // the one whose issuer's name is too long (the library writes the
    // document for the shared one, xmlsec1 signs it for this one).
    enum class Signer { Shared, CutIssuer, LongIssuer };
    struct Case {
        const char *name;
        Signer signer;
        std::function<void(std::string &)> change;
        bool keepCertificates;
        std::string why;
    };
    const std::string tooLong = "the signer's issuer name has 300 characters; names of more than 256 are not matched";
    // "CN=", 285 characters, a separator and "O=Example Org": 302.
    const std::string name302 = "CN=" + std::string(285, 'x') + ",O=Example Org";
    // The genuine issuer's one-line text with a character written as the
    // escape of its byte, which also reads as those four characters.
    std::string twoWays = oneLine(X509_get_issuer_name(c.signer.cert->x509));
    ASSERT_NE(twoWays.find(".mid.signer"), std::string::npos);
    twoWays.replace(twoWays.find(".mid.signer"), 11, ".mid.signe\\x72");
    const Case cases[] = {
        {"the issuer text cut past 511 bytes", Signer::CutIssuer, [&](std::string &t) { nameSigner(t, cut); }, true,
         "the signer's issuer text is cut and names no certificate"},
        {"another issuer", Signer::Shared, [&](std::string &t) { nameSigner(t, other); }, true,
         signerText + quotedName(other)
             + " names none of the issuers of KeyInfo's certificates of the Signer's X509SerialNumber 3: "
             + quotedName(genuine)},
        {"another serial", Signer::Shared, [&](std::string &t) { signerSerial(t, "99"); }, true,
         "none of the 3 certificates in KeyInfo has the Signer's X509SerialNumber 99, searched with " + signerText
             + quotedName(genuine)},
        {"no certificate in KeyInfo", Signer::Shared, [](std::string &) {}, false,
         "KeyInfo holds no certificate to find " + signerText + quotedName(genuine) + " and X509SerialNumber 3 in"},
        {"an issuer's name of 300 characters, its text", Signer::LongIssuer,
         [&](std::string &t) {
             nameSigner(t, longText);
             signerSerial(t, "45");
         },
         true, tooLong},
        {"an issuer's name of 300 characters, its one-line text", Signer::LongIssuer,
         [&](std::string &t) {
             nameSigner(t, oneLine(X509_get_issuer_name(longSigner.cert->x509)));
             signerSerial(t, "45");
         },
         true, tooLong},
        {"a text naming a name of 302 characters", Signer::Shared, [&](std::string &t) { nameSigner(t, name302); },
         true,
         signerText + quotedName(name302)
             + " names none of the issuers of KeyInfo's certificates of the Signer's X509SerialNumber 3: "
             + quotedName(genuine)
             + "; the Signer's text names a name of 302 characters; names of more than 256 are not matched"},
        {"a one-line text read two ways", Signer::Shared, [&](std::string &t) { nameSigner(t, twoWays); }, true,
         signerText + quotedName(twoWays)
             + " names none of the issuers of KeyInfo's certificates of the Signer's X509SerialNumber 3: "
             + quotedName(genuine)
             + "; the Signer's text is a one-line text that reads as more than one name, and so names only a name "
               "whose one-line text it is"},
        {"an issuer text of more than 4,096 characters", Signer::Shared,
         [&](std::string &t) { nameSigner(t, genuine + ",OU=" + wide + std::string(4096, 'x')); }, true,
         "the Signer's X509IssuerName has more than 4096 characters; names of more than 256 are not matched"},
    };
    for (const Case &t : cases) {
        for (const int flavour : {2, 1}) {
            SCOPED_TRACE(std::string(t.name) + (flavour == 2 ? ", SMPTE" : ", Interop"));
            const Party &by = t.signer == Signer::CutIssuer ? signer : c.signer;
            dbkdm *kdm = filledKdm(flavour, 2);
            if (t.signer == Signer::CutIssuer)
                dbkdm_set_issuer_list(kdm, pool.get());
            std::string text = undeclared(take(dbkdm_write(kdm, by.cert, nullptr, by.key, flavour)));
            const std::string error = dbkdm_get_error(kdm);
            dbkdm_free(kdm);
            ASSERT_FALSE(text.empty()) << error;
            t.change(text);
            const XmlsecSigner xmlsecSigner =
                t.signer == Signer::CutIssuer ? XmlsecSigner{certtest::keyPath(2), {signer.cert, mid.cert, root.cert}}
                : t.signer == Signer::LongIssuer
                    ? XmlsecSigner{certtest::keyPath(2), {longSigner.cert, longMid.cert, root.cert}}
                    : sharedSigner();
            text = xmlsecSigned(rootDeclared(text, flavour), xmlsecSigner);
            ASSERT_FALSE(text.empty());
            ASSERT_TRUE(xmlsecVerifies(text, t.signer == Signer::Shared ? nullptr : root.cert));
            if (!t.keepCertificates) {
                const size_t data = text.find("<ds:X509Data>", text.find("<ds:SignatureValue"));
                text.erase(data, text.find("</ds:X509Data>", data) + 14 - data);
            }
            Loaded read(text);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            expectOneFinding(read, DBCHECK_ETM_SIGNER_MISSING, t.why);
        }
    }
    for (const Party *p : {&root, &mid, &signer, &longMid, &longSigner}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

// A KeyInfo of many X509Data, each holding a certificate and naming it by
// its issuer's one-line text, which holds UTF-8 bytes and so reads two
// ways: each X509Data's search judges the text among all certificates of
// the chain, on one-line texts written once per certificate for the whole
// load, not once per search. The certificates are found by their texts.
TEST(SignerSearch, OneLineTextsNamingCertificatesAreWrittenOncePerCertificate)
{
    constexpr int kData = 300;
    const Chains &c = chains();
    const Party issuer = issueNamed(
        certtest::key(4), {{"O", "B\xC3\xBChnen", V_ASN1_UTF8STRING}, {"CN", "CA.m\xC3\xBCnchen", V_ASN1_UTF8STRING}},
        0, nullptr, 78);
    const Party under = issueNamed(certtest::key(3), {{"CN", "SM.under", V_ASN1_PRINTABLESTRING}}, -1, &issuer, 79);
    char *oneLine = X509_NAME_oneline(X509_get_issuer_name(under.cert->x509), nullptr, 0);
    const std::string text = oneLine;
    OPENSSL_free(oneLine);
    ASSERT_NE(text.find("\\xC3\\xBC"), std::string::npos);
    const std::string data = "<ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>" + text
                             + "</ds:X509IssuerName><ds:X509SerialNumber>79</ds:X509SerialNumber>"
                               "</ds:X509IssuerSerial><ds:X509Certificate>"
                             + base64Of(under.cert) + "</ds:X509Certificate></ds:X509Data>\n";
    std::string added;
    for (int i = 0; i < kData; ++i)
        added += data;
    std::string kdm = signedKdm(2, 2);
    ASSERT_FALSE(kdm.empty());
    kdm.insert(kdm.find("<ds:X509Data>"), added);
    nametexts::restart();
    Loaded read(kdm);
    const long written = nametexts::all().oneLine;
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_EQ(signerOf(read), identifierOf(c.signer.cert));
    // Each added certificate is found by its X509Data's text.
    int found = 0;
    for (const dbcert *node = dbcert_next(dbetm_get_chain(read.kdm), nullptr); node != nullptr;
         node = dbcert_next(dbetm_get_chain(read.kdm), node))
        found += dbcert_get_keyinfo_issuer(node) != nullptr && text == dbcert_get_keyinfo_issuer(node) ? 1 : 0;
    EXPECT_EQ(found, kData);
    // A few per certificate (the search's own comparisons among them), not
    // one per certificate for every search.
    EXPECT_LE(written, 4 * kData);
    for (const Party *p : {&issuer, &under}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

} // namespace
