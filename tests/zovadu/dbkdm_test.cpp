// KDM round trip and refusals: KDMs built here for a recipient chain verify
// with xmlsec1, read back, check clean and decrypt (here and with the
// openssl tool) to their content keys; tampered KDMs are refused with the
// matching check codes; key blocks, windows and the re-signing of a read KDM.
#include "kdm_chain.h"

#include "cert_builder.h"
#include <zovadu/dbcert_check.h>
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xmlsig.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace kdmtest;
using certtest::codes;

namespace {

bool contains(const std::vector<int> &list, int code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

std::string writeFile(const std::string &name, const std::string &bytes)
{
    return certtest::writeFile(name, bytes);
}

class KdmRoundTrip : public ::testing::TestWithParam<int>
{};

TEST_P(KdmRoundTrip, VerifiesReadsChecksCleanAndDecryptsToTheContentKeys)
{
    const int flavour = GetParam();
    const Chains &c = chains();
    // signedKdm builds and signs a KDM of the given flavour for the recipient chain; an empty
    // string means building or signing failed, so nothing after it could be trusted.
    const std::string text = signedKdm(flavour);
    ASSERT_FALSE(text.empty());
    // xmlsec1 checks the signature independently of this library; the whole text is printed on
    // failure to show what was signed.
    EXPECT_TRUE(xmlsecVerifies(text)) << text;

    // Loaded parses the text; rc is 0 on success, and on failure the reader's error text is
    // printed.
    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    dbkdm *kdm = read.kdm;
    EXPECT_EQ(dbkdm_get_flavour(kdm), flavour);
    // The ETM-level getter is handed the same object and must report the same flavour as the KDM
    // getter.
    EXPECT_EQ(dbetm_get_flavour(kdm), flavour);
    // The title holds an ampersand, angle brackets and quotes, so it only matches if writing
    // escapes them and reading unescapes them.
    EXPECT_STREQ(dbkdm_get_content_title(kdm), "Feature & <Title> \"cut\"");
    EXPECT_STREQ(dbkdm_get_annotation(kdm), "Annotation & more");
    EXPECT_STREQ(dbkdm_get_recipient_cn(kdm), "SM.recipient");
    EXPECT_STREQ(dbkdm_get_recipient_issuer(kdm), dbcert_get_issuer(c.recipient.cert));
    EXPECT_EQ(dbkdm_get_key_count(kdm), 3);
    EXPECT_EQ(dbkdm_get_cipher_count(kdm), 3);
    // Three certificates come back from the signature's KeyInfo: signer, intermediate and root.
    EXPECT_EQ(dbkdm_chain_count(kdm), 3);
    EXPECT_STREQ(dbkdm_get_signer_cn(kdm), "CS.signer");
    // check() returns the codes raised by the KDM's own checks; an empty vector means the read KDM
    // is clean.
    EXPECT_EQ(read.check(), std::vector<int>{});
    // The return value is the number of codes added to the results, so 0 means the chain validates
    // against the trusted roots.
    EXPECT_EQ(dbkdm_check_chain(kdm, c.trusted, nullptr, nullptr, read.results), 0);
    EXPECT_EQ(codes(read.results), std::vector<int>{});
    // Only the SMPTE fixture is checked for devices, forensic flags and an MDEK as its third key.
    if (flavour == 2) {
        EXPECT_EQ(dbkdm_get_device_count(kdm), 2);
        EXPECT_EQ(dbkdm_get_audio_forensic(kdm), 2);
        EXPECT_EQ(dbkdm_get_audio_forensic_channel(kdm), 5);
        EXPECT_EQ(dbkdm_get_picture_forensic(kdm), 1);
        int type = 0;
        ASSERT_EQ(dbkdm_get_key_type(kdm, 2, &type), 0);
        EXPECT_EQ(type, DBKDM_KEY_MDEK);
    }

    // Each of the three blocks is decrypted with the recipient's private key; the return is the
    // count decrypted.
    EXPECT_EQ(dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, c.recipient.key), 3);
    // With the keys decrypted, the plain blocks are compared with the public data, and no mismatch
    // is expected.
    EXPECT_EQ(dbkdm_check_keys(kdm, read.results), 0);
    EXPECT_EQ(codes(read.results), std::vector<int>{});
    for (int i = 0; i < 3; ++i) {
        unsigned char expected[16], actual[16];
        // The fixture numbers its content keys 501, 502 and 503, so entry i must equal numbered(i
        // + 501).
        numbered(expected, i + 1 + 500);
        ASSERT_EQ(dbkdm_get_content_key(kdm, i, actual), 16);
        EXPECT_EQ(std::memcmp(expected, actual, 16), 0) << i;
    }

    // The openssl tool decrypts the first block to the same content key.
    unsigned char cipher[DBETM_CIPHER_BUFFER];
    const int length = dbetm_get_cipher_key(kdm, 0, cipher, sizeof cipher);
    // A 256-byte block is the output size of a 2048-bit RSA key.
    ASSERT_EQ(length, 256);
    // The block goes to a file because the openssl command reads its input by path.
    const std::string in = writeFile("block0.bin", std::string(reinterpret_cast<char *>(cipher), length));
    int status = 0;
    // keyPath(4) must be the recipient's private key file, since the block was encrypted to the
    // recipient; OAEP padding has to be named explicitly.
    const std::string plain = commandOutput("openssl pkeyutl -decrypt -inkey '" + certtest::keyPath(4)
                                                + "' -pkeyopt rsa_padding_mode:oaep -in '" + in + "'",
                                            &status);
    ASSERT_EQ(status, 0);
    // The plain block is 138 bytes for SMPTE and 134 for Interop, and in both the content key is
    // its last 16 bytes.
    ASSERT_EQ(plain.size(), flavour == 2 ? 138u : 134u);
    unsigned char key0[16];
    numbered(key0, 501);
    // The tail of the first block must be key 501, the same key the library returned for entry 0.
    EXPECT_EQ(plain.substr(plain.size() - 16), std::string(reinterpret_cast<char *>(key0), 16));
}

// Flavour 2 runs as the Smpte case and flavour 1 as the Interop case; the lambda gives each
// instance its readable name.
INSTANTIATE_TEST_SUITE_P(Flavours, KdmRoundTrip, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == 2 ? "Smpte" : "Interop";
                         });

