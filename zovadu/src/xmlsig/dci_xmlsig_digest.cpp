// Digests of canonical forms and PKCS#1 DigestInfo blocks for XML signatures.
#include <zovadu/dci_xmlsig.h>
#include "dci_xmlsig_private.h"

#include <zovadu/dci_base64.h>
#include "dci_xml_private.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

namespace {

// Copied ahead of a SHA-1 digest by dci_xmlsig_digestinfo; its 15 bytes count toward the length
// that function returns.
const unsigned char kSha1Prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                     0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
// Copied ahead of a SHA-256 digest by dci_xmlsig_digestinfo; 19 bytes, so a 32-byte digest gives a
// 51-byte block.
const unsigned char kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
// Sizes that dci_xmlsig_digestinfo_length reports without building a block; 35 matches the 15
// prefix bytes plus a 20-byte SHA-1 digest, and 51 matches 19 plus 32.
const int kDigestInfoSha1 = 35;
const int kDigestInfoSha256 = 51;
// Returned by dci_xmlsig_digestinfo_length for any algorithm other than SHA-1 and SHA-256.
const int kDigestInfoOther = 32;

// A sink that feeds the canonical text to a digest in blocks.
struct DigestSink {
    // Bytes gathered before each EVP_DigestUpdate. canonicalDigest takes the whole struct from
    // malloc, so no constructor runs and it sets every field by hand.
    static const int kBlock = 8192;
    // Created and freed by canonicalDigest; it may be NULL, which canonicalDigest checks before
    // the first use.
    EVP_MD_CTX *context;
    // Bytes now in block, from 0 to kBlock; canonicalDigest digests the last 0 to kBlock of them
    // in its final update.
    int used;
    // Stays true once a block update fails, so canonicalDigest rejects the digest even if the
    // writer goes on.
    bool failed;
    unsigned char block[kBlock];
};

// Flushes only when the block is full and one more byte arrives, so the last block always waits
// for canonicalDigest. Example: 8193 bytes give one update of 8192 and leave 1 byte in the block.
int digestPutc(void *state, int ch)
{
    auto *sink = static_cast<DigestSink *>(state);
    // Flushing before storing keeps used at or below kBlock, so the index on the store below stays
    // in range.
    if (sink->used == DigestSink::kBlock) {
        if (EVP_DigestUpdate(sink->context, sink->block, sink->used) != 1)
            sink->failed = true;
        // Reset even after a failed update; the failure is carried by failed, not by used.
        sink->used = 0;
    }
    sink->block[sink->used++] = static_cast<unsigned char>(ch);
    // The byte is stored even after a failure; -1 is the sink's error result, and canonicalDigest
    // also checks failed afterward.
    return sink->failed ? -1 : 0;
}

// Returns NULL, leaving digest and length untouched, when the canonical digest fails or has a size
// other than expected. Otherwise it fills the optional outputs and returns the base64 text.
char *digestElement(const char *name, int expected, unsigned char *digest, dci_xml_node *element, int *length,
                    int options, const dci_xml_node *excluded)
{
    unsigned char raw[EVP_MAX_MD_SIZE];
    const int n = dci_xmlsig_detail::canonicalDigest(name, element, options, excluded, raw);
    if (n != expected)
        return nullptr;
    if (digest != nullptr)
        std::memcpy(digest, raw, static_cast<size_t>(n));
    if (length != nullptr)
        *length = n;
    // A heap text from dci_base64_encode; the callers in dci_xmlsig.cpp release it with free.
    return dci_base64_encode(raw, n);
}

} // namespace

