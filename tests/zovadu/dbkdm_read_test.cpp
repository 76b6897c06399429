// KDM and ETM reading: the required extensions of both flavours, the
// reader's refusals with their error texts, the quick document tests and
// the trust sources.
#include "kdm_chain.h"

#include "child_run.h"
#include "proc_self.h"

#include "cert_builder.h"
#include <zovadu/dbcert_check.h>
#include "dbetm_extension_text.h"
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "test_util.h"
#include "zovadu_ossl.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kdmtest;

namespace {

const char kSmpteExtensions[] =
    "<KDMRequiredExtensions xmlns=\"http://www.smpte-ra.org/schemas/430-1/2006/KDM\">"
    "<Recipient><X509IssuerSerial><ds:X509IssuerName xmlns:ds=\"x\">dnQualifier=q,CN=issuer one,O=o"
    "</ds:X509IssuerName><ds:X509SerialNumber xmlns:ds=\"x\">42</ds:X509SerialNumber></X509IssuerSerial>"
    "<X509SubjectName>dnQualifier=abc,CN=projector one</X509SubjectName></Recipient>"
    "<CompositionPlaylistId>urn:uuid:0b3c5f2e-1d4a-4c6e-9f70-123456789abc</CompositionPlaylistId>"
    "<ContentTitleText>T</ContentTitleText>"
    "<ContentKeysNotValidBefore>2030-01-01T00:00:00+00:00</ContentKeysNotValidBefore>"
    "<ContentKeysNotValidAfter>2030-01-02T00:00:00+01:00</ContentKeysNotValidAfter>"
    "<AuthorizedDeviceInfo><DeviceListIdentifier>urn:uuid:1</DeviceListIdentifier><DeviceList>"
    "<CertificateThumbprint>AAECAwQFBgcICQoLDA0ODxAREhMU</CertificateThumbprint>"
    "<CertificateThumbprint>AAECAwQFBgcICQoLDA0ODw==</CertificateThumbprint>"
    "</DeviceList></AuthorizedDeviceInfo><KeyIdList>"
    "<TypedKeyId><KeyType>MDEK</KeyType><KeyId>urn:uuid:00000000-0000-4000-8000-000000000001</KeyId></TypedKeyId>"
    "<TypedKeyId><KeyType>MDI </KeyType><KeyId>urn:uuid:00000000-0000-4000-8000-000000000002</KeyId></TypedKeyId>"
    "<TypedKeyId><KeyType>XXXX</KeyType><KeyId>urn:uuid:00000000-0000-4000-8000-000000000003</KeyId></TypedKeyId>"
    "</KeyIdList><ForensicMarkFlagList>%s</ForensicMarkFlagList></KDMRequiredExtensions>";

struct Parsed {
    dbkdm *kdm = dbkdm_new();
    int rc = -1;
    Parsed(const char *messageType, const std::string &text)
    {
        dbetm_set_message_type(kdm, messageType);
        dci_xml_node *top = dci_xml_new_element(nullptr, "RequiredExtensions");
        if (dci_xml_load_string(top, text.c_str(), dci_xml_opaque_type) != nullptr)
            rc = dbkdm_parse_extensions(kdm->kdm, kdm, top);
        dci_xml_delete(top);
    }
    ~Parsed() { dbkdm_free(kdm); }
};

std::string smpte(const std::string &flags)
{
    char text[4096];
    std::snprintf(text, sizeof text, kSmpteExtensions, flags.c_str());
    return text;
}

TEST(KdmExtensions, SmpteFieldsKeysDevicesAndRecipient)
{
    Parsed p(DCI_URI_KDM_MESSAGE_TYPE, smpte("<ForensicMarkFlag>x</ForensicMarkFlag>"));
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(dbkdm_get_flavour(p.kdm), 2);
    EXPECT_STREQ(dbkdm_get_recipient_cn(p.kdm), "projector one");
    EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(p.kdm), "abc");
    EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(p.kdm), "issuer one");
    EXPECT_EQ(p.kdm->kdm->recipient_serial, 42u);
    EXPECT_EQ(dbkdm_get_not_valid_after_time(p.kdm) - dbkdm_get_not_valid_before_time(p.kdm), 82800);
    const int expected[] = {DBKDM_KEY_MDEK, DBKDM_KEY_MDIK, DBKDM_KEY_NULL};
    ASSERT_EQ(dbkdm_get_key_count(p.kdm), 3);
    for (int i = 0; i < 3; ++i) {
        int type = 0;
        dbkdm_get_key_type(p.kdm, i, &type);
        EXPECT_EQ(type, expected[i]);
    }
    // A 21-byte thumbprint is skipped, a 16-byte one padded with zeros.
    ASSERT_EQ(dbkdm_get_device_count(p.kdm), 1);
    unsigned char device[20];
    ASSERT_EQ(dbkdm_get_device(p.kdm, 0, device), 20);
    EXPECT_EQ(device[15], 15);
    EXPECT_EQ(device[16] | device[17] | device[18] | device[19], 0);
    EXPECT_EQ(dbkdm_get_device(p.kdm, 1, device), -1);
    char copy[8];
    EXPECT_EQ(dbkdm_copy_recipient_cn(p.kdm, copy, sizeof copy), 7);
    EXPECT_STREQ(copy, "project");
}

