// XML signatures: the texts that the signers, the digest helper and the
// verifier take: the signed-document size, UTF-16 texts and indents, and
// document texts read under a header.
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xmlsig.h>
#include "signature_fixture.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace sigtest;

namespace {

// Signed documents are held to a size that fits real KDMs: a larger one is
// neither signed nor verified.
TEST_F(SignatureTest, DocumentSizeLimit)
{
    const std::string endTag = "</DCinemaSecurityMessage>";
    const std::string signedText = signedByReference(kReferencedDocument, endTag);
    const size_t at = signedText.find("</AuthenticatedPublic>") + std::strlen("</AuthenticatedPublic>");
    auto padded = [&](size_t total) {
        return signedText.substr(0, at) + std::string(total - signedText.size(), ' ') + signedText.substr(at);
    };
    EXPECT_EQ(dci_xmlsig_verify(padded(DCI_XMLSIG_MAX_DOCUMENT).c_str(), s_signer), 0);
    EXPECT_EQ(dci_xmlsig_verify(padded(DCI_XMLSIG_MAX_DOCUMENT + 1).c_str(), s_signer), -1);
    const std::string large = padded(DCI_XMLSIG_MAX_DOCUMENT + 1);
    EXPECT_EQ(dci_xmlsig_sign_enveloped(large.c_str(), s_signer, s_chain, signWithKey, s_key, 0, "",
                                        DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
              nullptr);
    EXPECT_EQ(dci_xmlsig_digest_text(nullptr, large.c_str(), 0, DCI_XMLSIG_SHA256), nullptr);
}

// A signer refuses a document that its Signature would take past the limit,
// before the sign function is called; one that stays within it verifies.
TEST_F(SignatureTest, SignersKeepSignedDocumentsWithinTheLimit)
{
    static int calls = 0;
    const dci_xmlsig_sign_cb counted = [](void *context, const unsigned char *in, int length, unsigned char *out) {
        ++calls;
        return signWithKey(context, in, length, out);
    };
    const size_t limit = DCI_XMLSIG_MAX_DOCUMENT;
    const std::string endTag = "</DCinemaSecurityMessage>";

    // Enveloped: spaces before the end tag pad the document.
    auto enveloped = [&](size_t size) {
        std::string document = kPlainDocument;
        return document.insert(document.rfind(endTag), size - document.size(), ' ');
    };
    auto signEnveloped = [&](const std::string &document) {
        return take(dci_xmlsig_sign_enveloped(document.c_str(), s_signer, s_chain, counted, s_key, 0, "",
                                              DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256));
    };
    const size_t envelopedLength = signEnveloped(kPlainDocument).size();
    const std::string fits = enveloped(limit - envelopedLength);
    const std::string signature = signEnveloped(fits);
    ASSERT_EQ(signature.size(), envelopedLength);
    EXPECT_EQ(dci_xmlsig_verify(place(fits, signature, endTag).c_str(), s_signer), 0);
    calls = 0;
    EXPECT_TRUE(signEnveloped(enveloped(limit - envelopedLength + 1)).empty());
    EXPECT_EQ(calls, 0);

    // By reference: the body stops before the end tag, which follows the
    // Signature; spaces between the children of the document element pad it.
    const std::string document = kReferencedDocument;
    const std::string body = document.substr(0, document.rfind(endTag));
    auto signRefs = [&](const std::string &text) {
        return take(dci_xmlsig_sign_refs(nullptr, text.c_str(), s_signer, s_chain, counted, s_key, 0, "  ",
                                         DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256));
    };
    const size_t referencesLength = signRefs(body).size();
    const std::string padded = body + std::string(limit - body.size() - referencesLength - endTag.size(), ' ');
    const std::string signedText = padded + signRefs(padded) + endTag;
    ASSERT_EQ(signedText.size(), limit);
    EXPECT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0);
    calls = 0;
    EXPECT_TRUE(signRefs(padded + " ").empty());
    EXPECT_EQ(calls, 0);
}

// A text that starts with a UTF-16 byte-order mark ends only at a zero code
// unit, which a zero-terminated text need not have: every text entry point
// refuses it without reading past its terminator, also a signed document
// that ends with a zero code unit. The signers refuse an indent that starts
// with the mark: the SignedInfo text they read back starts with the indent.
TEST_F(SignatureTest, Utf16TextsAreRefused)
{
    const std::string signedText = signedByReference(kReferencedDocument, "</DCinemaSecurityMessage>");
    ASSERT_EQ(dci_xmlsig_verify(signedText.c_str(), s_signer), 0);
    const std::string texts[] = {
        utf16Document("<r/>", ByteOrder::Little),
        utf16Document("<r/>", ByteOrder::Big),
        utf16Document(signedText) + std::string(2, '\0'),
    };
    for (const std::string &text : texts) {
        const auto exact = exactText(text);
        EXPECT_EQ(dci_xmlsig_verify(exact.get(), s_signer), -1);
        EXPECT_EQ(dci_xmlsig_sign_enveloped(exact.get(), s_signer, s_chain, signWithKey, s_key, 0, "",
                                            DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                  nullptr);
        EXPECT_EQ(dci_xmlsig_sign_refs(nullptr, exact.get(), s_signer, s_chain, signWithKey, s_key, 0, "",
                                       DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                  nullptr);
        EXPECT_EQ(dci_xmlsig_sign_refs(exact.get(), "<a Id=\"a\"/>", s_signer, s_chain, signWithKey, s_key, 0, "",
                                       DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                  nullptr);
        EXPECT_EQ(dci_xmlsig_digest_text(nullptr, exact.get(), 0, DCI_XMLSIG_SHA256), nullptr);
        EXPECT_EQ(dci_xmlsig_digest_text(exact.get(), "<a/>", 0, DCI_XMLSIG_SHA256), nullptr);
    }

    const char document[] = "<Doc><A Id=\"a\">x</A></Doc>";
    dci_xml_node *tree = dci_xml_load_string(nullptr, document, dci_xml_opaque_type);
    ASSERT_NE(tree, nullptr);
    for (const char *mark : {"\xFF\xFE", "\xFE\xFF"}) {
        for (const std::string &indent : {std::string(mark), mark + std::string("  ")}) {
            const auto exact = exactText(indent);
            EXPECT_EQ(dci_xmlsig_sign_enveloped(document, s_signer, s_chain, signWithKey, s_key, 0, exact.get(),
                                                DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                      nullptr);
            EXPECT_EQ(dci_xmlsig_sign_refs(nullptr, document, s_signer, s_chain, signWithKey, s_key, 0, exact.get(),
                                           DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                      nullptr);
            EXPECT_EQ(dci_xmlsig_write(s_signer, tree, s_chain, signWithKey, s_key, 0, 0, exact.get(),
                                       DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256),
                      nullptr);
        }
    }
    dci_xml_delete(tree);
}

// A document text signed by reference leaves open only the document element,
// before whose end tag the Signature goes; the digest helper reads the same
// texts alike.
TEST_F(SignatureTest, SignedTextsCloseWhatTheyOpen)
{
    const char header[] = "<?xml version=\"1.0\"?>\n<Root xmlns=\"urn:r\">";
    auto signedRefs = [](const char *head, const char *document) {
        return take(dci_xmlsig_sign_refs(head, document, s_signer, s_chain, signWithKey, s_key, 0, "",
                                         DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256));
    };
    auto digest = [](const char *head, const char *document) {
        return take(dci_xmlsig_digest_text(head, document, 0, DCI_XMLSIG_SHA256));
    };
    EXPECT_FALSE(signedRefs(header, "<A Id=\"a\">x</A>").empty());
    EXPECT_FALSE(digest(header, "<A Id=\"a\">x</A>").empty());
    EXPECT_FALSE(signedRefs(nullptr, "<Root><A Id=\"a\">x</A>").empty());

    EXPECT_TRUE(signedRefs(header, "<A Id=\"a\">x").empty());
    EXPECT_TRUE(digest(header, "<A Id=\"a\">x").empty());
    EXPECT_TRUE(signedRefs(nullptr, "<Root><A Id=\"a\">x").empty());
    EXPECT_TRUE(signedRefs("<?xml version=\"1.0\"?>\n<Root><Inner>", "<A Id=\"a\">x</A>").empty());
    // The Signature still goes inside the header's document element.
    EXPECT_TRUE(signedRefs(header, "<A Id=\"a\">x</A></Root>").empty());
    EXPECT_TRUE(digest(header, "<A Id=\"a\">x</A></Root>").empty());
}

} // namespace
