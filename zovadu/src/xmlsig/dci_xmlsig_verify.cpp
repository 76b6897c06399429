// Verifying an XML Signature with a known signer certificate: the digest of
// every Reference, then the RSA signature over the canonical SignedInfo.
#include <zovadu/dci_xmlsig.h>
#include "dci_xmlsig_private.h"

#include <zovadu/dci_base64.h>
#include "dci_base64_private.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Decoded base64 text larger than any digest or RSA signature we check.
const int kMaxDecoded = 1024;

// Lets Tree release a loaded document through dci_xml_delete when it goes out of scope.
struct TreeDeleter {
    void operator()(dci_xml_node *node) const { dci_xml_delete(node); }
};
using Tree = std::unique_ptr<dci_xml_node, TreeDeleter>;

// The local name must match and its prefix must resolve, in the scope of the node, to
// DCI_XMLSIG_NAMESPACE, so any prefix bound to that namespace is accepted.
bool isDsigElement(const dci_xml_node *node, const char *localName)
{
    if (node == nullptr || node->type != DCI_XML_ELEMENT)
        return false;
    const dci_xml_element &e = node->value.element;
    if (std::strcmp(e.local_name, localName) != 0)
        return false;
    // The prefix ends one byte before the local name. Example: for "ds:Signature" the local name
    // starts 3 bytes in, so prefixLength is 2; an unprefixed name gives 0.
    const size_t prefixLength = e.local_name == e.name ? 0 : static_cast<size_t>(e.local_name - e.name - 1);
    const char *uri = dci_xml_detail::lookupNamespace(node, e.name, prefixLength);
    return uri != nullptr && std::strcmp(uri, DCI_XMLSIG_NAMESPACE) == 0;
}

// Returns the first matching child after `after`, or from the first child when it is NULL; callers
// pass the last match back in to step through all matches.
const dci_xml_node *dsigChild(const dci_xml_node *parent, const char *localName, const dci_xml_node *after = nullptr)
{
    for (const dci_xml_node *child = after != nullptr ? after->next : parent->child; child != nullptr;
         child = child->next)
        if (isDsigElement(child, localName))
            return child;
    return nullptr;
}

// The bytes of a base64 value; nothing when the text is not well formed.
std::vector<unsigned char> decodeText(const dci_xml_node *node)
{
    std::vector<unsigned char> bytes;
    char *text = node != nullptr ? dci_xml_get_text(node) : nullptr;
    if (text == nullptr)
        return bytes;
    unsigned char buffer[kMaxDecoded];
    int count = 0;
    // strlen / 4 * 3 bounds the decoded size before decoding. Example: 1368 characters give 1026,
    // which is more than the 1024-byte buffer, so the text is refused.
    if (dci_base64_detail::isWellFormed(text) && std::strlen(text) / 4 * 3 <= sizeof buffer
        && dci_base64_decode(buffer, &count, text, kMaxDecoded) == 0)
        bytes.assign(buffer, buffer + count);
    std::free(text);
    return bytes;
}

// Digest method from its identifier: 0 SHA-1, 1 SHA-256, -1 unknown.
int digestMethod(const char *uri)
{
    if (uri == nullptr)
        return -1;
    if (std::strcmp(uri, DCI_XMLSIG_SHA1_URI) == 0)
        return DCI_XMLSIG_SHA1;
    return std::strcmp(uri, DCI_XMLSIG_SHA256_URI) == 0 ? DCI_XMLSIG_SHA256 : -1;
}

// The digests of one Reference target, made once per distinct reference (its
// URI, whether it is enveloped and its digest method): in Canonical XML, and
// in the older form only when a digest did not match.
struct TargetDigest {
    // The node that the reference's URI resolved to when the entry was made.
    const dci_xml_node *target;
    // The digest without the legacy option; it is empty when that digest failed.
    std::vector<unsigned char> current;
    // The digest made with DCI_XML_CANONICAL_LEGACY, filled in only after the current digest did
    // not match.
    std::vector<unsigned char> legacy;
    // Keeps the legacy digest to one attempt per key, even when that attempt failed.
    bool legacyDone;
};
using DigestKey = std::tuple<std::string, bool, int>;

// A failed digest gives an empty vector, which never equals the non-empty expected value.
std::vector<unsigned char> digestOf(const dci_xml_node *node, int algorithm, int options, const dci_xml_node *excluded)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    const int n =
        dci_xmlsig_detail::canonicalDigest(dci_xmlsig_detail::digestName(algorithm), node, options, excluded, digest);
    return n > 0 ? std::vector<unsigned char>(digest, digest + n) : std::vector<unsigned char>();
}

