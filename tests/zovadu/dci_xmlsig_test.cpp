// XML signatures: documents signed here verify with xmlsec1 and here,
// documents signed by xmlsec1 verify here, one changed byte fails both; the
// Signature text layout, KeyInfo chains, DigestInfo and failure cases.
#include "cert_builder.h"
#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xmlsig.h>
#include "signature_fixture.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

using namespace sigtest;

namespace {

// Describes one signing run. enveloped chooses a Signature over the whole document or References
// to Id'd children. withComments and indent are passed straight to the signer.
struct SignCase {
    const char *name;
    bool enveloped;
    int method; // signature and digest method alike
    int withComments;
    const char *indent;
};

// Combines the shared fixture's signer, chain and key with one SignCase per instance.
class SignedHere : public SignatureTest, public ::testing::WithParamInterface<SignCase>
{};

TEST_P(SignedHere, VerifiesWithXmlsecAndHereAndFailsWhenTampered)
{
    const SignCase &c = GetParam();
    std::string signedText;
    std::string idElement;
    if (c.enveloped) {
        // The signer returns only the Signature element. place() puts it before the closing root
        // tag, and the empty URI shows the Reference covers the whole document.
        const std::string signature = take(dci_xmlsig_sign_enveloped(
            kEnvelopedDocument, s_signer, s_chain, signWithKey, s_key, c.withComments, c.indent, c.method, c.method));
        ASSERT_FALSE(signature.empty());
        EXPECT_NE(signature.find("<ds:Reference URI=\"\">"), std::string::npos);
        signedText = place(kEnvelopedDocument, signature, "</CompositionPlaylist>");
    } else {
        const std::string document = kReferencedDocument;
        // The body ends just before the root's end tag, so the signature is appended as the root's
        // last child and the end tag is added back after it.
        const std::string body = document.substr(0, document.rfind("</DCinemaSecurityMessage>"));
        const std::string signature = take(dci_xmlsig_sign_refs(nullptr, body.c_str(), s_signer, s_chain, signWithKey,
                                                                s_key, c.withComments, c.indent, c.method, c.method));
        ASSERT_FALSE(signature.empty());
        EXPECT_NE(signature.find("URI=\"#ID_AuthenticatedPublic\""), std::string::npos);
        EXPECT_NE(signature.find("URI=\"#ID_AuthenticatedPrivate\""), std::string::npos);
        // Only the Id'd children of the root get References; the deeper element's Id is not
        // referenced.
        EXPECT_EQ(signature.find("ID_Deeper"), std::string::npos);
        signedText = body + signature + "</DCinemaSecurityMessage>\n";
        // Names the Id-bearing elements for xmlsecVerifies, so its xmlsec1 run can resolve the
        // "#ID_..." References.
        idElement = "AuthenticatedPublic --id-attr:Id AuthenticatedPrivate";
    }
    EXPECT_TRUE(xmlsecVerifies(signedText, idElement)) << signedText;
    EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0);

    // One byte of signed content changed.
    std::string tampered = signedText;
    const size_t at = tampered.find("Director's");
    ASSERT_NE(at, std::string::npos);
    // Lowercasing one letter of signed text must make both verifiers refuse.
    tampered[at] = 'd';
    EXPECT_FALSE(xmlsecVerifies(tampered, idElement));
    EXPECT_EQ(dci_xmlsig_verify(tampered.c_str(), s_signer), -1);
}

// The five cases cover both document shapes, both RSA methods, comments on and off, and flat and
// indented layouts. The lambda uses each case's name as the test name.
INSTANTIATE_TEST_SUITE_P(Methods, SignedHere,
                         ::testing::Values(SignCase{"EnvelopedSha1", true, DCI_XMLSIG_RSA_SHA1, 0, ""},
                                           SignCase{"EnvelopedSha256", true, DCI_XMLSIG_RSA_SHA256, 1, ""},
                                           SignCase{"EnvelopedIndented", true, DCI_XMLSIG_RSA_SHA256, 0, "  "},
                                           SignCase{"ReferencesSha1", false, DCI_XMLSIG_RSA_SHA1, 1, "  "},
                                           SignCase{"ReferencesSha256", false, DCI_XMLSIG_RSA_SHA256, 0, "  "}),
                         [](const ::testing::TestParamInfo<SignCase> &info) { return info.param.name; });