// Replaces the first `from` after `after` with `to`.
std::string replaced(std::string text, const std::string &after, const std::string &from, const std::string &to)
{
    // The search for `from` starts at the first `after`; an empty `after` starts at 0, and a
    // missing `after` gives npos, so `from` is then not found either.
    const size_t at = text.find(from, text.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    // When `from` is absent the text is returned unchanged, and the failed expectation above
    // already marks the test.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Removes the span from the first `start` through the end of the following `end`, and returns it;
// both markers must be present.
std::string cut(std::string &text, const std::string &start, const std::string &end)
{
    const size_t a = text.find(start);
    const size_t b = text.find(end, a) + end.size();
    const std::string piece = text.substr(a, b - a);
    text.erase(a, b - a);
    return piece;
}

// The Reference to a part repeated until the part is named `times` times.
std::string namedRepeatedly(const std::string &text, const std::string &id, int times)
{
    // The copies are inserted before the original Reference, so times = 2 inserts one copy and the
    // part is named twice.
    const std::string start = "<ds:Reference URI=\"#" + id + "\">";
    const std::string end = "</ds:Reference>\n";
    const size_t a = text.find(start);
    const size_t b = text.find(end, a) + end.size();
    // Indent is the count of characters between the previous newline and the tag; e.g. a newline
    // at 100 and the tag at 106 give 5 spaces. Each copy ends with that indent so the next element
    // keeps its column.
    const size_t indent = a - text.rfind('\n', a) - 1;
    std::string copies;
    for (int i = 1; i < times; ++i)
        copies += text.substr(a, b - a) + std::string(indent, ' ');
    // Inserting into a copy leaves the caller's text untouched.
    return std::string(text).insert(a, copies);
}

TEST(KdmTampering, ChangedOrMovedContentIsRefusedWithItsCode)
{
    const std::string good = signedKdm(2);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char *name;
        std::string text;
        int expected; // a code the check must raise, 0: the load must fail
    };
    // movedKey holds the first EncryptedKey re-placed just before the closing root tag with its
    // own enc namespace declaration; the sibling variant places it there without that declaration.
    std::string movedKey = good;
    std::string movedKeyWithoutItsNamespace;
    {
        // The cut starts at the four spaces of indentation, so the private part loses the whole
        // line of each removed key.
        const std::string key = cut(movedKey, "    <enc:EncryptedKey>", "</enc:EncryptedKey>\n");
        const std::string declared =
            replaced(key, "", "<enc:EncryptedKey>", "<enc:EncryptedKey xmlns:enc=\"" DCI_URI_XMLENC "\">");
        movedKeyWithoutItsNamespace =
            replaced(movedKey, "", "</DCinemaSecurityMessage>", key + "</DCinemaSecurityMessage>");
        movedKey = replaced(movedKey, "", "</DCinemaSecurityMessage>", declared + "</DCinemaSecurityMessage>");
    }
    std::string movedPublic = good;
    {
        const std::string part = cut(movedPublic, "  <AuthenticatedPublic", "</AuthenticatedPublic>\n");
        movedPublic = replaced(movedPublic, "", "  <AuthenticatedPrivate",
                               "<Wrapper>" + part + "</Wrapper>\n  <AuthenticatedPrivate");
    }
    // The opening CipherValue tag is 17 characters long, so +20 is the fourth base64 character of
    // the value.
    const size_t cipherAt = good.find("<enc:CipherValue>") + 20;
    std::string cipher = good;
    // Swapping between 'A' and 'B' keeps the base64 valid while changing the decoded cipher bytes.
    cipher[cipherAt] = cipher[cipherAt] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        {"PublicByte", replaced(good, "<ContentTitleText>", "Feature", "Featurf"),
         DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE},
        {"CipherByte", cipher, DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE},
        {"KeyMovedOutOfThePrivatePart", movedKey, DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE},
        // Out of the scope of its prefix's declaration it is not well-formed.
        {"KeyMovedWithoutItsNamespace", movedKeyWithoutItsNamespace, 0},
        {"PublicPartMovedIntoAWrapper", movedPublic, 0},
        {"SignedInfoByte", replaced(good, "<ds:SignedInfo", "#ID_AuthenticatedPublic", "#ID_AuthenticatedPublid"),
         DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE},
        // Base64 ends at its padding, as xmlsec1 reads it.
        {"JunkAfterTheSignatureValuePadding",
         replaced(good, "<ds:SignatureValue>", "==</ds:SignatureValue>", "==junk</ds:SignatureValue>"),
         DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE},
        {"JunkAfterTheDigestValuePadding",
         replaced(good, "<ds:SignedInfo", "=</ds:DigestValue>", "=junk</ds:DigestValue>"),
         DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE},
        // A part named by more than one Reference is bound to none of them.
        {"PublicPartNamedManyTimes", namedRepeatedly(good, "ID_AuthenticatedPublic", 200),
         DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE},
        {"PrivatePartNamedTwice", namedRepeatedly(good, "ID_AuthenticatedPrivate", 2),
         DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE},
    };
    // An expected code of 0 means the reader itself must refuse the text with rc -1, so no checks
    // run for it.
    for (const Case &c : cases) {
        Loaded read(c.text);
        if (c.expected == 0) {
            EXPECT_EQ(read.rc, -1) << c.name;
            continue;
        }
        // The other cases must still parse, because only a loaded KDM can be checked.
        ASSERT_EQ(read.rc, 0) << c.name << ": " << dbkdm_get_error(read.kdm);
        const std::vector<int> found = read.check();
        // The named code must be present, but other codes may come with it; the second expectation
        // only demands that the check is not clean.
        EXPECT_TRUE(contains(found, c.expected)) << c.name;
        EXPECT_FALSE(found.empty()) << c.name;
    }
}