// The recipient's common name and dnQualifier are the values of those
// attributes of the name the Recipient element gives (in RFC 4514 or the
// X509_NAME_oneline text), never a text that merely follows "CN=" somewhere: a value
// holding "CN=", an escaped comma, lower-case or numeric attribute types
// and the X509_NAME_oneline text's '/' all read right, and a text that is no name,
// or a name longer than 256 characters, gives no part. The 256 count the
// name's characters: blanks between its RDNs are none of them.
TEST(KdmExtensions, RecipientPartsAreTheValuesOfTheirAttributes)
{
    const std::string subjectTag = "<X509SubjectName>dnQualifier=abc,CN=projector one</X509SubjectName>";
    const std::string issuerTag = "dnQualifier=q,CN=issuer one,O=o</ds:X509IssuerName>";
    struct Case {
        const char *name;
        std::string subject;
        const char *cn;          // NULL: none
        const char *dnQualifier; // NULL: none
    };
    const std::string padding(225, ' ');         // makes a text 257 characters long
    const std::string filler(257 - 32 - 3, 'o'); // makes the name 257 characters long
    const Case cases[] = {
        {"CN= inside another value", "OU=XCN=evil.other,CN=projector one,dnQualifier=abc", "projector one", "abc"},
        {"escaped comma", "dnQualifier=abc,CN=projector\\, one", "projector, one", "abc"},
        {"types in lower case", "dnqualifier=abc, cn=projector one, o=o", "projector one", "abc"},
        {"types as OIDs", "2.5.4.46=abc,OID.2.5.4.3=projector one", "projector one", "abc"},
        {"X509_NAME_oneline text, escaped", "/O=o/CN=projector one/dnQualifier=a\\/b\\+c=", "projector one", "a/b+c="},
        {"X509_NAME_oneline text, not escaped", "/O=o/CN=projector one/dnQualifier=a/b+c=", "projector one", "a/b+c="},
        {"two attributes in one RDN", "CN=projector one+dnQualifier=abc,O=o", "projector one", "abc"},
        {"no name", "projector one, CN=abc", nullptr, nullptr},
        {"257 characters, blanks between the RDNs", "CN=projector one," + padding + "dnQualifier=abc", "projector one",
         "abc"},
        {"a name of 257 characters", "CN=projector one,dnQualifier=abc,O=" + filler, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = smpte("");
        text.replace(text.find(subjectTag), subjectTag.size(),
                     "<X509SubjectName>" + std::string(dci_xml_escape(c.subject.c_str())) + "</X509SubjectName>");
        Parsed p(DCI_URI_KDM_MESSAGE_TYPE, text);
        ASSERT_EQ(p.rc, 0);
        EXPECT_EQ(p.kdm->kdm->recipient_subject, c.subject);
        EXPECT_STREQ(dbkdm_get_recipient_cn(p.kdm), c.cn);
        EXPECT_STREQ(dbkdm_get_recipient_dnqualifier(p.kdm), c.dnQualifier);
    }
    // The issuer's common name by the same rule.
    std::string text = smpte("");
    text.replace(text.find(issuerTag), issuerTag.size(), "/O=o/CN=issuer one/dnQualifier=q</ds:X509IssuerName>");
    Parsed p(DCI_URI_KDM_MESSAGE_TYPE, text);
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(dbkdm_get_recipient_issuer_cn(p.kdm), "issuer one");
}

TEST(KdmExtensions, RepeatedKeyIdsKeepOneEntryWithTheLastType)
{
    // The third id is held before reading; the first is listed again as MDAK.
    std::string text = smpte("");
    const std::string again =
        "<TypedKeyId><KeyType>MDAK</KeyType><KeyId>urn:uuid:00000000-0000-4000-8000-000000000001</KeyId></TypedKeyId>";
    text.insert(text.find("</KeyIdList>"), again);
    dbkdm *kdm = dbkdm_new();
    dbetm_set_message_type(kdm, DCI_URI_KDM_MESSAGE_TYPE);
    const unsigned char third[16] = {0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 3};
    const unsigned char key[16] = {9, 9, 9};
    ASSERT_EQ(dbkdm_add_key(kdm, third, key, DBKDM_KEY_MDIK), 0);
    dci_xml_node *top = dci_xml_new_element(nullptr, "RequiredExtensions");
    ASSERT_NE(dci_xml_load_string(top, text.c_str(), dci_xml_opaque_type), nullptr);
    ASSERT_EQ(dbkdm_parse_extensions(kdm->kdm, kdm, top), 0);
    dci_xml_delete(top);
    ASSERT_EQ(dbkdm_get_key_count(kdm), 3);
    const int types[] = {DBKDM_KEY_NULL, DBKDM_KEY_MDAK, DBKDM_KEY_MDIK};
    const int lastDigit[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        int type = 0;
        ASSERT_EQ(dbkdm_get_key_type(kdm, i, &type), 0);
        EXPECT_EQ(type, types[i]) << i;
        EXPECT_EQ(dbkdm_key_id_at(kdm, i)[15], lastDigit[i]) << i;
    }
    const unsigned char zeros[16] = {0};
    EXPECT_EQ(std::memcmp(dbkdm_key_entry_at(kdm, 0)->content_key, zeros, 16), 0);
    dbkdm_free(kdm);
}

TEST(KdmExtensions, ForensicFlags)
{
    const std::string channel = "<ForensicMarkFlag>" DCI_URI_FLAG_AUDIO_ABOVE_CHANNEL "-%s</ForensicMarkFlag>";
    const std::string audio = "<ForensicMarkFlag>" DCI_URI_FLAG_AUDIO_DISABLE "</ForensicMarkFlag>";
    const std::string picture = "<ForensicMarkFlag>" DCI_URI_FLAG_PICTURE_DISABLE "</ForensicMarkFlag>";
    struct Case {
        const char *digits;
        bool withAudio;
        int audioForensic;
        int channel;
    };
    const Case cases[] = {{"05", true, 2, 5}, {"00", true, 1, 0}, {"100", false, 2, 0}, {"99", false, 2, 99}};
    for (const Case &c : cases) {
        char flag[256];
        std::snprintf(flag, sizeof flag, channel.c_str(), c.digits);
        Parsed p(DCI_URI_KDM_MESSAGE_TYPE, smpte(flag + (c.withAudio ? audio : std::string()) + picture));
        ASSERT_EQ(p.rc, 0);
        EXPECT_EQ(dbkdm_get_audio_forensic(p.kdm), c.audioForensic) << c.digits;
        EXPECT_EQ(dbkdm_get_audio_forensic_channel(p.kdm), c.channel) << c.digits;
        EXPECT_EQ(dbkdm_get_picture_forensic(p.kdm), 1);
    }
}

TEST(KdmExtensions, InteropKeysAndRefusals)
{
    const std::string interop = "<Recipient><X509IssuerSerial/></Recipient>"
                                "<CompositionPlaylistId>urn:uuid:0b3c5f2e-1d4a-4c6e-9f70-123456789abc"
                                "</CompositionPlaylistId><ContentTitleText/>"
                                "<ContentKeysNotValidBefore>2030-01-01T00:00:00+00:00</ContentKeysNotValidBefore>"
                                "<ContentKeysNotValidAfter>2030-01-02T00:00:00+00:00</ContentKeysNotValidAfter>"
                                "<KeyIdList><KeyId>urn:uuid:00000000-0000-4000-8000-000000000001</KeyId>"
                                "<KeyId>urn:uuid:00000000-0000-4000-8000-000000000002</KeyId></KeyIdList>";
    Parsed p(DCI_URI_KDM_INTEROP, interop);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(dbkdm_get_flavour(p.kdm), 1);
    EXPECT_EQ(dbkdm_get_key_count(p.kdm), 2);
    int type = 0;
    dbkdm_get_key_type(p.kdm, 1, &type);
    EXPECT_EQ(type, DBKDM_KEY_NULL);
    // SMPTE message type without KDMRequiredExtensions; a window before 1970.
    EXPECT_EQ(Parsed(DCI_URI_KDM_MESSAGE_TYPE, interop).rc, -1);
    std::string early = interop;
    early.replace(early.find("2030-01-01"), 10, "1960-01-01");
    EXPECT_EQ(Parsed(DCI_URI_KDM_INTEROP, early).rc, -1);
}

// Every refusal of the envelope names the element and the line where it
// stands (of the element that should hold a missing one); an element given
// twice, also when the names differ in letter case only, is called repeated,
// and an invalid value is quoted.
TEST(EtmReader, RefusalsNameThePartAndItsLine)
{
    const std::string good = signedKdm(2, 1);
    ASSERT_FALSE(good.empty());
    auto without = [&](const std::string &start, const std::string &end) {
        std::string text = good;
        const size_t a = text.find(start);
        text.erase(a, text.find(end, a) + end.size() - a);
        return text;
    };
    auto with = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The line of the last occurrence of `what`.
    auto line = [](const std::string &text, const std::string &what) {
        const size_t at = text.rfind(what);
        return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
    };
    const std::string md5 = "http://www.w3.org/2001/04/xmldsig-more#rsa-md5";
    const std::string noPrivate = without("  <AuthenticatedPrivate", "</AuthenticatedPrivate>\n");
    const std::string noMessageId = without("    <MessageId>", "</MessageId>\n");
    const std::string otherMethod = with("Algorithm=\"" DCI_XMLSIG_RSA_SHA256_URI "\"", "Algorithm=\"" + md5 + "\"");
    const std::string twoIds = with(
        "</MessageId>\n", "</MessageId>\n    <MessageId>urn:uuid:0b3c5f2e-1d4a-4c6e-9f70-123456789abc</MessageId>\n");
    const std::string twoPublic =
        with("</AuthenticatedPublic>\n", "</AuthenticatedPublic>\n  <authenticatedPUBLIC Id=\"x\"/>\n");
    const size_t idAt = good.find("<MessageId>") + 11;
    std::string badId = good;
    badId.replace(idAt, good.find("</MessageId>") - idAt, "urn:uuid:0b3c5f2e");
    std::string noPrivateId = good;
    const size_t privateAt = noPrivateId.find("<AuthenticatedPrivate");
    const size_t idAttr = noPrivateId.find(" Id=\"", privateAt);
    noPrivateId.erase(idAttr, noPrivateId.find('"', idAttr + 5) + 1 - idAttr);
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {noPrivate, "<AuthenticatedPrivate> xml tag expected in <DCinemaSecurityMessage> on line "
                        + line(noPrivate, "<DCinemaSecurityMessage")},
        {noMessageId,
         "<MessageId> xml tag expected in <AuthenticatedPublic> on line " + line(noMessageId, "<AuthenticatedPublic")},
        {twoIds, "<MessageId> xml tag repeated on line " + line(twoIds, "<MessageId>")},
        {twoPublic, "<AuthenticatedPublic> xml tag repeated on line " + line(twoPublic, "<authenticatedPUBLIC")},
        {badId, "Invalid <MessageId> xml tag on line " + line(badId, "<MessageId>") + ": \"urn:uuid:0b3c5f2e\""},
        {noPrivateId,
         "<AuthenticatedPrivate> xml attribute 'Id' expected on line " + line(noPrivateId, "<AuthenticatedPrivate")},
        {otherMethod, "Unsupported <SignatureMethod> Algorithm on line " + line(otherMethod, "SignatureMethod ")
                          + ": \"" + md5 + "\""},
        {with("<DCinemaSecurityMessage", "<Other><DCinemaSecurityMessage") + "</Other>",
         "<DCinemaSecurityMessage> xml tag expected"},
    };
    for (const Case &c : cases) {
        dbetm *etm = dbetm_new();
        EXPECT_EQ(dbetm_load_string(etm, c.text.c_str()), -1) << c.error;
        EXPECT_EQ(dbetm_get_error(etm), c.error);
        dbetm_free(etm);
    }
    // A prefixed root bound to the ETM namespace reads as SMPTE; no namespace as none.
    dbetm *etm = dbetm_new();
    EXPECT_STREQ(dbetm_get_error(etm), "");
    std::string prefixed = with("<DCinemaSecurityMessage\n", "<e:DCinemaSecurityMessage\n");
    prefixed.replace(prefixed.find("\txmlns="), 7, "\txmlns:e=");
    prefixed.replace(prefixed.rfind("</DCinemaSecurityMessage>"), 25, "</e:DCinemaSecurityMessage>");
    ASSERT_EQ(dbetm_load_string(etm, prefixed.c_str()), 0) << dbetm_get_error(etm);
    EXPECT_EQ(dbetm_get_flavour(etm), 2);
    dbcheck_list *results = dbcheck_list_new();
    std::string bare = with("\txmlns=\"" DCI_URI_ETM_SMPTE "\"", "");
    ASSERT_EQ(dbetm_load_string(etm, bare.c_str()), 0);
    EXPECT_EQ(dbetm_check(etm, results), 1);
    EXPECT_EQ(dbcheck_get_code(results, 0), DBCHECK_ETM_INVALID_NAMESPACE);
    dbcheck_list_free(results);
    dbetm_free(etm);
}

