// Elements the schemas allow at most once (SMPTE ST 430-3 and ST 430-1, the
// Interop KDM, XML Signature, XML Encryption): each one given twice, in every
// kind of document the library reads, is refused at the second copy's line.
// A copy inside a signed part is signed by xmlsec1, so that the document
// is genuine but for what it holds twice. Elements of a vendor's namespace
// in NonCriticalExtensions are held to nothing.
#include "kdm_chain.h"

#include <zovadu/dbetm.h>
#include "dbetm_held_once.h"
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kdmtest;

namespace {

// One element of the schemas and a child it may hold once, each with the
// prefix a new copy is written with ("" for the document's own namespace).
struct Row {
    const char *parentPrefix;
    const char *parent;
    const char *childPrefix;
    const char *child;
    bool kdmOnly;
};

// clang-format off
const Row kRows[] = {
    // SMPTE ST 430-3.
    {"", "DCinemaSecurityMessage", "", "AuthenticatedPublic", false},
    {"", "DCinemaSecurityMessage", "", "AuthenticatedPrivate", false},
    {"", "DCinemaSecurityMessage", "ds:", "Signature", false},
    {"", "AuthenticatedPublic", "", "MessageId", false},
    {"", "AuthenticatedPublic", "", "MessageType", false},
    {"", "AuthenticatedPublic", "", "AnnotationText", false},
    {"", "AuthenticatedPublic", "", "IssueDate", false},
    {"", "AuthenticatedPublic", "", "Signer", false},
    {"", "AuthenticatedPublic", "", "RequiredExtensions", false},
    {"", "AuthenticatedPublic", "", "NonCriticalExtensions", false},
    {"", "Signer", "ds:", "X509IssuerName", false},
    {"", "Signer", "ds:", "X509SerialNumber", false},
    // What a KDM's RequiredExtensions holds: the SMPTE element, or the
    // Interop KDM's elements themselves.
    {"", "RequiredExtensions", "", "KDMRequiredExtensions", true},
    {"", "RequiredExtensions", "", "Recipient", true},
    {"", "RequiredExtensions", "", "CompositionPlaylistId", true},
    {"", "RequiredExtensions", "", "ContentTitleText", true},
    {"", "RequiredExtensions", "", "ContentAuthenticator", true},
    {"", "RequiredExtensions", "", "ContentKeysNotValidBefore", true},
    {"", "RequiredExtensions", "", "ContentKeysNotValidAfter", true},
    {"", "RequiredExtensions", "", "AuthorizedDeviceInfo", true},
    {"", "RequiredExtensions", "", "KeyIdList", true},
    {"", "RequiredExtensions", "", "ForensicMarkFlagList", true},
    // SMPTE ST 430-1.
    {"", "KDMRequiredExtensions", "", "Recipient", true},
    {"", "KDMRequiredExtensions", "", "CompositionPlaylistId", true},
    {"", "KDMRequiredExtensions", "", "ContentAuthenticator", true},
    {"", "KDMRequiredExtensions", "", "ContentTitleText", true},
    {"", "KDMRequiredExtensions", "", "ContentKeysNotValidBefore", true},
    {"", "KDMRequiredExtensions", "", "ContentKeysNotValidAfter", true},
    {"", "KDMRequiredExtensions", "", "AuthorizedDeviceInfo", true},
    {"", "KDMRequiredExtensions", "", "KeyIdList", true},
    {"", "KDMRequiredExtensions", "", "ForensicMarkFlagList", true},
    {"", "Recipient", "", "X509IssuerSerial", true},
    {"", "Recipient", "", "X509SubjectName", true},
    {"", "AuthorizedDeviceInfo", "", "DeviceListIdentifier", true},
    {"", "AuthorizedDeviceInfo", "", "DeviceListDescription", true},
    {"", "AuthorizedDeviceInfo", "", "DeviceList", true},
    {"", "TypedKeyId", "", "KeyType", true},
    {"", "TypedKeyId", "", "KeyId", true},
    // XML Signature.
    {"ds:", "Signature", "ds:", "SignedInfo", false},
    {"ds:", "Signature", "ds:", "SignatureValue", false},
    {"ds:", "Signature", "ds:", "KeyInfo", false},
    {"ds:", "SignedInfo", "ds:", "CanonicalizationMethod", false},
    {"ds:", "SignedInfo", "ds:", "SignatureMethod", false},
    {"ds:", "SignatureMethod", "ds:", "HMACOutputLength", false},
    {"ds:", "Reference", "ds:", "Transforms", false},
    {"ds:", "Reference", "ds:", "DigestMethod", false},
    {"ds:", "Reference", "ds:", "DigestValue", false},
    {"ds:", "KeyValue", "ds:", "DSAKeyValue", false},
    {"ds:", "KeyValue", "ds:", "RSAKeyValue", false},
    {"ds:", "DSAKeyValue", "ds:", "P", false},
    {"ds:", "DSAKeyValue", "ds:", "Q", false},
    {"ds:", "DSAKeyValue", "ds:", "G", false},
    {"ds:", "DSAKeyValue", "ds:", "Y", false},
    {"ds:", "DSAKeyValue", "ds:", "J", false},
    {"ds:", "DSAKeyValue", "ds:", "Seed", false},
    {"ds:", "DSAKeyValue", "ds:", "PgenCounter", false},
    {"ds:", "RSAKeyValue", "ds:", "Modulus", false},
    {"ds:", "RSAKeyValue", "ds:", "Exponent", false},
    {"ds:", "RetrievalMethod", "ds:", "Transforms", false},
    {"ds:", "X509IssuerSerial", "ds:", "X509IssuerName", false},
    {"ds:", "X509IssuerSerial", "ds:", "X509SerialNumber", false},
    {"ds:", "PGPData", "ds:", "PGPKeyID", false},
    {"ds:", "PGPData", "ds:", "PGPKeyPacket", false},
    // XML Encryption.
    {"enc:", "EncryptedKey", "enc:", "EncryptionMethod", false},
    {"enc:", "EncryptedKey", "ds:", "KeyInfo", false},
    {"enc:", "EncryptedKey", "enc:", "CipherData", false},
    {"enc:", "EncryptedKey", "enc:", "EncryptionProperties", false},
    {"enc:", "EncryptedKey", "enc:", "ReferenceList", false},
    {"enc:", "EncryptedKey", "enc:", "CarriedKeyName", false},
    {"enc:", "EncryptedData", "enc:", "EncryptionMethod", false},
    {"enc:", "EncryptedData", "ds:", "KeyInfo", false},
    {"enc:", "EncryptedData", "enc:", "CipherData", false},
    {"enc:", "EncryptedData", "enc:", "EncryptionProperties", false},
    {"enc:", "EncryptionMethod", "enc:", "KeySize", false},
    {"enc:", "EncryptionMethod", "enc:", "OAEPparams", false},
    {"enc:", "CipherData", "enc:", "CipherValue", false},
    {"enc:", "CipherData", "enc:", "CipherReference", false},
    {"enc:", "CipherReference", "enc:", "Transforms", false},
    {"enc:", "AgreementMethod", "enc:", "KA-Nonce", false},
    {"enc:", "AgreementMethod", "enc:", "OriginatorKeyInfo", false},
    {"enc:", "AgreementMethod", "enc:", "RecipientKeyInfo", false},
};
// clang-format on

// Where an element that a document lacks may stand: its parent in the
// schemas, with that parent's prefix.
const std::map<std::string, std::pair<std::string, std::string>> kPlaceOf = {
    {"KDMRequiredExtensions", {"", "RequiredExtensions"}},
    {"AuthorizedDeviceInfo", {"", "RequiredExtensions"}},
    {"TypedKeyId", {"", "KeyIdList"}},
    {"X509IssuerSerial", {"ds:", "X509Data"}},
    {"KeyValue", {"ds:", "KeyInfo"}},
    {"DSAKeyValue", {"ds:", "KeyValue"}},
    {"RSAKeyValue", {"ds:", "KeyValue"}},
    {"RetrievalMethod", {"ds:", "KeyInfo"}},
    {"PGPData", {"ds:", "KeyInfo"}},
    {"AgreementMethod", {"ds:", "KeyInfo"}},
    {"Object", {"ds:", "Signature"}},
    {"EncryptedData", {"ds:", "Object"}},
    {"CipherReference", {"enc:", "CipherData"}},
};

// Marks the second copy, so that its line is found after xmlsec1 wrote the
// document out again.
const char kMark[] = "<!--second-->";

std::string localName(const std::string &name)
{
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// An element of the text: where its start tag begins, where it ends (after
// its end tag) and its name as written.
struct Element {
    size_t start = std::string::npos;
    size_t end = std::string::npos;
    std::string name;
    bool empty = false; // written as <name/>
};

size_t tagEnd(const std::string &text, size_t at)
{
    return text.find('>', at) + 1;
}

Element elementAt(const std::string &text, size_t at)
{
    Element e;
    e.start = at;
    e.name = text.substr(at + 1, text.find_first_of(" \t\r\n/>", at + 1) - at - 1);
    size_t pos = tagEnd(text, at);
    e.empty = text[pos - 2] == '/';
    for (int depth = e.empty ? 0 : 1; depth > 0;) {
        pos = text.find('<', pos);
        if (text.compare(pos, 4, "<!--") == 0) {
            pos = text.find("-->", pos) + 3;
            continue;
        }
        const size_t next = tagEnd(text, pos);
        if (text[pos + 1] == '/')
            --depth;
        else if (text[next - 2] != '/')
            ++depth;
        pos = next;
    }
    e.end = pos;
    return e;
}

// The first element of that local name in the text.
Element firstNamed(const std::string &text, const std::string &name)
{
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const char next = text[at + 1];
        if (next == '/' || next == '!' || next == '?')
            continue;
        Element e = elementAt(text, at);
        if (localName(e.name) == name)
            return e;
    }
    return Element();
}

std::vector<Element> childrenOf(const std::string &text, const Element &parent)
{
    std::vector<Element> children;
    if (parent.empty)
        return children;
    for (size_t pos = tagEnd(text, parent.start);;) {
        pos = text.find('<', pos);
        if (text.compare(pos, 4, "<!--") == 0) {
            pos = text.find("-->", pos) + 3;
            continue;
        }
        if (text[pos + 1] == '/')
            return children;
        children.push_back(elementAt(text, pos));
        pos = children.back().end;
    }
}

// Puts `content` first into the element (opening one written empty).
void insertInto(std::string &text, const Element &e, const std::string &content)
{
    if (!e.empty) {
        text.insert(tagEnd(text, e.start), content);
        return;
    }
    const size_t slash = tagEnd(text, e.start) - 2;
    text.replace(slash, 2, ">" + content + "</" + e.name + ">");
}

// Puts `content` into the first element of that name, or into a new one
// where the schemas place it. False when there is no such place.
bool placeInto(std::string &text, const std::string &prefix, const std::string &name, const std::string &content)
{
    const Element e = firstNamed(text, name);
    if (e.start != std::string::npos) {
        insertInto(text, e, content);
        return true;
    }
    const auto place = kPlaceOf.find(name);
    if (place == kPlaceOf.end())
        return false;
    return placeInto(text, place->second.first, place->second.second,
                     "<" + prefix + name + ">" + content + "</" + prefix + name + ">");
}

// The text with the row's child given twice in the first element of the
// row's parent: the child it holds copied right after itself, else two new
// ones. "" when the document has no place for the parent.
std::string givenTwice(std::string text, const Row &row)
{
    const Element parent = firstNamed(text, row.parent);
    if (parent.start != std::string::npos) {
        for (const Element &child : childrenOf(text, parent)) {
            if (localName(child.name) != row.child)
                continue;
            text.insert(child.end, "\n" + std::string(kMark) + text.substr(child.start, child.end - child.start));
            return text;
        }
    }
    const std::string copy = std::string("<") + row.childPrefix + row.child + "/>";
    return placeInto(text, row.parentPrefix, row.parent, "\n" + copy + "\n" + kMark + copy) ? text : std::string();
}

int lineOf(const std::string &text, size_t at)
{
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
}

// True when the mark stands inside one of the two signed parts.
bool insideSignedPart(const std::string &text)
{
    const size_t mark = text.find(kMark);
    for (const char *part : {"AuthenticatedPublic", "AuthenticatedPrivate"}) {
        const Element e = firstNamed(text, part);
        if (mark > e.start && mark < e.end)
            return true;
    }
    return false;
}

// A plain ETM: the SMPTE KDM's template with another message type and no
// extensions.
std::string etmTemplate()
{
    std::string text = rootDeclaredTemplate(2, 2);
    const size_t type = text.find("<MessageType>") + 13;
    text.replace(type, text.find("</MessageType>") - type, "http://www.example.com/etm#test");
    const Element extensions = firstNamed(text, "RequiredExtensions");
    text.replace(extensions.start, extensions.end - extensions.start, "<RequiredExtensions/>");
    return text;
}

struct Kind {
    const char *name;
    bool kdm;
    std::string unsignedText;
};

int load(const Kind &kind, const std::string &text, std::string &error)
{
    if (kind.kdm) {
        Loaded read(text);
        error = dbkdm_get_error(read.kdm);
        return read.rc;
    }
    dbetm *etm = dbetm_new();
    const int rc = dbetm_load_string(etm, text.c_str());
    error = dbetm_get_error(etm);
    dbetm_free(etm);
    return rc;
}

// The test's rows are the library's list, no more and no less.
TEST(HeldOnce, TheReadersListIsTheSchemasList)
{
    std::set<std::pair<std::string, std::string>> rows;
    for (const Row &row : kRows)
        rows.emplace(row.parent, row.child);
    std::set<std::pair<std::string, std::string>> listed;
    for (size_t i = 0; i < zovadu::kHeldOnceCount; ++i) {
        const zovadu::HeldOnce &entry = zovadu::kHeldOnce[i];
        for (int c = 0; c < zovadu::HeldOnce::kMaxChildren && entry.children[c] != nullptr; ++c)
            listed.emplace(entry.parent, entry.children[c]);
    }
    EXPECT_EQ(listed, rows);
}

// Every row, in an SMPTE KDM, an Interop KDM and a plain ETM: the child
// given twice in its parent (the parent made where a document lacks it) is
// refused at the second copy's line, before anything else is read.
TEST(HeldOnce, EveryElementTheSchemasAllowOnceIsRefusedAtItsSecondCopy)
{
    const Kind kinds[] = {{"SMPTE KDM", true, rootDeclaredTemplate(2, 2)},
                          {"Interop KDM", true, rootDeclaredTemplate(1, 2)},
                          {"ETM", false, etmTemplate()}};
    struct Case {
        const Kind *kind;
        const Row *row;
        std::string text;
        bool toSign;
    };
    std::vector<Case> cases;
    for (const Kind &kind : kinds) {
        ASSERT_FALSE(kind.unsignedText.empty());
        cases.push_back({&kind, nullptr, kind.unsignedText, true});
        for (const Row &row : kRows) {
            if (row.kdmOnly && !kind.kdm)
                continue;
            const std::string text = givenTwice(kind.unsignedText, row);
            ASSERT_FALSE(text.empty()) << kind.name << ": " << row.parent << " " << row.child;
            cases.push_back({&kind, &row, text, insideSignedPart(text)});
        }
    }
    std::vector<std::string> toSign;
    for (const Case &c : cases)
        if (c.toSign)
            toSign.push_back(c.text);
    const std::vector<std::string> signedTexts = xmlsecSignedAll(toSign);
    size_t next = 0;
    const std::string *signedKind = nullptr;
    for (Case &c : cases) {
        if (c.toSign)
            c.text = signedTexts[next++];
        std::string error;
        if (c.row == nullptr) {
            // The document as it is reads; the rows outside the signed
            // parts are doubled in it.
            ASSERT_EQ(load(*c.kind, c.text, error), 0) << c.kind->name << ": " << error;
            signedKind = &c.text;
            continue;
        }
        SCOPED_TRACE(std::string(c.kind->name) + ": " + c.row->parent + " holding " + c.row->child + " twice");
        if (!c.toSign)
            c.text = givenTwice(*signedKind, *c.row);
        ASSERT_FALSE(c.text.empty());
        EXPECT_EQ(load(*c.kind, c.text, error), -1);
        EXPECT_EQ(error, "<" + std::string(c.row->child) + "> xml tag repeated on line "
                             + std::to_string(lineOf(c.text, c.text.find(kMark))));
    }
}

// A vendor's extension in NonCriticalExtensions, of a namespace of its
// own, holds its own elements as often as it likes, also those named like
// an element the standards hold once: bound to a prefix declared on it, to
// one declared on the document element, or to the default namespace.
// SMPTE and Interop KDMs holding one, signed by xmlsec1 (which verifies
// them), read, check clean and decrypt. An element of the standards' own
// namespace in the same place is still held once.
TEST(HeldOnce, AVendorsElementsAreHeldToNothing)
{
    const std::string vendor = "urn:example:vendor:kdm-extras";
    const std::string declared = " xmlns:v=\"" + vendor + "\"";
    // Vendors' namespaces holding a standard's host name, and one that
    // differs from XML Signature's in letter case only.
    const auto withHost = [](const std::string &uri) {
        return "<v:Reference xmlns:v=\"" + uri
               + "\"><v:DigestValue>a</v:DigestValue><v:DigestValue>b</v:DigestValue></v:Reference>";
    };
    struct Case {
        const char *name;
        std::string extension;
        bool declaredOnTheRoot;
        const char *repeated; // NULL: read
    };
    const Case cases[] = {
        {"a Reference with two DigestValues",
         "<v:Reference" + declared + "><v:DigestValue>a</v:DigestValue><v:DigestValue>b</v:DigestValue></v:Reference>",
         false, nullptr},
        {"a Recipient with two X509SubjectNames",
         "<v:Recipient" + declared
             + "><v:X509SubjectName>CN=a</v:X509SubjectName><v:X509SubjectName>CN=b</v:X509SubjectName></v:Recipient>",
         false, nullptr},
        {"a TypedKeyId with two KeyIds, the prefix declared on the document element",
         "<v:TypedKeyId><v:KeyId>a</v:KeyId><v:KeyId>b</v:KeyId></v:TypedKeyId>", true, nullptr},
        {"a Signer with two X509IssuerNames in the default namespace",
         "<Signer xmlns=\"" + vendor
             + "\"><X509IssuerName>a</X509IssuerName><X509IssuerName>b</X509IssuerName></Signer>",
         false, nullptr},
        {"a Reference with two DigestValues, of a namespace on a host below the SMPTE one",
         withHost("http://www.smpte-ra.org.example.net/kdm-extras"), false, nullptr},
        {"a Reference with two DigestValues, of a namespace naming the Interop host",
         withHost("urn:example:vendor:mirror-of-www.digicine.com"), false, nullptr},
        {"a Reference with two DigestValues, of a namespace on this library's host",
         withHost("http://zovadu.lumoraeditor.invalid/vendor-extras"), false, nullptr},
        {"a Reference with two DigestValues, of XML Signature's namespace in capitals",
         withHost("HTTP://WWW.W3.ORG/2000/09/XMLDSIG#"), false, nullptr},
        {"XML Signature's Reference with two DigestValues",
         "<ds:Reference><ds:DigestValue>YQ==</ds:DigestValue>" + std::string(kMark)
             + "<ds:DigestValue>Yg==</ds:DigestValue></ds:Reference>",
         false, "DigestValue"},
    };
    std::vector<std::string> templates;
    const std::string empty = "<NonCriticalExtensions/>";
    for (const int flavour : {2, 1}) {
        const std::string base = rootDeclaredTemplate(flavour, 2);
        const size_t at = base.find(empty);
        ASSERT_NE(at, std::string::npos);
        for (const Case &c : cases) {
            std::string text = base;
            text.replace(at, empty.size(), "<NonCriticalExtensions>" + c.extension + "</NonCriticalExtensions>");
            if (c.declaredOnTheRoot) {
                ASSERT_TRUE(declareOn(text, "DCinemaSecurityMessage", declared));
            }
            templates.push_back(text);
        }
    }
    const std::vector<std::string> signedTexts = xmlsecSignedAll(templates);
    size_t next = 0;
    for (const int flavour : {2, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(flavour == 2 ? "SMPTE: " : "Interop: ") + c.name);
            const std::string &text = signedTexts[next++];
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(xmlsecVerifies(text));
            Loaded read(text);
            if (c.repeated != nullptr) {
                EXPECT_EQ(read.rc, -1);
                EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)), "<" + std::string(c.repeated)
                                                                      + "> xml tag repeated on line "
                                                                      + std::to_string(lineOf(text, text.find(kMark))));
                continue;
            }
            ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
            EXPECT_EQ(read.check(), std::vector<int>{});
            EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, chains().recipient.key), 2);
        }
    }
}