TEST(KdmTampering, SignerSwappedForOneWithTheSameSerialIsNoSigner)
{
    const Chains &c = chains();
    // An impostor from another authority with the signer's serial, whose
    // Signer element names the genuine issuer.
    static const Party otherRoot = issue(".root.other", "keyCertSign,cRLSign", 1, nullptr, 5, 9);
    Party impostor = issue("CS.signer", "digitalSignature,keyEncipherment", -1, &otherRoot, 2, 3);
    // The case only tests what it claims if the impostor's serial equals the genuine signer's.
    ASSERT_EQ(dbcert_get_serial(impostor.cert), dbcert_get_serial(c.signer.cert));
    // The issuer string belongs to the certificate and is released with free, so a strdup copy
    // replaces it. The impostor's issuer-and-serial pair then names the genuine signer.
    std::free(impostor.cert->issuer);
    impostor.cert->issuer = strdup(dbcert_get_issuer(c.signer.cert));
    dbkdm *kdm = filledKdm(2, 1);
    // The KDM is signed with the impostor's certificate and key; take hands the written text over
    // as a string.
    const std::string text = take(dbkdm_write(kdm, impostor.cert, nullptr, impostor.key, 2));
    dbkdm_free(kdm);
    ASSERT_FALSE(text.empty());

    Loaded read(text);
    ASSERT_EQ(read.rc, 0);
    const std::vector<int> found = read.check();
    // No certificate in the chain both matches the named issuer and serial and verifies the
    // signature, so the signer counts as missing.
    EXPECT_TRUE(contains(found, DBCHECK_ETM_SIGNER_MISSING));
    // Exactly one code is added: the signer is missing, rather than the signature being invalid.
    EXPECT_EQ(dbkdm_check_chain(read.kdm, c.trusted, nullptr, nullptr, read.results), 1);
    EXPECT_EQ(codes(read.results), std::vector<int>{DBCHECK_ETM_SIGNER_MISSING});
    // The revocation check adds one code too; the list is then cleared before the impostor is
    // freed.
    EXPECT_EQ(dbkdm_check_revocation(read.kdm, read.results), 1);
    dbcheck_list_clear(read.results);
    // Only the impostor's certificate and key are freed here; otherRoot is static and lives for
    // the whole run.
    dbcert_free(impostor.cert);
    dbkey_free(impostor.key);
}

