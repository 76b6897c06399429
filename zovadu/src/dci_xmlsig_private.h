/* zovadu: what the XML-signature files share among themselves. */
#ifndef ZOVADU_DCI_XMLSIG_PRIVATE_H
#define ZOVADU_DCI_XMLSIG_PRIVATE_H

#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "dci_xml_node.h"
#include "dci_xml_private.h"
#include "dci_xmlsig.h"

namespace dci_xmlsig_detail {

// The bytes of a text as the string reader takes it: up to its first zero
// byte, or, after the byte-order mark FF FE or FE FF, up to its first zero
// code unit. Counts no further than `limit` + 1.
inline size_t textBytes(const char *text, size_t limit)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const bool utf16 = (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF);
    if (!utf16)
        return strnlen(text, limit + 1);
    size_t length = 2;
    while (length <= limit && (bytes[length] != 0 || bytes[length + 1] != 0))
        length += 2;
    return length;
}

// True when the texts of a document (the header may be NULL) together are
// longer than DCI_XMLSIG_MAX_DOCUMENT bytes; counts no further than that.
inline bool tooLong(const char *header, const char *document)
{
    const size_t limit = DCI_XMLSIG_MAX_DOCUMENT;
    const size_t headerLength = header != nullptr ? textBytes(header, limit) : 0;
    return headerLength + textBytes(document, limit) > limit;
}

// The crypto library's name of a digest method (0 SHA-1, 1 SHA-256), or NULL.
const char *digestName(int algorithm);

// Digests the canonical form of an element into `out` (EVP_MAX_MD_SIZE
// bytes); returns the digest length, or -1.
int canonicalDigest(const char *name, const dci_xml_node *element, int options, const dci_xml_node *excluded,
                    unsigned char *out);

// Digests `length` bytes of text; returns the digest length, or -1.
int textDigest(const char *name, const char *text, size_t length, unsigned char *out);

// The innermost element that is still open in a read tree, or NULL.
dci_xml_node *innermostOpen(dci_xml_node *node);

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
