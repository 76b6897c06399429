// zovadu: the text an ETM record keeps of an extension element, which must
// read on its own and be written again under another root.
#pragma once

#include "dci_xml_node.h"

namespace zovadu {

// The content of an extension element (RequiredExtensions,
// NonCriticalExtensions) as the plain writer gives it, blanks around it
// removed; NULL for an element without content. Each element at the top of
// the content carries the namespace declarations it needs from the
// element's ancestors: those of the prefixes its names use, and the default
// namespace (declared empty where none is in scope), when it does not
// declare them itself. Documents declare their
// prefixes once on the document element, so without them the text would
// not read apart from the document. The declarations are added to the tree
// while it is written out and taken off again: the tree is left as read.
// Throws std::bad_alloc.
char *extensionText(dci_xml_node *element);

} // namespace zovadu
