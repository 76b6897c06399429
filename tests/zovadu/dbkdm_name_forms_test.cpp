// Names of the recipient's certificate in the forms other tools write: in
// the key entries (an EncryptedKey's X509IssuerSerial) and in the Recipient
// element. The certificate search, the check of the key entries against
// the recipient, decryption and the recipient's name parts take the same
// forms and refuse the same forms, up to the same length.
#include "kdm_chain.h"
#include "kdm_name_texts.h"
#include "name_text_counter.h"

#include "cert_builder.h"
#include "dbcert_name_match.h"
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_uuid.h>
#include <zovadu/dci_xmlsig.h>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

constexpr int kKeys = 2;
const std::string kDeclarations = " xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\" xmlns:enc=\"" DCI_URI_XMLENC "\"";

// KDMs whose key entries, or whose Recipient element, name the recipient's
// certificate as other tools write it, signed over those parts by xmlsec1:
// xmlsec1 verifies each, and the library checks it clean, decrypts every
// key for the recipient's certificate and reads the recipient's name parts.
TEST(KdmNameForms, KeyEntriesAndRecipientInOtherFormsCheckCleanAndDecrypt)
{
    const Chains &c = chains();
    const X509_NAME *issuer = X509_get_issuer_name(c.recipient.cert->x509);
    const X509_NAME *subject = X509_get_subject_name(c.recipient.cert->x509);
    const unsigned long long serial = dbcert_get_serial(c.recipient.cert);
    struct Case {
        const char *name;
        std::function<void(std::string &)> apply;
    };
    const Case cases[] = {
        {"key entries in certificate order",
         [&](std::string &t) { nameInKeyEntries(t, certificateOrder(issuer), serial); }},
        {"key entries in the X509_NAME_oneline text",
         [&](std::string &t) { nameInKeyEntries(t, oneLine(issuer), serial); }},
        {"key entries as the library writes names",
         [&](std::string &t) { nameInKeyEntries(t, dbcert_get_issuer(c.recipient.cert), serial); }},
        {"recipient in the X509_NAME_oneline text",
         [&](std::string &t) { nameRecipient(t, oneLine(issuer), oneLine(subject)); }},
        {"recipient in certificate order",
         [&](std::string &t) { nameRecipient(t, certificateOrder(issuer), certificateOrder(subject)); }},
        {"recipient with types in lower case, key entries in the X509_NAME_oneline text",
         [&](std::string &t) {
             nameRecipient(t, lowerCaseForm(issuer), lowerCaseForm(subject));
             nameInKeyEntries(t, oneLine(issuer), serial);
         }},
    };
    for (const int flavour : {2, 1}) {
        const std::string bare = undeclaredKdm(flavour, kKeys);
        ASSERT_FALSE(bare.empty());
        for (const Case &t : cases) {
            SCOPED_TRACE(std::string(flavour == 2 ? "SMPTE, " : "Interop, ") + t.name);
            std::string text = bare;
            t.apply(text);
            ASSERT_TRUE(declareOn(text, "DCinemaSecurityMessage", kDeclarations));
            text.insert(text.rfind("</DCinemaSecurityMessage>"), signatureTemplate(flavour, "ds", Declared::Above));
            text = xmlsecSigned(text);
            ASSERT_FALSE(text.empty());
            ASSERT_TRUE(xmlsecVerifies(text)) << text;

            Loaded read(text);
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_EQ(dbetm_decrypt_keys(read.kdm, c.recipient.cert, dbetm_decrypt_with_key, c.recipient.key), kKeys);
            EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), "SM.recipient");
            EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dbcert_get_dn_qualifier(c.recipient.cert));
            EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), ".root.recipient");
        }
    }
}

// A value as the X509_NAME_oneline text writes it: each byte outside
// printable ASCII as "\x" and two upper-case digits.
std::string escapedBytes(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        char piece[8];
        const auto byte = static_cast<unsigned char>(c);
        std::snprintf(piece, sizeof piece, byte < 0x20 || byte > 0x7E ? "\\x%02X" : "%c", byte);
        out += piece;
    }
    return out;
}

