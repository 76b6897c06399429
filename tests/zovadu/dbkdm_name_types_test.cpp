// Names whose texts take other tools many characters, or whose values a
// certificate holds in other string types, given in KDMs as other tools
// write them. The X509_NAME_oneline text writes twelve characters for a CJK
// character of UTF-8, and a value's bytes in its string type: a
// T61String's Latin-1 bytes, a BMPString's two bytes a character. The
// signer search, the check of the key entries against the Recipient,
// decryption and the recipient's name parts take such a name in any of its
// texts.
#include "kdm_chain.h"
#include "kdm_name_texts.h"

#include "cert_builder.h"
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>

#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

constexpr int kKeys = 2;

// The code points of a UTF-8 text of characters below U+10000.
std::vector<unsigned> codePoints(const std::string &utf8)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;
        unsigned c = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
        for (int k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

// A UTF-8 value as the bytes of a T61String (Latin-1, as the crypto library
// reads one) or of a BMPString.
std::string latin1(const std::string &utf8)
{
    std::string out;
    for (const unsigned c : codePoints(utf8))
        out += static_cast<char>(c);
    return out;
}

std::string bmp(const std::string &utf8)
{
    std::string out;
    for (const unsigned c : codePoints(utf8)) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// The attributes of a name with its values in UTF-8; `type` holds them.
// The key's dnQualifier comes last, or first, so that the name's one-line
// text ends in its common name.
struct Values {
    std::string o, ou, cn;
    bool dnQualifierFirst = false;
};

std::string held(const std::string &utf8, int type)
{
    return type == V_ASN1_T61STRING ? latin1(utf8) : type == V_ASN1_BMPSTRING ? bmp(utf8) : utf8;
}

std::vector<certtest::NameEntry> entries(const Values &v, int type)
{
    std::vector<certtest::NameEntry> out = {
        {"O", held(v.o, type), type}, {"OU", held(v.ou, type), type}, {"CN", held(v.cn, type), type}};
    if (v.dnQualifierFirst)
        out.insert(out.begin(), {"dnQualifier", "", V_ASN1_PRINTABLESTRING}); // the key's
    return out;
}

// A signer's issuer holds them where the signer chain's rules allow other
// types (O and CN must be PrintableString, O the same along the chain).
std::vector<certtest::NameEntry> signersIssuer(const Values &v, int type)
{
    return {{"O", "Example Org", V_ASN1_PRINTABLESTRING},
            {"OU", held(v.o, type), type},
            {"L", held(v.cn, type), type},
            {"CN", ".mid.signer", V_ASN1_PRINTABLESTRING}};
}

// Which text of a name each place of the KDM holds: the library's, the
// X509_NAME_oneline text (also between line breaks and indents, as a
// pretty-printer lays it out), or that text as OpenSSL wrote it before 3.0.
enum class Text { Library, OneLine, OneLineWithinBlanks, OlderOneLine };

struct Layout {
    Text signer, keyEntries, recipient;
};

struct Case {
    const char *name;
    int type;
    Values issuer;    // the recipient's issuer; the signer's holds O and CN as its OU and L
    Values recipient; // the recipient's subject
    Layout layout;
    bool partsFromTheText; // the recipient's parts read before any certificate is given
};

// Which of a certificate's names a text gives.
enum class Name { Issuer, Subject };

std::string textOf(Text text, const dbcert *cert, Name which)
{
    const X509_NAME *name =
        which == Name::Subject ? X509_get_subject_name(cert->x509) : X509_get_issuer_name(cert->x509);
    if (text == Text::OneLine)
        return oneLine(name);
    if (text == Text::OneLineWithinBlanks)
        return "\n        " + oneLine(name) + "\n      ";
    if (text == Text::OlderOneLine)
        return olderOneLine(name);
    return which == Name::Subject ? dbcert_get_subject(cert) : dbcert_get_issuer(cert);
}

} // namespace

// The KDM names the signer's issuer in the Signer, the recipient's issuer in
// the key entries and the Recipient, and the recipient's subject in the
// Recipient, each in the text the case gives, and xmlsec1 signs and
// verifies it (SMPTE and Interop). The library finds the signer, checks the
// KDM clean, decrypts every key for the recipient and reads its parts,
// exactly as the certificates' names hold them.
// - CJK names in UTF-8 whose one-line texts pass 256 characters (21 CJK
//   characters in issuers' texts of over 300, the recipient's of over 290):
//   the 256 count the name's characters, not those of its escapes.
// - T61String and BMPString names in one-line texts, whose bytes are no
//   UTF-8 text: their parts are read from the certificate they name.
// - Such names in the library's text in one place and the one-line text in
//   the other: the key entries and the Recipient name one certificate.
// - Names in UTF-8, T61String and BMPString whose values hold '/' and '+',
//   in the one-line texts OpenSSL wrote before 3.0 (no backslash before
//   either), everywhere or beside the library's text or today's one-line
//   text; the search by issuer and serial finds the recipient by the key
//   entries' text.
// - BMPString names whose common names end in U+6620, whose one-line texts
//   end in a blank that is the value's low byte, beside the library's texts
//   or laid out between line breaks and indents.
TEST(KdmNameTypes, TextsOfLongAndOtherlyTypedNamesNameTheirCertificates)
{
    const Values cjkIssuer{"\xE6\x98\xA0\xE7\x94\xBB\xE9\x85\x8D\xE7\xB5\xA6\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A"
                           "\xE7\xA4\xBE\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9C\xAC\xE7\xA4\xBE", // 映画配給株式会社東京本社
                           "Test Unit",
                           ".\xE9\x9B\xBB\xE5\xBD\xB1\xE8\xA8\xBC\xE6\x98\x8E\xE5\xB1\x80\xE4\xB8\xAD\xE9\x96\x93"
                           "\xE8\xAA\x8D\xE8\xA8\xBC\xE5\xB1\x80"}; // .電影証明局中間認証局
    const Values cjkRecipient{
        cjkIssuer.o, "\xE4\xB8\x8A\xE6\x98\xA0\xE8\xA8\xAD\xE5\x82\x99\xE9\x83\xA8",    // 上映設備部
        "SM.\xE6\x9D\xB1\xE4\xBA\xAC\xE7\xAC\xAC\xE4\xB8\x80\xE5\x8A\x87\xE5\xA0\xB4"}; // 東京第一劇場
    const Values latinIssuer{"Cin\xC3\xA9ma Soci\xC3\xA9t\xC3\xA9", "Test Unit",
                             ".Autorit\xC3\xA9 interm\xC3\xA9"
                             "diaire"};
    const Values latinRecipient{latinIssuer.o, "Salle \xC3\xA9t\xC3\xA9", "SM.K\xC3\xB6ln \xC3\xA9t\xC3\xA9"};
    const Values bmpIssuer{"\xE6\x98\xA0\xE7\x94\xBB Example", "", ".mid \xE4\xB8\xAD\xE9\x96\x93"};
    const Values bmpRecipient{bmpIssuer.o, "Test Unit", "SM.recipient \xE5\x8A\x87\xE5\xA0\xB4"};
    const Values markedIssuer{"Cin\xC3\xA9ma+Son / Soci\xC3\xA9t\xC3\xA9", "Test Unit",
                              ".Autorit\xC3\xA9+interm\xC3\xA9"
                              "diaire/2"};
    const Values markedRecipient{markedIssuer.o, "Salle 1/2+3", "SM.K\xC3\xB6ln \xC3\xA9t\xC3\xA9+1/2"};
    const Values markedBmpIssuer{"\xE6\x98\xA0\xE7\x94\xBB+Example/1", "", ".mid \xE4\xB8\xAD\xE9\x96\x93+1/2"};
    const Values markedBmpRecipient{markedBmpIssuer.o, "Test Unit", "SM.recipient \xE5\x8A\x87\xE5\xA0\xB4+1/2"};
    // Common names ending in U+6620, whose BMPString bytes end in 0x20: a
    // blank at the end of the one-line text.
    const Values blankEndIssuer{"\xE6\x98\xA0\xE7\x94\xBB Example", "Test Unit", ".ca \xE6\x98\xA0", true};
    const Values blankEndRecipient{blankEndIssuer.o, "Test Unit", "SM.recipient \xE6\x98\xA0", true};
    const Layout oneLineEverywhere{Text::OneLine, Text::OneLine, Text::OneLine};
    const Layout olderEverywhere{Text::OlderOneLine, Text::OlderOneLine, Text::OlderOneLine};
    const Case cases[] = {
        {"CJK names in UTF-8, one-line texts", V_ASN1_UTF8STRING, cjkIssuer, cjkRecipient, oneLineEverywhere, true},
        {"T61String names, one-line texts", V_ASN1_T61STRING, latinIssuer, latinRecipient, oneLineEverywhere, false},
        {"BMPString names, one-line texts", V_ASN1_BMPSTRING, bmpIssuer, bmpRecipient, oneLineEverywhere, false},
        {"BMPString names, key entries one-line, Recipient the library's",
         V_ASN1_BMPSTRING,
         bmpIssuer,
         bmpRecipient,
         {Text::OneLine, Text::OneLine, Text::Library},
         true},
        {"T61String names, key entries the library's, Recipient one-line",
         V_ASN1_T61STRING,
         latinIssuer,
         latinRecipient,
         {Text::Library, Text::Library, Text::OneLine},
         false},
        {"UTF-8 names with '/' and '+', older one-line texts", V_ASN1_UTF8STRING, markedIssuer, markedRecipient,
         olderEverywhere, true},
        {"T61String names with '/' and '+', older one-line texts", V_ASN1_T61STRING, markedIssuer, markedRecipient,
         olderEverywhere, false},
        {"BMPString names with '/' and '+', older one-line texts", V_ASN1_BMPSTRING, markedBmpIssuer,
         markedBmpRecipient, olderEverywhere, false},
        {"UTF-8 names with '/' and '+', key entries older one-line, Recipient the library's",
         V_ASN1_UTF8STRING,
         markedIssuer,
         markedRecipient,
         {Text::OlderOneLine, Text::OlderOneLine, Text::Library},
         true},
        {"T61String names with '/' and '+', key entries the library's, Recipient older one-line",
         V_ASN1_T61STRING,
         markedIssuer,
         markedRecipient,
         {Text::Library, Text::Library, Text::OlderOneLine},
         false},
        {"BMPString names with '/' and '+', key entries older one-line, Recipient one-line",
         V_ASN1_BMPSTRING,
         markedBmpIssuer,
         markedBmpRecipient,
         {Text::OneLine, Text::OlderOneLine, Text::OneLine},
         false},
        {"BMPString names ending in a blank, key entries one-line, Recipient the library's",
         V_ASN1_BMPSTRING,
         blankEndIssuer,
         blankEndRecipient,
         {Text::OneLine, Text::OneLine, Text::Library},
         true},
        {"BMPString names ending in a blank, key entries the library's, Recipient one-line",
         V_ASN1_BMPSTRING,
         blankEndIssuer,
         blankEndRecipient,
         {Text::Library, Text::Library, Text::OneLine},
         false},
        {"BMPString names ending in a blank, one-line texts, the key entries' within blanks",
         V_ASN1_BMPSTRING,
         blankEndIssuer,
         blankEndRecipient,
         {Text::OneLine, Text::OneLineWithinBlanks, Text::OneLine},
         false},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        const Party root = issueNamed(certtest::key(0), certtest::smpteSubject(".root"), 1, nullptr, 31);
        const Party mid = issueNamed(certtest::key(1), signersIssuer(t.issuer, t.type), 0, &root, 32);
        const Party signer = issueNamed(certtest::key(2), certtest::smpteSubject("CS.signer"), -1, &mid, 33);
        const Party recipientCa = issueNamed(certtest::key(3), entries(t.issuer, t.type), 1, nullptr, 34);
        const Party recipient = issueNamed(certtest::key(4), entries(t.recipient, t.type), -1, &recipientCa, 35);
        const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> pool(dbcert_list_new(nullptr),
                                                                                 dbcert_list_free);
        dbcert_append(pool.get(), dbcert_clone(root.cert));
        dbcert_append(pool.get(), dbcert_clone(mid.cert));
        // The search among these and the recipient, by the key entries' text.
        const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> searched(dbcert_list_clone(pool.get()),
                                                                                     dbcert_list_free);
        dbcert *recipientInList = dbcert_clone(recipient.cert);
        dbcert_append(searched.get(), recipientInList);
        EXPECT_EQ(dbcert_find_issuer_serial(searched.get(),
                                            textOf(t.layout.keyEntries, recipient.cert, Name::Issuer).c_str(),
                                            dbcert_get_serial(recipient.cert), nullptr),
                  recipientInList);
        const X509_NAME *signerIssuer = X509_get_subject_name(mid.cert->x509);
        const X509_NAME *issuerName = X509_get_subject_name(recipientCa.cert->x509);
        const X509_NAME *subjectName = X509_get_subject_name(recipient.cert->x509);
        if (t.issuer.o == cjkIssuer.o) {
            ASSERT_GT(oneLine(signerIssuer).size(), 300u);
            ASSERT_GT(oneLine(issuerName).size(), 300u);
            ASSERT_GT(oneLine(subjectName).size(), 290u);
        }
        for (const X509_NAME *name : {signerIssuer, issuerName, subjectName})
            if (t.issuer.o.find('+') != std::string::npos)
                ASSERT_NE(olderOneLine(name), oneLine(name));
        const std::string issuerCn = dbcert_get_cn(recipientCa.cert);
        ASSERT_EQ(issuerCn, t.issuer.cn);
        ASSERT_STREQ(dbcert_get_cn(recipient.cert), t.recipient.cn.c_str());

        const PartyTexts texts{textOf(t.layout.signer, signer.cert, Name::Issuer),
                               textOf(t.layout.keyEntries, recipient.cert, Name::Issuer),
                               textOf(t.layout.recipient, recipient.cert, Name::Issuer),
                               textOf(t.layout.recipient, recipient.cert, Name::Subject)};
        for (const std::string &text :
             kdmsNaming(signer, pool.get(), recipient.cert, texts,
                        XmlsecSigner{certtest::keyPath(2), {signer.cert, mid.cert, root.cert}})) {
            SCOPED_TRACE(text.find(DCI_URI_KDM_INTEROP) != std::string::npos ? "Interop" : "SMPTE");
            ASSERT_FALSE(text.empty());
            ASSERT_TRUE(xmlsecVerifies(text, root.cert));
            Loaded read(text);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_STREQ(dbkdm_get_signer_issuer_cn(read.kdm), ".mid.signer");
            if (t.partsFromTheText) {
                EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), t.recipient.cn.c_str());
                EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), issuerCn.c_str());
            }
            EXPECT_EQ(dbetm_decrypt_keys(read.kdm, recipient.cert, dbetm_decrypt_with_key, recipient.key), kKeys);
            EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), t.recipient.cn.c_str());
            EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dbcert_get_dn_qualifier(recipient.cert));
            EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), issuerCn.c_str());
        }
        for (const Party *p : {&root, &mid, &signer, &recipientCa, &recipient}) {
            dbcert_free(p->cert);
            dbkey_free(p->key);
        }
    }
}