TEST_F(SignatureTest, DocumentSignedByXmlsecVerifiesHere)
{
    struct Case {
        const char *c14n;
        const char *method;
        const char *digest;
    };
    const Case cases[] = {
        {DCI_XMLSIG_C14N, DCI_XMLSIG_RSA_SHA256_URI, DCI_XMLSIG_SHA256_URI},
        {DCI_XMLSIG_C14N_COMMENTS, DCI_XMLSIG_RSA_SHA1_URI, DCI_XMLSIG_SHA1_URI},
    };
    for (const Case &c : cases) {
        const std::string document = std::string(kEnvelopedDocument);
        // The template has empty DigestValue and SignatureValue slots and an empty X509Data.
        // xmlsec1 fills them when it signs.
        const std::string signatureTemplate =
            std::string("<ds:Signature xmlns:ds=\"") + kDsig + "\"><ds:SignedInfo>"
            + "<ds:CanonicalizationMethod Algorithm=\"" + c.c14n + "\"/>" + "<ds:SignatureMethod Algorithm=\""
            + c.method + "\"/><ds:Reference URI=\"\"><ds:Transforms><ds:Transform Algorithm=\""
            + DCI_XMLSIG_ENVELOPED_URI + "\"/></ds:Transforms><ds:DigestMethod Algorithm=\"" + c.digest
            + "\"/><ds:DigestValue/></ds:Reference></ds:SignedInfo><ds:SignatureValue/>"
              "<ds:KeyInfo><ds:X509Data/></ds:KeyInfo></ds:Signature>";
        const std::string input =
            certtest::writeFile("template.xml", place(document, signatureTemplate, "</CompositionPlaylist>"));
        const std::string output = s_dir + "/xmlsec-signed.xml";
        int status = 0;
        const std::string log = commandOutput("xmlsec1 --sign --privkey-pem " + s_dir + "/signer.key," + s_dir
                                                  + "/signer.pem --output " + output + " " + input + " 2>&1",
                                              &status);
        // A failed xmlsec1 run stops this case and prints its combined output.
        ASSERT_EQ(status, 0) << log;
        const std::string signedText = certtest::readFile(output);
        EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0) << signedText;

        std::string tampered = signedText;
        // Changes the first letter of the first "less" in the signed output.
        tampered[tampered.find("less")] = 'L';
        EXPECT_EQ(dci_xmlsig_verify(tampered.c_str(), s_signer), -1);
        // Another certificate's key does not verify it.
        dbcert *other = dbcert_add_file(nullptr, (s_dir + "/inter.pem").c_str());
        EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), other), -1);
        dbcert_free(other);
    }
}

// Replaces the first occurrence only. Returns an empty string when from is missing, so the
// callers' ASSERT_FALSE(empty) catches an anchor that is not in the text.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

// A carriage return added to signed text, or a processing instruction added
// outside the document element, must not verify through the older form.
TEST_F(SignatureTest, ContentTheOlderFormWouldIgnoreFails)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string byReference = signedByReference(kPlainDocument, endTag);
    const std::string enveloped = signedEnveloped(kPlainDocument, endTag);
    // Skips exactly the length of the declaration line, which assumes kPlainDocument begins with
    // it. The result is the same document with no XML declaration.
    const std::string undeclared = kPlainDocument + std::strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const std::string envelopedUndeclared = signedEnveloped(undeclared, endTag);
    const std::string id = "AuthenticatedPublic";
    ASSERT_TRUE(xmlsecVerifies(byReference, id)) << byReference;
    ASSERT_TRUE(xmlsecVerifies(enveloped, "")) << enveloped;
    ASSERT_TRUE(xmlsecVerifies(envelopedUndeclared, "")) << envelopedUndeclared;
    ASSERT_EQ(dci_xmlsig_verify(byReference.c_str(), s_signer), 0);
    ASSERT_EQ(dci_xmlsig_verify(enveloped.c_str(), s_signer), 0);
    ASSERT_EQ(dci_xmlsig_verify(envelopedUndeclared.c_str(), s_signer), 0);

    // Each pair is a tampered text and the Id argument for xmlsec1. The cases add a &#13;
    // reference into signed text, or a processing instruction before the root, with and without a
    // declaration.
    const std::pair<std::string, std::string> tampered[] = {
        {replaced(byReference, "Real title", "Real&#13; title"), id},
        {replaced(enveloped, "Real title", "Real title&#13;"), ""},
        {replaced(enveloped, "<DCinemaSecurityMessage", "<?evil payload?>\n<DCinemaSecurityMessage"), ""},
        {"<?evil payload?>" + envelopedUndeclared, ""},
    };
    for (const auto &t : tampered) {
        ASSERT_FALSE(t.first.empty());
        EXPECT_FALSE(xmlsecVerifies(t.first, t.second)) << t.first;
        EXPECT_EQ(dci_xmlsig_verify(t.first.c_str(), s_signer), -1) << t.first;
    }
}