// The body of OneLineTextsOfNamesInUtf8NameTheirCertificates for the
// names' locality and unit and the writer of the one-line texts.
void oneLineTextsNameTheirCertificates(const char *writer, const std::string &munich, const std::string &stage,
                                       std::string (*oneLine)(const X509_NAME *))
{
    SCOPED_TRACE(writer);
    // L and OU in UTF-8, O as digital-cinema certificates have it, and the
    // common name in UTF-8 where it holds any character outside ASCII.
    auto names = [](const std::string &l, const std::string &ou, const std::string &cn) {
        const bool ascii = std::all_of(cn.begin(), cn.end(), [](char c) { return (c & 0x80) == 0; });
        return std::vector<certtest::NameEntry>{{"L", l, V_ASN1_UTF8STRING},
                                                {"O", "Example Org", V_ASN1_PRINTABLESTRING},
                                                {"OU", ou, V_ASN1_UTF8STRING},
                                                {"CN", cn, ascii ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING}};
    };
    const std::string midCn = ".mid.signer";
    const Party root = issueNamed(certtest::key(0), names(munich, stage, ".root.signer"), 1, nullptr, 21);
    const Party mid = issueNamed(certtest::key(1), names(munich, stage, midCn), 0, &root, 22);
    const Party signer = issueNamed(certtest::key(2), names(munich, stage, "CS.signer"), -1, &mid, 23);
    const std::string recipientRootCn = ".root.sa\xC3\xA4le";
    const Party recipientRoot = issueNamed(certtest::key(3), names(munich, stage, recipientRootCn), 1, nullptr, 24);
    const std::string recipientCn = "SM.saal \xC3\xA9t\xC3\xA9";
    const Party recipient = issueNamed(certtest::key(4), names(munich, stage, recipientCn), -1, &recipientRoot, 25);
    // The other name whose one-line text is the signer's issuer's: its
    // escapes as characters.
    const Party twinMid =
        issueNamed(certtest::key(1), names(escapedBytes(munich), escapedBytes(stage), midCn), 0, &root, 26);
    const Party twin = issueNamed(certtest::key(5), names(munich, stage, "CS.signer"), -1, &twinMid, 23);
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> pool(dbcert_list_new(nullptr),
                                                                             dbcert_list_free);
    dbcert_append(pool.get(), dbcert_clone(root.cert));
    dbcert_append(pool.get(), dbcert_clone(mid.cert));
    const X509_NAME *signerIssuer = X509_get_issuer_name(signer.cert->x509);
    const X509_NAME *recipientIssuer = X509_get_issuer_name(recipient.cert->x509);
    const X509_NAME *recipientSubject = X509_get_subject_name(recipient.cert->x509);
    ASSERT_EQ(oneLine(X509_get_issuer_name(twin.cert->x509)), oneLine(signerIssuer));
    ASSERT_NE(oneLine(signerIssuer).find("\\xC3\\xBC"), std::string::npos);
    const XmlsecSigner xmlsecSigner{certtest::keyPath(2), {signer.cert, mid.cert, root.cert}};
    for (const int flavour : {2, 1}) {
        SCOPED_TRACE(flavour == 2 ? "SMPTE" : "Interop");
        dbkdm *kdm = filledKdm(flavour, kKeys);
        ASSERT_EQ(dbkdm_set_recipient(kdm, recipient.cert), 0);
        dbkdm_set_issuer_list(kdm, pool.get());
        std::string text = undeclared(take(dbkdm_write(kdm, signer.cert, nullptr, signer.key, flavour)));
        dbkdm_free(kdm);
        ASSERT_FALSE(text.empty());
        nameSigner(text, oneLine(signerIssuer));
        nameRecipient(text, oneLine(recipientIssuer), oneLine(recipientSubject));
        nameInKeyEntries(text, oneLine(recipientIssuer), dbcert_get_serial(recipient.cert));
        text = xmlsecSigned(rootDeclared(text, flavour), xmlsecSigner);
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(xmlsecVerifies(text, root.cert));

        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_EQ(read.check(), std::vector<int>{});
        EXPECT_STREQ(dbkdm_get_signer_issuer_cn(read.kdm), midCn.c_str());
        EXPECT_EQ(dbetm_decrypt_keys(read.kdm, recipient.cert, dbetm_decrypt_with_key, recipient.key), kKeys);
        EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), recipientCn.c_str());
        EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), recipientRootCn.c_str());
        EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dbcert_get_dn_qualifier(recipient.cert));

        // The twin beside the genuine signer in KeyInfo: two names have the
        // Signer's text, so it names no certificate, and the result says
        // why, as the signer is there.
        std::string twice = text;
        twice.insert(twice.find("<ds:X509Data>", twice.find("<ds:SignatureValue")),
                     "<ds:X509Data><ds:X509Certificate>" + certtest::toBase64(twin.cert->x509)
                         + "</ds:X509Certificate></ds:X509Data>\n");
        Loaded ambiguous(twice);
        ASSERT_EQ(ambiguous.rc, 0) << dbkdm_get_error(ambiguous.kdm);
        EXPECT_EQ(dbkdm_check(ambiguous.kdm, ambiguous.results), 1);
        EXPECT_EQ(dbcheck_get_code(ambiguous.results, 0), DBCHECK_ETM_SIGNER_MISSING);
        EXPECT_STREQ(dbcheck_get_detail(ambiguous.results, 0),
                     "two certificates in KeyInfo have different issuers whose one-line text is the Signer's "
                     "X509IssuerName, so it names neither");

        // An X509Data holding the intermediate and the signer, naming the
        // signer by that text, records it on the signer; with the twin in
        // KeyInfo, before it or after it, the text names neither, and the
        // X509Data's first certificate takes the record.
        const std::string issuerText = oneLine(signerIssuer);
        const std::string named = "<ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>" + xmlText(issuerText)
                                  + "</ds:X509IssuerName><ds:X509SerialNumber>23</ds:X509SerialNumber>"
                                    "</ds:X509IssuerSerial><ds:X509Certificate>"
                                  + certtest::toBase64(mid.cert->x509) + "</ds:X509Certificate><ds:X509Certificate>"
                                  + certtest::toBase64(signer.cert->x509) + "</ds:X509Certificate></ds:X509Data>\n";
        const std::string twinData = "<ds:X509Data><ds:X509Certificate>" + certtest::toBase64(twin.cert->x509)
                                     + "</ds:X509Certificate></ds:X509Data>\n";
        const struct {
            const char *name;
            std::string keyInfo;
            std::string recordedOn;
        } placements[] = {{"no twin", named, "CS.signer"},
                          {"twin before", twinData + named, midCn},
                          {"twin after", named + twinData, midCn}};
        for (const auto &t : placements) {
            SCOPED_TRACE(t.name);
            std::string placed = text;
            placed.insert(placed.find("<ds:X509Data>", placed.find("<ds:SignatureValue")), t.keyInfo);
            Loaded withNamed(placed);
            ASSERT_EQ(withNamed.rc, 0) << dbkdm_get_error(withNamed.kdm);
            std::vector<std::string> recordedOn;
            const dbcert_list *chain = dbkdm_get_chain(withNamed.kdm);
            for (const dbcert *node = dbcert_next(chain, nullptr); node != nullptr; node = dbcert_next(chain, node))
                if (const char *recorded = dbcert_get_keyinfo_issuer(node);
                    recorded != nullptr && recorded == issuerText)
                    recordedOn.push_back(dbcert_get_cn(node));
            EXPECT_EQ(recordedOn, std::vector<std::string>{t.recordedOn});
        }
    }
    for (const Party *p : {&root, &mid, &signer, &recipientRoot, &recipient, &twinMid, &twin}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

// Names holding UTF-8 (a locality, an organisational unit, common names
// outside ASCII) given in KDMs as the X509_NAME_oneline texts of the certificates'
// names: the Signer's issuer, the key entries' and the Recipient's issuer
// and the Recipient's subject, signed over by xmlsec1. The crypto library
// writes the same texts for names holding those escapes as characters, but
// no such name is among the certificates the searches hold: xmlsec1
// verifies each KDM, the library finds the signer, checks it clean,
// decrypts every key for the recipient's certificate and reads the
// recipient's parts. A KeyInfo that also holds a certificate of that
// serial whose issuer is the other name with that text names neither, in
// the Signer or in an X509Data, wherever in KeyInfo that certificate is.
// Alike for the texts OpenSSL wrote before 3.0, of values holding '/' and
// '+' (which it wrote without a backslash).
TEST(KdmNameForms, OneLineTextsOfNamesInUtf8NameTheirCertificates)
{
    const struct {
        const char *name;
        std::string munich, stage;
        std::string (*text)(const X509_NAME *);
    } writers[] = {
        {"X509_NAME_oneline texts", "M\xC3\xBCnchen", "B\xC3\xBChnen K\xC3\xB6ln", oneLine},
        {"older one-line texts", "M\xC3\xBCnchen/Ost", "B\xC3\xBChnen+K\xC3\xB6ln 1/2", olderOneLine},
    };
    for (const auto &writer : writers)
        oneLineTextsNameTheirCertificates(writer.name, writer.munich, writer.stage, writer.text);
}

// A chain whose authority's dnQualifier ends in "/c=", the last attribute
// of its name, and whose recipient's ends in "/o=", the first of its name,
// before "/O=Example Org": OpenSSL before 3.0 wrote the one-line texts of
// these names with those '/' as they stand, where a reader would see an
// attribute of no value. Named by those texts in the Signer, the key
// entries and the Recipient, and signed by xmlsec1 (SMPTE and Interop): the
// KDM checks clean with its signer found, both keys decrypt for the
// recipient, and the recipient's dnQualifier reads whole, at once and after
// decryption; the search by issuer and serial finds the recipient by the
// key entries' text.
TEST(KdmNameForms, OlderOneLineTextsOfDnQualifiersEndingInAnAttributeNameTheirCertificates)
{
    const Party ca =
        issueNamed(certtest::key(certtest::kDnQualifierEndsInC), certtest::smpteSubject(".ca.example"), 1, nullptr, 61);
    const Party signer = issueNamed(certtest::key(2), certtest::smpteSubject("CS.signer"), -1, &ca, 62);
    std::vector<certtest::NameEntry> recipientName = certtest::smpteSubject("SM.recipient");
    recipientName.insert(recipientName.begin(), {"dnQualifier", "", V_ASN1_PRINTABLESTRING}); // the key's
    const Party recipient = issueNamed(certtest::key(certtest::kDnQualifierEndsInO), recipientName, -1, &ca, 63);
    // The texts as that writer wrote them: '/' before every attribute, none
    // escaped in a value.
    const std::string dnQualifier = "jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o=";
    const std::string caText = "/O=Example Org/OU=Test Unit/CN=.ca.example/dnQualifier=UJ+UpnCPuT+hCKWYzeb578Dl//c=";
    const std::string recipientText = "/dnQualifier=" + dnQualifier + "/O=Example Org/OU=Test Unit/CN=SM.recipient";
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> pool(dbcert_list_new(nullptr),
                                                                             dbcert_list_free);
    dbcert_append(pool.get(), dbcert_clone(ca.cert));
    const std::vector<std::string> documents =
        kdmsNaming(signer, pool.get(), recipient.cert, PartyTexts{caText, caText, caText, recipientText},
                   XmlsecSigner{certtest::keyPath(2), {signer.cert, ca.cert}});
    for (const std::string &text : documents) {
        SCOPED_TRACE(text.find(DCI_URI_KDM_INTEROP) != std::string::npos ? "Interop" : "SMPTE");
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(xmlsecVerifies(text, ca.cert));
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dnQualifier.c_str());
        EXPECT_EQ(read.check(), std::vector<int>{});
        unsigned char thumbprint[DBKDM_THUMBPRINT_BYTES];
        EXPECT_EQ(dbkdm_copy_signer_thumbprint(read.kdm, thumbprint), DBKDM_THUMBPRINT_BYTES);
        EXPECT_EQ(dbetm_decrypt_keys(read.kdm, recipient.cert, dbetm_decrypt_with_key, recipient.key), kKeys);
        EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), dnQualifier.c_str());
        EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), "SM.recipient");
        EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), ".ca.example");
    }
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> searched(dbcert_list_clone(pool.get()),
                                                                                 dbcert_list_free);
    dbcert_append(searched.get(), dbcert_clone(signer.cert));
    dbcert *recipientInList = dbcert_clone(recipient.cert);
    dbcert_append(searched.get(), recipientInList);
    EXPECT_EQ(dbcert_find_issuer_serial(searched.get(), caText.c_str(), 63, nullptr), recipientInList);
    for (const Party *p : {&ca, &signer, &recipient}) {
        dbcert_free(p->cert);
        dbkey_free(p->key);
    }
}

