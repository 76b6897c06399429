// Which element a same-document Reference names: the rule that the signer
// and the verifier share.
#include "dci_xmlsig_private.h"

#include "dci_xml_private.h"

namespace dci_xmlsig_detail {

// Returns the value of the first attribute named Id in any letter case; text and other nodes give
// NULL.
const char *idOf(const dci_xml_node *node)
{
    if (node == nullptr || node->type != DCI_XML_ELEMENT)
        return nullptr;
    const dci_xml_element &e = node->value.element;
    for (int i = 0; i < e.num_attrs; ++i)
        if (dci_xml_detail::equalsIgnoringCase(e.attrs[i].name, "Id"))
            return e.attrs[i].value;
    return nullptr;
}

// Walks every node of the tree. A repeated Id is mapped to NULL so that it names no element. The
// keys point into attribute values, so the index is valid only while the tree lives.
IdIndex indexIds(dci_xml_node *tree)
{
    IdIndex index;
    for (dci_xml_node *node = tree; node != nullptr; node = dci_xml_walk_next(node, tree, 1)) {
        const char *id = idOf(node);
        if (id == nullptr)
            continue;
        const auto inserted = index.emplace(id, node);
        // A third or later copy of an Id sets the entry to NULL again, so it stays NULL.
        if (!inserted.second)
            inserted.first->second = nullptr;
    }
    return index;
}

// NULL both for an unknown Id and for one that several elements carry.
const dci_xml_node *referencedElement(const IdIndex &index, const char *id)
{
    const auto found = index.find(id);
    return found != index.end() ? found->second : nullptr;
}

} // namespace dci_xmlsig_detail
