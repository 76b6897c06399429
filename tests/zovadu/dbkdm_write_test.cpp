// KDM writer inputs: validity texts are taken only as ISO 8601 instants and
// carried in the key blocks' 25-character form, texts XML cannot carry are
// refused naming their field while markup characters and certificate names
// read back unchanged, serials longer than 64 bits are written in full (and
// read back and compared in full), names are written whole (or refused when
// their reader would not take them), and forensic channels outside two
// digits are refused.
#include "kdm_chain.h"

#include "cert_builder.h"
#include <zovadu/dbcert_check.h>
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xmlsig.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

const char kPrevious[] = "2030-01-01T00:00:00+00:00";

TEST(KdmValidity, SettersTakeInstantsInTheBlockFormAndRefuseTheRest)
{
    ScopedTimeZone zone("UTC-1"); // one hour east of UTC
    struct Case {
        const char *given;
        const char *stored; // NULL: refused, the previous text stays
    };
    const Case cases[] = {
        {"2026-12-14T00:00:00.000+05:00", "2026-12-14T00:00:00+05:00"},
        {"2026-12-14T00:00:00Z", "2026-12-14T00:00:00+00:00"},
        {"2026-12-14T00:00:00.250Z", "2026-12-14T00:00:00+00:00"},
        {"2026-12-14T00:00:00-05:30", "2026-12-14T00:00:00-05:30"},
        {"2026-12-14T00:00:00", "2026-12-14T00:00:00+01:00"},
        {"2026-12-14T00:00:00+00:00junk", nullptr},
        {"2026-12-14T00:00:00.000+05:00junk", nullptr},
        {"2026-12-14T00:00:00.5+01:00", nullptr},
        {"2026-12-14T00:00:00+24:00", nullptr},
        {"2026-12-14T00:00:00+0500", nullptr},
        {"2026-02-30T00:00:00+00:00", nullptr},
        {" 2026-12-14T00:00:00+00:00", nullptr},
        {"2026-12-14 00:00:00+00:00", nullptr},
        {"1969-12-31T23:59:59Z", nullptr},
    };
    using Setter = int (*)(dbkdm *, const char *);
    using Getter = const char *(*)(const dbkdm *);
    const std::pair<Setter, Getter> edges[] = {{dbkdm_set_not_valid_before, dbkdm_get_not_valid_before},
                                               {dbkdm_set_not_valid_after, dbkdm_get_not_valid_after}};
    for (const auto &edge : edges) {
        for (const Case &c : cases) {
            dbkdm *kdm = dbkdm_new();
            ASSERT_EQ(edge.first(kdm, kPrevious), 0);
            EXPECT_EQ(edge.first(kdm, c.given), c.stored != nullptr ? 0 : -1) << c.given;
            EXPECT_STREQ(edge.second(kdm), c.stored != nullptr ? c.stored : kPrevious) << c.given;
            dbkdm_free(kdm);
        }
    }
}

TEST(KdmValidity, BlocksOfAWindowGivenWithFractionsMatchThePublicData)
{
    const Chains &c = chains();
    dbkdm *kdm = filledKdm(2, 2);
    ASSERT_EQ(dbkdm_set_not_valid_before(kdm, "2030-06-01T00:00:00.000+05:00"), 0);
    ASSERT_EQ(dbkdm_set_not_valid_after(kdm, "2030-06-02T00:00:00.000+05:00"), 0);
    Loaded read(take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2)));
    dbkdm_free(kdm);
    ASSERT_EQ(read.rc, 0);
    EXPECT_STREQ(dbkdm_get_not_valid_before(read.kdm), "2030-06-01T00:00:00+05:00");
    EXPECT_EQ(read.check(), std::vector<int>{});
    EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, c.recipient.key), 2);
    EXPECT_EQ(dbkdm_check_keys(read.kdm, read.results), 0);
    EXPECT_EQ(certtest::codes(read.results), std::vector<int>{});
}

void replaceField(char *&field, const char *text)
{
    std::free(field);
    field = strdup(text);
}