// A key entry naming its recipient in one KeyInfo and another issuer in a
// second, signed and verified by xmlsec1, is refused whichever comes first:
// another reader might take the other one. The second KeyInfo counts in any
// namespace, as the reader takes a KeyInfo by its name: XML Signature's,
// another one as the default namespace, the ds prefix bound anew to another
// one, or one that differs from XML Signature's by a character.
TEST(HeldOnce, AKeyEntryWithTwoKeyInfosIsRefusedInEitherOrder)
{
    const std::string recipient = "<ds:KeyInfo><ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>"
                                  + std::string(dbcert_get_issuer(chains().recipient.cert))
                                  + "</ds:X509IssuerName><ds:X509SerialNumber>5</ds:X509SerialNumber>"
                                    "</ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>";
    const auto other = [](const std::string &prefix, const std::string &declaration) {
        const std::string p = prefix.empty() ? "" : prefix + ":";
        return "<" + p + "KeyInfo" + declaration + "><" + p + "X509Data><" + p + "X509IssuerSerial><" + p
               + "X509IssuerName>CN=Attacker Chosen,O=Other</" + p + "X509IssuerName><" + p + "X509SerialNumber>666</"
               + p + "X509SerialNumber></" + p + "X509IssuerSerial></" + p + "X509Data></" + p + "KeyInfo>";
    };
    const std::pair<const char *, std::string> others[] = {
        {"XML Signature's", other("ds", "")},
        {"another namespace", other("", " xmlns=\"urn:example:other\"")},
        {"the ds prefix bound anew", other("ds", " xmlns:ds=\"urn:example:other\"")},
        {"a look-alike of XML Signature's", other("ds", " xmlns:ds=\"http://www.w3.org/2000/09/xmldsig\"")},
    };
    std::vector<std::string> templates;
    for (const auto &[name, second] : others) {
        for (const auto &[one, two] : {std::make_pair(recipient, second), std::make_pair(second, recipient)}) {
            std::string text = rootDeclaredTemplate(2, 2);
            templates.push_back(text.insert(text.find("<enc:CipherData>"), one + "\n" + kMark + two + "\n"));
        }
    }
    const std::vector<std::string> signedTexts = xmlsecSignedAll(templates);
    size_t next = 0;
    for (const auto &[name, second] : others) {
        for (const char *order : {"the recipient's first", "the recipient's second"}) {
            SCOPED_TRACE(std::string(name) + ", " + order);
            const std::string &text = signedTexts[next++];
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(xmlsecVerifies(text));
            Loaded read(text);
            EXPECT_EQ(read.rc, -1);
            EXPECT_EQ(std::string(dbkdm_get_error(read.kdm)),
                      "<KeyInfo> xml tag repeated on line " + std::to_string(lineOf(text, text.find(kMark))));
        }
    }
}