TEST(KdmTampering, DamagedSignatureValueOfTheNamedSignerIsAnInvalidSignature)
{
    const Chains &c = chains();
    std::string text = signedKdm(2, 1);
    ASSERT_FALSE(text.empty());
    // The opening SignatureValue tag is 19 characters long, so +40 changes a character well inside
    // the base64 value.
    const size_t at = text.find("<ds:SignatureValue>") + 40;
    text[at] = text[at] == 'A' ? 'B' : 'A';
    Loaded read(text);
    ASSERT_EQ(read.rc, 0);
    const std::vector<int> found = read.check();
    EXPECT_TRUE(contains(found, DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE));
    // The named signer is still found in the chain, so only the signature's integrity fails, and
    // not the signer lookup.
    EXPECT_FALSE(contains(found, DBCHECK_ETM_SIGNER_MISSING));
    EXPECT_EQ(dbkdm_check_chain(read.kdm, c.trusted, nullptr, nullptr, read.results), 1);
    EXPECT_EQ(codes(read.results), std::vector<int>{DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE});
}

// xmlsec1 puts the signer and its issuers into one X509Data.
TEST(KdmReader, ChainInOneX509DataAsXmlsecSignsIsReadWhole)
{
    const Chains &c = chains();
    std::string text = signedKdm(2, 1);
    ASSERT_FALSE(text.empty());
    const std::string endTag = "</ds:Signature>";
    const size_t start = text.find("<ds:Signature ");
    const size_t end = text.find(endTag) + endTag.size();
    // The whole Signature element is swapped for an unsigned template, which xmlsec1 fills and
    // signs below.
    text.replace(start, end - start, signatureTemplate(2, "ds", Declared::Here));
    const std::string signedText = xmlsecSigned(text);
    ASSERT_FALSE(signedText.empty());
    // The first and last X509Data positions being equal shows that xmlsec1 wrote at most one
    // X509Data element.
    ASSERT_EQ(signedText.find("<ds:X509Data>"), signedText.rfind("<ds:X509Data>"));
    ASSERT_TRUE(xmlsecVerifies(signedText));

    Loaded read(signedText);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    // All three certificates must be taken from the single X509Data.
    EXPECT_EQ(dbkdm_chain_count(read.kdm), 3);
    EXPECT_STREQ(dbkdm_get_signer_cn(read.kdm), "CS.signer");
    EXPECT_EQ(read.check(), std::vector<int>{});
    EXPECT_EQ(dbkdm_check_chain(read.kdm, c.trusted, nullptr, nullptr, read.results), 0);
    EXPECT_EQ(codes(read.results), std::vector<int>{});
}