// The recipient's dnQualifier read from the Recipient's one-line text, as
// soon as the KDM is read, where it ends in "/c=", "/o=", "/Dc=" or "/oU="
// (what starts an attribute of that type, in any letter case): last in the
// name, also before blanks and a line break, or before the next attribute;
// in the older text or today's, which escapes that '/'.
TEST(KdmNameForms, ADnQualifierEndingInWhatStartsAnAttributeReadsWhole)
{
    const std::string good = signedKdm(2, kKeys);
    ASSERT_FALSE(good.empty());
    const struct {
        std::string subject, dnQualifier;
    } cases[] = {
        {"/O=Example Org/CN=SM.recipient/dnQualifier=jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o=", "jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o="},
        {"/O=Example Org/CN=SM.recipient/dnQualifier=UJ+UpnCPuT+hCKWYzeb578Dl//c=\n    ",
         "UJ+UpnCPuT+hCKWYzeb578Dl//c="},
        {"/dnQualifier=jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o=/O=Example Org/CN=SM.recipient", "jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o="},
        {"/dnQualifier=8fgkifRRdbqPUloBPqwNdy13v/Dc=/CN=SM.recipient", "8fgkifRRdbqPUloBPqwNdy13v/Dc="},
        {"/CN=SM.recipient/dnQualifier=8fgkifRRdbqPUloBPqwNdy13v/oU=", "8fgkifRRdbqPUloBPqwNdy13v/oU="},
        {"/O=Example Org/CN=SM.recipient/dnQualifier=jDn2gqCUJ7pgmvrFTDZQ9w4Lu\\/o=", "jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o="},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.subject);
        std::string text = good;
        nameRecipient(text, dbcert_get_issuer(chains().recipient.cert), t.subject);
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(read.kdm), t.dnQualifier.c_str());
        EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), "SM.recipient");
    }
}

