// The ETM and KDM readers' rule for elements a document holds at most once:
// the list of them from the schemas, the check of a whole tree against it,
// and the search for the one element of a name that a reader takes.
#include "dbetm_held_once.h"
#include "dbetm_internal.h"

#include <zovadu/cxx/c_locale.h>
#include <zovadu/dci_uri.h>
#include "dci_xml_private.h"
#include "dci_xml_scope.h"
#include <zovadu/dci_xmlsig.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zovadu {

const HeldOnce kHeldOnce[] = {
    // SMPTE ST 430-3, the envelope. RequiredExtensions holds the
    // KDMRequiredExtensions of SMPTE ST 430-1, or the Interop KDM's own
    // elements directly.
    {"DCinemaSecurityMessage", {"AuthenticatedPublic", "AuthenticatedPrivate", "Signature"}},
    {"AuthenticatedPublic",
     {"MessageId", "MessageType", "AnnotationText", "IssueDate", "Signer", "RequiredExtensions",
      "NonCriticalExtensions"}},
    {"Signer", {"X509IssuerName", "X509SerialNumber"}},
    {"RequiredExtensions",
     {"KDMRequiredExtensions", "Recipient", "CompositionPlaylistId", "ContentTitleText", "ContentAuthenticator",
      "ContentKeysNotValidBefore", "ContentKeysNotValidAfter", "AuthorizedDeviceInfo", "KeyIdList",
      "ForensicMarkFlagList"}},
    // SMPTE ST 430-1, the KDM's required extensions.
    {"KDMRequiredExtensions",
     {"Recipient", "CompositionPlaylistId", "ContentAuthenticator", "ContentTitleText", "ContentKeysNotValidBefore",
      "ContentKeysNotValidAfter", "AuthorizedDeviceInfo", "KeyIdList", "ForensicMarkFlagList"}},
    {"Recipient", {"X509IssuerSerial", "X509SubjectName"}},
    {"AuthorizedDeviceInfo", {"DeviceListIdentifier", "DeviceListDescription", "DeviceList"}},
    {"TypedKeyId", {"KeyType", "KeyId"}},
    // XML Signature.
    {"Signature", {"SignedInfo", "SignatureValue", "KeyInfo"}},
    {"SignedInfo", {"CanonicalizationMethod", "SignatureMethod"}},
    {"SignatureMethod", {"HMACOutputLength"}},
    {"Reference", {"Transforms", "DigestMethod", "DigestValue"}},
    {"KeyValue", {"DSAKeyValue", "RSAKeyValue"}},
    {"DSAKeyValue", {"P", "Q", "G", "Y", "J", "Seed", "PgenCounter"}},
    {"RSAKeyValue", {"Modulus", "Exponent"}},
    {"RetrievalMethod", {"Transforms"}},
    {"X509IssuerSerial", {"X509IssuerName", "X509SerialNumber"}},
    {"PGPData", {"PGPKeyID", "PGPKeyPacket"}},
    // XML Encryption.
    {"EncryptedKey",
     {"EncryptionMethod", "KeyInfo", "CipherData", "EncryptionProperties", "ReferenceList", "CarriedKeyName"}},
    {"EncryptedData", {"EncryptionMethod", "KeyInfo", "CipherData", "EncryptionProperties"}},
    {"EncryptionMethod", {"KeySize", "OAEPparams"}},
    {"CipherData", {"CipherValue", "CipherReference"}},
    {"CipherReference", {"Transforms"}},
    {"AgreementMethod", {"KA-Nonce", "OriginatorKeyInfo", "RecipientKeyInfo"}},
};

const size_t kHeldOnceCount = sizeof kHeldOnce / sizeof kHeldOnce[0];