// The elements of that name in a text, in order.
std::vector<std::string> elements(const std::string &text, const std::string &name)
{
    // The start tag is matched exactly, so an element carrying attributes is not found. Each match
    // runs to the next end tag, and the search resumes one character later.
    std::vector<std::string> out;
    const std::string start = "<" + name + ">";
    const std::string end = "</" + name + ">";
    for (size_t a = text.find(start); a != std::string::npos; a = text.find(start, a + 1))
        out.push_back(text.substr(a, text.find(end, a) + end.size() - a));
    return out;
}

// Other signers put a chain into one X509Data, its X509IssuerSerial naming
// one of the certificates, not necessarily the first.
TEST(KdmReader, IssuerSerialIsRecordedOnTheCertificateItNames)
{
    const Chains &c = chains();
    std::string text = signedKdm(2, 1);
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> pairs = elements(text, "ds:X509IssuerSerial"); // signer, mid, root
    const std::vector<std::string> certs = elements(text, "ds:X509Certificate");
    ASSERT_EQ(pairs.size(), 3u);
    ASSERT_EQ(certs.size(), 3u);
    // 13 is the length of "</ds:KeyInfo>", so the span [a, b) covers the whole KeyInfo element.
    const size_t a = text.find("<ds:KeyInfo>");
    const size_t b = text.find("</ds:KeyInfo>") + 13;
    struct Case {
        std::string pair;
        bool namesSigner; // else none of the certificates: the first takes it
    };
    // Prefixing the serial with 7 yields a pair that names none of the certificates.
    const Case cases[] = {{pairs[0], true},
                          {replaced(pairs[0], "", "<ds:X509SerialNumber>", "<ds:X509SerialNumber>7"), false}};
    for (const Case &t : cases) {
        // The intermediate first, then the signer and the root.
        std::string one = text;
        // The new KeyInfo holds one X509Data with the pair first, then the intermediate, the
        // signer and the root, so the named certificate is not the first.
        one.replace(a, b - a,
                    "<ds:KeyInfo><ds:X509Data>" + t.pair + certs[1] + certs[0] + certs[2]
                        + "</ds:X509Data></ds:KeyInfo>");
        Loaded read(one);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_STREQ(dbkdm_get_signer_cn(read.kdm), "CS.signer");
        // The chain keeps document order: the first certificate (from nullptr) is the
        // intermediate, and the next one is the signer.
        const dbcert *mid = dbcert_next(dbkdm_get_chain(read.kdm), nullptr);
        const dbcert *signer = dbcert_next(dbkdm_get_chain(read.kdm), mid);
        ASSERT_STREQ(dbcert_get_cn(signer), "CS.signer");
        // The pair is recorded on the certificate it names, or on the first certificate when it
        // names none.
        const dbcert *recorded = t.namesSigner ? signer : mid;
        EXPECT_STREQ(dbcert_get_keyinfo_issuer(recorded), dbcert_get_issuer(c.signer.cert));
        // Only one certificate carries the KeyInfo issuer; the other of the two has none.
        EXPECT_EQ(dbcert_get_keyinfo_issuer(recorded == mid ? signer : mid), nullptr);
    }
}

// Key-cipher callback for tests: it increments the int behind `calls`, copies the input to the
// output unchanged, and returns the length as the output size.
int countingPassThrough(dbetm *, int, void *calls, const unsigned char *in, int length, unsigned char *out)
{
    ++*static_cast<int *>(calls);
    std::memcpy(out, in, static_cast<size_t>(length));
    return length;
}