// Pairs of carriage returns are two line ends in the signed text, in
// attribute values and character data alike.
TEST_F(SignatureTest, CarriageReturnPairsVerifyWithXmlsec)
{
    // Two raw carriage returns sit in the attribute and the text, and one pair is followed by a
    // CRLF. Both verifiers must agree on how these lines end.
    const std::string document = "<Doc a=\"x\r\ry\">1\r\r2\r\r\n3</Doc>\n";
    const std::string signedText = signedEnveloped(document, "</Doc>");
    EXPECT_TRUE(xmlsecVerifies(signedText, "")) << signedText;
    EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0);
}

// A signed document that has lost its end is refused, wherever it was cut.
TEST_F(SignatureTest, TruncatedDocumentFails)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    for (const std::string &signedText :
         {signedEnveloped(kPlainDocument, endTag), signedByReference(kReferencedDocument, endTag)}) {
        ASSERT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0) << signedText;
        const std::string value = "</ds:SignatureValue>";
        // The three cuts are: just after the SignatureValue, just before the root's end tag, and
        // the end tag missing only its final '>'.
        const std::string cut[] = {
            signedText.substr(0, signedText.find(value) + value.size()),
            signedText.substr(0, signedText.rfind(endTag)),
            signedText.substr(0, signedText.rfind(endTag) + endTag.size() - 1),
        };
        for (const std::string &text : cut)
            EXPECT_EQ(dci_xmlsig_verify(text.c_str(), s_signer), -1) << text;
    }
}

// A Reference finds only a child of the element that holds the Signature, and
// the Signature is a child of the document element.
TEST_F(SignatureTest, WrappedContentFails)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string signedText = signedByReference(kReferencedDocument, endTag);
    ASSERT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0);
    // Returns the text of the first element opened by open, through the end of its first matching
    // close tag.
    auto element = [&](const std::string &open, const std::string &close) {
        const size_t start = signedText.find(open);
        return signedText.substr(start, signedText.find(close, start) + close.size() - start);
    };
    const std::string signedPublic = element("<AuthenticatedPublic", "</AuthenticatedPublic>");
    const std::string signature = element("<ds:Signature", "</ds:Signature>");
    // The forgeries: a fake element takes the real one's place while the original hides in Ext,
    // the Signature is moved down into Ext, and a decoy with the same Id value appears beside the
    // Signature, spelled Id and then ID.
    const std::string forged[] = {
        replaced(signedText, signedPublic,
                 "<AuthenticatedPublic Id=\"x\">EVIL</AuthenticatedPublic><Ext>" + signedPublic + "</Ext>"),
        replaced(signedText, signature, "<Ext>" + signature + "</Ext>"),
        replaced(signedText, signature, "<Other Id=\"ID_AuthenticatedPublic\"/>" + signature),
        // An Id is an Id whatever the letter case of its name.
        replaced(signedText, signature, "<Other ID=\"ID_AuthenticatedPublic\"/>" + signature),
    };
    for (const std::string &text : forged) {
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(dci_xmlsig_verify(text.c_str(), s_signer), -1) << text;
    }
}

// A Signature inside signed content is content: the one verified is the
// Signature among the children of the document element.
TEST_F(SignatureTest, SignatureInsideContentIsContent)
{
    // A Signature placed inside signed content. Its empty SignedInfo would not verify if it were
    // taken as the document's signature.
    const std::string inner = std::string("<ds:Signature xmlns:ds=\"") + kDsig + "\"><ds:SignedInfo/></ds:Signature>";
    const std::string document =
        replaced(kReferencedDocument, "<MessageType>", "<Inner>" + inner + "</Inner>\n    <MessageType>");
    ASSERT_FALSE(document.empty());
    const std::string signedText = signedByReference(document, "</DCinemaSecurityMessage>");
    EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0) << signedText;
    // Changing the inner Signature changes signed content, so the outer signature must fail.
    EXPECT_EQ(dci_xmlsig_verify(replaced(signedText, "<ds:SignedInfo/>", "<ds:SignedInfo>x</ds:SignedInfo>").c_str(),
                                s_signer),
              -1);
}