// One name text at a time, for the recipient's certificate: the search by
// issuer and serial finds the certificate, a key entry naming it decrypts
// for it, and the check finds the key entry and the Recipient element in
// agreement (whichever of the two holds the text) exactly when the text is
// one of the forms taken, in 1 to 4,096 characters within its blanks (the
// name's own characters, counted without blanks or escapes, stay 256 at
// most).
TEST(KdmNameForms, SearchCheckAndDecryptionTakeTheSameForms)
{
    const Chains &c = chains();
    const X509_NAME *issuer = X509_get_issuer_name(c.recipient.cert->x509);
    const unsigned long long serial = dbcert_get_serial(c.recipient.cert);
    const std::string stored = dbcert_get_issuer(c.recipient.cert);
    // The lower-case form padded with blanks after its commas to a length.
    auto padded = [&](size_t length) {
        std::string text = lowerCaseForm(issuer, ",");
        const size_t blanks = length - text.size();
        const size_t comma = text.find(',');
        return text.insert(comma + 1, std::string(blanks, ' '));
    };
    std::string swapped = lowerCaseForm(issuer, ",");
    {
        // The two middle RDNs exchanged.
        std::vector<std::string> rdns;
        for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 1) {
            next = swapped.find(',', at);
            rdns.push_back(swapped.substr(at, next == std::string::npos ? next : next - at));
        }
        ASSERT_EQ(rdns.size(), 4u);
        std::swap(rdns[1], rdns[2]);
        swapped = rdns[0] + "," + rdns[1] + "," + rdns[2] + "," + rdns[3];
    }
    std::string otherCase = oneLine(issuer);
    otherCase.replace(otherCase.find("Example Org"), 11, "EXAMPLE ORG");
    std::string otherValue = oneLine(issuer);
    otherValue.replace(otherValue.find(".root.recipient"), 15, ".root.signer");
    struct Case {
        const char *name;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"the library's text", stored, true},
        {"certificate order", certificateOrder(issuer), true},
        {"X509_NAME_oneline text", oneLine(issuer), true},
        {"X509_NAME_oneline text in another letter case", otherCase, true},
        {"types in lower case, blanks after the commas", lowerCaseForm(issuer), true},
        {"257 characters, blanks between the RDNs", padded(257), true},
        {"4,097 characters, longer than any text of a name", padded(4097), false},
        {"another issuer", dbcert_get_issuer(c.signer.cert), false},
        {"another value in the X509_NAME_oneline text", otherValue, false},
        {"two RDNs exchanged", swapped, false},
        {"an RDN left out", stored.substr(stored.find(',') + 1), false},
        {"no name", "SM.recipient's issuer", false},
    };
    const std::string good = signedKdm(2, kKeys);
    ASSERT_FALSE(good.empty());
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> owned(dbcert_list_new(nullptr),
                                                                              dbcert_list_free);
    dbcert_list *list = owned.get();
    dbcert_append(list, dbcert_clone(c.signer.cert));
    dbcert_append(list, dbcert_clone(c.recipient.cert));
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(dbcert_find_issuer_serial(list, t.text.c_str(), serial, nullptr) != nullptr, t.taken);

        std::string inKeys = good;
        nameInKeyEntries(inKeys, t.text, serial);
        Loaded keys(inKeys);
        ASSERT_EQ(keys.rc, 0) << dbkdm_get_error(keys.kdm);
        const std::vector<int> keyCodes = keys.check();
        EXPECT_EQ(std::count(keyCodes.begin(), keyCodes.end(), DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER),
                  t.taken ? 0 : kKeys);
        EXPECT_EQ(dbetm_decrypt_keys(keys.kdm, c.recipient.cert, dbetm_decrypt_with_key, c.recipient.key),
                  t.taken ? kKeys : 0);

        std::string inRecipient = good;
        nameInKeyEntries(inRecipient, stored, serial);
        nameRecipient(inRecipient, t.text, dbcert_get_subject(c.recipient.cert));
        Loaded recipient(inRecipient);
        ASSERT_EQ(recipient.rc, 0) << dbkdm_get_error(recipient.kdm);
        const std::vector<int> recipientCodes = recipient.check();
        EXPECT_EQ(std::count(recipientCodes.begin(), recipientCodes.end(), DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER),
                  t.taken ? 0 : kKeys);
    }
}

// Certificates a test makes beside the shared chains: the crypto library's
// certificate and the library's node of it.
struct Made {
    certtest::CertPtr x509;
    std::unique_ptr<dbcert, void (*)(dbcert *)> node{nullptr, [](dbcert *n) { dbcert_free(n); }};
};

// A certificate of that subject issued by `issuer` (none: an authority,
// self-signed), all with the same serial; authorities with key 3, others
// with the recipient's key 4 and its dnQualifier.
Made make(std::vector<certtest::NameEntry> subject, const Made *issuer)
{
    const bool authority = issuer == nullptr;
    certtest::CertTemplate t;
    t.subject = std::move(subject);
    t.dnQualifierFromKey = !authority;
    t.extensions = authority ? certtest::caExtensions(0, true) : certtest::leafExtensions();
    Made m;
    m.x509 = certtest::build(t, certtest::key(authority ? 3 : 4), authority ? nullptr : issuer->x509.get(),
                             certtest::key(3));
    const std::string der = certtest::toDer(m.x509.get());
    m.node.reset(
        dbcert_add_der(nullptr, reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size())));
    EXPECT_NE(m.node, nullptr);
    return m;
}

std::vector<certtest::NameEntry> named(const std::string &cn, const std::string &ou = "")
{
    std::vector<certtest::NameEntry> out = {
        {"O", "Example Org", V_ASN1_UTF8STRING}, {"OU", "Test Unit", V_ASN1_UTF8STRING}, {"CN", cn, V_ASN1_UTF8STRING}};
    if (!ou.empty())
        out.push_back({"OU", ou, V_ASN1_UTF8STRING, true});
    return out;
}

// A KDM for the recipient, written and signed by the library.
std::string kdmFor(const dbcert *recipient)
{
    const Chains &c = chains();
    dbkdm *kdm = filledKdm(2, kKeys);
    EXPECT_EQ(dbkdm_set_recipient(kdm, recipient), 0);
    const std::string text = take(dbkdm_write(kdm, c.signer.cert, nullptr, c.signer.key, 2));
    EXPECT_FALSE(text.empty()) << dbkdm_get_error(kdm);
    dbkdm_free(kdm);
    return text;
}

int mismatches(Loaded &read)
{
    const std::vector<int> codes = read.check();
    return static_cast<int>(std::count(codes.begin(), codes.end(), DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER));
}

// What one issuer text gives for a KDM for `target`, `taken` or not: the
// check and decryption with the text in the key entries, and the check and
// the issuer's common name with it in the Recipient element (where the key
// entries hold the library's text of the issuer, which agrees with the same
// text within its blanks, taken or not). The KDM is written for `writtenFor` (the target when
// NULL), a certificate of the target's key and serial, where the writer
// would not write the target's names.
void expectIssuerText(const std::string &text, const Made &target, bool taken, const char *issuerCn,
                      const Made *writtenFor = nullptr)
{
    const unsigned long long serial = dbcert_get_serial(target.node.get());
    const std::string good = kdmFor((writtenFor != nullptr ? writtenFor : &target)->node.get());
    ASSERT_FALSE(good.empty());

    std::string inKeys = good;
    nameInKeyEntries(inKeys, text, serial);
    Loaded keys(inKeys);
    ASSERT_EQ(keys.rc, 0) << dbkdm_get_error(keys.kdm);
    EXPECT_EQ(mismatches(keys), taken ? 0 : kKeys);
    EXPECT_EQ(dbetm_decrypt_keys(keys.kdm, target.node.get(), dbetm_decrypt_with_key, chains().recipient.key),
              taken ? kKeys : 0);

    std::string inRecipient = good;
    nameInKeyEntries(inRecipient, dbcert_get_issuer(target.node.get()), serial);
    nameRecipient(inRecipient, text, dbcert_get_subject(target.node.get()));
    Loaded recipient(inRecipient);
    ASSERT_EQ(recipient.rc, 0) << dbkdm_get_error(recipient.kdm);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const std::string within =
        first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
    EXPECT_EQ(mismatches(recipient), taken || within == dbcert_get_issuer(target.node.get()) ? 0 : kKeys);
    if (issuerCn != nullptr)
        EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(recipient.kdm), issuerCn);
    else
        EXPECT_EQ(dbkdm_get_recipient_issuer_cn(recipient.kdm), nullptr);
}