TEST(KdmKeys, OneCallDecryptsNoMoreKeysThanTheCap)
{
    dbetm *etm = dbetm_new();
    const unsigned char cipher[DBETM_MIN_KEY_BYTES] = {1};
    // Three blocks beyond the cap are added; each add returns the index of the new entry.
    for (int i = 0; i < DBETM_DECRYPT_KEYS_MAX + 3; ++i)
        ASSERT_EQ(dbetm_add_cipher_key(etm, cipher, sizeof cipher), i);
    int calls = 0;
    // With a null key and the pass-through callback, one call stops at the cap, and the callback
    // runs exactly that many times.
    EXPECT_EQ(dbetm_decrypt_keys(etm, nullptr, countingPassThrough, &calls), DBETM_DECRYPT_KEYS_MAX);
    EXPECT_EQ(calls, DBETM_DECRYPT_KEYS_MAX);
    unsigned char plain[DBETM_MIN_KEY_BYTES];
    // The first entry beyond the cap was never decrypted, so it has no plain bytes to return.
    EXPECT_EQ(dbetm_get_plain_key(etm, DBETM_DECRYPT_KEYS_MAX, plain, sizeof plain), -1);
    dbetm_free(etm);
}

TEST(KdmKeys, BlocksMatchTheirKeyIdsAndMissingBlocksAreCounted)
{
    const Chains &c = chains();
    Loaded read(signedKdm(2, 2));
    ASSERT_EQ(read.rc, 0);
    dbkdm *kdm = read.kdm;
    unsigned char extra[16];
    numbered(extra, 77);
    // The public key list is grown past the two cipher blocks, so decryption still yields 2 and
    // the key check reports a count mismatch.
    ASSERT_EQ(dbkdm_add_key(kdm, extra, nullptr, DBKDM_KEY_MDIK), 2);
    ASSERT_EQ(dbkdm_add_key(kdm, extra, nullptr, DBKDM_KEY_MDAK), 2);
    EXPECT_EQ(dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, c.recipient.key), 2);
    EXPECT_EQ(dbkdm_check_keys(kdm, read.results), 1);
    EXPECT_EQ(codes(read.results), std::vector<int>{DBCHECK_KDM_MISMATCH_KEY_COUNT});
    // Index 2 has no decrypted block behind it, so there is no content key to return.
    EXPECT_EQ(dbkdm_get_content_key(kdm, 2, extra), -1);
    // The entry accessors return nullptr beyond the last index and for a negative index.
    EXPECT_EQ(dbkdm_key_entry_at(kdm, 3), nullptr);
    EXPECT_EQ(dbkdm_key_id_at(kdm, -1), nullptr);

    // Blocks that disagree with the public data, and one of a wrong length.
    dbkdm_key *entry = dbkdm_key_entry_at(kdm, 0);
    // One character of the block's not-after text is flipped, and one byte of its signer
    // thumbprint is changed.
    entry->block_not_after[24] = entry->block_not_after[24] == '0' ? '1' : '0';
    entry->block_signer_thumbprint[0] ^= 1;
    // Changing the public key type of entry 1 makes it disagree with the type inside its block.
    dbkdm_set_key_type(kdm, 1, DBKDM_KEY_FMIK);
    dbkdm_check_keys(kdm, read.results);
    // The key-count code comes first, then the mismatches found in the altered blocks.
    EXPECT_EQ(codes(read.results),
              (std::vector<int>{DBCHECK_KDM_MISMATCH_KEY_COUNT, DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER,
                                DBCHECK_KDM_MISMATCH_CIPHERED_THUMBPRINT, DBCHECK_KDM_MISMATCH_CIPHERED_KEYTYPE,
                                DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT}));
    unsigned char block[DBKDM_BLOCK_SMPTE];
    // A full SMPTE block is read back and stored again with only 136 of its bytes, giving a plain
    // block of the wrong length.
    ASSERT_EQ(dbetm_get_plain_key(kdm, 0, block, sizeof block), DBKDM_BLOCK_SMPTE);
    EXPECT_EQ(dbetm_set_plain_key(kdm, 0, block, 136), 136);
    // Entry 0 now holds plain bytes of the wrong length, so decrypting it fails; entry 1 still
    // yields one key, and decrypting every entry counts 1.
    EXPECT_EQ(dbkdm_decrypt_key(kdm, 0, dbetm_decrypt_with_key, c.recipient.key), -1);
    EXPECT_EQ(dbkdm_decrypt_key(kdm, 1, dbetm_decrypt_with_key, c.recipient.key), 1);
    EXPECT_EQ(dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, c.recipient.key), 1);
}

