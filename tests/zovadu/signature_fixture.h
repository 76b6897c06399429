// The XML-signature tests' signer, made once with its chain, their sample
// documents, and helpers that sign, place and check documents with this
// library and with xmlsec1.
#pragma once

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sigtest {

extern const char kDsig[];
extern const char kEnvelopedDocument[];
extern const char kReferencedDocument[];
// Nothing in it that the older canonical form writes differently.
extern const char kPlainDocument[];

// One certificate chain (root, intermediate, signer) made once with the
// openssl tool: key generation in this sanitised program would be slow.
class SignatureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static int signWithKey(void *context, const unsigned char *in, int length, unsigned char *out);
    static std::string take(char *text);

    // Places the Signature element alone (the returned text without the
    // indent before it and the line feed after it) before the root's end
    // tag, so that the text around it stays what was signed.
    static std::string place(const std::string &document, const std::string &signature, const std::string &endTag);

    static std::string signedByReference(const std::string &document, const std::string &endTag);
    static std::string signedEnveloped(const std::string &document, const std::string &endTag);
    static bool xmlsecVerifies(const std::string &document, const std::string &idElement);

    // Signs the document with `xmlsec1 --sign` through a template placed
    // before the end tag: one Reference per URI given (SHA-256, RSA-SHA256).
    static std::string signedByXmlsec(const std::string &document, const std::string &endTag,
                                      const std::vector<std::string> &uris, const std::string &idElement);

    // The document with a new SignatureValue over its SignedInfo as it now
    // stands (RSA-SHA256, the signer's key), so that changes inside
    // SignedInfo stay signed.
    static std::string resigned(const std::string &document);

    static std::string s_dir;
    static dbcert *s_signer;
    static dbkey *s_key;
    static dbcert_list *s_chain;
};

// The document with a new SignatureValue made with the key over its
// ds:SignedInfo as it now stands (canonical form without comments), with
// RSA and the digest given (DCI_XMLSIG_SHA1 or DCI_XMLSIG_SHA256).
std::string resignedWith(const std::string &document, const dbkey *key, int algorithm);

} // namespace sigtest