// The X509_NAME_oneline text escapes no backslash: "/CN=a\x41" is the text of the
// authority whose common name is those five characters, and reads as "aA"
// too. A '+' before "type=" parts the attributes of one RDN, and reads as a
// '+' of the value too, as writers that do not escape it write it; "\+"
// there is also a backslash ending the value. Such a text names only the
// certificate whose own X509_NAME_oneline text it is, or whose text as
// OpenSSL wrote it before 3.0 it is (that "+OU=" is the value's, as that
// writer wrote a '+'), and its parts are none. Where the writers write it
// for two names, the certificates searched decide: it names the one whose
// text it is when the other name is none of theirs, and neither when both
// are. Alike for the search, the check of the key entries (in them or in
// the Recipient element), decryption and the recipient's name parts.
TEST(KdmNameForms, ATextReadTwoWaysNamesOnlyWhatItIsTheTextOf)
{
    const Made literalCa = make(named("a\\x41"), nullptr);
    const Made decodedCa = make(named("aA"), nullptr);
    const Made twoAttributesCa = make(named("SM.s", "evil.other.unit"), nullptr);
    const Made oneValueCa = make(named("SM.s+OU=evil.other.unit"), nullptr);
    const Made backslashEndsCa = make(named("SM.s\\", "evil.other.unit"), nullptr);
    const Made literal = make(named("SM.recipient"), &literalCa);
    const Made decoded = make(named("SM.recipient"), &decodedCa);
    const Made twoAttributes = make(named("SM.recipient"), &twoAttributesCa);
    const Made oneValue = make(named("SM.recipient"), &oneValueCa);
    const Made backslashEnds = make(named("SM.recipient"), &backslashEndsCa);
    const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> owned(dbcert_list_new(nullptr),
                                                                              dbcert_list_free);
    dbcert_list *list = owned.get();
    for (const Made *m : {&decoded, &literal, &twoAttributes, &oneValue})
        dbcert_append(list, dbcert_clone(m->node.get()));
    const dbcert *literalInList = dbcert_next(list, dbcert_next(list, nullptr));
    const dbcert *twoAttributesInList = dbcert_next(list, literalInList);
    const dbcert *oneValueInList = dbcert_next(list, twoAttributesInList);
    const std::string backslash = oneLine(X509_get_subject_name(literalCa.x509.get()));
    const std::string plus = oneLine(X509_get_subject_name(twoAttributesCa.x509.get()));
    const std::string escapedPlus = oneLine(X509_get_subject_name(oneValueCa.x509.get()));
    ASSERT_EQ(backslash, "/O=Example Org/OU=Test Unit/CN=a\\x41");
    ASSERT_EQ(plus, "/O=Example Org/OU=Test Unit/CN=SM.s+OU=evil.other.unit");
    ASSERT_EQ(escapedPlus, "/O=Example Org/OU=Test Unit/CN=SM.s\\+OU=evil.other.unit");
    ASSERT_EQ(oneLine(X509_get_subject_name(backslashEndsCa.x509.get())), escapedPlus);
    struct Case {
        const char *name;
        const std::string &text;
        const Made &target;
        const dbcert *found; // by the search among all four recipients
        bool taken;          // for the target
    };
    // `plus` is also the older text of the name holding "+OU=" in its common
    // name: that writer wrote the '+' without a backslash.
    const Case cases[] = {
        {"'\\x41' read as a byte", backslash, decoded, literalInList, false},
        {"'\\x41' as it stands", backslash, literal, literalInList, true},
        {"'+' read as part of the value, as the older writer wrote it", plus, oneValue, nullptr, true},
        {"'+' parting the RDN", plus, twoAttributes, nullptr, true},
        {"'\\+' before an attribute, read as a '+'", escapedPlus, oneValue, oneValueInList, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(dbcert_find_issuer_serial(list, t.text.c_str(), dbcert_get_serial(t.target.node.get()), nullptr),
                  t.found);
        expectIssuerText(t.text, t.target, t.taken, nullptr);
    }
    // One of the two names of the text with '+' among the certificates
    // searched: that one.
    for (const Made *alone : {&twoAttributes, &oneValue}) {
        const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> one(dbcert_list_new(nullptr),
                                                                                dbcert_list_free);
        dbcert_append(one.get(), dbcert_clone(decoded.node.get()));
        dbcert *inList = dbcert_clone(alone->node.get());
        dbcert_append(one.get(), inList);
        EXPECT_EQ(dbcert_find_issuer_serial(one.get(), plus.c_str(), dbcert_get_serial(alone->node.get()), nullptr),
                  inList);
    }
    // Both names of that text among the certificates searched: neither.
    dbcert_append(list, dbcert_clone(backslashEnds.node.get()));
    EXPECT_EQ(dbcert_find_issuer_serial(list, escapedPlus.c_str(), dbcert_get_serial(oneValue.node.get()), nullptr),
              nullptr);

    // The recipient's own name in the X509_NAME_oneline text: its parts only where
    // both readings agree.
    const Made twoAttributesSubject = make(named("SM.s", "evil.other.unit"), &decodedCa);
    const Made backslashSubject = make(named("SM.a\\x41"), &decodedCa);
    const struct {
        const Made &recipient;
        const char *cn;
    } subjects[] = {{decoded, "SM.recipient"}, {twoAttributesSubject, nullptr}, {backslashSubject, nullptr}};
    for (const auto &t : subjects) {
        const std::string subject = oneLine(X509_get_subject_name(t.recipient.x509.get()));
        SCOPED_TRACE(subject);
        std::string text = kdmFor(t.recipient.node.get());
        ASSERT_FALSE(text.empty());
        nameRecipient(text, dbcert_get_issuer(t.recipient.node.get()), subject);
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        if (t.cn != nullptr)
            EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), t.cn);
        else
            EXPECT_EQ(dbkdm_get_recipient_cn(read.kdm), nullptr);
    }
}