namespace {

// The namespaces of the documents the readers take, each compared whole
// (a namespace is its text): the envelope's of SMPTE ST 430-3, the Interop
// KDM's and this library's flavour, SMPTE ST 430-1's, XML Signature's and
// XML Encryption's.
const char *const kStandardsNamespaces[] = {DCI_URI_ETM_SMPTE, DCI_URI_KDM_INTEROP,  DCI_URI_ETM_VENDOR,
                                            DCI_URI_KDM_SMPTE, DCI_XMLSIG_NAMESPACE, DCI_URI_XMLENC};

// True for one of the standards' namespaces, and for none: a document
// without namespaces reads as well.
bool standardsNamespace(const char *uri)
{
    if (uri == nullptr || *uri == '\0')
        return true;
    for (const char *standards : kStandardsNamespaces)
        if (std::strcmp(uri, standards) == 0)
            return true;
    return false;
}

// The namespace declarations in scope along a walk. An element's namespace
// is compared with the standards' texts, which are short: a comparison
// stops at their end, so a long namespace costs no more than a short one.
class Namespaces
{
public:
    size_t mark() const { return m_scope.mark(); }

    // Throws std::bad_alloc.
    void bindDeclarations(const dci_xml_node *element)
    {
        const dci_xml_element &e = element->value.element;
        for (int i = 0; i < e.num_attrs; ++i) {
            const char *name = e.attrs[i].name;
            if (!dci_xml_detail::isNamespaceDeclaration(name))
                continue;
            const char *uri = e.attrs[i].value != nullptr ? e.attrs[i].value : "";
            m_scope.bind(dci_xml_detail::declaredPrefix(name), uri);
        }
    }

    void unbind(size_t mark) { m_scope.unbind(mark); }

    // True when the element is of one of the standards' namespaces or of
    // none; a prefix that nothing binds is taken for none (the strict reader
    // refuses it).
    bool standards(const dci_xml_node *element) const
    {
        const dci_xml_element &e = element->value.element;
        const size_t prefix = e.local_name != e.name ? static_cast<size_t>(e.local_name - e.name - 1) : 0;
        return standardsNamespace(m_scope.uri(e.name, prefix));
    }

private:
    dci_xml_detail::NamespaceScope m_scope;
};

// The one place where the schemas leave room for a vendor's elements and
// no reader looks by name: the NonCriticalExtensions of the document's own
// AuthenticatedPublic. Elsewhere the readers search by local name whatever
// the namespace, so an element of any namespace is held there.
bool isVendorsPlace(const dci_xml_node *element)
{
    const dci_xml_node *part = element->parent;
    const dci_xml_node *root = part != nullptr ? part->parent : nullptr;
    return nameMatches(element, "NonCriticalExtensions") && nameMatches(part, "AuthenticatedPublic")
           && nameMatches(root, "DCinemaSecurityMessage") && isDocumentElement(root);
}

// The list's entry for an element, or NULL. The first letter is compared
// first, as most elements match no entry.
const HeldOnce *entryOf(const dci_xml_node *element)
{
    const dci_xml_element &e = element->value.element;
    const int name = zovadu::asciiLower(static_cast<unsigned char>(e.name[0]));
    const int local = zovadu::asciiLower(static_cast<unsigned char>(e.local_name[0]));
    for (const HeldOnce &entry : kHeldOnce) {
        const int first = zovadu::asciiLower(static_cast<unsigned char>(entry.parent[0]));
        if ((first == name || first == local) && nameMatches(element, entry.parent))
            return &entry;
    }
    return nullptr;
}

// An element entered by the walk: its entry in the list (NULL when it has
// none), the listed children met so far, the scope's mark before its
// declarations and whether it is the vendors' place.
struct Open {
    const HeldOnce *entry;
    uint32_t seen;
    size_t mark;
    bool vendorsPlace;
};
static_assert(HeldOnce::kMaxChildren <= 32, "one bit per listed child");

// Notes a child in its parent's entry, by its name whatever its namespace;
// false (refused) when it is a listed child met before.
bool noteChild(dbetm *etm, Open &parent, const dci_xml_node *child)
{
    const HeldOnce &entry = *parent.entry;
    for (int i = 0; i < HeldOnce::kMaxChildren && entry.children[i] != nullptr; ++i) {
        if (!nameMatches(child, entry.children[i]))
            continue;
        const uint32_t bit = 1u << i;
        if ((parent.seen & bit) != 0) {
            repeated(etm, entry.children[i], child);
            return false;
        }
        parent.seen |= bit;
        return true;
    }
    return true;
}

// The next element of that name after `from` where `within` says, below
// `parent`; the first one when `from` is the parent itself.
dci_xml_node *nextOf(dci_xml_node *from, dci_xml_node *parent, const char *name, Within within)
{
    if (within == Within::Descendants)
        return dci_xml_find_element(from, parent, name, nullptr, nullptr, DCI_XML_DESCEND);
    for (dci_xml_node *node = from == parent ? parent->child : from->next; node != nullptr; node = node->next)
        if (nameMatches(node, name))
            return node;
    return nullptr;
}

} // namespace