TEST(KdmWriter, TextsXmlCannotCarryAreRefusedNamingTheField)
{
    const Chains &c = chains();
    struct Case {
        std::function<void(dbkdm *)> set;
        const char *error;
    };
    const Case cases[] = {
        {[](dbkdm *k) { dbkdm_set_content_title(k, "Title \x01"); }, "invalid character U+0001 in the content title"},
        {[](dbkdm *k) { dbkdm_set_annotation(k, "Note \x1f"); }, "invalid character U+001F in the annotation"},
        {[](dbkdm *k) { dbkdm_set_annotation(k, "caf\xe9"); }, "invalid UTF-8 in the annotation"},
        {[](dbkdm *k) { dbkdm_set_content_authenticator(k, "\x08"); },
         "invalid character U+0008 in the content authenticator"},
        {[](dbkdm *k) { dbkdm_set_device_list_id(k, "id \xef\xbf\xbe"); },
         "invalid character U+FFFE in the device list identifier"},
        {[](dbkdm *k) { dbkdm_set_device_list_description(k, "\xed\xa0\x80"); },
         "invalid UTF-8 in the device list description"},
        {[](dbkdm *k) { dbkdm_set_header_comment(k, "made -- here"); }, "header comment text holds --"},
        {[](dbkdm *k) { dbkdm_set_header_comment(k, "made here -"); }, "header comment text ends with -"},
        {[](dbkdm *k) { dbkdm_set_trailer_comment(k, "end--"); }, "trailer comment text holds --"},
        {[](dbkdm *k) { replaceField(k->kdm->not_valid_after, "2030-01-02T00:00:00+00:00junk"); },
         "invalid not-valid-after date"},
    };
    for (const Case &t : cases) {
        dbkdm *kdm = filledKdm(2, 1);
        t.set(kdm);
        EXPECT_EQ(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2), nullptr) << t.error;
        EXPECT_STREQ(dbkdm_get_error(kdm), t.error);
        dbkdm_free(kdm);
    }

    // Any other character XML allows is written, markup characters escaped:
    // xmllint reads the result and the reader gives the texts back.
    const char kTitle[] = "Caf\xc3\xa9\ttitle \xf0\x9f\x8e\xac";
    const char kAuthenticator[] = "a&b </ContentAuthenticator><Injected/>";
    const char kMessageType[] = "a&b </MessageType><Injected/><MessageType>";
    auto lint = [](const std::string &text) {
        int status = 0;
        const std::string log =
            commandOutput("xmllint --noout '" + certtest::writeFile("kdm_lint.xml", text) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << log;
    };
    dbkdm *kdm = filledKdm(2, 1);
    dbkdm_set_content_title(kdm, kTitle);
    dbkdm_set_content_authenticator(kdm, kAuthenticator);
    dbkdm_set_trailer_comment(kdm, "ends with a dash -");
    const std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2));
    ASSERT_FALSE(text.empty()) << dbkdm_get_error(kdm);
    dbkdm_free(kdm);
    lint(text);
    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_STREQ(dbkdm_get_content_title(read.kdm), kTitle);
    EXPECT_STREQ(dbkdm_get_content_authenticator(read.kdm), kAuthenticator);

    // The KDM writer sets its own message type; an ETM carries the caller's.
    dbetm *etm = dbetm_new();
    dbetm_set_message_type(etm, kMessageType);
    const std::string message = take(dbetm_write(etm, c.signer.cert, dbkdm_sign_default, c.signer.key, 2));
    ASSERT_FALSE(message.empty()) << dbetm_get_error(etm);
    lint(message);
    ASSERT_EQ(dbetm_load_string(etm, message.c_str()), 0) << dbetm_get_error(etm);
    EXPECT_STREQ(dbetm_get_message_type(etm), kMessageType);
    dbetm_free(etm);
}

