// Writing XML Signature blocks: SignedInfo with its References, the RSA
// signature through the caller's sign function, and KeyInfo with the
// signer's certificate chain.
#include <zovadu/dci_xmlsig.h>
#include "dci_xml_private.h"
#include "dci_xmlsig_private.h"

#include <zovadu/dbcert_check.h>
#include "dbcert_internal.h"
#include <zovadu/dbkey.h>
#include <zovadu/dci_base64.h>
#include "dci_base64_private.h"
#include <zovadu/dci_xml_read.h>
#include "zovadu_ossl.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

using dci_xml_detail::Place;

namespace {

void line(std::string &out, const char *indent, int spaces, const std::string &text)
{
    out += indent;
    out.append(static_cast<size_t>(spaces), ' ');
    out += text;
    out += '\n';
}

// Takes over a heap text (NULL as empty), freeing it also when the copy throws.
std::string taken(char *text)
{
    const std::unique_ptr<char, decltype(&std::free)> owner(text, &std::free);
    return text != nullptr ? std::string(text) : std::string();
}

// One X509Data entry; false when the certificate cannot be encoded.
bool appendCertificate(std::string &out, const char *indent, const dbcert *cert)
{
    unsigned char *der = nullptr;
    int length = 0;
    if (dbcert_get_der(cert, &der, &length) != 0 || der == nullptr)
        return false;
    const std::string text = taken(dci_base64_encode(der, length));
    std::free(der);
    // The true serial, also one longer than 64 bits.
    const std::string serial = zovadu::serialText(cert);
    if (text.empty() || serial.empty())
        return false;
    line(out, indent, 6, "<ds:X509Data>");
    std::string issuer;
    zovadu::wholeNameText(cert, zovadu::NameOf::Issuer, issuer);
    line(out, indent, 8, "<ds:X509IssuerSerial>");
    line(out, indent, 10,
         "<ds:X509IssuerName>" + dci_xml_detail::plainEscaped(issuer.c_str(), Place::Text) + "</ds:X509IssuerName>");
    line(out, indent, 10, "<ds:X509SerialNumber>" + serial + "</ds:X509SerialNumber>");
    line(out, indent, 8, "</ds:X509IssuerSerial>");
    out += indent;
    out += "        <ds:X509Certificate>";
    dci_base64_detail::appendWrapped(out, text, DCI_XMLSIG_CERT_FIRST_LINE, DCI_XMLSIG_CERT_LINE);
    out += "</ds:X509Certificate>\n";
    line(out, indent, 6, "</ds:X509Data>");
    return true;
}

void appendDigestLines(std::string &out, const char *indent, int method, const char *value)
{
    line(out, indent, 6,
         std::string("<ds:DigestMethod Algorithm=\"")
             + (method == DCI_XMLSIG_SHA1 ? DCI_XMLSIG_SHA1_URI : DCI_XMLSIG_SHA256_URI) + "\"/>");
    line(out, indent, 6, std::string("<ds:DigestValue>") + value + "</ds:DigestValue>");
}

// Appends the Reference lines; false when a digest cannot be made.
bool appendReferences(std::string &out, const char *indent, dci_xml_node *root, bool enveloped, int method)
{
    if (method != DCI_XMLSIG_SHA1 && method != DCI_XMLSIG_SHA256)
        return true;
    // The whole document: with its XML declaration node when it has one.
    dci_xml_node *document = root;
    while (document->parent != nullptr)
        document = document->parent;
    if (enveloped) {
        char *digest = dci_xmlsig_digest(document, nullptr, nullptr, 0, method);
        if (digest == nullptr)
            return false;
        line(out, indent, 4, "<ds:Reference URI=\"\">");
        line(out, indent, 6, "<ds:Transforms>");
        line(out, indent, 8, "<ds:Transform Algorithm=\"" DCI_XMLSIG_ENVELOPED_URI "\"></ds:Transform>");
        line(out, indent, 6, "</ds:Transforms>");
        appendDigestLines(out, indent, method, digest);
        line(out, indent, 4, "</ds:Reference>");
        std::free(digest);
        return true;
    }
    // Each referenced Id must name one element only, as the verifier requires.
    const dci_xmlsig_detail::IdIndex ids = dci_xmlsig_detail::indexIds(document);
    for (dci_xml_node *child = root->child; child != nullptr; child = child->next) {
        const char *id = dci_xmlsig_detail::idOf(child);
        if (id == nullptr)
            continue;
        if (dci_xmlsig_detail::referencedElement(ids, id) != child)
            return false;
        char *digest = dci_xmlsig_digest(child, nullptr, nullptr, 0, method);
        if (digest == nullptr)
            return false;
        line(out, indent, 4, "<ds:Reference URI=\"#" + dci_xml_detail::plainEscaped(id, Place::AttributeValue) + "\">");
        appendDigestLines(out, indent, method, digest);
        line(out, indent, 4, "</ds:Reference>");
        std::free(digest);
    }
    return true;
}

// The room the sign function gets: the signer's modulus, never less than the
// largest key the library's own raw operations accept.
int signatureRoom(const dbcert *signer)
{
    EVP_PKEY *key = signer->x509 != nullptr ? X509_get0_pubkey(signer->x509) : nullptr;
    const int size = key != nullptr ? EVP_PKEY_get_size(key) : 0;
    return size > DBKEY_MAX_RSA_BYTES ? size : DBKEY_MAX_RSA_BYTES;
}

// Whether a signature is enveloped (one Reference to the whole document) or
// refers to the identified children of the document element.
const bool kEnveloped = true;
const bool kByReference = false;

// The base64 text of a signature: one line.
const size_t kSignatureValueLength = (DCI_XMLSIG_SIGNATURE_BYTES + 2) / 3 * 4;

// The Signature text, or NULL; also NULL when it would be longer than `room`
// bytes, found before the sign function is called.
char *writeSignature(const dbcert *signer, dci_xml_node *tree, const dbcert_list *chain, dci_xmlsig_sign_cb sign,
                     void *context, bool enveloped, int with_comments, const char *indent, int signature_method,
                     int digest_method, size_t room)
{
    if (signer == nullptr || tree == nullptr || sign == nullptr)
        return nullptr;
    if (signature_method != DCI_XMLSIG_RSA_SHA1 && signature_method != DCI_XMLSIG_RSA_SHA256)
        return nullptr;
    dci_xml_node *root = dci_xml_detail::documentElement(tree);
    if (root == nullptr)
        return nullptr;

    std::string info;
    line(info, indent, 2, "<ds:SignedInfo xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\">");
    line(info, indent, 4,
         std::string("<ds:CanonicalizationMethod Algorithm=\"")
             + (with_comments == 1 ? DCI_XMLSIG_C14N_COMMENTS : DCI_XMLSIG_C14N) + "\"/>");
    line(info, indent, 4,
         std::string("<ds:SignatureMethod Algorithm=\"")
             + (signature_method == DCI_XMLSIG_RSA_SHA1 ? DCI_XMLSIG_RSA_SHA1_URI : DCI_XMLSIG_RSA_SHA256_URI)
             + "\"/>");
    if (!appendReferences(info, indent, root, enveloped, digest_method))
        return nullptr;
    line(info, indent, 2, "</ds:SignedInfo>");

    // SignedInfo in the namespace context of the place the Signature will take.
    dci_xml_node *parsed = dci_xml_load_string_opts(root, info.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
    if (parsed == nullptr)
        return nullptr;
    const int hash = signature_method == DCI_XMLSIG_RSA_SHA1 ? DCI_XMLSIG_SHA1 : DCI_XMLSIG_SHA256;
    unsigned char digest[EVP_MAX_MD_SIZE];
    const int digestLength =
        dci_xmlsig_detail::canonicalDigest(dci_xmlsig_detail::digestName(hash), parsed,
                                           with_comments == 1 ? DCI_XML_CANONICAL_COMMENTS : 0, nullptr, digest);
    dci_xml_delete(parsed);
    if (digestLength != dci_xmlsig_digest_length(hash))
        return nullptr;

    unsigned char digestInfo[DCI_XMLSIG_DIGESTINFO_BUFFER];
    const int infoLength = dci_xmlsig_digestinfo(digestInfo, digest, digestLength, hash);
    if (infoLength < 0)
        return nullptr;
    char *keyInfo = dci_xmlsig_keyinfo(signer, chain, indent);
    if (keyInfo == nullptr)
        return nullptr;

    // The whole text with room for the signature value, measured before signing.
    std::string out;
    line(out, indent, 0, "<ds:Signature xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\">");
    out += info;
    const std::string valueStart = "<ds:SignatureValue>";
    const size_t valueAt = out.size() + std::strlen(indent) + 2 + valueStart.size();
    line(out, indent, 2, valueStart + std::string(kSignatureValueLength, '=') + "</ds:SignatureValue>");
    out += taken(keyInfo);
    line(out, indent, 0, "</ds:Signature>");
    if (out.size() > room)
        return nullptr;

    std::vector<unsigned char> signature(static_cast<size_t>(signatureRoom(signer)));
    if (sign(context, digestInfo, infoLength, signature.data()) != DCI_XMLSIG_SIGNATURE_BYTES)
        return nullptr;
    const std::string value = taken(dci_base64_encode(signature.data(), DCI_XMLSIG_SIGNATURE_BYTES));
    if (value.size() != kSignatureValueLength)
        return nullptr;
    out.replace(valueAt, kSignatureValueLength, value);
    return zovadu::heapCopy(out);
}

// writeSignature for the C interface: NULL also when memory runs out.
char *signatureOf(const dbcert *signer, dci_xml_node *tree, const dbcert_list *chain, dci_xmlsig_sign_cb sign,
                  void *context, bool enveloped, int with_comments, const char *indent, int signature_method,
                  int digest_method, size_t room)
{
    if (indent == nullptr)
        indent = "";
    // SignedInfo is read back from a text that starts with the indent.
    if (dci_xmlsig_detail::isUtf16Text(indent))
        return nullptr;
    try {
        return writeSignature(signer, tree, chain, sign, context, enveloped, with_comments, indent, signature_method,
                              digest_method, room);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// The room a Signature has in a signed document of which `used` bytes are
// taken by the texts signed and the end tag that still closes the document
// element when they leave it open.
size_t roomLeft(size_t used, const dci_xml_node *tree)
{
    const dci_xml_node *root = dci_xml_detail::documentElement(tree);
    if (root != nullptr && root->value.element.closed == 0)
        used += std::strlen(root->value.element.name) + std::strlen("</>");
    return used < DCI_XMLSIG_MAX_DOCUMENT ? DCI_XMLSIG_MAX_DOCUMENT - used : 0;
}

} // namespace

extern "C" {

char *dci_xmlsig_keyinfo(const dbcert *signer, const dbcert_list *chain, const char *indent)
{
    if (signer == nullptr)
        return nullptr;
    if (indent == nullptr)
        indent = "";
    try {
        std::string out;
        line(out, indent, 2, "<ds:KeyInfo>");
        std::set<std::string> written; // thumbprints
        for (const dbcert *cert = signer; cert != nullptr;
             cert = chain != nullptr ? dbcert_find_issuer(chain, cert, nullptr) : nullptr) {
            // A self-signed certificate, or an issuer met before, ends the chain.
            if (!written.emplace(reinterpret_cast<const char *>(cert->thumbprint), DBCERT_THUMBPRINT_LEN).second)
                break;
            // A chain longer than a checker follows is refused, not cut.
            if (written.size() > DBCERT_CHAIN_DEPTH_MAX || !appendCertificate(out, indent, cert))
                return nullptr;
        }
        line(out, indent, 2, "</ds:KeyInfo>");
        return zovadu::heapCopy(out);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

char *dci_xmlsig_write(const dbcert *signer, dci_xml_node *tree, const dbcert_list *chain, dci_xmlsig_sign_cb sign,
                       void *context, int enveloped, int with_comments, const char *indent, int signature_method,
                       int digest_method)
{
    return signatureOf(signer, tree, chain, sign, context, enveloped != 0, with_comments, indent, signature_method,
                       digest_method, SIZE_MAX);
}

char *dci_xmlsig_sign_enveloped(const char *document, const dbcert *signer, const dbcert_list *chain,
                                dci_xmlsig_sign_cb sign, void *context, int with_comments, const char *indent,
                                int signature_method, int digest_method)
{
    if (!dci_xmlsig_detail::acceptedTexts(nullptr, document))
        return nullptr;
    dci_xml_node *tree = dci_xml_load_string_opts(nullptr, document, dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
    if (tree == nullptr)
        return nullptr;
    char *result = signatureOf(signer, tree, chain, sign, context, kEnveloped, with_comments, indent, signature_method,
                               digest_method, roomLeft(std::strlen(document), tree));
    dci_xml_delete(tree);
    return result;
}

char *dci_xmlsig_sign_refs(const char *header, const char *document, const dbcert *signer, const dbcert_list *chain,
                           dci_xmlsig_sign_cb sign, void *context, int with_comments, const char *indent,
                           int signature_method, int digest_method)
{
    if (!dci_xmlsig_detail::acceptedTexts(header, document))
        return nullptr;
    dci_xml_node *tree = nullptr;
    dci_xml_node *top = nullptr;
    if (header != nullptr && (top = dci_xmlsig_detail::readHeader(header, &tree)) == nullptr)
        return nullptr;
    // The Signature goes before the end tag of the document element: a
    // document text under a header closes every element it opens, one without
    // a header may leave only the document element open.
    const int options = header != nullptr ? DCI_XML_LOAD_STRICT : DCI_XML_LOAD_STRICT | DCI_XML_LOAD_OPEN_END;
    dci_xml_node *first = dci_xmlsig_detail::readBody(top, document, options);
    if (tree == nullptr)
        tree = first;
    const size_t used = (header != nullptr ? std::strlen(header) : 0) + std::strlen(document);
    char *result = first != nullptr ? signatureOf(signer, tree, chain, sign, context, kByReference, with_comments,
                                                  indent, signature_method, digest_method, roomLeft(used, tree))
                                    : nullptr;
    dci_xml_delete(tree);
    return result;
}

} // extern "C"