// Signer and verifier read an Id attribute in any letter case alike, and a
// signer refuses an Id that it could not verify.
TEST_F(SignatureTest, IdAttributeInAnyLetterCase)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    // Renames the AuthenticatedPrivate Id to ID and then id. Each signed result must verify in
    // both tools and fail once content inside it changes.
    for (const char *name : {"ID", "id"}) {
        const std::string document = replaced(kReferencedDocument, "Id=\"ID_AuthenticatedPrivate\"",
                                              std::string(name) + "=\"ID_AuthenticatedPrivate\"");
        const std::string signedText = signedByReference(document, endTag);
        ASSERT_NE(signedText.find("URI=\"#ID_AuthenticatedPrivate\""), std::string::npos);
        EXPECT_TRUE(
            xmlsecVerifies(signedText, "AuthenticatedPublic --id-attr:" + std::string(name) + " AuthenticatedPrivate"));
        EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0) << name;
        std::string tampered = signedText;
        // Changes the first character of the first "&lt;cipher&gt;" in the signed text.
        tampered[tampered.find("&lt;cipher&gt;")] = 'x';
        EXPECT_EQ(dci_xmlsig_verify(tampered.c_str(), s_signer), -1) << name;
    }
    // The Id of a child that a deeper element carries too.
    const std::string repeated = replaced(kReferencedDocument, "Id=\"ID_Deeper\"", "id=\"ID_AuthenticatedPrivate\"");
    const std::string body = repeated.substr(0, repeated.rfind(endTag));
    EXPECT_EQ(dci_xmlsig_sign_refs(nullptr, body.c_str(), s_signer, s_chain, signWithKey, s_key, 0, "",
                                   DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
              nullptr);
}

// A signed element moved into another namespace, or an xml:lang added where
// signed content inherits it, fails although the older canonical form would
// write the same text: that form differs only in its escaping.
TEST_F(SignatureTest, NamespaceAndXmlAttributeChangesFail)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<DCinemaSecurityMessage xmlns=\"urn:test:etm\" xmlns:p=\"urn:u\">\n"
                                 "  <AuthenticatedPublic Id=\"ID_AuthenticatedPublic\">\n"
                                 "    <Rebound xmlns:p=\"urn:v\"><p:Amount>5</p:Amount></Rebound>\n"
                                 "  </AuthenticatedPublic>\n"
                                 "</DCinemaSecurityMessage>\n";
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string id = "AuthenticatedPublic";
    // The same document signed here and by xmlsec1, so both verifiers are tested against both
    // signers' output.
    const std::string signedTexts[] = {
        signedByReference(document, endTag),
        signedByXmlsec(document, endTag, {"#ID_AuthenticatedPublic"}, id),
    };
    for (const std::string &signedText : signedTexts) {
        ASSERT_TRUE(xmlsecVerifies(signedText, id)) << signedText;
        ASSERT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0) << signedText;
        // The first change rebinds p on Amount from urn:v to urn:u. The second adds xml:lang on
        // the root, which the signed child inherits. The third adds it on the Signature, which its
        // SignedInfo inherits.
        const std::string tampered[] = {
            replaced(signedText, "<p:Amount>", "<p:Amount xmlns:p=\"urn:u\">"),
            replaced(signedText, "<DCinemaSecurityMessage ", "<DCinemaSecurityMessage xml:lang=\"fr\" "),
            replaced(signedText, "<ds:Signature ", "<ds:Signature xml:lang=\"fr\" "),
        };
        for (const std::string &text : tampered) {
            ASSERT_FALSE(text.empty());
            EXPECT_FALSE(xmlsecVerifies(text, id)) << text;
            EXPECT_EQ(dci_xmlsig_verify(text.c_str(), s_signer), -1) << text;
        }
    }
}

// Returns the text between the first open and the next close. The caller must be sure both are
// present.
std::string between(const std::string &text, const std::string &open, const std::string &close)
{
    const size_t start = text.find(open) + open.size();
    return text.substr(start, text.find(close, start) - start);
}