// Decrypting a key entry the document lacks says so, through the KDM's call
// as through the ETM's: an index past the entries, a negative one, and any
// index of a KDM without key entries.
TEST(KdmKeys, AKeyEntryTheDocumentLacksIsNamedInTheError)
{
    const Chains &c = chains();
    Loaded two(signedKdm(2, 2));
    Loaded none(signedKdm(2, 0));
    ASSERT_EQ(two.rc, 0);
    ASSERT_EQ(none.rc, 0);
    ASSERT_EQ(dbkdm_get_cipher_count(none.kdm), 0);
    const struct {
        dbkdm *kdm;
        int index;
        const char *error;
    } cases[] = {
        {two.kdm, 5, "no key decrypted: the document has no key entry #5 (it has 2)"},
        {two.kdm, -1, "no key decrypted: the document has no key entry #-1 (it has 2)"},
        {none.kdm, 0, "no key decrypted: the document has no key entry #0 (it has 0)"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.error);
        // The error is cleared before each call, so the text compared is the one that call set.
        dbetm_set_error(t.kdm, nullptr);
        EXPECT_EQ(dbkdm_decrypt_key(t.kdm, t.index, dbetm_decrypt_with_key, c.recipient.key), -1);
        EXPECT_STREQ(dbkdm_get_error(t.kdm), t.error);
        dbetm_set_error(t.kdm, nullptr);
        // The ETM-level call on the same object must report the same message, read through the
        // KDM's getter.
        EXPECT_EQ(dbetm_decrypt_key(t.kdm, t.index, dbetm_decrypt_with_key, c.recipient.key), -1);
        EXPECT_STREQ(dbkdm_get_error(t.kdm), t.error);
    }
    // The KDM's entries are there to decrypt.
    EXPECT_EQ(dbkdm_decrypt_key(two.kdm, 1, dbetm_decrypt_with_key, c.recipient.key), 1);
}

// Entries that hold their plain bytes from an earlier decryption need no
// key-cipher function: their blocks match again, and a call that matches
// keys leaves the error text as it was.
TEST(KdmKeys, KeysMatchedFromPlainBytesHeldBeforeLeaveTheErrorText)
{
    const Chains &c = chains();
    Loaded read(signedKdm(2, 2));
    ASSERT_EQ(read.rc, 0);
    dbkdm *kdm = read.kdm;
    // Both entries are decrypted once, so their plain bytes are held before the second call.
    ASSERT_EQ(dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, c.recipient.key), 2);
    const char *error = dbkdm_get_error(kdm);
    const std::string before = error != nullptr ? error : "";
    // With no callback and no key, the held plain bytes are matched again and counted, and the
    // error text must not change.
    EXPECT_EQ(dbkdm_decrypt_keys(kdm, nullptr, nullptr), 2);
    error = dbkdm_get_error(kdm);
    EXPECT_EQ(error != nullptr ? error : "", before);
}

TEST(KdmChecks, WindowSignerAndDevices)
{
    struct Case {
        const char *before;
        const char *after;
        std::vector<int> expected;
    };
    // Five minutes is the shortest accepted window: 4:59 is short, and a reversed window is both
    // wrong and short.
    const Case cases[] = {
        {"2030-01-01T00:00:00+00:00", "2030-01-01T00:05:00+00:00", {}},
        {"2030-01-01T00:00:00+00:00", "2030-01-01T00:04:59+00:00", {DBCHECK_KDM_SHORT_TIME_RANGE}},
        {"2030-01-01T00:00:00+00:00",
         "2029-12-31T23:59:59+00:00",
         {DBCHECK_KDM_WRONG_TIME_RANGE, DBCHECK_KDM_SHORT_TIME_RANGE}},
    };
    // Each result is compared alone, so the list holds only the codes of the latest dbkdm_check.
    dbcheck_list *results = dbcheck_list_new();
    for (const Case &c : cases) {
        dbkdm *kdm = dbkdm_new();
        ASSERT_EQ(dbkdm_set_not_valid_before(kdm, c.before), 0);
        ASSERT_EQ(dbkdm_set_not_valid_after(kdm, c.after), 0);
        dbkdm_check(kdm, results);
        std::vector<int> expected = c.expected;
        // A bare KDM with no document first reports invalid XML, ahead of any window code.
        expected.insert(expected.begin(), DBCHECK_ETM_INVALID_XML);
        EXPECT_EQ(codes(results), expected) << c.after;
        // An unparsable date is refused with -1, and the earlier not-after value is kept.
        EXPECT_EQ(dbkdm_set_not_valid_after(kdm, "no date"), -1);
        EXPECT_STREQ(dbkdm_get_not_valid_after(kdm), c.after);
        dbkdm_free(kdm);
    }
    dbcheck_list_free(results);

    // A window beyond the signer's validity; an SMPTE KDM without devices.
    const Chains &ch = chains();
    dbkdm *kdm = filledKdm(2, 1);
    dbkdm_clear_devices(kdm);
    // The window is pushed past the signer certificate's validity, and the device list was emptied
    // above.
    ASSERT_EQ(dbkdm_set_not_valid_after(kdm, "2041-01-01T00:00:00+00:00"), 0);
    Loaded read(take(dbkdm_write(kdm, ch.signer.cert, nullptr, ch.signer.key, 2)));
    dbkdm_free(kdm);
    ASSERT_EQ(read.rc, 0);
    EXPECT_EQ(read.check(),
              (std::vector<int>{DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER, DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST}));
}