// Every refusal of a KDM leaves an error text that names its cause, with the
// line of the document where it stands.
TEST(KdmReader, RefusalsNameTheirCauseAndLine)
{
    const std::string smpteKdm = signedKdm(2, 1);
    const std::string interopKdm = signedKdm(1, 1);
    ASSERT_FALSE(smpteKdm.empty());
    ASSERT_FALSE(interopKdm.empty());
    // The line of the first occurrence of `what` at or after `after`.
    auto lineOf = [](const std::string &text, const std::string &what, const std::string &after = std::string()) {
        const size_t at = text.find(what, text.find(after));
        return std::to_string(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1);
    };
    auto changed = [](std::string text, const std::string &from, const std::string &to, const std::string &after) {
        const size_t at = text.find(from, text.find(after));
        text.replace(at, from.size(), to);
        return text;
    };
    auto without = [](std::string text, const std::string &start, const std::string &end) {
        const size_t a = text.find(start);
        text.erase(a, text.find(end, a) + end.size() - a);
        return text;
    };
    // The first element of that name given another text.
    auto withText = [](std::string text, const std::string &element, const std::string &content) {
        const size_t start = text.find("<" + element + ">") + element.size() + 2;
        text.replace(start, text.find("</" + element + ">", start) - start, content);
        return text;
    };
    const std::string smpteExtensions = "<KDMRequiredExtensions";
    struct Case {
        const char *what;
        std::string text;
        std::string error;
    };
    const std::string badCpl = withText(smpteKdm, "CompositionPlaylistId", "urn:uuid:0b3c5f2e");
    const std::string badKey = withText(smpteKdm, "KeyId", "urn:uuid:00030609-0c0f");
    const std::string undeclared = changed(smpteKdm, "ds:X509SerialNumber>", "dz:X509SerialNumber>", "<Recipient>");
    const std::string emptied =
        without(smpteKdm, "<KDMRequiredExtensions", "</KDMRequiredExtensions>\n    </RequiredExtensions>\n");
    const std::string twoExtensions =
        changed(smpteKdm, "</RequiredExtensions>\n", "</RequiredExtensions>\n    <RequiredExtensions/>\n", "");
    const Case cases[] = {
        {"RequiredExtensions twice", twoExtensions,
         "<RequiredExtensions> xml tag repeated on line " + lineOf(twoExtensions, "<RequiredExtensions/>")},
        {"CompositionPlaylistId", badCpl,
         "Invalid <CompositionPlaylistId> xml tag on line " + lineOf(badCpl, "<CompositionPlaylistId>")
             + ": \"urn:uuid:0b3c5f2e\""},
        {"Recipient", without(smpteKdm, "<Recipient>", "</Recipient>"),
         "<Recipient> xml tag expected in <KDMRequiredExtensions> on line " + lineOf(smpteKdm, smpteExtensions)},
        {"KeyId", badKey,
         "Invalid <KeyId> xml tag on line " + lineOf(badKey, "<KeyId>") + ": \"urn:uuid:00030609-0c0f\""},
        {"empty RequiredExtensions", changed(emptied, "<RequiredExtensions>", "<RequiredExtensions/>", ""),
         "Empty <RequiredExtensions> xml tag on line " + lineOf(emptied, "<RequiredExtensions>")},
        {"undeclared prefix in the extensions", undeclared,
         "Namespace prefix 'dz' of element dz:X509SerialNumber is not declared on line "
             + lineOf(undeclared, "<dz:X509SerialNumber>")},
        {"Interop KeyIdList", without(interopKdm, "<KeyIdList>", "</KeyIdList>"),
         "<KeyIdList> xml tag expected in <RequiredExtensions> on line " + lineOf(interopKdm, "<RequiredExtensions>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dbkdm *kdm = dbkdm_new();
        EXPECT_EQ(dbkdm_load_string(kdm, c.text.c_str()), -1);
        EXPECT_EQ(std::string(dbkdm_get_error(kdm)).substr(0, c.error.size()), c.error);
        dbkdm_free(kdm);
    }
}

// The line of the document on which `at` stands.
int lineAt(const std::string &text, size_t at)
{
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
}

// The first element `name` (as written, prefix included) at or after the
// first `after`, given a second time on a line of its own right after it;
// `copyLine` is the copy's line. "" when there is no such element.
std::string givenTwice(const std::string &text, const std::string &after, const std::string &name, int &copyLine)
{
    size_t start = text.find("<" + name, text.find(after));
    while (start != std::string::npos && std::string(" />").find(text[start + 1 + name.size()]) == std::string::npos)
        start = text.find("<" + name, start + 1);
    if (start == std::string::npos)
        return std::string();
    const size_t close = text.find('>', start);
    const size_t end = text[close - 1] == '/' ? close + 1 : text.find("</" + name + ">", start) + name.size() + 3;
    copyLine = lineAt(text, end) + 1;
    return std::string(text).insert(end, "\n" + text.substr(start, end - start));
}

// Every element that a KDM holds at most once, from the envelope to the
// recipient, the validity window and the key entries, is refused as
// repeated when a second one follows, with the line of the second: another
// reader might take the other copy (another window, recipient or device
// list, all signed). Elements that may repeat still read.
TEST(KdmReader, ElementsAllowedOnceAreRefusedWhenRepeated)
{
    struct Case {
        const char *after;
        const char *element; // as written
        bool smpteOnly;
    };
    const Case cases[] = {
        {"<AuthenticatedPublic", "AnnotationText", false},
        {"<AuthenticatedPublic", "NonCriticalExtensions", false},
        {"<RequiredExtensions", "KDMRequiredExtensions", true},
        {"<RequiredExtensions", "Recipient", false},
        {"<Recipient>", "X509IssuerSerial", false},
        {"<Recipient>", "ds:X509IssuerName", false},
        {"<Recipient>", "ds:X509SerialNumber", false},
        {"<Recipient>", "X509SubjectName", false},
        {"<RequiredExtensions", "CompositionPlaylistId", false},
        {"<RequiredExtensions", "ContentTitleText", false},
        {"<RequiredExtensions", "ContentKeysNotValidBefore", false},
        {"<RequiredExtensions", "ContentKeysNotValidAfter", false},
        {"<RequiredExtensions", "AuthorizedDeviceInfo", true},
        {"<AuthorizedDeviceInfo", "DeviceListIdentifier", true},
        {"<AuthorizedDeviceInfo", "DeviceList", true},
        {"<RequiredExtensions", "KeyIdList", false},
        {"<TypedKeyId", "KeyType", true},
        {"<TypedKeyId", "KeyId", true},
        {"<RequiredExtensions", "ForensicMarkFlagList", true},
        {"<AuthenticatedPrivate", "enc:EncryptionMethod", false},
        {"<AuthenticatedPrivate", "enc:CipherData", false},
        {"<AuthenticatedPrivate", "enc:CipherValue", false},
        {"<ds:SignedInfo", "ds:CanonicalizationMethod", false},
        {"<ds:SignedInfo", "ds:DigestMethod", false},
        {"<ds:SignedInfo", "ds:DigestValue", false},
        {"<ds:Signature", "ds:KeyInfo", false},
        {"<ds:KeyInfo", "ds:X509IssuerName", false},
    };
    for (const int flavour : {2, 1}) {
        const std::string good = signedKdm(flavour, 2);
        ASSERT_FALSE(good.empty());
        for (const Case &c : cases) {
            if (c.smpteOnly && flavour != 2)
                continue;
            SCOPED_TRACE(std::string(flavour == 2 ? "SMPTE " : "Interop ") + c.element + " after " + c.after);
            int line = 0;
            const std::string text = givenTwice(good, c.after, c.element, line);
            ASSERT_FALSE(text.empty());
            const char *colon = std::strchr(c.element, ':');
            const std::string name = colon != nullptr ? colon + 1 : c.element;
            Loaded read(text);
            EXPECT_EQ(read.rc, -1);
            EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)),
                      "<" + name + "> xml tag repeated on line " + std::to_string(line));
        }
    }
    // Elements of which the reader takes one that are absent from the
    // library's own KDMs.
    const std::string good = signedKdm(2, 2);
    struct Added {
        const char *after;
        const char *element;
    };
    const Added added[] = {{"</ContentTitleText>\n", "ContentAuthenticator"},
                           {"</DeviceList>\n", "DeviceListDescription"},
                           {"</enc:CipherData>\n", "enc:CarriedKeyName"}};
    for (const Added &a : added) {
        SCOPED_TRACE(a.element);
        std::string text = good;
        const std::string one = std::string("<") + a.element + ">x</" + a.element + ">\n";
        const size_t at = text.find(a.after) + std::strlen(a.after);
        text.insert(at, one + one);
        const char *colon = std::strchr(a.element, ':');
        Loaded read(text);
        EXPECT_EQ(read.rc, -1);
        EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)), "<" + std::string(colon != nullptr ? colon + 1 : a.element)
                                                              + "> xml tag repeated on line "
                                                              + std::to_string(lineAt(text, at) + 1));
        // Given once, it reads.
        text.erase(at, one.size());
        EXPECT_EQ(Loaded(text).rc, 0);
    }
    // A key entry's X509IssuerSerial, as other tools write it, holds its
    // name and its serial once, like the signature's.
    for (const char *element : {"X509IssuerName", "X509SerialNumber"}) {
        SCOPED_TRACE(std::string("key entry's ") + element);
        const std::string one = std::string("<") + element + ">1</" + element + ">\n";
        const std::string opening = "<KeyInfo><X509Data><X509IssuerSerial>\n";
        std::string text = good;
        const size_t at = text.find("<enc:CipherData>");
        text.insert(at, opening + one + one + "</X509IssuerSerial></X509Data></KeyInfo>\n");
        Loaded read(text);
        EXPECT_EQ(read.rc, -1);
        EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)),
                  "<" + std::string(element) + "> xml tag repeated on line " + std::to_string(lineAt(text, at) + 2));
    }
}