// A recipient whose O is a T61String of Latin-1 bytes beside PrintableString
// common names and dnQualifiers, as `openssl req -utf8` with
// string_mask=default writes it, and its issuer alike, named in the
// Recipient by their one-line texts, today's or OpenSSL's before 3.0
// (xmlsec1 signs and verifies each KDM, SMPTE and Interop): the values the
// texts hold as text are read as soon as the KDM is, the common names and
// the dnQualifier whole, as the certificates hold them; the KDM checks
// clean and its keys decrypt for the recipient, whose parts stay so.
TEST(KdmNameTypes, ValuesBesideAT61StringAreReadFromTheText)
{
    const Party ca = issueNamed(certtest::key(3), reqDefaultSubject(".ca.projector"), 1, nullptr, 51);
    const Party projector = issueNamed(certtest::key(4), reqDefaultSubject("SM.projector"), -1, &ca, 52);
    const X509_NAME *issuer = X509_get_subject_name(ca.cert->x509);
    const X509_NAME *subject = X509_get_subject_name(projector.cert->x509);
    // The dnQualifier as the certificate holds it.
    const ASN1_STRING *held = X509_NAME_ENTRY_get_data(
        X509_NAME_get_entry(subject, X509_NAME_get_index_by_NID(subject, NID_dnQualifier, -1)));
    const std::string dnQualifier(reinterpret_cast<const char *>(ASN1_STRING_get0_data(held)),
                                  static_cast<size_t>(ASN1_STRING_length(held)));
    ASSERT_EQ(dnQualifier.size(), 28u);
    ASSERT_NE(oneLine(subject).find("/O=Soci\\xE9t\\xE9/"), std::string::npos);
    const Chains &c = chains();
    for (const auto &[writer, text] :
         {std::pair{"X509_NAME_oneline texts", oneLine}, std::pair{"older one-line texts", olderOneLine}}) {
        const PartyTexts texts{"", oneLine(issuer), text(issuer), text(subject)};
        for (const std::string &document : kdmsNaming(c.signer, c.signerPool, projector.cert, texts, sharedSigner())) {
            SCOPED_TRACE(std::string(writer)
                         + (document.find(DCI_URI_KDM_INTEROP) != std::string::npos ? ", Interop" : ", SMPTE"));
            ASSERT_FALSE(document.empty());
            ASSERT_TRUE(xmlsecVerifies(document));
            Loaded read(document);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            const auto expectParts = [&] {
                EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), "SM.projector");
                EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dnQualifier.c_str());
                EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), ".ca.projector");
            };
            expectParts();
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_EQ(dbetm_decrypt_keys(read.kdm, projector.cert, dbetm_decrypt_with_key, projector.key), kKeys);
            expectParts();
        }
    }
    for (const Party *p : {&ca, &projector}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}