// Digest and signature values are whole base64 texts: white space may
// surround them, nothing may follow their padding.
TEST_F(SignatureTest, Base64ValuesWithTrailingJunkFail)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string id = "AuthenticatedPublic --id-attr:Id AuthenticatedPrivate";
    const std::string signedText = signedByReference(kReferencedDocument, endTag);
    const std::string value = between(signedText, "<ds:SignatureValue>", "</ds:SignatureValue>");
    const std::string digest = between(signedText, "<ds:DigestValue>", "</ds:DigestValue>");
    // The checks below add or remove text after the padding, so both values must end in '='.
    ASSERT_EQ(value.back(), '=');
    ASSERT_EQ(digest.back(), '=');
    // A DigestValue change is signed anew, so that only the value itself can fail.
    const std::string spaced =
        replaced(signedText, value, "\n" + value.substr(0, 100) + "\n  " + value.substr(100) + "\n");
    const std::string resignedAlone = resigned(signedText);
    EXPECT_TRUE(xmlsecVerifies(spaced, id));
    EXPECT_EQ(dci_xmlsig_verify(spaced.c_str(), s_signer), 0);
    EXPECT_TRUE(xmlsecVerifies(resignedAlone, id));
    EXPECT_EQ(dci_xmlsig_verify(resignedAlone.c_str(), s_signer), 0);

    // The SignatureValue cases append a full quad, a stray letter or extra padding. The
    // DigestValue cases append a quad or " !", or drop the final '=', and are each signed again so
    // that only the digest text can fail.
    const std::string junk[] = {
        replaced(signedText, value, value + "AAAA"),
        replaced(signedText, value, value + "x"),
        replaced(signedText, value, value + "="),
        resigned(replaced(signedText, digest, digest + "AAAA")),
        resigned(replaced(signedText, digest, digest + " !")),
        resigned(replaced(signedText, digest, digest.substr(0, digest.size() - 1))),
    };
    for (const std::string &text : junk) {
        ASSERT_FALSE(text.empty());
        EXPECT_FALSE(xmlsecVerifies(text, id)) << text;
        EXPECT_EQ(dci_xmlsig_verify(text.c_str(), s_signer), -1) << text;
    }
}

// Two References may name one URI, with the same or another digest method;
// each is held to its own DigestValue under its own method.
TEST_F(SignatureTest, RepeatedReferences)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string id = "AuthenticatedPublic";
    // xmlsec1 signs with two References to the same element, so both carry the same DigestValue.
    const std::string twice =
        signedByXmlsec(kPlainDocument, endTag, {"#ID_AuthenticatedPublic", "#ID_AuthenticatedPublic"}, id);
    ASSERT_TRUE(xmlsecVerifies(twice, id));
    EXPECT_EQ(dci_xmlsig_verify(twice.c_str(), s_signer), 0);

    const std::string digest = between(twice, "<ds:DigestValue>", "</ds:DigestValue>");
    // rfind finds the second Reference's DigestValue. The first character is then flipped, between
    // A and B.
    const size_t second = twice.rfind(digest);
    std::string otherDigest = twice;
    otherDigest[second] = otherDigest[second] == 'A' ? 'B' : 'A';
    // The second Reference with the SHA-1 method, and its SHA-256 digest or
    // the right SHA-1 digest of the same element.
    dci_xml_node *tree = dci_xml_load_string(nullptr, twice.c_str(), dci_xml_opaque_type);
    // Computes the correct SHA-1 digest of the signed element, used to replace the second
    // Reference's digest.
    const std::string sha1 = take(
        dci_xmlsig_digest(dci_xml_find_element(tree, tree, "AuthenticatedPublic", nullptr, nullptr, DCI_XML_DESCEND),
                          nullptr, nullptr, 0, DCI_XMLSIG_SHA1));
    dci_xml_delete(tree);
    std::string otherMethod = twice;
    // The last SHA-256 URI in the text is taken as the second Reference's DigestMethod and
    // switched to SHA-1.
    const size_t method = otherMethod.rfind(DCI_XMLSIG_SHA256_URI);
    otherMethod.replace(method, std::strlen(DCI_XMLSIG_SHA256_URI), DCI_XMLSIG_SHA1_URI);
    std::string otherMethodAndDigest = otherMethod;
    otherMethodAndDigest.replace(otherMethodAndDigest.rfind(digest), digest.size(), sha1);

    // With both method and digest switched to SHA-1, and SignedInfo signed again, the text
    // verifies in both tools.
    const std::string sha1Both = resigned(otherMethodAndDigest);
    ASSERT_FALSE(sha1Both.empty());
    EXPECT_TRUE(xmlsecVerifies(sha1Both, id));
    EXPECT_EQ(dci_xmlsig_verify(sha1Both.c_str(), s_signer), 0);
    // Either a wrong digest under SHA-256, or SHA-1 over a SHA-256 digest, must fail.
    for (const std::string &text : {resigned(otherDigest), resigned(otherMethod)}) {
        ASSERT_FALSE(text.empty());
        EXPECT_FALSE(xmlsecVerifies(text, id));
        EXPECT_EQ(dci_xmlsig_verify(text.c_str(), s_signer), -1) << text;
    }
}