// A text that a refusal quotes is shown with its quotes, backslashes,
// line breaks, control and bidirectional formatting characters escaped, so
// that the message reads the same in a box or a log as in the document.
TEST(KdmReader, QuotedTextsShowTheirHiddenCharactersEscaped)
{
    const std::string good = signedKdm(2, 1);
    ASSERT_FALSE(good.empty());
    auto replaced = [&good](const std::string &from, const std::string &to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const size_t idAt = good.find("<MessageId>") + 11;
    const std::string id = good.substr(idAt, good.find("</MessageId>") - idAt);
    const std::string badId = replaced(id, "urn:uuid:\"\xE2\x80\xAE"
                                           "cba\\\n\xC2\x85\x09"
                                           "x");
    const std::string badMethod =
        replaced("Algorithm=\"" DCI_XMLSIG_RSA_SHA256_URI "\"", "Algorithm=\"http://x/rsa-md5\xE2\x81\xA6"
                                                                "exe.txt\"");
    const std::string badName = replaced("<ContentTitleText>", "<Content\xE2\x80\xAETitleText>");
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {badId, "Invalid <MessageId> xml tag on line " + std::to_string(lineAt(badId, badId.find("<MessageId>")))
                    + ": \"urn:uuid:\\\"\\u202Ecba\\\\\\n\\u0085\\tx\""},
        {badMethod, "Unsupported <SignatureMethod> Algorithm on line "
                        + std::to_string(lineAt(badMethod, badMethod.find("SignatureMethod ")))
                        + ": \"http://x/rsa-md5\\u2066exe.txt\""},
        {badName, "Element name 'Content\\u202ETitleText' is not a qualified XML name on line "
                      + std::to_string(lineAt(badName, badName.find("<Content\xE2\x80\xAE")))},
    };
    for (const Case &c : cases) {
        Loaded read(c.text);
        EXPECT_EQ(read.rc, -1);
        EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)), c.error);
    }
}

