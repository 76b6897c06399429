// The XML-signature tests' signer, sample documents and helpers.
#include "signature_fixture.h"

#include "cert_builder.h"
#include <zovadu/dci.h>
#include <zovadu/dci_base64.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "test_util.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

namespace sigtest {

// The namespace bound to the ds prefix in the signature template built by signedByXmlsec.
const char kDsig[] = "http://www.w3.org/2000/09/xmldsig#";

// A comment before the root, entity and character references, a CR LF, a CDATA section and an
// empty element: forms that XML canonicalization treats specially.
const char kEnvelopedDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- issued for testing -->\n"
    "<CompositionPlaylist xmlns=\"urn:test:cpl\" xmlns:x=\"urn:test:x\">\n"
    "  <Title x:lang=\"en\">Director's Cut &amp; \"More\" &gt; less</Title>\r\n"
    "  <Note a='1 &gt; 0' b=\"&#9;tab\"><!-- a comment --><![CDATA[<raw> & data]]></Note>\n"
    "  <Empty/>\n"
    "</CompositionPlaylist>\n";

// Each section that a signature by reference can point at carries an Id. Its MessageType text and
// the signer subjects made in SetUpTestSuite both need escaping in XML.
const char kReferencedDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<DCinemaSecurityMessage xmlns=\"urn:test:etm\" xmlns:enc=\"urn:test:enc\">\n"
                                   "  <AuthenticatedPublic Id=\"ID_AuthenticatedPublic\">\n"
                                   "    <MessageType>Director's Cut</MessageType>\n"
                                   "    <Deeper Id=\"ID_Deeper\">not referenced</Deeper>\n"
                                   "  </AuthenticatedPublic>\n"
                                   "  <AuthenticatedPrivate Id=\"ID_AuthenticatedPrivate\">\n"
                                   "    <enc:EncryptedKey>&lt;cipher&gt;</enc:EncryptedKey>\n"
                                   "  </AuthenticatedPrivate>\n"
                                   "</DCinemaSecurityMessage>\n";

const char kPlainDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<DCinemaSecurityMessage xmlns=\"urn:test:etm\">\n"
                              "  <AuthenticatedPublic Id=\"ID_AuthenticatedPublic\">\n"
                              "    <Title>Real title</Title>\n"
                              "  </AuthenticatedPublic>\n"
                              "</DCinemaSecurityMessage>\n";

// State for the whole suite: set once in SetUpTestSuite and released in TearDownTestSuite.
std::string SignatureTest::s_dir;
dbcert *SignatureTest::s_signer = nullptr;
dbkey *SignatureTest::s_key = nullptr;
dbcert_list *SignatureTest::s_chain = nullptr;

void SignatureTest::SetUpTestSuite()
{
    // Initialises the library before any certificate or key is loaded.
    dci_init();
    std::string dir = certtest::workDir() + "/xmlsig_test_XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer, so dir holds the created path
    // afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    s_dir = dir;
    // Builds a self-signed root, an intermediate signed by the root, and a signer leaf signed by
    // the intermediate. set -e stops at the first failing command. The intermediate and signer
    // subjects contain '&' and '<', which XML text must escape.
    const std::string script = "cd '" + s_dir + R"(' && set -e
printf 'basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n' > ca.ext
printf 'basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature,keyEncipherment\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n' > leaf.ext
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 -set_serial 1 \
  -subj '/O=example.com/CN=.root.example' -addext 'basicConstraints=critical,CA:true' \
  -addext 'keyUsage=critical,keyCertSign,cRLSign'
for c in inter signer; do
  openssl req -newkey rsa:2048 -nodes -keyout $c.key -out $c.csr -subj "/O=example.com/CN=.$c.example & <co>"
done
openssl x509 -req -in inter.csr -CA root.pem -CAkey root.key -set_serial 2 -days 30 -extfile ca.ext -out inter.pem
openssl x509 -req -in signer.csr -CA inter.pem -CAkey inter.key -set_serial 3 -days 30 -extfile leaf.ext \
  -out signer.pem)";
    int status = 0;
    // The subshell with 2>&1 sends openssl's error text into output, so a failed status prints it.
    const std::string output = commandOutput("(" + script + ") 2>&1", &status);
    ASSERT_EQ(status, 0) << output;
    // The signer certificate is loaded alone, outside any list, while root and intermediate go
    // into s_chain.
    s_signer = dbcert_add_file(nullptr, (s_dir + "/signer.pem").c_str());
    s_key = dbkey_load_path(nullptr, (s_dir + "/signer.key").c_str(), nullptr);
    s_chain = dbcert_list_new("chain");
    ASSERT_NE(dbcert_add_file(s_chain, (s_dir + "/root.pem").c_str()), nullptr);
    ASSERT_NE(dbcert_add_file(s_chain, (s_dir + "/inter.pem").c_str()), nullptr);
    ASSERT_NE(s_signer, nullptr);
    ASSERT_NE(s_key, nullptr);
}

