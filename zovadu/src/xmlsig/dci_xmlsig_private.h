/* zovadu: what the XML-signature files share among themselves. */
#ifndef ZOVADU_DCI_XMLSIG_PRIVATE_H
#define ZOVADU_DCI_XMLSIG_PRIVATE_H

#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <zovadu/dci_xml_node.h>
#include "dci_xml_private.h"
#include <zovadu/dci_xmlsig.h>

namespace dci_xmlsig_detail {

// True when a text starts with the UTF-16 byte-order mark FF FE or FE FF.
// The text entry points for signed documents refuse it: the string reader
// ends UTF-16 only at a zero code unit, which a zero-terminated text need not
// have, so it could read past the text's end.
inline bool isUtf16Text(const char *text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    return (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF);
}

// True when the texts of a document (the header may be NULL) together are
// longer than DCI_XMLSIG_MAX_DOCUMENT bytes; reads no further than that.
inline bool tooLong(const char *header, const char *document)
{
    const size_t limit = DCI_XMLSIG_MAX_DOCUMENT;
    const size_t headerLength = header != nullptr ? strnlen(header, limit + 1) : 0;
    return headerLength + strnlen(document, limit + 1) > limit;
}

// True when a signed-document text entry point takes the texts: neither starts
// with a UTF-16 byte-order mark (the header may be NULL), and together they
// are no longer than DCI_XMLSIG_MAX_DOCUMENT.
inline bool acceptedTexts(const char *header, const char *document)
{
    return document != nullptr && !isUtf16Text(document) && (header == nullptr || !isUtf16Text(header))
           && !tooLong(header, document);
}

// The crypto library's name of a digest method (0 SHA-1, 1 SHA-256), or NULL.
const char *digestName(int algorithm);

// Digests the canonical form of an element into `out` (EVP_MAX_MD_SIZE
// bytes); returns the digest length, or -1.
int canonicalDigest(const char *name, const dci_xml_node *element, int options, const dci_xml_node *excluded,
                    unsigned char *out);

// Digests `length` bytes of text; returns the digest length, or -1.
int textDigest(const char *name, const char *text, size_t length, unsigned char *out);

// Reads the head of a document (DCI_XML_LOAD_OPEN_END) into a new tree,
// returned through `tree`; returns its document element, which the head
// leaves open for the text that continues it, or NULL (the tree then released).
dci_xml_node *readHeader(const char *header, dci_xml_node **tree);

// Reads a document text under `top`, the open document element of a header
// (NULL for none), with the reader's `options`; returns the first node the
// text gives, or NULL, also when the text closes `top`, inside which the
// Signature still goes. The nodes belong to the header's tree, or without a
// header to the caller.
dci_xml_node *readBody(dci_xml_node *top, const char *document, int options);

// The value of an element's Id attribute, the name in any letter case (a
// strict read allows only one of them on an element), or NULL.
const char *idOf(const dci_xml_node *node);

// Every Id of a tree mapped to the element that carries it, or to NULL when
// more than one element carries it.
using IdIndex = std::unordered_map<std::string_view, const dci_xml_node *>;
IdIndex indexIds(dci_xml_node *tree);

// The only element of the index carrying `id`, or NULL.
const dci_xml_node *referencedElement(const IdIndex &index, const char *id);

inline const dci_xml_node *envelopedSignatureOf(const dci_xml_node *node)
{
    return dci_xml_detail::envelopedSignature(node);
}

} // namespace dci_xmlsig_detail

#endif