// A signed document is read up to DCI_XMLSIG_MAX_DOCUMENT bytes, from a text
// or a file, in UTF-8 or UTF-16; a larger one is refused before it is parsed,
// with the reason on the record, and is no KDM to the quick tests either.
// A UTF-16 document is read from its file only: a text that starts with a
// UTF-16 byte-order mark is refused without reading past its terminator.
TEST(KdmReader, DocumentsAboveTheSignedSizeAreRefused)
{
    const std::string kdm = signedKdm(2, 1);
    ASSERT_FALSE(kdm.empty());
    const size_t limit = DCI_XMLSIG_MAX_DOCUMENT;
    // Line feeds after the document element pad it to a size in bytes.
    auto padded = [&](size_t size) { return kdm + std::string(size - kdm.size(), '\n'); };
    auto padded16 = [&](size_t size) { return utf16Document(kdm + std::string((size - 2) / 2 - kdm.size(), '\n')); };
    const std::string tooLarge = "Document larger than " + std::to_string(limit) + " bytes";
    const std::string utf16Text = "UTF-16 text: read the document from its file";
    struct Case {
        const char *name;
        std::string bytes;
        bool reads;
        bool isUtf16;
    };
    const Case cases[] = {
        {"utf-8 at the limit", padded(limit), true, false},
        {"utf-8 above", padded(limit + 1), false, false},
        {"utf-16 at the limit", padded16(limit), true, true},
        {"utf-16 above", padded16(limit + 2), false, true},
    };
    for (const Case &c : cases) {
        const std::string path = certtest::writeFile("large_kdm.xml", c.bytes);
        dbkdm *read = dbkdm_new();
        const std::string sizeError = c.reads ? "" : tooLarge;
        auto expectRead = [&](int rc, const char *loader, bool reads, const std::string &error) {
            EXPECT_EQ(rc, reads ? 0 : -1) << c.name << ", " << loader;
            EXPECT_EQ(dbkdm_get_error(read), error) << c.name << ", " << loader;
            EXPECT_EQ(dbkdm_get_key_count(read), reads ? 1 : 0) << c.name << ", " << loader;
        };
        const auto text = exactText(c.bytes);
        expectRead(dbkdm_load_string(read, text.get()), "text", c.reads && !c.isUtf16,
                   c.isUtf16 ? utf16Text : sizeError);
        FILE *file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        expectRead(dbkdm_load_file(read, file), "file", c.reads, sizeError);
        std::fclose(file);
        dbkdm_free(read);
        if (!c.reads) {
            EXPECT_EQ(dbkdm_sniff_string(c.bytes.c_str(), static_cast<int>(c.bytes.size())), 0) << c.name;
            EXPECT_EQ(dbkdm_sniff_file(path.c_str()), 0) << c.name;
        }
    }
}