// What the verification of one Signature keeps: the Ids of the document and
// the digests made so far.
struct Verification {
    // The loaded tree's top node; the URI "" refers to it.
    dci_xml_node *tree;
    // The Signature being checked; it is left out of enveloped digests, and '#' targets must be
    // its siblings.
    const dci_xml_node *signature;
    dci_xmlsig_detail::IdIndex ids;
    // Keyed by URI, enveloped flag and digest method, so references that differ in any of these
    // get their own digests.
    std::map<DigestKey, TargetDigest> digests;
};

// Only the enveloped transform and the two Canonical XML transforms are allowed, and the canonical
// ones change nothing. The current digest is tried first, and the legacy form only after a
// mismatch.
bool referenceVerifies(Verification &v, const dci_xml_node *reference)
{
    const char *uri = dci_xml_get_attr(reference, "URI");
    if (uri == nullptr)
        return false;
    bool enveloped = false;
    if (const dci_xml_node *transforms = dsigChild(reference, "Transforms")) {
        for (const dci_xml_node *t = dsigChild(transforms, "Transform"); t != nullptr;
             t = dsigChild(transforms, "Transform", t)) {
            const char *algorithm = dci_xml_get_attr(t, "Algorithm");
            if (algorithm == nullptr)
                return false;
            if (std::strcmp(algorithm, DCI_XMLSIG_ENVELOPED_URI) == 0)
                enveloped = true;
            else if (std::strcmp(algorithm, DCI_XMLSIG_C14N) != 0
                     && std::strcmp(algorithm, DCI_XMLSIG_C14N_COMMENTS) != 0)
                return false;
        }
    }
    const dci_xml_node *method = dsigChild(reference, "DigestMethod");
    const int algorithm = digestMethod(method != nullptr ? dci_xml_get_attr(method, "Algorithm") : nullptr);
    const std::vector<unsigned char> expected = decodeText(dsigChild(reference, "DigestValue"));
    // An unknown digest method, or a DigestValue that is missing, badly formed or empty, fails the
    // reference.
    if (algorithm < 0 || expected.empty())
        return false;
    // Same-document references are digested without comments.
    const dci_xml_node *excluded = enveloped ? v.signature : nullptr;
    DigestKey key(uri, enveloped, algorithm);
    auto found = v.digests.find(key);
    if (found == v.digests.end()) {
        // The whole document, or a child of the element that holds the
        // Signature.
        const dci_xml_node *target = nullptr;
        // Only "" and a '#' fragment are accepted; any other URI leaves target NULL and fails
        // below.
        if (uri[0] == '\0')
            target = v.tree;
        else if (uri[0] == '#')
            target = dci_xmlsig_detail::referencedElement(v.ids, uri + 1);
        // A '#' target must share its parent with the Signature, that is, be a child of the
        // document element; an Id that is unknown or repeated also fails here.
        if (target == nullptr || (uri[0] == '#' && target->parent != v.signature->parent))
            return false;
        // Options 0 here, whatever CanonicalizationMethod says; the same digest serves every later
        // reference with the same key.
        found =
            v.digests.emplace(std::move(key), TargetDigest{target, digestOf(target, algorithm, 0, excluded), {}, false})
                .first;
    }
    TargetDigest &digest = found->second;
    if (!digest.current.empty() && digest.current == expected)
        return true;
    // Made at most once per key, and only after a mismatch, so a matching reference never costs a
    // second canonicalization.
    if (!digest.legacyDone) {
        digest.legacy = digestOf(digest.target, algorithm, DCI_XML_CANONICAL_LEGACY, excluded);
        digest.legacyDone = true;
    }
    return !digest.legacy.empty() && digest.legacy == expected;
}