void SignatureTest::TearDownTestSuite()
{
    dbcert_free(s_signer);
    dbkey_free(s_key);
    dbcert_list_free(s_chain);
    // Removes the work directory with its keys, certificates and xmlsec1 output.
    commandOutput("rm -rf '" + s_dir + "'");
}

int SignatureTest::signWithKey(void *context, const unsigned char *in, int length, unsigned char *out)
{
    // The signing callback: the library passes back the s_key given next to signWithKey as
    // context, and the result of the RSA private operation is returned unchanged.
    return dbkey_private_encrypt(static_cast<const dbkey *>(context), in, length, out);
}

std::string SignatureTest::take(char *text)
{
    // Takes ownership of a malloc'd string; null gives an empty string.
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

std::string SignatureTest::place(const std::string &document, const std::string &signature, const std::string &endTag)
{
    const std::string end = "</ds:Signature>";
    const size_t from = signature.find("<ds:Signature");
    const size_t to = signature.rfind(end);
    // Keeps the text from the first "<ds:Signature" to the end of the last "</ds:Signature>". If
    // either is missing, the whole signature is used.
    const std::string element = from != std::string::npos && to != std::string::npos
                                    ? signature.substr(from, to + end.size() - from)
                                    : signature;
    // endTag must occur in document. For document "<R>\n</R>\n" and endTag "</R>", at is 4 and the
    // result is "<R>\n" + element + "</R>\n".
    const size_t at = document.rfind(endTag);
    return document.substr(0, at) + element + document.substr(at);
}

std::string SignatureTest::signedByReference(const std::string &document, const std::string &endTag)
{
    // The signature is made over the text before the last endTag and inserted exactly there, with
    // an indent of two spaces. The tail, from endTag on, is then appended unchanged.
    const std::string body = document.substr(0, document.rfind(endTag));
    return body
           + take(dci_xmlsig_sign_refs(nullptr, body.c_str(), s_signer, s_chain, signWithKey, s_key, 0, "  ",
                                       DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256))
           + document.substr(body.size());
}

std::string SignatureTest::signedEnveloped(const std::string &document, const std::string &endTag)
{
    // The whole document is signed enveloped, and place keeps only the Signature element from what
    // the library returns.
    return place(document,
                 take(dci_xmlsig_sign_enveloped(document.c_str(), s_signer, s_chain, signWithKey, s_key, 0, "",
                                                DCI_XMLSIG_RSA_SHA256, DCI_XMLSIG_SHA256)),
                 endTag);
}

bool SignatureTest::xmlsecVerifies(const std::string &document, const std::string &idElement)
{
    const std::string path = certtest::writeFile("verify.xml", document);
    // Trusts only the root; the intermediate is given as untrusted so xmlsec1 must build the chain
    // up to the root.
    std::string command =
        "xmlsec1 --verify --trusted-pem " + s_dir + "/root.pem --untrusted-pem " + s_dir + "/inter.pem";
    // Without an element name, no Id attribute is declared as an ID, so only whole-document or
    // XPointer-free references resolve.
    if (!idElement.empty())
        command += " --id-attr:Id " + idElement;
    int status = 0;
    const std::string output = commandOutput(command + " " + path + " 2>&1", &status);
    if (status != 0)
        std::printf("xmlsec1: %s\n", output.c_str());
    // The verdict is xmlsec1's exit status; its text is printed only on failure.
    return status == 0;
}

std::string SignatureTest::signedByXmlsec(const std::string &document, const std::string &endTag,
                                          const std::vector<std::string> &uris, const std::string &idElement)
{
    // Each Reference has an empty DigestValue, which xmlsec1 fills in when it signs.
    std::string references;
    for (const std::string &uri : uris)
        references += "<ds:Reference URI=\"" + uri
                      + "\"><ds:DigestMethod Algorithm=\"" DCI_XMLSIG_SHA256_URI "\"/><ds:DigestValue/></ds:Reference>";
    const std::string signatureTemplate =
        std::string("<ds:Signature xmlns:ds=\"") + kDsig + "\"><ds:SignedInfo><ds:CanonicalizationMethod Algorithm=\""
        + DCI_XMLSIG_C14N + "\"/><ds:SignatureMethod Algorithm=\"" + DCI_XMLSIG_RSA_SHA256_URI + "\"/>" + references
        + "</ds:SignedInfo><ds:SignatureValue/>"
          "<ds:KeyInfo><ds:X509Data/></ds:KeyInfo></ds:Signature>";
    const std::string input = certtest::writeFile("template.xml", place(document, signatureTemplate, endTag));
    const std::string output = s_dir + "/xmlsec-signed.xml";
    int status = 0;
    const std::string log =
        commandOutput("xmlsec1 --sign --id-attr:Id " + idElement + " --privkey-pem " + s_dir + "/signer.key," + s_dir
                          + "/signer.pem --output " + output + " " + input + " 2>&1",
                      &status);
    // A failed sign is recorded but does not stop the test; the output file is still read.
    EXPECT_EQ(status, 0) << log;
    return certtest::readFile(output);
}

std::string SignatureTest::resigned(const std::string &document)
{
    return resignedWith(document, s_key, DCI_XMLSIG_SHA256);
}

std::string resignedWith(const std::string &document, const dbkey *key, int algorithm)
{
    dci_xml_node *tree = dci_xml_load_string(nullptr, document.c_str(), dci_xml_opaque_type);
    // DCI_XML_DESCEND searches the whole tree for the first ds:SignedInfo.
    dci_xml_node *info = dci_xml_find_element(tree, tree, "ds:SignedInfo", nullptr, nullptr, DCI_XML_DESCEND);
    // The canonical text is taken before the tree is deleted. A document without SignedInfo gives
    // an empty result.
    char *canonical = info != nullptr ? dci_xml_canonical_string(info, 0, 0) : nullptr;
    dci_xml_delete(tree);
    if (canonical == nullptr)
        return std::string();
    unsigned char digest[DCI_XMLSIG_SHA256_BYTES];
    unsigned int length = 0;
    EVP_Digest(canonical, std::strlen(canonical), digest, &length,
               algorithm == DCI_XMLSIG_SHA256 ? EVP_sha256() : EVP_sha1(), nullptr);
    std::free(canonical);
    unsigned char digestInfo[DCI_XMLSIG_DIGESTINFO_BUFFER];
    unsigned char signature[DBKEY_MAX_RSA_BYTES];
    // The digest is wrapped in a DigestInfo, and the RSA private operation over it forms the
    // signature value.
    const int infoLength = dci_xmlsig_digestinfo(digestInfo, digest, static_cast<int>(length), algorithm);
    // A key whose output length differs from DCI_XMLSIG_SIGNATURE_BYTES gives an empty result.
    if (dbkey_private_encrypt(key, digestInfo, infoLength, signature) != DCI_XMLSIG_SIGNATURE_BYTES)
        return std::string();
    char *value = dci_base64_encode(signature, DCI_XMLSIG_SIGNATURE_BYTES);
    const std::string text = value != nullptr ? value : "";
    std::free(value);
    // Replaces the text between the first "SignatureValue>" and the next "</". For
    // "<ds:SignatureValue>abc</ds:SignatureValue>", "abc" is swapped for the new Base64 value.
    const size_t start = document.find("SignatureValue>") + std::strlen("SignatureValue>");
    const size_t end = document.find("</", start);
    return document.substr(0, start) + text + document.substr(end);
}

} // namespace sigtest