// A KDM whose NonCriticalExtensions hold `elements` empty elements "p:a" at
// their top, the prefix bound on the document element to `uri`: each
// element's text carries the declaration.
std::string underOneNamespace(const std::string &kdm, int elements, const std::string &uri)
{
    std::string text = kdm;
    EXPECT_TRUE(declareOn(text, "DCinemaSecurityMessage", " xmlns:p=\"" + uri + "\""));
    const std::string empty = "<NonCriticalExtensions/>";
    std::string list;
    list.reserve(static_cast<size_t>(elements) * 6);
    for (int i = 0; i < elements; ++i)
        list += "<p:a/>";
    text.replace(text.find(empty), empty.size(), "<NonCriticalExtensions>" + list + "</NonCriticalExtensions>");
    return text;
}

// The namespace declarations the top elements of an extension carry are
// counted by what they add to its text, and a document whose declarations
// pass the bound is refused before they cost anything: a 1 MiB namespace
// carried by 400,000 elements would take hundreds of GiB. Each document is
// read in a child under a limit of the address space 16 times the largest
// document above what the child takes, within which the costliest text that
// stays within the bound (a short declaration on as many elements as it
// allows) is read whole.
TEST(KdmReader, NamespaceDeclarationsCarriedIntoTheExtensionsAreBounded)
{
    const std::string kdm = signedKdm(2, 1);
    ASSERT_FALSE(kdm.empty());
    constexpr qint64 kBudget = qint64(16) * DCI_XMLSIG_MAX_DOCUMENT;
    // As many elements as the bound allows each carrying a declaration of a
    // one-letter prefix and namespace, then one more.
    const std::string uri = "x";
    const std::string declaration = " xmlns:p=\"" + uri + "\"";
    const int atBound = static_cast<int>(zovadu::kCarriedDeclarationsMax / declaration.size());
    auto refusal = [](const std::string &text) {
        const size_t at = text.find("<NonCriticalExtensions>");
        return "<NonCriticalExtensions> xml tag on line " + std::to_string(lineAt(text, at))
               + ": namespace declarations of its elements larger than "
               + std::to_string(zovadu::kCarriedDeclarationsMax) + " bytes";
    };
    struct Case {
        const char *name;
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"a 1 MiB namespace carried by 400,000 elements", underOneNamespace(kdm, 400000, std::string(1 << 20, 'u')),
         false},
        {"as many declarations as the bound allows", underOneNamespace(kdm, atBound, uri), true},
        {"one element more", underOneNamespace(kdm, atBound + 1, uri), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.text.size(), DCI_XMLSIG_MAX_DOCUMENT);
        const ChildRun run = runInChild(
            [] {
                const qint64 now = procSelfField("status", "VmSize:") * 1024;
                const struct rlimit limit = {rlim_t(now + kBudget), rlim_t(now + kBudget)};
                return now > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0 ? QString() : QStringLiteral("no limit set");
            },
            [&] {
                dbkdm *read = dbkdm_new();
                const int rc = dbkdm_load_string(read, c.text.c_str());
                QString report;
                if (c.reads) {
                    const char *carried = dbetm_get_noncritical_extensions(read);
                    const std::string first = "<p:a" + declaration + "/>";
                    if (rc != 0 || dbkdm_get_key_count(read) != 1 || carried == nullptr
                        || std::strlen(carried) != static_cast<size_t>(atBound) * first.size()
                        || std::strncmp(carried, first.c_str(), first.size()) != 0)
                        report = QStringLiteral("not read with every declaration carried: %1")
                                     .arg(QString::fromUtf8(dbkdm_get_error(read)));
                } else if (rc != -1 || dbkdm_get_error(read) != refusal(c.text)) {
                    report = QStringLiteral("not refused: %1").arg(QString::fromUtf8(dbkdm_get_error(read)));
                }
                dbkdm_free(read);
                return report;
            },
            kChildTimeoutMs);
        ASSERT_TRUE(run.ran) << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
    }
}

