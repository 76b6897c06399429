// The ETM and KDM readers' rule for elements a document holds at most once:
// the list of them from the schemas, the check of a whole tree against it,
// and the search for the one element of a name that a reader takes.
#include "dbetm_held_once.h"
#include "dbetm_internal.h"

#include <cctype>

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

// The list's entry for an element, or NULL. The first letter is compared
// first, as most elements match no entry.
const HeldOnce *entryOf(const dci_xml_node *element)
{
    const dci_xml_element &e = element->value.element;
    const int name = std::tolower(static_cast<unsigned char>(e.name[0]));
    const int local = std::tolower(static_cast<unsigned char>(e.local_name[0]));
    for (const HeldOnce &entry : kHeldOnce) {
        const int first = std::tolower(static_cast<unsigned char>(entry.parent[0]));
        if ((first == name || first == local) && nameMatches(element, entry.parent))
            return &entry;
    }
    return nullptr;
}

bool childrenHeldOnce(dbetm *etm, const dci_xml_node *element, const HeldOnce &entry)
{
    bool seen[HeldOnce::kMaxChildren] = {};
    for (const dci_xml_node *child = element->child; child != nullptr; child = child->next) {
        if (child->type != DCI_XML_ELEMENT)
            continue;
        for (int i = 0; i < HeldOnce::kMaxChildren && entry.children[i] != nullptr; ++i) {
            if (!nameMatches(child, entry.children[i]))
                continue;
            if (seen[i]) {
                repeated(etm, entry.children[i], child);
                return false;
            }
            seen[i] = true;
            break;
        }
    }
    return true;
}

// The next node after `node` in document order, within `top`.
dci_xml_node *following(dci_xml_node *node, const dci_xml_node *top)
{
    if (node->child != nullptr)
        return node->child;
    for (; node != nullptr && node != top; node = node->parent)
        if (node->next != nullptr)
            return node->next;
    return nullptr;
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
    for (dci_xml_node *node = top; node != nullptr; node = following(node, top)) {
        if (node->type != DCI_XML_ELEMENT)
            continue;
        const HeldOnce *entry = entryOf(node);
        if (entry != nullptr && !childrenHeldOnce(etm, node, *entry))
            return false;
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