// A certificate's name is plain text: the Signer, KeyInfo and the Recipient
// write it so that it reads back unchanged, also when it holds what looks
// like a reference.
TEST(KdmWriter, CertificateNamesReadBackUnchanged)
{
    const Chains &c = chains();
    const char kName[] = "CN=A &amp; B &#60;x&#62;,O=Example Org";
    dbcert *signer = dbcert_clone(c.signer.cert);
    replaceField(signer->issuer, kName);
    dbkdm *kdm = filledKdm(2, 1);
    replaceField(kdm->kdm->recipient_issuer, kName);
    replaceField(kdm->kdm->recipient_subject, kName);
    const std::string text = take(dbkdm_write(kdm, signer, nullptr, c.signer.key, 2));
    ASSERT_FALSE(text.empty()) << dbkdm_get_error(kdm);
    dbkdm_free(kdm);
    dbcert_free(signer);

    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_STREQ(read.kdm->signer_issuer, kName);
    EXPECT_STREQ(dbcert_get_keyinfo_issuer(dbcert_next(dbkdm_get_chain(read.kdm), nullptr)), kName);
    EXPECT_STREQ(dbkdm_get_recipient_issuer(read.kdm), kName);
    EXPECT_STREQ(dbkdm_get_recipient_subject(read.kdm), kName);
}

// The writer writes no name its reader would not take: a signer's issuer,
// recipient's issuer or subject name of more than 256 characters (or of
// none) is refused naming the name, while one of 256 characters in many
// more bytes is written and read back as a name, its parts taken.
TEST(KdmWriter, NamesItsReaderWouldNotTakeAreRefused)
{
    const Chains &c = chains();
    const std::string e = "\xC3\xA9";
    std::string wide = "CN=";
    while (wide.size() < 3 + 253 * e.size())
        wide += e; // 256 characters, 509 bytes
    const std::string tooLong = "CN=" + std::string(254, 'x');
    struct Case {
        const char *name;
        const char *signerIssuer;
        const char *recipientIssuer;
        const char *recipientSubject;
        const char *error; // none: written
    };
    const Case cases[] = {
        {"signer's issuer of 257 characters", tooLong.c_str(), nullptr, nullptr,
         "signer's issuer name longer than 256 characters"},
        {"signer's issuer of none", " \n", nullptr, nullptr, "empty signer's issuer name"},
        {"recipient's issuer of 257 characters", nullptr, tooLong.c_str(), nullptr,
         "recipient's issuer name longer than 256 characters"},
        {"recipient's subject of 257 characters", nullptr, nullptr, tooLong.c_str(),
         "recipient's subject name longer than 256 characters"},
        {"recipient's names of 256 characters in 509 bytes", nullptr, wide.c_str(), wide.c_str(), nullptr},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        dbcert *signer = dbcert_clone(c.signer.cert);
        if (t.signerIssuer != nullptr)
            replaceField(signer->issuer, t.signerIssuer);
        dbkdm *kdm = filledKdm(2, 1);
        if (t.recipientIssuer != nullptr)
            replaceField(kdm->kdm->recipient_issuer, t.recipientIssuer);
        if (t.recipientSubject != nullptr)
            replaceField(kdm->kdm->recipient_subject, t.recipientSubject);
        const std::string text = take(dbkdm_write(kdm, signer, nullptr, c.signer.key, 2));
        const std::string error = dbkdm_get_error(kdm);
        dbkdm_free(kdm);
        dbcert_free(signer);
        if (t.error != nullptr) {
            EXPECT_EQ(text, "");
            EXPECT_EQ(error, t.error);
            continue;
        }
        ASSERT_FALSE(text.empty()) << error;
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), wide.substr(3).c_str());
        EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), wide.substr(3).c_str());
    }
}