// The text kept of an extension reads on its own: each element at its top
// carries the declarations of the prefixes it and its content use, from
// the document element or the extension element, unless it makes them
// itself, and the default namespace (declared empty where none is in
// scope); each as the plain writer writes attributes, escaped, parted from
// the one before by a blank, or by a line feed where the line would pass
// the wrap column. Comments and text between the elements stay.
TEST(KdmReader, AnExtensionsTextCarriesTheDeclarationsItsElementsNeed)
{
    const std::string kdm = signedKdm(2, 1);
    ASSERT_FALSE(kdm.empty());
    const std::string odd = "urn:a&amp;b&lt;c&quot;d&apos;e&#9;f";
    const std::string longer = "urn:" + std::string(60, 'l');
    struct Case {
        const char *name;
        std::string onRoot;
        std::string onExtension;
        std::string content;
        const char *text;
    };
    const Case cases[] = {
        {"a prefix of the root with escapes, one declared on the element", " xmlns:p=\"" + odd + "\"", "",
         "<p:a/> <!-- x --> <p:b xmlns:q=\"urn:q\" q:x=\"1\"/>",
         "<p:a xmlns:p=\"urn:a&amp;b&lt;c&quot;d&apos;e&#x9;f\"/>  <p:b xmlns:q=\"urn:q\" q:x=\"1\"\n"
         "xmlns:p=\"urn:a&amp;b&lt;c&quot;d&apos;e&#x9;f\"/>"},
        {"long namespaces past the wrap column, the default namespace", " xmlns:p=\"" + longer + "\"",
         " xmlns:r=\"" + longer + "\"", "<p:a r:y=\"2\"><c/></p:a><p:b/>",
         "<p:a r:y=\"2\" xmlns=\"http://www.smpte-ra.org/schemas/430-3/2006/ETM\"\n"
         "xmlns:p=\"urn:llllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\"\n"
         "xmlns:r=\"urn:llllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\"><c/></p:a><p:b\n"
         "xmlns:p=\"urn:llllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\"/>"},
        {"no default namespace in scope", "", " xmlns=\"\"", "<c><d/></c>", "<c xmlns=\"\"><d/></c>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kdm;
        if (!c.onRoot.empty()) {
            ASSERT_TRUE(declareOn(text, "DCinemaSecurityMessage", c.onRoot));
        }
        const std::string empty = "<NonCriticalExtensions/>";
        text.replace(text.find(empty), empty.size(),
                     "<NonCriticalExtensions" + c.onExtension + ">" + c.content + "</NonCriticalExtensions>");
        Loaded read(text);
        ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
        const char *carried = dbetm_get_noncritical_extensions(read.kdm);
        EXPECT_EQ(carried != nullptr ? carried : "", std::string(c.text));
    }
}

TEST(KdmSniff, TextsAndFiles)
{
    const std::string kdm = signedKdm(1, 1);
    EXPECT_EQ(dbkdm_sniff_string(kdm.c_str(), static_cast<int>(kdm.size())), 1);
    const std::string withMark = "\xEF\xBB\xBF\n\n  " + kdm;
    EXPECT_EQ(dbkdm_sniff_string(withMark.c_str(), static_cast<int>(withMark.size())), 1);
    EXPECT_EQ(dbkdm_sniff_string(kdm.c_str(), 255), 0);
    const std::string path = certtest::writeFile("sniff.xml", withMark);
    EXPECT_EQ(dbkdm_sniff_file(path.c_str()), 1);
    EXPECT_EQ(dbetm_sniff(path.c_str()), 1);
    const std::string other = certtest::writeFile("other.xml", "<?xml version=\"1.0\"?>\n<!-- c -->\n<Other>"
                                                               "                                 </Other>");
    EXPECT_EQ(dbetm_sniff(other.c_str()), 0);
    EXPECT_EQ(dbkdm_sniff_file(certtest::workDir().c_str()), 0);
}

// The sniff looks for the bytes "<?xml": it passes over blanks before them
// that the loader refuses, and takes no text in UTF-16, though the loader
// reads one from its file.
TEST(KdmSniff, SniffAndLoaderDifferOnBlanksAndUtf16)
{
    const std::string kdm = signedKdm(1, 1);
    const std::string blanks = "\xEF\xBB\xBF\n\n  " + kdm;
    EXPECT_EQ(dbkdm_sniff_string(blanks.c_str(), static_cast<int>(blanks.size())), 1);
    static std::string s_xmlMessage;
    dci_xml_set_error_callback([](const char *message) { s_xmlMessage = message; });
    dbkdm *read = dbkdm_new();
    EXPECT_EQ(dbkdm_load_string(read, blanks.c_str()), -1);
    dci_xml_set_error_callback(nullptr);
    EXPECT_EQ(s_xmlMessage, "XML declaration not at the start of the document on line 3!");

    const struct {
        const char *name;
        std::string bytes;
        bool loads; // from its file
    } texts[] = {
        {"UTF-16LE", utf16Document(kdm), true},
        {"UTF-16BE", utf16Document(kdm, ByteOrder::Big), true},
        {"UTF-16LE mark before UTF-8", "\xFF\xFE" + kdm, false},
        {"UTF-16BE mark and a blank before UTF-8", "\xFE\xFF " + kdm, false},
        {"both marks before UTF-8", "\xEF\xBB\xBF\xFF\xFE" + kdm, false},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(dbkdm_sniff_string(t.bytes.c_str(), static_cast<int>(t.bytes.size())), 0) << t.name;
        const std::string path = certtest::writeFile("sniff16.xml", t.bytes);
        EXPECT_EQ(dbkdm_sniff_file(path.c_str()), 0) << t.name;
        FILE *file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(dbkdm_load_file(read, file), t.loads ? 0 : -1) << t.name;
        std::fclose(file);
    }
    dbkdm_free(read);
}

TEST(KdmTrust, PinnedRootAndGuardedFolders)
{
    const Chains &c = chains();
    const std::string base = certtest::workDir() + "/trust";
    const std::string sub = base + "/kdm/trusted/sub";
    ASSERT_EQ(certtest::shell("mkdir -p '" + sub + "' '" + base + "/all/revoked' && chmod 755 '" + base + "'"), "");
    auto save = [&](const std::string &path, const dbcert *cert, mode_t mode) {
        ASSERT_EQ(dbcert_save_pem_path(cert, path.c_str()), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    save(sub + "/ca.PEM", c.signerMid.cert, 0644);
    save(sub + "/.hidden.pem", c.signerRoot.cert, 0644);
    save(sub + "/open.pem", c.recipientRoot.cert, 0666);
    save(base + "/all/revoked/r.crt", c.recipient.cert, 0644);
    ASSERT_EQ(dbkdm_set_trust_base(base.c_str()), 0);

    const std::string root = certtest::workDir() + "/pinned_root.pem";
    save(root, c.signerRoot.cert, 0644);
    const std::string bytes = certtest::readFile(root);
    unsigned char digest[32];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
    std::string pin;
    char hex[3];
    for (unsigned char b : digest) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        pin += hex;
    }
    std::string wrongPin = pin;
    wrongPin[0] = wrongPin[0] == '0' ? '1' : '0';
    EXPECT_EQ(dbkdm_builtin_ok(root.c_str(), pin.c_str()), 1);
    EXPECT_EQ(dbkdm_builtin_ok(root.c_str(), wrongPin.c_str()), 0);
    EXPECT_EQ(dbkdm_set_trust_root(root.c_str(), "abc"), -1);

    struct Case {
        const std::string *pin;
        int trusted;
    };
    for (const Case &t : {Case{&pin, 2}, Case{&wrongPin, 1}}) {
        ASSERT_EQ(dbkdm_set_trust_root(root.c_str(), t.pin->c_str()), 0);
        dbcert_list *trusted = dbkdm_trusted_list();
        EXPECT_EQ(dbcert_count(trusted), t.trusted);
        dbcert_list_free(trusted);
    }
    dbcert_list *revoked = dbkdm_revoked_list();
    EXPECT_EQ(dbcert_count(revoked), 1);
    dbcert_list_free(revoked);
    // A folder that others may write is not used at all.
    ASSERT_EQ(::chmod((base + "/all/revoked").c_str(), 0777), 0);
    revoked = dbkdm_revoked_list();
    EXPECT_EQ(dbcert_count(revoked), 0);
    dbcert_list_free(revoked);

    EXPECT_EQ(dbkdm_set_trust_root(nullptr, nullptr), 0);
    EXPECT_EQ(dbkdm_set_trust_base(nullptr), 0);
    dbcert_list *none = dbkdm_trusted_list();
    EXPECT_EQ(dbcert_count(none), 0);
    dbcert_list_free(none);
}

TEST(KdmTrust, IssuersNamingEachOtherEndAsUnknownIssuer)
{
    using namespace certtest;
    const MutualIssuers issuers = mutualIssuers();
    dbcert_list *pool = dbcert_list_new(nullptr);
    dbcert *first = dbcert_add_x509(pool, X509_dup(issuers.alpha.get()));
    ASSERT_NE(dbcert_add_x509(pool, X509_dup(issuers.beta.get())), nullptr);
    dbcheck_list *results = dbcheck_list_new();
    dbcert_check_chain(pool, first, 2, 1, results, 0);
    bool unknown = false;
    for (uint32_t i = 0; i < dbcheck_count(results); ++i)
        unknown = unknown || dbcheck_get_code(results, i) == DBCHECK_ETM_UNKNOWN_ISSUER;
    EXPECT_TRUE(unknown);
    dbcheck_list_free(results);
    dbcert_list_free(pool);
}

} // namespace
