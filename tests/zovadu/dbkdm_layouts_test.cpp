// KDMs laid out as other tools write them: namespaces declared once on the
// document element or on other ancestors, other prefixes, the KDM namespace
// as a prefix, declarations repeated further in, each signed by xmlsec1.
// Every one loads, checks clean, gives its keys, and is written again into a
// document that xmlsec1 verifies and that loads the same way.
#include "kdm_chain.h"

#include "cert_builder.h"
#include <zovadu/dbkdm.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xmlsig.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

using namespace kdmtest;

namespace {

// Each declaration starts with a blank so it can be appended straight into a start tag; `place`
// and the layouts join them into one attribute run, as in kDs + kEnc.
const std::string kDs = " xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\"";
const std::string kEnc = " xmlns:enc=\"" DCI_URI_XMLENC "\"";
// Every KDM is built with two keys, and each read of it must find and decrypt exactly this many.
constexpr int kKeys = 2;

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search resumes after the text just inserted, so a replacement that itself contains
    // `from` is not rewritten again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Adds attributes to the first start tag of that name.
void place(std::string &text, const std::string &element, const std::string &attributes)
{
    // A missing element fails only this expectation, tagged with its name, so the rest of the
    // layout still runs.
    EXPECT_TRUE(declareOn(text, element, attributes)) << element;
}

void renamePrefix(std::string &text, const std::string &from, const std::string &to)
{
    // Only start tags, end tags and the declaration change; the prefix anywhere else, such as
    // inside attribute values, stays as it stands.
    replaceAll(text, "<" + from + ":", "<" + to + ":");
    replaceAll(text, "</" + from + ":", "</" + to + ":");
    replaceAll(text, "xmlns:" + from + "=", "xmlns:" + to + "=");
}

// Gives every unprefixed element of KDMRequiredExtensions the prefix kdm,
// bound where `declaredOn` says instead of the element's default namespace.
void kdmPrefixed(std::string &text, const std::string &declaredOn)
{
    // The KDMRequiredExtensions element must be present; only SMPTE layouts call this, through
    // `smpteOnly`.
    const size_t start = text.find("<KDMRequiredExtensions");
    const std::string endTag = "</KDMRequiredExtensions>";
    const size_t end = text.find(endTag) + endTag.size();
    std::string part = text.substr(start, end - start);
    // Dropping the default declaration makes the `kdm` binding the only thing that puts these
    // elements in the KDM namespace.
    replaceAll(part, " xmlns=\"" DCI_URI_KDM_SMPTE "\"", "");
    // The name class excludes ':' and must be followed by a blank, '/' or '>', so already prefixed
    // names stay as they are. For example, "<KeyIdList>" becomes "<kdm:KeyIdList>" and
    // "</TypedKeyId>" becomes "</kdm:TypedKeyId>".
    part = std::regex_replace(part, std::regex("<(/?)([A-Za-z][A-Za-z0-9]*)([\\s/>])"), "<$1kdm:$2$3");
    text.replace(start, end - start, part);
    // The declaration is placed only after the rewritten part is spliced back in.
    place(text, declaredOn, " xmlns:kdm=\"" DCI_URI_KDM_SMPTE "\"");
}

// `apply` edits a copy of the undeclared KDM. `signaturePrefix` and `signatureDeclared` go to
// `signatureTemplate`, so the Signature uses and binds the same prefix as the layout. `smpteOnly`
// entries are skipped for flavour 1.
struct Layout {
    const char *name;
    bool smpteOnly;
    std::function<void(std::string &)> apply;
    const char *signaturePrefix;
    Declared signatureDeclared;
};

// Each layout binds every prefix it uses somewhere above its uses, so xmlsec1 can parse and sign
// the result.
const Layout kLayouts[] = {
    {"every declaration on the document element", false,
     [](std::string &t) { place(t, "DCinemaSecurityMessage", kDs + kEnc); }, "ds", Declared::Above},
    {"ds alone on the document element", false,
     [](std::string &t) {
         place(t, "DCinemaSecurityMessage", kDs);
         place(t, "AuthenticatedPrivate", kEnc);
     },
     "ds", Declared::Above},
    {"ds on AuthenticatedPublic", false,
     [](std::string &t) {
         place(t, "AuthenticatedPublic", kDs);
         place(t, "AuthenticatedPrivate", kEnc);
     },
     "ds", Declared::Here},
    {"ds on RequiredExtensions", false,
     [](std::string &t) {
         // ds is bound separately on the two subtrees that use it, and on neither of their
         // ancestors.
         place(t, "Signer", kDs);
         place(t, "RequiredExtensions", kDs);
         place(t, "AuthenticatedPrivate", kEnc);
     },
     "ds", Declared::Here},
    {"dsig for ds, declared on the document element", false,
     [](std::string &t) {
         renamePrefix(t, "ds", "dsig");
         place(t, "DCinemaSecurityMessage", " xmlns:dsig=\"" DCI_XMLSIG_NAMESPACE "\"" + kEnc);
     },
     "dsig", Declared::Above},
    {"xenc for enc", false,
     [](std::string &t) {
         renamePrefix(t, "enc", "xenc");
         place(t, "DCinemaSecurityMessage", kDs + " xmlns:xenc=\"" DCI_URI_XMLENC "\"");
     },
     "ds", Declared::Above},
    {"the default namespace declared again further in", false,
     [](std::string &t) {
         place(t, "DCinemaSecurityMessage", kDs + kEnc);
         // The 7 skips `xmlns="`. The first default declaration in the text is read as the
         // document element's, since `place` above added only prefixed ones.
         const size_t root = t.find("xmlns=\"") + 7;
         const std::string rootNamespace = t.substr(root, t.find('"', root) - root);
         place(t, "MessageId", " xmlns=\"" + rootNamespace + "\"");
         // In SMPTE, Recipient and KeyIdList sit under KDMRequiredExtensions, whose default is the
         // KDM namespace. Each redeclaration repeats the namespace the element already has, so no
         // name changes.
         const bool smpte = t.find("<KDMRequiredExtensions") != std::string::npos;
         place(t, "Recipient", std::string(" xmlns=\"") + (smpte ? DCI_URI_KDM_SMPTE : rootNamespace) + "\"");
         place(t, "KeyIdList", std::string(" xmlns=\"") + (smpte ? DCI_URI_KDM_SMPTE : rootNamespace) + "\"");
     },
     "ds", Declared::Above},
    {"ds bound again further in", false,
     [](std::string &t) {
         place(t, "DCinemaSecurityMessage", kDs + kEnc);
         place(t, "Signer", kDs);
         place(t, "X509IssuerSerial", kDs);
         // This repeats the enc binding on the first EncryptedKey only.
         place(t, "enc:EncryptedKey", kEnc);
     },
     "ds", Declared::Here},
    {"the KDM namespace as a prefix declared on the document element", true,
     [](std::string &t) {
         kdmPrefixed(t, "DCinemaSecurityMessage");
         place(t, "DCinemaSecurityMessage", kDs + kEnc);
     },
     "ds", Declared::Above},
    {"the KDM namespace as a prefix declared on RequiredExtensions", true,
     [](std::string &t) {
         kdmPrefixed(t, "RequiredExtensions");
         place(t, "DCinemaSecurityMessage", kDs + kEnc);
     },
     "ds", Declared::Above},
};

// Loads the document, checks it clean and decrypts its keys.
void expectReadWhole(const std::string &text, int flavour)
{
    const Chains &c = chains();
    Loaded read(text);
    ASSERT_EQ(read.rc, 0) << dbkdm_get_error(read.kdm);
    EXPECT_STREQ(dbkdm_get_error(read.kdm), "");
    EXPECT_EQ(dbkdm_get_flavour(read.kdm), flavour);
    // An empty list of codes means the check found nothing.
    EXPECT_EQ(read.check(), std::vector<int>{});
    EXPECT_STREQ(dbkdm_get_recipient_cn(read.kdm), "SM.recipient");
    EXPECT_STREQ(dbkdm_get_recipient_issuer(read.kdm), dbcert_get_issuer(c.recipient.cert));
    EXPECT_EQ(dbkdm_get_key_count(read.kdm), kKeys);
    // The return is the number of keys decrypted, which must be both keys.
    EXPECT_EQ(dbkdm_decrypt_keys(read.kdm, dbetm_decrypt_with_key, c.recipient.key), kKeys);
    EXPECT_EQ(dbkdm_count_decrypted_keys(read.kdm), kKeys);
}

TEST(KdmLayouts, WhatOtherToolsWriteIsReadCheckedDecryptedAndWrittenAgain)
{
    const Chains &c = chains();
    // Flavour 2 is SMPTE and 1 is Interop, as the trace label shows.
    for (const int flavour : {2, 1}) {
        const std::string bare = undeclaredKdm(flavour, kKeys);
        ASSERT_FALSE(bare.empty());
        for (const Layout &layout : kLayouts) {
            if (layout.smpteOnly && flavour != 2)
                continue;
            SCOPED_TRACE(std::string(flavour == 2 ? "SMPTE, " : "Interop, ") + layout.name);
            // Each layout starts again from the unedited text.
            std::string text = bare;
            layout.apply(text);
            // `rfind` puts the Signature template last inside the document element, just before
            // its closing tag.
            text.insert(text.rfind("</DCinemaSecurityMessage>"),
                        signatureTemplate(flavour, layout.signaturePrefix, layout.signatureDeclared));
            const std::string signedText = xmlsecSigned(text);
            // An empty result means xmlsec1 could not sign the text.
            ASSERT_FALSE(signedText.empty());
            ASSERT_TRUE(xmlsecVerifies(signedText));
            expectReadWhole(signedText, flavour);

            // A fresh load is written again, so the reads checked above do not affect the writer's
            // input.
            Loaded read(signedText);
            ASSERT_EQ(read.rc, 0);
            dbkdm_set_issuer_list(read.kdm, c.signerPool);
            char *written = dbetm_write(read.kdm, c.signer.cert, dbkdm_sign_default, c.signer.key, flavour);
            const std::string again = take(written);
            ASSERT_FALSE(again.empty()) << dbkdm_get_error(read.kdm);
            EXPECT_TRUE(xmlsecVerifies(again));
            expectReadWhole(again, flavour);

            // The same as a plain ETM record.
            dbetm *etm = dbetm_new();
            // The same signed text, loaded through the plain ETM calls instead, must also write a
            // document that verifies and reads as the same KDM.
            ASSERT_EQ(dbetm_load_string(etm, signedText.c_str()), 0) << dbetm_get_error(etm);
            dbetm_set_issuer_list(etm, c.signerPool);
            const std::string etmAgain =
                take(dbetm_write(etm, c.signer.cert, dbkdm_sign_default, c.signer.key, flavour));
            EXPECT_FALSE(etmAgain.empty()) << dbetm_get_error(etm);
            // `etmAgain` already holds its own string, so the record can be freed before the
            // checks.
            dbetm_free(etm);
            EXPECT_TRUE(xmlsecVerifies(etmAgain));
            expectReadWhole(etmAgain, flavour);
        }
    }
}

} // namespace