bool eachHeldOnce(dbetm *etm, dci_xml_node *top)
{
    // Depth first in document order, with the namespace declarations in
    // scope: each element is judged as it is entered, so the refusal names
    // the first second copy the document holds. Only those made from `top`
    // down are bound: the one place that asks for an element's namespace,
    // the vendors' place, is met only from the document element down, where
    // they are all the declarations there are (the other top, a
    // RequiredExtensions tree, holds no vendors' place).
    Namespaces scope;
    std::vector<Open> open;
    const auto leave = [&] {
        scope.unbind(open.back().mark);
        open.pop_back();
    };
    for (dci_xml_node *node = top; node != nullptr;) {
        if (node->type == DCI_XML_ELEMENT) {
            const size_t mark = scope.mark();
            scope.bindDeclarations(node);
            Open *parent = open.empty() ? nullptr : &open.back();
            // A vendor's element in the vendors' place is held to nothing,
            // and nothing inside it is entered.
            const bool held = parent == nullptr || !parent->vendorsPlace || scope.standards(node);
            if (held && parent != nullptr && parent->entry != nullptr && !noteChild(etm, *parent, node))
                return false;
            if (held && node->child != nullptr) {
                open.push_back({entryOf(node), 0, mark, isVendorsPlace(node)});
                node = node->child;
                continue;
            }
            scope.unbind(mark);
        }
        while (node != top && node->next == nullptr) {
            node = node->parent;
            leave();
        }
        node = node != top ? node->next : nullptr;
    }
    return true;
}

bool onlyOne(dbetm *etm, dci_xml_node *parent, const char *name, Within within, Presence presence, dci_xml_node *&found)
{
    found = parent != nullptr ? nextOf(parent, parent, name, within) : nullptr;
    if (found == nullptr) {
        if (presence == Presence::Optional)
            return true;
        missing(etm, name, parent);
        return false;
    }
    if (dci_xml_node *second = nextOf(found, parent, name, within)) {
        repeated(etm, name, second);
        found = nullptr;
        return false;
    }
    return true;
}

bool issuerSerialOf(dbetm *etm, dci_xml_node *pair, dci_xml_node *&issuer, dci_xml_node *&serial)
{
    return onlyOne(etm, pair, "X509IssuerName", Within::Descendants, Presence::Optional, issuer)
           && onlyOne(etm, pair, "X509SerialNumber", Within::Descendants, Presence::Optional, serial);
}

dci_xml_node *requiredChild(dbetm *etm, dci_xml_node *parent, const char *name)
{
    dci_xml_node *found;
    return onlyOne(etm, parent, name, Within::Children, Presence::Required, found) ? found : nullptr;
}

dci_xml_node *requiredBelow(dbetm *etm, dci_xml_node *parent, const char *name)
{
    dci_xml_node *found;
    return onlyOne(etm, parent, name, Within::Descendants, Presence::Required, found) ? found : nullptr;
}

} // namespace zovadu