// Characters of a name text (every byte but a UTF-8 continuation byte
// starts one).
size_t characters(const std::string &text)
{
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text of the first element of that name in a document.
std::string elementText(const std::string &text, const std::string &name, size_t from = 0)
{
    const size_t start = text.find("<" + name + ">", from) + name.size() + 2;
    return text.substr(start, text.find("</" + name + ">", start) - start);
}

// What the openssl tool prints of a certificate's name, in the form the
// library writes names: RFC 2253 with UTF-8 as it stands.
std::string printedName(const dbcert *cert, const char *which)
{
    const std::string path = certtest::writeFile("printed_name.pem", certtest::toPem(cert->x509));
    int status = 0;
    std::string out = certtest::shell(
        std::string("openssl x509 -noout -") + which + " -nameopt RFC2253,-esc_msb -in '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    const std::string prefix = std::string(which) + "=";
    if (out.compare(0, prefix.size(), prefix) == 0)
        out.erase(0, prefix.size());
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Names whose texts are longer than the text a certificate node keeps (511
// bytes) are written whole: a recipient whose issuer and subject texts hold
// 244 characters, most of them CJK (some 600 bytes each), is written with
// the very texts the openssl tool prints of its certificate's names, which
// read back as its names (xmlsec1 verifies, the KDM checks clean, its keys
// decrypt, the common names are read whole). A signer whose issuer text has some 380
// characters in about 1,000 bytes, and a recipient whose subject has 300
// characters, are refused with the reason rather than written cut.
TEST(KdmWriter, NamesBeyondTheKeptTextAreWrittenWholeOrRefused)
{
    const Chains &c = chains();
    const std::string cjk = "\xE6\x97\xA5"; // U+65E5
    // A certificate whose name text, with a CJK common name or organisation,
    // has `length` characters: made once to measure the rest of the text.
    enum class Cjk { CommonName, Organisation };
    auto withText = [&](size_t length, Cjk part, const Party *issuer, int key, unsigned long long serial) {
        std::string value = cjk;
        for (;;) {
            const bool organisation = part == Cjk::Organisation;
            const std::vector<certtest::NameEntry> subject = {
                {"O", organisation ? value : "Example Org", V_ASN1_UTF8STRING},
                {"OU", "Test Unit", V_ASN1_UTF8STRING},
                {"CN", organisation ? ".root.long" : value, V_ASN1_UTF8STRING}};
            const Party p = issueNamed(certtest::key(key), subject, issuer != nullptr ? -1 : 1, issuer, serial);
            if (value.size() > cjk.size())
                return p;
            // This text is short, so the node keeps it whole.
            const size_t rest = characters(dbcert_get_subject(p.cert)) - 1;
            value.clear();
            for (size_t i = rest; i < length; ++i)
                value += cjk;
            dbcert_free(p.cert);
            dbkey_free(p.key);
        }
    };
    const Party recipientCa = withText(244, Cjk::CommonName, nullptr, 3, 41);
    const Party recipient = withText(244, Cjk::CommonName, &recipientCa, 4, 42);
    const std::string issuerText = printedName(recipient.cert, "issuer");
    const std::string subjectText = printedName(recipient.cert, "subject");
    ASSERT_EQ(characters(issuerText), 244u);
    ASSERT_EQ(characters(subjectText), 244u);
    ASSERT_GT(subjectText.size(), 511u);
    for (const int flavour : {2, 1}) {
        SCOPED_TRACE(flavour == 2 ? "SMPTE" : "Interop");
        dbkdm *kdm = filledKdm(flavour, 2);
        ASSERT_EQ(dbkdm_set_recipient(kdm, recipient.cert), 0);
        const std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, flavour));
        ASSERT_FALSE(text.empty()) << dbkdm_get_error(kdm);
        dbkdm_free(kdm);
        EXPECT_TRUE(xmlsecVerifies(text));
        const size_t at = text.find("<Recipient>");
        EXPECT_EQ(elementText(text, "ds:X509IssuerName", at), issuerText);
        EXPECT_EQ(elementText(text, "X509SubjectName", at), subjectText);
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_EQ(read.check(), std::vector<int>{});
        EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, recipient.key), 2);
        EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), dbcert_get_cn(recipient.cert));
        EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), dbcert_get_cn(recipientCa.cert));
    }

    const Party signerCa = withText(380, Cjk::Organisation, nullptr, 0, 43);
    const Party signer = issueNamed(certtest::key(2), certtest::smpteSubject("CS.signer"), -1, &signerCa, 44);
    const Party longRecipient = withText(300, Cjk::CommonName, &recipientCa, 4, 45);
    ASSERT_GT(printedName(signerCa.cert, "subject").size(), 511u);
    const struct {
        const char *name;
        const Party &signer;
        const Party &recipient;
        const char *error;
    } refused[] = {
        {"signer's issuer of 380 characters", signer, recipient, "signer's issuer name longer than 256 characters"},
        {"recipient's subject of 300 characters", c.signer, longRecipient,
         "recipient's subject name longer than 256 characters"},
    };
    for (const auto &t : refused) {
        SCOPED_TRACE(t.name);
        dbkdm *kdm = filledKdm(2, 1);
        ASSERT_EQ(dbkdm_set_recipient(kdm, t.recipient.cert), 0);
        EXPECT_EQ(take(dbkdm_write(kdm, t.signer.cert, nullptr, t.signer.key, 2)), "");
        EXPECT_STREQ(dbkdm_get_error(kdm), t.error);
        dbkdm_free(kdm);
    }
    for (const Party *p : {&recipientCa, &recipient, &signerCa, &signer, &longRecipient}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

// A carriage return in a text is written as a reference, which reads back as
// itself (a raw one reads as a line feed): the texts read back unchanged,
// also from the KDM written again from what was read, and xmlsec1 verifies.
TEST(KdmWriter, CarriageReturnsReadBackUnchanged)
{
    const Chains &c = chains();
    const char kText[] = "line\r\nbreak\rCR";
    for (const int flavour : {2, 1}) {
        dbkdm *kdm = filledKdm(flavour, 1);
        dbkdm_set_content_title(kdm, kText);
        dbkdm_set_annotation(kdm, kText);
        dbkdm_set_device_list_description(kdm, kText);
        replaceField(kdm->kdm->recipient_subject, kText);
        std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, flavour));
        dbkdm_free(kdm);
        for (const char *writer : {"KDM writer", "ETM writer on the read KDM"}) {
            SCOPED_TRACE(std::to_string(flavour) + " " + writer);
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(xmlsecVerifies(text));
            Loaded read(text);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_STREQ(dbkdm_get_content_title(read.kdm), kText);
            EXPECT_STREQ(dbkdm_get_annotation(read.kdm), kText);
            EXPECT_STREQ(dbkdm_get_recipient_subject(read.kdm), kText);
            if (flavour == 2) {
                EXPECT_STREQ(dbkdm_get_device_list_description(read.kdm), kText);
            }
            dbkdm_set_issuer_list(read.kdm, c.signerPool);
            text = take(dbetm_write(read.kdm, c.signer.cert, dbkdm_sign_default, c.signer.key, flavour));
        }
    }
}

