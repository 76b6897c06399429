#include "dbetm_extension_text.h"

#include "dbetm_internal.h"
#include "dci_xml_private.h"
#include "dci_xml_write.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zovadu {

namespace {

using dci_xml_detail::isElement;
using dci_xml_detail::isNamespaceDeclaration;

// The prefix of a qualified name; empty for none.
std::string prefixOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon != nullptr ? std::string(name, static_cast<size_t>(colon - name)) : std::string();
}

bool declares(const dci_xml_node *element, const std::string &attribute)
{
    const dci_xml_element &e = element->value.element;
    for (int i = 0; i < e.num_attrs; ++i)
        if (attribute == e.attrs[i].name)
            return true;
    return false;
}

// The prefixes the names below and of `top` use ("" for the default
// namespace of unprefixed element names), xml and declarations left out.
std::set<std::string> prefixesUsed(dci_xml_node *top)
{
    std::set<std::string> used;
    for (dci_xml_node *node = top; node != nullptr; node = dci_xml_walk_next(node, top, DCI_XML_DESCEND)) {
        if (!isElement(node) || dci_xml_detail::isDeclaration(node))
            continue;
        const dci_xml_element &e = node->value.element;
        used.insert(prefixOf(e.name));
        for (int i = 0; i < e.num_attrs; ++i) {
            const std::string prefix = prefixOf(e.attrs[i].name);
            if (!prefix.empty() && !isNamespaceDeclaration(e.attrs[i].name))
                used.insert(prefix);
        }
    }
    used.erase("xml");
    return used;
}

// Declarations added to elements of the tree, taken off again when it ends.
class CarriedDeclarations
{
public:
    ~CarriedDeclarations()
    {
        for (const auto &[element, count] : m_added) {
            dci_xml_element &e = element->value.element;
            for (int i = count; i < e.num_attrs; ++i) {
                std::free(e.attrs[i].name);
                std::free(e.attrs[i].value);
            }
            e.num_attrs = count;
        }
    }

    void carry(dci_xml_node *extension, dci_xml_node *top)
    {
        const int count = top->value.element.num_attrs;
        m_added.emplace_back(top, count);
        for (const std::string &prefix : prefixesUsed(top)) {
            const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
            if (declares(top, attribute))
                continue;
            const char *uri = dci_xml_detail::lookupNamespace(extension, prefix.c_str(), prefix.size());
            // No default namespace is declared empty, so that the text keeps
            // its meaning under a root that declares one.
            if (prefix.empty() && uri == nullptr)
                uri = "";
            if (uri == nullptr)
                continue;
            const int before = top->value.element.num_attrs;
            dci_xml_detail::appendAttr(top, attribute.c_str(), uri);
            if (top->value.element.num_attrs == before)
                throw std::bad_alloc();
        }
    }

private:
    std::vector<std::pair<dci_xml_node *, int>> m_added;
};

} // namespace

char *extensionText(dci_xml_node *element)
{
    if (element->child == nullptr)
        return nullptr;
    CarriedDeclarations carried;
    for (dci_xml_node *child = element->child; child != nullptr; child = child->next)
        if (isElement(child) && !dci_xml_detail::isDeclaration(child))
            carried.carry(element, child);
    char *text = dci_xml_save_string(element->child, nullptr);
    if (text == nullptr)
        throw std::bad_alloc();
    return trimmedText(text);
}

} // namespace zovadu