namespace dci_xmlsig_detail {

// Any other value gives NULL, which canonicalDigest turns into -1.
const char *digestName(int algorithm)
{
    return algorithm == DCI_XMLSIG_SHA1 ? "SHA1" : algorithm == DCI_XMLSIG_SHA256 ? "SHA256" : nullptr;
}

int canonicalDigest(const char *name, const dci_xml_node *element, int options, const dci_xml_node *excluded,
                    unsigned char *out)
{
    // A NULL name, an unknown digest or a node that is not an element fails before anything is
    // allocated.
    const EVP_MD *md = name != nullptr ? EVP_get_digestbyname(name) : nullptr;
    if (md == nullptr || element == nullptr || element->type != DCI_XML_ELEMENT)
        return -1;
    auto *sink = static_cast<DigestSink *>(std::malloc(sizeof(DigestSink)));
    if (sink == nullptr)
        return -1;
    sink->context = EVP_MD_CTX_new();
    sink->used = 0;
    sink->failed = false;
    unsigned int length = 0;
    // The steps run in order and stop at the first failure: init, stream the canonical form
    // through digestPutc, check for a failed block update, digest the bytes still buffered, then
    // finish.
    bool ok = sink->context != nullptr && EVP_DigestInit_ex(sink->context, md, nullptr) == 1
              && dci_xml_detail::canonicalToSink(element, sink, digestPutc, options, excluded) == 0 && !sink->failed
              && EVP_DigestUpdate(sink->context, sink->block, static_cast<size_t>(sink->used)) == 1
              && EVP_DigestFinal_ex(sink->context, out, &length) == 1;
    // Runs on success and failure alike, so neither the context nor the sink outlives the call.
    EVP_MD_CTX_free(sink->context);
    std::free(sink);
    // The digest length, for example 20 for SHA-1 or 32 for SHA-256, or -1 when any step failed.
    return ok ? static_cast<int>(length) : -1;
}

// A one-shot digest of exactly length bytes, so the text need not end with a zero byte.
int textDigest(const char *name, const char *text, size_t length, unsigned char *out)
{
    const EVP_MD *md = EVP_get_digestbyname(name);
    unsigned int size = 0;
    if (md == nullptr || EVP_Digest(text, length, out, &size, md, nullptr) != 1)
        return -1;
    return static_cast<int>(size);
}

// The header is read with an open end. It is accepted only when its document element stays open,
// because readBody adds the document's nodes under that element.
dci_xml_node *readHeader(const char *header, dci_xml_node **tree)
{
    *tree = dci_xml_load_string_opts(nullptr, header, dci_xml_opaque_type, DCI_XML_LOAD_STRICT | DCI_XML_LOAD_OPEN_END);
    dci_xml_node *root = dci_xml_detail::documentElement(*tree);
    // A header that closes its document element, or has none, is refused and its tree is deleted
    // here.
    if (root != nullptr && root->value.element.closed == 0)
        return root;
    dci_xml_delete(*tree);
    *tree = nullptr;
    return nullptr;
}

// Checked after reading: a body that closes top has already put its nodes into the header's tree,
// which the caller deletes.
dci_xml_node *readBody(dci_xml_node *top, const char *document, int options)
{
    dci_xml_node *first = dci_xml_load_string_opts(top, document, dci_xml_opaque_type, options);
    if (top != nullptr && top->value.element.closed != 0)
        return nullptr;
    return first;
}

} // namespace dci_xmlsig_detail