// The ETM writer's texts and its Id attributes, in whose values a tab and a
// line feed are written as references too (raw, they read as spaces).
TEST(EtmWriter, CarriageReturnsAndIdsReadBackUnchanged)
{
    const Chains &c = chains();
    const char kText[] = "line\r\nbreak\rCR";
    // xmlsec1 looks a referenced Id up with XPath's id(), which splits its
    // argument at white space: it cannot find Ids that hold any.
    enum class Xmlsec { Verifies, FindsNoId };
    struct Case {
        const char *publicId; // NULL: the writer's own
        const char *privateId;
        Xmlsec xmlsec;
    };
    const Case cases[] = {
        {nullptr, nullptr, Xmlsec::Verifies},
        {"ID_public\r\nbreak\rCR\ttab", "ID_private\r", Xmlsec::FindsNoId},
    };
    for (const Case &t : cases) {
        dbetm *etm = dbetm_new();
        dbetm_set_annotation(etm, kText);
        dbetm_set_message_type(etm, kText);
        if (t.publicId != nullptr) {
            replaceField(etm->public_id, t.publicId);
            replaceField(etm->private_id, t.privateId);
        }
        dbetm_set_issuer_list(etm, c.signerPool);
        const std::string text = take(dbetm_write(etm, c.signer.cert, dbkdm_sign_default, c.signer.key, 2));
        ASSERT_FALSE(text.empty()) << dbetm_get_error(etm);
        const std::string publicId = etm->public_id;
        const std::string privateId = etm->private_id;
        ASSERT_EQ(dbetm_load_string(etm, text.c_str()), 0) << dbetm_get_error(etm);
        EXPECT_STREQ(dbetm_get_annotation(etm), kText);
        EXPECT_STREQ(dbetm_get_message_type(etm), kText);
        EXPECT_EQ(etm->public_id, publicId);
        EXPECT_EQ(etm->private_id, privateId);
        dbcheck_list *results = dbcheck_list_new();
        EXPECT_EQ(dbetm_check(etm, results), 0);
        EXPECT_EQ(certtest::codes(results), std::vector<int>{});
        if (t.xmlsec == Xmlsec::Verifies) {
            EXPECT_TRUE(xmlsecVerifies(text));
        }
        dbcheck_list_free(results);
        dbetm_free(etm);
    }
}