// The blank that ends the one-line text of a BMPString common name ending
// in U+6620 (its low byte 0x20) is the value's, or layout after the text
// of a name that has the rest for its one-line text (its escapes as
// characters): a text that ends in that blank, or in blanks and line
// breaks, names both, so the search among certificates of both names finds
// neither, and among those of one name that one; the text without it
// names only the other name.
TEST(KdmNameForms, ABlankEndingAOneLineTextMayBeTheValuesOrLayout)
{
    const Made bmpCa = make({{"O", "Example Org", V_ASN1_PRINTABLESTRING},
                             {"CN", std::string("\0S\0M\0.\0x\x66\x20", 10), V_ASN1_BMPSTRING}},
                            nullptr);
    const Made literalCa =
        make({{"O", "Example Org", V_ASN1_PRINTABLESTRING}, {"CN", "\\x00S\\x00M\\x00.\\x00xf", V_ASN1_UTF8STRING}},
             nullptr);
    const Made bmp = make(named("SM.recipient"), &bmpCa);
    const Made literal = make(named("SM.recipient"), &literalCa);
    const std::string text = oneLine(X509_get_subject_name(bmpCa.x509.get()));
    ASSERT_EQ(text, "/O=Example Org/CN=\\x00S\\x00M\\x00.\\x00xf ");
    ASSERT_EQ(oneLine(X509_get_subject_name(literalCa.x509.get())) + " ", text);
    const unsigned long long serial = dbcert_get_serial(bmp.node.get());
    const std::string laidOut = "\n    " + text + "\n  ";
    auto found = [&](std::initializer_list<const Made *> made, const std::string &issuer) -> std::string {
        const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> list(dbcert_list_new(nullptr),
                                                                                 dbcert_list_free);
        for (const Made *m : made)
            dbcert_append(list.get(), dbcert_clone(m->node.get()));
        const dbcert *node = dbcert_find_issuer_serial(list.get(), issuer.c_str(), serial, nullptr);
        return node == nullptr ? "none" : dbcert_get_issuer_cn(node);
    };
    const std::string bmpCn = dbcert_get_cn(bmpCa.node.get());
    const std::string literalCn = dbcert_get_cn(literalCa.node.get());
    EXPECT_EQ(found({&bmp, &literal}, text), "none");
    EXPECT_EQ(found({&bmp, &literal}, laidOut), "none");
    EXPECT_EQ(found({&bmp}, text), bmpCn);
    EXPECT_EQ(found({&bmp}, laidOut), bmpCn);
    EXPECT_EQ(found({&literal}, laidOut), literalCn);
    EXPECT_EQ(found({&bmp, &literal}, text.substr(0, text.size() - 1)), literalCn);
}

// The 1 to 256 characters are the name's, whatever form a text gives it
// in: for each attribute its type's short name, '=' and its value's
// characters, and a separator between attributes. An issuer of 256
// characters is taken in every form, also inside a few hundred blanks and
// line breaks, and the writer writes it; one of 257 characters in none.
// Alike for the search, the check, decryption and the issuer's common name.
// Neither the one-line text's escapes count (100 CJK characters: 456
// bytes, a one-line text of over 1,300 characters) nor those of the RFC
// 2253 text (a value of 50 commas and 50 plus signs: 100 backslashes).
TEST(KdmNameForms, TheLengthIsTheNamesInCharactersInEveryForm)
{
    std::string wide;
    std::string marks;
    for (int i = 0; i < 50; ++i) {
        wide += "\xE6\x97\xA5\xE6\x97\xA5"; // U+65E5 twice
        marks += "a,b+";
    }
    // named() adds ",OU=Test Unit,O=Example Org" and "CN=": 30 characters.
    const struct {
        const char *name;
        std::string cn256;
        std::function<bool(const X509_NAME *issuer)> longTexts;
    } kinds[] = {
        {"100 CJK characters", wide + std::string(126, 'x'),
         [](const X509_NAME *issuer) { return oneLine(issuer).size() > 1300; }},
        {"50 commas and 50 plus signs", marks + std::string(26, 'x'),
         [](const X509_NAME *issuer) { return take(dbcert_name_text(issuer)).size() > 350; }},
    };
    const std::string blanks = "\n" + std::string(100, ' ') + "\t\r\n" + std::string(100, ' ');
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string cn257 = kind.cn256 + "x";
        const Made ca256 = make(named(kind.cn256), nullptr);
        const Made ca257 = make(named(cn257), nullptr);
        const Made recipient256 = make(named("SM.recipient"), &ca256);
        const Made recipient257 = make(named("SM.recipient"), &ca257);
        for (const Made *recipient : {&recipient256, &recipient257}) {
            const X509_NAME *issuer = X509_get_issuer_name(recipient->x509.get());
            const bool taken = recipient == &recipient256;
            const std::string cn = taken ? kind.cn256 : cn257;
            const std::string stored = dbcert_get_issuer(recipient->node.get());
            ASSERT_TRUE(kind.longTexts(issuer));
            const struct {
                const char *name;
                std::string text;
            } forms[] = {
                {"the library's text", stored},
                {"certificate order", certificateOrder(issuer)},
                {"X509_NAME_oneline text", oneLine(issuer)},
                {"types in lower case, blanks after the commas", lowerCaseForm(issuer)},
                {"X509_NAME_oneline text inside blanks and line breaks", blanks + oneLine(issuer) + blanks},
                {"the library's text inside blanks and line breaks", blanks + stored + blanks},
            };
            const std::unique_ptr<dbcert_list, dbcert_list *(*)(dbcert_list *)> owned(dbcert_list_new(nullptr),
                                                                                      dbcert_list_free);
            dbcert_append(owned.get(), dbcert_clone(recipient->node.get()));
            for (const auto &t : forms) {
                SCOPED_TRACE(std::string(taken ? "256 characters, " : "257 characters, ") + t.name);
                const dbcert *found = taken ? dbcert_next(owned.get(), nullptr) : nullptr;
                EXPECT_EQ(dbcert_find_issuer_serial(owned.get(), t.text.c_str(),
                                                    dbcert_get_serial(recipient->node.get()), nullptr),
                          found);
                expectIssuerText(t.text, *recipient, taken, taken ? cn.c_str() : nullptr, &recipient256);
            }
        }
        // The writer wrote the KDMs for the name of 256 characters (above)
        // and refuses the other.
        dbkdm *kdm = filledKdm(2, kKeys);
        EXPECT_EQ(dbkdm_set_recipient(kdm, recipient257.node.get()), 0);
        EXPECT_EQ(take(dbkdm_write(kdm, chains().signer.cert, nullptr, chains().signer.key, 2)), "");
        EXPECT_STREQ(dbkdm_get_error(kdm), "recipient's issuer name longer than 256 characters");
        dbkdm_free(kdm);
    }
}