// Checks the RSA PKCS#1 signature over SignedInfo in two forms: first with the given options, then
// with DCI_XML_CANONICAL_LEGACY added. The first form that verifies wins.
bool signatureVerifies(const dci_xml_node *signedInfo, int options, int method, const std::vector<unsigned char> &value,
                       const dbcert *signer)
{
    // A signer without a certificate or public key fails without digesting anything.
    EVP_PKEY *key = signer->x509 != nullptr ? X509_get0_pubkey(signer->x509) : nullptr;
    if (key == nullptr)
        return false;
    // verifyDocument passes only SHA-1 or SHA-256, so digestName does not return NULL here.
    const EVP_MD *md = EVP_get_digestbyname(dci_xmlsig_detail::digestName(method));
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (int pass = 0; pass < 2; ++pass) {
        const int n =
            dci_xmlsig_detail::canonicalDigest(dci_xmlsig_detail::digestName(method), signedInfo,
                                               options | (pass == 0 ? 0 : DCI_XML_CANONICAL_LEGACY), nullptr, digest);
        // A canonicalization failure ends both passes at once.
        if (n <= 0)
            return false;
        // A new context for each pass, freed before the result is checked.
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new(key, nullptr);
        const bool ok = context != nullptr && EVP_PKEY_verify_init(context) == 1
                        && EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1
                        && EVP_PKEY_CTX_set_signature_md(context, md) == 1
                        && EVP_PKEY_verify(context, value.data(), value.size(), digest, static_cast<size_t>(n)) == 1;
        EVP_PKEY_CTX_free(context);
        if (ok)
            return true;
    }
    return false;
}

// Returns 0 only when the first Signature child of the document element passes: known
// canonicalization and signature methods, at least one Reference and every Reference matching,
// then the RSA check.
int verifyDocument(const char *document, const dbcert *signer)
{
    Tree tree(dci_xml_load_string_opts(nullptr, document, dci_xml_opaque_type, DCI_XML_LOAD_STRICT));
    if (!tree)
        return -1;
    // Only a Signature that is a child of the document element counts.
    const dci_xml_node *root = dci_xml_detail::documentElement(tree.get());
    const dci_xml_node *signature = root != nullptr ? dsigChild(root, "Signature") : nullptr;
    if (signature == nullptr)
        return -1;
    const dci_xml_node *signedInfo = dsigChild(signature, "SignedInfo");
    if (signedInfo == nullptr)
        return -1;

    const dci_xml_node *c14n = dsigChild(signedInfo, "CanonicalizationMethod");
    const char *c14nUri = c14n != nullptr ? dci_xml_get_attr(c14n, "Algorithm") : nullptr;
    int options;
    // These options apply only to SignedInfo; the Reference digests in referenceVerifies always
    // use 0.
    if (c14nUri != nullptr && std::strcmp(c14nUri, DCI_XMLSIG_C14N) == 0)
        options = 0;
    else if (c14nUri != nullptr && std::strcmp(c14nUri, DCI_XMLSIG_C14N_COMMENTS) == 0)
        options = DCI_XML_CANONICAL_COMMENTS;
    else
        return -1;
    const dci_xml_node *sigMethod = dsigChild(signedInfo, "SignatureMethod");
    const char *sigUri = sigMethod != nullptr ? dci_xml_get_attr(sigMethod, "Algorithm") : nullptr;
    int method;
    if (sigUri != nullptr && std::strcmp(sigUri, DCI_XMLSIG_RSA_SHA1_URI) == 0)
        method = DCI_XMLSIG_SHA1;
    else if (sigUri != nullptr && std::strcmp(sigUri, DCI_XMLSIG_RSA_SHA256_URI) == 0)
        method = DCI_XMLSIG_SHA256;
    else
        return -1;

    // The Ids of the whole tree are indexed, the Signature's own elements included.
    Verification verification{tree.get(), signature, dci_xmlsig_detail::indexIds(tree.get()), {}};
    int references = 0;
    // The first Reference that fails ends the verification with -1.
    for (const dci_xml_node *reference = dsigChild(signedInfo, "Reference"); reference != nullptr;
         reference = dsigChild(signedInfo, "Reference", reference)) {
        if (!referenceVerifies(verification, reference))
            return -1;
        ++references;
    }
    const std::vector<unsigned char> value = decodeText(dsigChild(signature, "SignatureValue"));
    // A SignedInfo without any Reference is refused, as is a missing or badly formed
    // SignatureValue.
    if (references == 0 || value.empty())
        return -1;
    return signatureVerifies(signedInfo, options, method, value, signer) ? 0 : -1;
}

} // namespace

extern "C" {

// 0 when the signature verifies, -1 in every other case, running out of memory included.
int dci_xmlsig_verify(const char *document, const dbcert *signer)
{
    // A NULL signer, and a document that is NULL, starts with a UTF-16 mark or is too long, are
    // refused before anything is parsed.
    if (signer == nullptr || !dci_xmlsig_detail::acceptedTexts(nullptr, document))
        return -1;
    try {
        return verifyDocument(document, signer);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

} // extern "C"