extern "C" {

// With exclude_signature set, the element's enveloped Signature is left out of the canonical form.
char *dci_xmlsig_sha1(unsigned char *digest, dci_xml_node *element, int *length, int with_comments,
                      int exclude_signature)
{
    const dci_xml_node *excluded = exclude_signature != 0 ? dci_xmlsig_detail::envelopedSignatureOf(element) : nullptr;
    return digestElement("SHA1", DCI_XMLSIG_SHA1_BYTES, digest, element, length,
                         with_comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0, excluded);
}

char *dci_xmlsig_sha256(unsigned char *digest, dci_xml_node *element, int *length, int with_comments,
                        int exclude_signature)
{
    const dci_xml_node *excluded = exclude_signature != 0 ? dci_xmlsig_detail::envelopedSignatureOf(element) : nullptr;
    return digestElement("SHA256", DCI_XMLSIG_SHA256_BYTES, digest, element, length,
                         with_comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0, excluded);
}

// A plain digest with no part left out; an algorithm other than SHA-1 or SHA-256 gives NULL.
char *dci_xmlsig_digest(dci_xml_node *element, unsigned char *digest, int *length, int with_comments, int algorithm)
{
    if (algorithm == DCI_XMLSIG_SHA1)
        return dci_xmlsig_sha1(digest, element, length, with_comments, 0);
    if (algorithm == DCI_XMLSIG_SHA256)
        return dci_xmlsig_sha256(digest, element, length, with_comments, 0);
    return nullptr;
}

// Like dci_xmlsig_digest, but the enveloped Signature of the element is left out of the canonical
// form.
char *dci_xmlsig_digest_enveloped(dci_xml_node *element, unsigned char *digest, int *length, int with_comments,
                                  int algorithm)
{
    if (algorithm == DCI_XMLSIG_SHA1)
        return dci_xmlsig_sha1(digest, element, length, with_comments, 1);
    if (algorithm == DCI_XMLSIG_SHA256)
        return dci_xmlsig_sha256(digest, element, length, with_comments, 1);
    return nullptr;
}

// The body is read strictly, so it must close every element it opens. The first node it gives is
// digested; a first node that is not an element gives NULL.
char *dci_xmlsig_digest_text(const char *header, const char *document, int with_comments, int algorithm)
{
    if (!dci_xmlsig_detail::acceptedTexts(header, document))
        return nullptr;
    dci_xml_node *headerTree = nullptr;
    dci_xml_node *top = nullptr;
    if (header != nullptr && (top = dci_xmlsig_detail::readHeader(header, &headerTree)) == nullptr)
        return nullptr;
    dci_xml_node *first = dci_xmlsig_detail::readBody(top, document, DCI_XML_LOAD_STRICT);
    char *result = first != nullptr ? dci_xmlsig_digest(first, nullptr, nullptr, with_comments, algorithm) : nullptr;
    // With a header, the header's tree owns the body's nodes; without one, the body's own first
    // node is deleted.
    dci_xml_delete(headerTree != nullptr ? headerTree : first);
    return result;
}

// buffer must hold DCI_XMLSIG_DIGESTINFO_BUFFER bytes. It is zeroed first, so a rejected call also
// leaves it all zero.
int dci_xmlsig_digestinfo(unsigned char *buffer, const unsigned char *digest, int length, int algorithm)
{
    if (buffer == nullptr)
        return -1;
    std::memset(buffer, 0, DCI_XMLSIG_DIGESTINFO_BUFFER);
    const unsigned char *prefix;
    int prefixLength;
    if (algorithm == DCI_XMLSIG_SHA1) {
        prefix = kSha1Prefix;
        prefixLength = sizeof kSha1Prefix;
    } else if (algorithm == DCI_XMLSIG_SHA256) {
        prefix = kSha256Prefix;
        prefixLength = sizeof kSha256Prefix;
    } else {
        return -1;
    }
    // length must fit after the prefix in the buffer; it is not checked against the digest size of
    // the algorithm.
    if (digest == nullptr || length < 0 || length > DCI_XMLSIG_DIGESTINFO_BUFFER - prefixLength)
        return -1;
    std::memcpy(buffer, prefix, static_cast<size_t>(prefixLength));
    std::memcpy(buffer + prefixLength, digest, static_cast<size_t>(length));
    // Example: SHA-256 with a 32-byte digest returns 19 + 32 = 51.
    return prefixLength + length;
}

// Any algorithm other than SHA-1 gets the SHA-256 size, unlike dci_xmlsig_digestinfo_length.
int dci_xmlsig_digest_length(int algorithm)
{
    return algorithm == DCI_XMLSIG_SHA1 ? DCI_XMLSIG_SHA1_BYTES : DCI_XMLSIG_SHA256_BYTES;
}

int dci_xmlsig_digestinfo_length(int algorithm)
{
    if (algorithm == DCI_XMLSIG_SHA1)
        return kDigestInfoSha1;
    return algorithm == DCI_XMLSIG_SHA256 ? kDigestInfoSha256 : kDigestInfoOther;
}

} // extern "C"