// Each key entry's issuer is compared with the Recipient's, whose text is
// read, and its names' texts written, once for all the entries: a KDM of 40
// entries writes the texts of the Recipient's names as often as one of 10.
// The Recipient names another issuer in some 4,000 characters (blanks
// between its RDNs) and the entries name the recipient's issuer in the
// one-line text, so that each comparison goes through every way two texts
// may name one name.
TEST(KdmNameForms, TheRecipientsNamesAreWrittenOnceForAllKeyEntries)
{
    const Chains &c = chains();
    const std::string stored = dbcert_get_issuer(c.recipient.cert);
    std::string another = "CN=.another" + stored.substr(stored.find(','));
    another.insert(another.find(',') + 1, std::string(4000 - another.size(), ' '));
    nametexts::Counts written[2];
    const int entries[2] = {10, 40};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(entries[i]);
        std::string text = signedKdm(2, entries[i]);
        ASSERT_FALSE(text.empty());
        nameInKeyEntries(text, oneLine(X509_get_issuer_name(c.recipient.cert->x509)),
                         dbcert_get_serial(c.recipient.cert));
        nameRecipient(text, another, dbcert_get_subject(c.recipient.cert));
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        nametexts::restart(".another");
        EXPECT_EQ(mismatches(read), entries[i]);
        written[i] = nametexts::ofCommonName();
    }
    EXPECT_GT(written[0].printed, 0);
    EXPECT_EQ(written[1].printed, written[0].printed);
    EXPECT_EQ(written[1].oneLine, written[0].oneLine);
}

// The recipient's parts read from the Recipient's texts become, once
// dbetm_decrypt_keys is given a certificate the texts name, that
// certificate's as the node gives them, exactly what dbkdm_set_recipient
// sets: an issuer without a common name gives the node's issuer common name
// (its issuer's text), where the text gave none. Decrypting one entry
// (dbetm_decrypt_key) is given no certificate and leaves the parts, and so
// does a certificate the texts do not name (for which the key entries,
// naming none, are decrypted).
TEST(KdmNameForms, DecryptionTakesTheRecipientsPartsAsSettingTheRecipientDoes)
{
    const Made ca =
        make({{"O", "Example Org", V_ASN1_UTF8STRING}, {"OU", "No Common Name", V_ASN1_UTF8STRING}}, nullptr);
    const Made recipient = make(named("SM.recipient"), &ca);
    const dbcert *node = recipient.node.get();
    const std::string text = kdmFor(node);
    ASSERT_FALSE(text.empty());
    dbkdm *set = dbkdm_new();
    ASSERT_EQ(dbkdm_set_recipient(set, node), 0);
    const std::string issuerCn = dbcert_get_issuer_cn(node);
    ASSERT_EQ(issuerCn, dbcert_get_issuer(node));

    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_EQ(dbkdm_get_recipient_issuer_cn(read.kdm), nullptr);
    EXPECT_EQ(dbetm_decrypt_key(read.kdm, 0, dbetm_decrypt_with_key, chains().recipient.key), 0);
    EXPECT_EQ(dbkdm_get_recipient_issuer_cn(read.kdm), nullptr);
    EXPECT_EQ(dbetm_decrypt_keys(read.kdm, chains().recipient.cert, dbetm_decrypt_with_key, chains().recipient.key),
              kKeys);
    EXPECT_EQ(dbkdm_get_recipient_issuer_cn(read.kdm), nullptr);
    EXPECT_EQ(dbetm_decrypt_keys(read.kdm, node, dbetm_decrypt_with_key, chains().recipient.key), kKeys);
    for (const auto &[part, getter] :
         {std::pair{"common name", dbkdm_get_recipient_cn}, std::pair{"dnQualifier", dbkdm_get_recipient_dnqualifier},
          std::pair{"issuer's common name", dbkdm_get_recipient_issuer_cn}}) {
        SCOPED_TRACE(part);
        ASSERT_NE(getter(set), nullptr);
        EXPECT_STREQ(getter(read.kdm), getter(set));
    }
    EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(read.kdm), issuerCn.c_str());
    dbkdm_free(set);
}

// The details of the 2014s a check gave, in order.
std::vector<std::string> mismatchDetails(Loaded &read)
{
    dbkdm_check(read.kdm, read.results);
    std::vector<std::string> details;
    for (uint32_t i = 0; i < dbcheck_count(read.results); ++i)
        if (dbcheck_get_code(read.results, i) == DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER)
            details.push_back(dbcheck_get_detail(read.results, i) != nullptr ? dbcheck_get_detail(read.results, i)
                                                                             : "");
    return details;
}

// Two one-line texts of one UTF-8 name that differ only in whether a
// character is written as its bytes' escapes are one name's texts; over
// the most characters of a name they are compared with nothing, so the key
// entries and the Recipient do not agree by them. Texts whose values are
// the same but one of whose attributes is of another type (O where the
// other has OU) are two names' texts.
TEST(KdmNameForms, EscapedAndPlainTextsOfANameAreOneNameUpToItsMostCharacters)
{
    for (const size_t letters : {size_t(20), size_t(300)}) {
        const std::string value(letters, 'a');
        const std::string escaped = "/CN=\\xC3\\xA9" + value + "/O=\\xC3\\xA9";
        const std::string plain = "/CN=\xC3\xA9" + value + "/O=\\xC3\\xA9";
        zovadu::NameText first(escaped.c_str());
        zovadu::NameText second(plain.c_str());
        EXPECT_EQ(first.sameNameAs(second), letters < 256) << letters;
    }
    zovadu::NameText organisation("/O=Salle \\xC3\\xA9t\\xC3\\xA9/CN=.root");
    zovadu::NameText unit("/OU=Salle \\xC3\\xA9t\\xC3\\xA9/CN=.root");
    EXPECT_FALSE(organisation.sameNameAs(unit));
    EXPECT_FALSE(unit.sameNameAs(organisation));
}

