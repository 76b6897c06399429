// zovadu: the text an ETM record keeps of an extension element, which must
// read on its own and be written again under another root.
#pragma once

#include <zovadu/dci_xml_node.h>
#include <zovadu/dci_xmlsig.h>

#include <cstddef>

namespace zovadu {

// The most bytes the namespace declarations carried into one extension text
// (see extensionText) may add to it. Each top element carries its own copy,
// so a long namespace declared once and used by many short top elements
// would otherwise cost its length once per element: far more memory than the
// document. A text that carries more could not be written again into a
// document any reader takes, as the writer's whole document stays within
// the same size.
constexpr size_t kCarriedDeclarationsMax = DCI_XMLSIG_MAX_DOCUMENT;

// The content of an extension element (RequiredExtensions,
// NonCriticalExtensions) as the plain writer gives it, blanks around it
// removed, stored in `text`; NULL for an element without content. Each
// element at the top of the content carries the namespace declarations it
// needs from the element's ancestors: those of the prefixes its names use,
// and the default namespace (declared empty where none is in scope), when it
// does not declare them itself. Documents declare their prefixes once on the
// document element, so without them the text would not read apart from the
// document. The tree is not changed. False, with `text` NULL, when the
// declarations would add more than kCarriedDeclarationsMax bytes to the
// text. Throws std::bad_alloc.
bool extensionText(dci_xml_node *element, char *&text);

} // namespace zovadu