// The decimal text of a big-endian serial.
std::string decimal(const std::string &bytes)
{
    BIGNUM *bn =
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()), nullptr);
    char *text = BN_bn2dec(bn);
    const std::string out = text;
    OPENSSL_free(text);
    BN_free(bn);
    return out;
}

dbcert *longSerialCert(const std::string &serial, const char *cn, const Party &issuer, int issuerKey, int key)
{
    certtest::CertTemplate t;
    t.serialBytes = serial;
    t.subject = certtest::smpteSubject(cn);
    t.extensions = certtest::leafExtensions();
    certtest::CertPtr cert = certtest::build(t, certtest::key(key), issuer.cert->x509, certtest::key(issuerKey));
    return dbcert_add_x509(nullptr, cert.release());
}

size_t occurrences(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// 20-byte serials, as the openssl tool gives by default.
const std::string kSignerSerial("\x5a\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13", 20);
const std::string kRecipientSerial("\x33\x13\x12\x11\x10\x0f\x0e\x0d\x0c\x0b\x0a\x09\x08\x07\x06\x05\x04\x03\x02\x01",
                                   20);
// 64 bits with the top bit set, as random 8-byte serials often are.
const std::string kTopBitSerial("\x90\x00\x00\x00\x00\x00\x00\x01", 8);

// A signer and a recipient with such serials, and a KDM between them.
struct LongSerials {
    dbcert *signer = longSerialCert(kSignerSerial, "CS.long.signer", chains().signerMid, 1, 2);
    dbcert *recipient;
    std::string recipientSerial; // decimal
    std::string text;
    explicit LongSerials(const std::string &serial = kRecipientSerial)
        : recipient(longSerialCert(serial, "SM.long.recipient", chains().recipientRoot, 3, 4)),
          recipientSerial(decimal(serial))
    {
        dbkdm *kdm = filledKdm(2, 1);
        EXPECT_EQ(dbkdm_set_recipient(kdm, recipient), 0);
        text = take(dbkdm_write(kdm, signer, nullptr, chains().signer.key, 2));
        EXPECT_FALSE(text.empty()) << dbkdm_get_error(kdm);
        dbkdm_free(kdm);
    }
    ~LongSerials()
    {
        dbcert_free(signer);
        dbcert_free(recipient);
    }
    LongSerials(const LongSerials &) = delete;
    LongSerials &operator=(const LongSerials &) = delete;
};

TEST(KdmWriter, SerialsLongerThan64BitsAreWrittenInFull)
{
    const Chains &c = chains();
    const LongSerials k;
    ASSERT_FALSE(k.text.empty());
    const std::string &text = k.text;
    const std::string tag = "X509SerialNumber>";
    EXPECT_EQ(occurrences(text, tag + decimal(kSignerSerial) + "<"), 2u); // Signer and KeyInfo
    EXPECT_EQ(occurrences(text, tag + decimal(kRecipientSerial) + "<"), 1u);
    EXPECT_EQ(text.find("18446744073709551615"), std::string::npos);
    EXPECT_TRUE(xmlsecVerifies(text));

    Loaded read(text);
    ASSERT_EQ(read.rc, 0);
    EXPECT_STREQ(dbkdm_get_signer_cn(read.kdm), "CS.long.signer");
    EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, c.recipient.key), 1);
}

// The text with the first `from` after `after` replaced by `to`.
std::string replacedAfter(std::string text, const std::string &after, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from, text.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    return at != std::string::npos ? text.replace(at, from.size(), to) : text;
}