TEST_F(SignatureTest, LayoutWithIndentChainAndEscapedIssuer)
{
    const std::string signature = take(dci_xmlsig_sign_enveloped(
        kEnvelopedDocument, s_signer, s_chain, signWithKey, s_key, 1, "  ", DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256));
    ASSERT_FALSE(signature.empty());
    // Every line but the base64 continuation lines starts with the indent.
    std::istringstream lines(signature);
    std::string line;
    int x509Data = 0;
    bool inCertificate = false;
    while (std::getline(lines, line)) {
        if (!inCertificate)
            EXPECT_EQ(line.compare(0, 2, "  "), 0) << line;
        else
            EXPECT_EQ(line.find(' '), std::string::npos) << line;
        if (line.find("<ds:X509Certificate>") != std::string::npos) {
            // The certificate's first line is the indented open tag plus
            // DCI_XMLSIG_CERT_FIRST_LINE base64 characters.
            EXPECT_EQ(line.size(), std::string("          <ds:X509Certificate>").size() + DCI_XMLSIG_CERT_FIRST_LINE);
            inCertificate = true;
        }
        if (line.find("</ds:X509Certificate>") != std::string::npos) {
            inCertificate = false;
        } else if (inCertificate && line.find("<ds:") == std::string::npos) {
            // Continuation lines hold exactly DCI_XMLSIG_CERT_LINE characters and no indent. The
            // last one is excluded because it holds the close tag.
            EXPECT_EQ(line.size(), static_cast<size_t>(DCI_XMLSIG_CERT_LINE));
        }
        if (line.find("<ds:X509Data>") != std::string::npos)
            ++x509Data;
    }
    EXPECT_EQ(x509Data, 3); // signer, intermediate, root
    // The issuer name's backslash escaping of < and > survives, and & and < > are then escaped for
    // XML.
    EXPECT_NE(signature.find("CN=.inter.example &amp; \\&lt;co\\&gt;"), std::string::npos);
    EXPECT_NE(signature.find(DCI_XMLSIG_C14N_COMMENTS), std::string::npos);

    // Without the issuers in the chain list only the signer is described.
    char *alone = dci_xmlsig_keyinfo(s_signer, nullptr, "");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(std::string(alone).find("<ds:X509Data>", std::string(alone).find("<ds:X509Data>") + 1),
              std::string::npos);
    std::free(alone);
}

// A fake RSA callback that writes 128 bytes of filler, a signature too short to be accepted here.
int shortSignature(void *, const unsigned char *, int, unsigned char *out)
{
    std::fill(out, out + 128, 0x5a);
    return 128; // a 1024-bit key
}

// Writes the largest RSA size the library allows. The signer must still refuse it for this signer.
int largeSignature(void *, const unsigned char *, int, unsigned char *out)
{
    std::fill(out, out + DBKEY_MAX_RSA_BYTES, 0x5a); // a 4096-bit key writes this much
    return DBKEY_MAX_RSA_BYTES;
}

