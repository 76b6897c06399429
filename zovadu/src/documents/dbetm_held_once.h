// zovadu: the ETM and KDM readers' rule for elements a document holds at
// most once (internal, C++ only).
#pragma once

#include <zovadu/dbetm.h>
#include <zovadu/dci_xml_node.h>

#include <cstddef>

namespace zovadu {

// An element of the schemas of the documents the readers take and the
// child elements it may hold at most once (maxOccurs 1), by local name.
struct HeldOnce {
    static constexpr int kMaxChildren = 10;
    const char *parent;
    const char *children[kMaxChildren]; // the unused ones NULL
};

// The list, written from the schemas of SMPTE ST 430-3 (the ETM), SMPTE
// ST 430-1 and the Interop KDM (the required extensions), W3C XML Signature
// (xmldsig-core) and W3C XML Encryption (xenc). Elements an element may hold
// any number of times, and a schema's wildcards, are not listed.
extern const HeldOnce kHeldOnce[];
extern const size_t kHeldOnceCount;

// Refuses a tree in which an element of the list, anywhere from `top` down,
// holds one of its listed children a second time: "<name> xml tag repeated
// on line N", the listed name and the line of the second. Elements and
// children are matched by name as the readers match them (full or local
// name, letter case ignored), whatever their namespace: the readers take an
// element by its name. The one exception is the place the schemas leave to
// vendors and no reader searches, the document's NonCriticalExtensions: an
// element there of a namespace other than the standards' own (the
// envelope's of SMPTE ST 430-3, the Interop KDM's and this library's
// flavour, SMPTE ST 430-1's, XML Signature's, XML Encryption's, each
// compared whole) is held to nothing, nor is anything inside it. False with
// the error set after a refusal; throws std::bad_alloc.
bool eachHeldOnce(dbetm *etm, dci_xml_node *top);

// Where an element is looked for: among its parent's children, or anywhere
// below the parent, depth first.
enum class Within { Children, Descendants };
enum class Presence { Required, Optional };

// The element a reader takes: `found` becomes the element of that name
// where `within` says (NULL when an optional one is absent) and the result is
// true. A required one that is missing is refused ("<name> xml tag expected
// in <parent> on line N"), and so is a second one, present or not required
// ("<name> xml tag repeated on line N", the line of the second); the result
// is then false with the error set.
bool onlyOne(dbetm *etm, dci_xml_node *parent, const char *name, Within within, Presence presence,
             dci_xml_node *&found);

// onlyOne for the issuer name and the serial number of an X509IssuerSerial,
// each optional.
bool issuerSerialOf(dbetm *etm, dci_xml_node *pair, dci_xml_node *&issuer, dci_xml_node *&serial);

// onlyOne for a required element among the children or below the parent:
// the element, or NULL after the refusal.
dci_xml_node *requiredChild(dbetm *etm, dci_xml_node *parent, const char *name);
dci_xml_node *requiredBelow(dbetm *etm, dci_xml_node *parent, const char *name);

} // namespace zovadu