// A serial longer than 64 bits names only the certificate with that very
// number: a Signer, an encrypted key or a Recipient giving another long
// number, or no number, names no such certificate. So does a 64-bit serial
// with its top bit set.
TEST(KdmReader, LongSerialsAreComparedInFull)
{
    const Chains &c = chains();
    const LongSerials k;
    ASSERT_FALSE(k.text.empty());
    const std::string signerSerial = decimal(kSignerSerial);
    const std::string recipientSerial = decimal(kRecipientSerial);
    std::string other = kRecipientSerial;
    other[19] ^= 1;
    const std::string otherSerial = decimal(other);

    struct SignerCase {
        std::string serial;
        bool found;
    };
    for (const SignerCase &t :
         {SignerCase{" 000" + signerSerial + " ", true}, SignerCase{otherSerial, false}, SignerCase{"junk", false}}) {
        Loaded read(replacedAfter(k.text, "<Signer", signerSerial, t.serial));
        ASSERT_EQ(read.rc, 0) << t.serial;
        EXPECT_STREQ(dbkdm_get_signer_cn(read.kdm), t.found ? "CS.long.signer" : nullptr) << t.serial;
        const std::vector<int> found = read.check();
        EXPECT_EQ(std::count(found.begin(), found.end(), DBCHECK_ETM_SIGNER_MISSING), t.found ? 0 : 1) << t.serial;
    }

    // The encrypted key names its recipient as other signers write it.
    struct RecipientCase {
        const LongSerials *made;
        std::string keySerial;
        std::string recipientSerial;
        bool mismatch;
        int decrypted;
    };
    const LongSerials topBit(kTopBitSerial);
    ASSERT_FALSE(topBit.text.empty());
    const std::string topSerial = topBit.recipientSerial;
    std::string topOther = kTopBitSerial;
    topOther[7] ^= 3;
    const std::string topOtherSerial = decimal(topOther);
    const RecipientCase cases[] = {
        {&k, recipientSerial, recipientSerial, false, 1},
        {&k, otherSerial, recipientSerial, true, 0},
        {&k, "junk", recipientSerial, true, 0},
        {&k, recipientSerial, otherSerial, true, 1},
        {&topBit, topSerial, topSerial, false, 1},
        {&topBit, topOtherSerial, topSerial, true, 0},
        // Leading zeros make a text longer than a number buffer: still that number.
        {&topBit, std::string(60, '0') + topOtherSerial, topSerial, true, 0},
        {&topBit, std::string(60, '0') + topSerial, std::string(60, '0') + topSerial, false, 1},
    };
    for (const RecipientCase &t : cases) {
        const std::string keyInfo =
            "<ds:KeyInfo xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\"><ds:X509Data><ds:X509IssuerSerial>"
            "<ds:X509IssuerName>"
            + std::string(dbcert_get_issuer(t.made->recipient)) + "</ds:X509IssuerName><ds:X509SerialNumber>"
            + t.keySerial + "</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>";
        std::string text = replacedAfter(t.made->text, "<Recipient", t.made->recipientSerial, t.recipientSerial);
        text = replacedAfter(text, "", "<enc:EncryptedKey>", "<enc:EncryptedKey>" + keyInfo);
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << t.keySerial;
        const std::vector<int> found = read.check();
        EXPECT_EQ(std::count(found.begin(), found.end(), DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER),
                  t.mismatch ? 1 : 0)
            << t.keySerial << " " << t.recipientSerial;
        EXPECT_EQ(dbetm_decrypt_keys(read.kdm, t.made->recipient, dbetm_decrypt_with_key, c.recipient.key), t.decrypted)
            << t.keySerial;
    }
}