TEST_F(SignatureTest, RefusedSigningCases)
{
    EXPECT_EQ(dci_xmlsig_sign_enveloped(kEnvelopedDocument, s_signer, s_chain, shortSignature, nullptr, 0, "",
                                        DCI_XMLSIG_RSA_SHA1, DCI_XMLSIG_SHA1),
              nullptr);
    EXPECT_EQ(dci_xmlsig_sign_enveloped(kEnvelopedDocument, s_signer, s_chain, largeSignature, nullptr, 0, "",
                                        DCI_XMLSIG_RSA_SHA1, DCI_XMLSIG_SHA1),
              nullptr);
    // A signature method of 2 is outside the methods used elsewhere in these tests, so nothing is
    // signed.
    EXPECT_EQ(
        dci_xmlsig_sign_enveloped(kEnvelopedDocument, s_signer, s_chain, signWithKey, s_key, 0, "", 2, DCI_XMLSIG_SHA1),
        nullptr);
    // A document a strict reader refuses is not signed.
    EXPECT_EQ(dci_xmlsig_sign_enveloped("<a Id=\"1\" ID=\"2\"/>", s_signer, s_chain, signWithKey, s_key, 0, "",
                                        DCI_XMLSIG_RSA_SHA1, DCI_XMLSIG_SHA1),
              nullptr);
}

TEST(XmlSignatureDigest, DigestInfoAndLengths)
{
    unsigned char digest[32];
    for (int i = 0; i < 32; ++i)
        digest[i] = static_cast<unsigned char>(i);
    unsigned char buffer[DCI_XMLSIG_DIGESTINFO_BUFFER];
    // SHA-1 gives a 35-byte DigestInfo. The 20 digest bytes (0 to 19) fill buffer[15] to
    // buffer[34], so the prefix is 15 bytes and ends with 0x14, the digest length.
    EXPECT_EQ(dci_xmlsig_digestinfo(buffer, digest, 20, DCI_XMLSIG_SHA1), 35);
    EXPECT_EQ(buffer[0], 0x30);
    EXPECT_EQ(buffer[14], 0x14);
    EXPECT_EQ(buffer[15], 0);
    EXPECT_EQ(buffer[34], 19);
    // For SHA-256 the 32 digest bytes fill buffer[19] to buffer[50] after a 19-byte prefix ending
    // in 0x20. The test expects a zero in the byte after them.
    EXPECT_EQ(dci_xmlsig_digestinfo(buffer, digest, 32, DCI_XMLSIG_SHA256), 51);
    EXPECT_EQ(buffer[18], 0x20);
    EXPECT_EQ(buffer[50], 31);
    EXPECT_EQ(buffer[51], 0);
    EXPECT_EQ(dci_xmlsig_digestinfo(buffer, digest, 32, 2), -1);
    EXPECT_EQ(dci_xmlsig_digest_length(0), 20);
    EXPECT_EQ(dci_xmlsig_digest_length(7), 32);
    EXPECT_EQ(dci_xmlsig_digestinfo_length(0), 35);
    EXPECT_EQ(dci_xmlsig_digestinfo_length(1), 51);
    EXPECT_EQ(dci_xmlsig_digestinfo_length(2), 32);
}

TEST(XmlSignatureDigest, AgreesWithOpensslOverXmllintCanonicalForm)
{
    const char document[] = "<r xmlns=\"urn:r\"><a b='x' a=\"y\">it's &lt;here&gt;</a><!--c--></r>";
    // The third argument is 0, so comments are left out of the digest.
    char *sha256 = dci_xmlsig_digest_text(nullptr, document, 0, DCI_XMLSIG_SHA256);
    ASSERT_NE(sha256, nullptr);
    std::string path = certtest::workDir() + "/xmlsig_digest_XXXXXX";
    // mkstemp replaces the XXXXXX in place and opens a new file, so a plain std::string with room
    // for the name works.
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, document, sizeof document - 1), static_cast<ssize_t>(sizeof document - 1));
    close(fd);
    const std::string expected = commandOutput("sed 's/<!--c-->//' '" + path + "'"
                                               + " | xmllint --c14n - | openssl dgst -sha256 -binary | base64");
    unlink(path.c_str());
    EXPECT_EQ(std::string(sha256) + "\n", expected);
    std::free(sha256);
    EXPECT_EQ(dci_xmlsig_digest_text(nullptr, document, 0, 2), nullptr);

    // Read under a header whose element stays open, a child carries its namespace.
    char *underHeader = dci_xmlsig_digest_text("<?xml version=\"1.0\"?>\n<r xmlns=\"urn:r\">", "<a/>", 0, 1);
    char *alone = dci_xmlsig_digest_text(nullptr, "<a xmlns=\"urn:r\"></a>", 0, 1);
    ASSERT_NE(underHeader, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_STREQ(underHeader, alone);
    std::free(underHeader);
    std::free(alone);
}

} // namespace