// A KDM whose key entries name no certificate given says why: each 2014
// names its key entry, the texts or serials that differ and what a text
// alone tells (a name of more than 256 characters, a one-line text read two
// ways), and a decryption that gives no key tells the same in the record's
// error, or that the key did not decrypt the entry, or that the block is
// for a key id the KDM does not list. A recipient whose issuer has 257
// characters, named alike in the key entries and the Recipient as another
// tool writes it, checks clean and decrypts nothing, saying so. Older
// one-line texts that differ only in an attribute's type (O against OU)
// name two names, and so do not agree.
TEST(KdmNameForms, AKdmThatNamesNothingSaysWhy)
{
    const Chains &c = chains();
    const std::string stored = dbcert_get_issuer(c.recipient.cert);
    const unsigned long long serial = dbcert_get_serial(c.recipient.cert);
    const std::string good = signedKdm(2, kKeys);
    ASSERT_FALSE(good.empty());
    const std::string cn256 = std::string(256 - 30, 'x');
    const Made ca257 = make(named(cn256 + "x"), nullptr);
    const Made recipient257 = make(named("SM.recipient"), &ca257);
    const std::string issuer257 = dbcert_get_issuer(recipient257.node.get());
    const std::string quoted = quotedName(stored);
    std::string twoWays = oneLine(X509_get_issuer_name(c.recipient.cert->x509));
    twoWays.replace(twoWays.find(".root.recipient"), 15, ".root.recipien\\x74");
    const std::string another = quotedName(dbcert_get_issuer(c.signer.cert));
    std::string unlisted = good;
    for (size_t at = unlisted.find("<KeyId>"); at != std::string::npos; at = unlisted.find("<KeyId>", at + 1))
        unlisted.replace(at + 7, 45, "urn:uuid:0badc0de-0000-4000-8000-000000000001");
    unsigned char firstKeyId[16];
    numbered(firstKeyId, 1);
    char firstUrn[DCI_UUID_URN_SIZE];
    dci_uuid_format_urn(firstUrn, firstKeyId);
    const std::string cut257 = quotedName(issuer257);
    const std::string oneLine257 = oneLine(X509_get_issuer_name(recipient257.x509.get()));
    const std::string cutOneLine257 = quotedName(oneLine257);
    const std::string lengths257 =
        ": the key entry's text names a name of 257 characters; names of more than 256 are not "
        "matched; the Recipient's text names a name of 257 characters; names of more than "
        "256 are not matched";
    struct Case {
        const char *name;
        std::string text;        // the KDM
        const dbcert *recipient; // decrypted for, by dbetm_decrypt_keys (NULL: dbkdm_decrypt_keys)
        dbkey *key;
        std::vector<std::string> mismatches; // 2014 details
        std::string error;                   // after the decryption
    };
    // The key entries name `issuer` and `number`; the Recipient, when given, `recipient` and `number`.
    auto naming = [&](const std::string &issuer, unsigned long long number, const std::string &recipient = "") {
        std::string text = good;
        nameInKeyEntries(text, issuer, number);
        if (!recipient.empty()) {
            nameRecipient(text, recipient, dbcert_get_subject(c.recipient.cert));
            const size_t start = text.find("<ds:X509SerialNumber>", text.find("<Recipient>")) + 21;
            text.replace(start, text.find('<', start) - start, std::to_string(number));
        }
        return text;
    };
    const std::string recipientKey = "does not name the certificate's issuer " + quoted;
    const std::string organisation = "/O=Example Org/O=Salle \\xC3\\xA9t\\xC3\\xA9/CN=.root.recipient";
    const std::string unit = "/O=Example Org/OU=Salle \\xC3\\xA9t\\xC3\\xA9/CN=.root.recipient";
    const Case cases[] = {
        {"another issuer",
         naming(dbcert_get_issuer(c.signer.cert), serial),
         c.recipient.cert,
         c.recipient.key,
         {"key entry #0's X509IssuerName " + another + " does not name the Recipient's issuer " + quoted,
          "key entry #1's X509IssuerName " + another + " does not name the Recipient's issuer " + quoted},
         "no key decrypted: key entry #0's X509IssuerName " + another + " " + recipientKey},
        {"another serial",
         naming(stored, serial + 1),
         c.recipient.cert,
         c.recipient.key,
         {"key entry #0's X509SerialNumber " + std::to_string(serial + 1) + " is not the Recipient's X509SerialNumber "
              + std::to_string(serial),
          "key entry #1's X509SerialNumber " + std::to_string(serial + 1) + " is not the Recipient's X509SerialNumber "
              + std::to_string(serial)},
         "no key decrypted: key entry #0's X509SerialNumber " + std::to_string(serial + 1)
             + " is not the certificate's serial number " + std::to_string(serial)},
        {"a one-line text read two ways",
         naming(twoWays, serial),
         c.recipient.cert,
         c.recipient.key,
         {"key entry #0's X509IssuerName " + quotedName(twoWays) + " does not name the Recipient's issuer " + quoted
              + ": the key entry's text is a one-line text that reads as more than one name, and so names only a name "
                "whose one-line text it is",
          "key entry #1's X509IssuerName " + quotedName(twoWays) + " does not name the Recipient's issuer " + quoted
              + ": the key entry's text is a one-line text that reads as more than one name, and so names only a name "
                "whose one-line text it is"},
         "no key decrypted: key entry #0's X509IssuerName " + quotedName(twoWays) + " " + recipientKey
             + ": the text is a one-line text that reads as more than one name, and so names only a name whose "
               "one-line text it is"},
        {"older one-line texts that differ only in O against OU",
         naming(organisation, serial, unit),
         c.recipient.cert,
         c.recipient.key,
         {"key entry #0's X509IssuerName " + quotedName(organisation) + " does not name the Recipient's issuer "
              + quotedName(unit),
          "key entry #1's X509IssuerName " + quotedName(organisation) + " does not name the Recipient's issuer "
              + quotedName(unit)},
         "no key decrypted: key entry #0's X509IssuerName " + quotedName(organisation) + " " + recipientKey},
        {"a recipient's issuer of 257 characters",
         naming(issuer257, dbcert_get_serial(recipient257.node.get()), issuer257),
         recipient257.node.get(),
         c.recipient.key,
         {},
         "no key decrypted: key entry #0's X509IssuerName " + cut257 + " does not name the certificate's issuer "
             + cut257 + ": that name has 257 characters; names of more than 256 are not matched"},
        {"an issuer of 257 characters in two forms",
         naming(issuer257, dbcert_get_serial(recipient257.node.get()), oneLine257),
         recipient257.node.get(),
         c.recipient.key,
         {"key entry #0's X509IssuerName " + cut257 + " does not name the Recipient's issuer " + cutOneLine257
              + lengths257,
          "key entry #1's X509IssuerName " + cut257 + " does not name the Recipient's issuer " + cutOneLine257
              + lengths257},
         "no key decrypted: key entry #0's X509IssuerName " + cut257 + " does not name the certificate's issuer "
             + cut257 + ": that name has 257 characters; names of more than 256 are not matched"},
        {"another key",
         good,
         c.recipient.cert,
         c.signer.key,
         {},
         "no key decrypted: the key-cipher function did not decrypt key entry #0"},
        {"key ids the KDM does not list",
         unlisted,
         nullptr,
         c.recipient.key,
         {},
         std::string("no key decrypted: key entry #0's key block is for the key id ") + firstUrn
             + ", which the KDM's KeyIdList does not list"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        Loaded read(t.text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        EXPECT_EQ(mismatchDetails(read), t.mismatches);
        EXPECT_EQ(t.recipient != nullptr ? dbetm_decrypt_keys(read.kdm, t.recipient, dbetm_decrypt_with_key, t.key)
                                         : dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, t.key),
                  0);
        EXPECT_EQ(dbkdm_get_error(read.kdm), t.error);
    }
}

} // namespace