// A signer chain longer than a checker follows is refused, not written
// without its root; one of exactly that length is written whole, and each
// certificate of it once.
TEST(KdmWriter, SignerChainLongerThanTheDepthCapIsRefused)
{
    std::vector<Party> authorities;
    authorities.reserve(DBCERT_CHAIN_DEPTH_MAX);
    dbcert_list *all = dbcert_list_new(nullptr);
    dbcert_list *withoutRoot = dbcert_list_new(nullptr);
    for (int i = 0; i < DBCERT_CHAIN_DEPTH_MAX; ++i) {
        const Party *issuer = i == 0 ? nullptr : &authorities.back();
        authorities.push_back(issue((".ca" + std::to_string(i)).c_str(), "keyCertSign,cRLSign",
                                    DBCERT_CHAIN_DEPTH_MAX - i, issuer, 1, 100 + i));
        dbcert_append(all, dbcert_clone(authorities.back().cert));
        if (i > 0)
            dbcert_append(withoutRoot, dbcert_clone(authorities.back().cert));
    }
    const Party signer = issue("CS.deep", "digitalSignature,keyEncipherment", -1, &authorities.back(), 2, 200);

    struct Case {
        dbcert_list *issuers;
        bool written;
    };
    for (const Case &t : {Case{all, false}, Case{withoutRoot, true}}) {
        dbkdm *kdm = filledKdm(2, 1);
        dbkdm_set_issuer_list(kdm, t.issuers);
        const std::string text = take(dbkdm_write(kdm, signer.cert, nullptr, signer.key, 2));
        EXPECT_EQ(text.empty(), !t.written);
        EXPECT_STREQ(dbkdm_get_error(kdm), t.written ? "" : "signer chain longer than 16 certificates");
        EXPECT_EQ(occurrences(text, "<ds:X509Data>"), t.written ? 16u : 0u);
        dbkdm_free(kdm);
        char *keyInfo = dci_xmlsig_keyinfo(signer.cert, t.issuers, "");
        EXPECT_EQ(keyInfo != nullptr, t.written);
        std::free(keyInfo);
    }
    // A self-signed certificate whose copy is in the list is described once.
    const std::string root = take(dci_xmlsig_keyinfo(authorities[0].cert, all, ""));
    EXPECT_EQ(occurrences(root, "<ds:X509Data>"), 1u);
    dbcert_list_free(all);
    dbcert_list_free(withoutRoot);
    for (const Party &p : authorities) {
        dbcert_free(p.cert);
        dbkey_free(p.key);
    }
    dbcert_free(signer.cert);
    dbkey_free(signer.key);
}

// A document whose signed form would be larger than readers take is not
// signed, with the cause on the record; a large one below that is signed
// and reads.
TEST(KdmWriter, DocumentTooLargeToSignIsRefused)
{
    const Chains &c = chains();
    const std::string usual = signedKdm(2, 1);
    ASSERT_FALSE(usual.empty());
    const size_t usualAnnotation = std::strlen("Annotation &amp; more");
    const size_t limit = DCI_XMLSIG_MAX_DOCUMENT;
    for (const size_t size : {limit - 65536, limit + 1}) {
        dbkdm *kdm = filledKdm(2, 1);
        dbkdm_set_annotation(kdm, std::string(size - usual.size() + usualAnnotation, 'x').c_str());
        const std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2));
        if (size > limit) {
            EXPECT_TRUE(text.empty());
            EXPECT_STREQ(dbkdm_get_error(kdm), "document too large to sign");
        } else {
            EXPECT_EQ(text.size(), size);
            Loaded read(text);
            EXPECT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        }
        dbkdm_free(kdm);
    }
}

TEST(KdmWriter, AudioChannelOutsideTwoDigitsIsRefused)
{
    const Chains &c = chains();
    dbkdm *kdm = filledKdm(2, 1); // audio marking disabled above channel 5
    for (int channel : {123, 100, -5}) {
        EXPECT_EQ(dbkdm_set_audio_channel(kdm, channel), -1) << channel;
        EXPECT_EQ(dbkdm_get_audio_forensic_channel(kdm), 5) << channel;
        EXPECT_EQ(dbkdm_get_audio_forensic(kdm), 2) << channel;
    }
    EXPECT_EQ(dbkdm_set_audio_channel(kdm, 99), 0);
    const std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2));
    EXPECT_NE(text.find(DCI_URI_FLAG_AUDIO_ABOVE_CHANNEL "-99<"), std::string::npos);
    EXPECT_EQ(dbkdm_set_audio_channel(kdm, 0), 0);
    EXPECT_EQ(dbkdm_get_audio_forensic(kdm), 1);
    dbkdm_free(kdm);
}

} // namespace