TEST(KdmWriter, ReadKdmResignsWithoutNestingAndRefusesWhatItCannotWrite)
{
    const Chains &c = chains();
    Loaded read(signedKdm(1, 1));
    ASSERT_EQ(read.rc, 0);
    dbkdm *kdm = read.kdm;
    // The key is decrypted before the read KDM is written again.
    EXPECT_EQ(dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, c.recipient.key), 1);
    dbkdm_set_issuer_list(kdm, c.signerPool);
    // The read KDM is signed again as an Interop KDM with the signer pool as its issuer list.
    const std::string again = take(dbetm_write(kdm, c.signer.cert, dbkdm_sign_default, c.signer.key, 1));
    ASSERT_FALSE(again.empty());
    size_t count = 0;
    // Counts RequiredExtensions start tags; exactly one shows that re-signing did not nest the
    // read element inside a new one.
    for (size_t at = again.find("<RequiredExtensions"); at != std::string::npos;
         at = again.find("<RequiredExtensions", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    Loaded reread(again);
    ASSERT_EQ(reread.rc, 0);
    EXPECT_EQ(reread.check(), std::vector<int>{});
    EXPECT_STREQ(dbkdm_get_content_title(reread.kdm), "Feature & <Title> \"cut\"");

    // A copy of a read record judges like its source.
    dbetm *copy = dbetm_clone(reread.kdm);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dbetm_check(copy, reread.results), 0);
    dbetm_free(copy);

    // Refusals: an entry without cipher bytes, a signing key of another size,
    // no signer.
    dbetm *etm = dbetm_new();
    const unsigned char plain[16] = {1};
    ASSERT_EQ(dbetm_add_plain_key(etm, plain, 16), 0);
    // The only entry has plain bytes but no cipher bytes, so writing fails and names the entry.
    EXPECT_EQ(dbetm_write(etm, c.signer.cert, dbkdm_sign_default, c.signer.key, 2), nullptr);
    EXPECT_STREQ(dbetm_get_error(etm), "empty key #0");
    // With the same empty entry and no signer, the error names the signer, so the signer is
    // checked before the keys.
    EXPECT_EQ(dbetm_write(etm, nullptr, dbkdm_sign_default, c.signer.key, 2), nullptr);
    EXPECT_STREQ(dbetm_get_error(etm), "missing signer");
    // Clearing the keys leaves the signing key's size as the only reason for the next refusal.
    dbetm_clear_keys(etm);
    dbkey *small = dbkey_from_pkey(nullptr, certtest::key(certtest::kSmallKey));
    EXPECT_EQ(dbetm_write(etm, c.signer.cert, dbkdm_sign_default, small, 2), nullptr);
    EXPECT_STREQ(dbetm_get_error(etm), "failed to generate signature");
    unsigned char out[DBKEY_MAX_RSA_BYTES];
    // Signing directly with the small key fails too, returning -1.
    EXPECT_EQ(dbkdm_sign_default(etm, small, plain, 16, out), -1);
    dbkey_free(small);
    dbetm_free(etm);
}

} // namespace