// A key entry names its recipient in its KeyInfo only: an issuer and serial
// elsewhere in the entry, where the schemas let other namespaces' elements
// stand (in its EncryptionMethod, before the KeyInfo), are not read. The
// KDM, signed by xmlsec1, reads, checks clean and decrypts.
TEST(HeldOnce, AKeyEntrysRecipientIsReadFromItsKeyInfo)
{
    const std::string issuer = dbcert_get_issuer(chains().recipient.cert);
    const std::string serial = std::to_string(dbcert_get_serial(chains().recipient.cert));
    std::string text = rootDeclaredTemplate(2, 2);
    const std::string method = "<enc:EncryptionMethod Algorithm=\"" DCI_URI_XMLENC_RSA_OAEP "\"/>";
    const std::string elsewhere = "<enc:EncryptionMethod Algorithm=\"" DCI_URI_XMLENC_RSA_OAEP "\">"
                                  "<ds:X509IssuerSerial><ds:X509IssuerName>CN=Attacker Chosen,O=Other"
                                  "</ds:X509IssuerName><ds:X509SerialNumber>666</ds:X509SerialNumber>"
                                  "</ds:X509IssuerSerial></enc:EncryptionMethod>\n"
                                  "<ds:KeyInfo><ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>"
                                  + issuer + "</ds:X509IssuerName><ds:X509SerialNumber>" + serial
                                  + "</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>";
    for (size_t at = text.find(method); at != std::string::npos; at = text.find(method, at + elsewhere.size()))
        text.replace(at, method.size(), elsewhere);
    text = xmlsecSigned(text);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(xmlsecVerifies(text));
    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    ASSERT_EQ(read.kdm->key_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(read.kdm->keys[i].recipient_issuer, issuer.c_str());
        EXPECT_STREQ(read.kdm->keys[i].recipient_serial_text, serial.c_str());
    }
    EXPECT_EQ(read.check(), std::vector<int>{});
    EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, chains().recipient.key), 2);
}

} // namespace
