#include "dbetm_extension_text.h"

#include "dbetm_internal.h"
#include "dci_xml_private.h"
#include <zovadu/dci_xml_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zovadu {

namespace {

using dci_xml_detail::isElement;
using dci_xml_detail::isNamespaceDeclaration;

// The prefix of a qualified name; empty for none.
std::string_view prefixOf(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon != nullptr ? std::string_view(name, static_cast<size_t>(colon - name)) : std::string_view();
}

// A declaration a top element may carry, written once however many
// elements carry it: xmlns:prefix="namespace" as the plain writer writes
// it, with its width.
using Declaration = dci_xml_detail::WrittenAttribute;

// Writes the content of an extension element as the plain writer writes the
// chain of its children, each top element with the declarations it
// carries after its own attributes. The tree is not touched: each child is
// written through a copy of its node that ends the chain. A declaration is
// looked up and escaped once, when a top element first needs it, so that
// the cost grows with the document and the text written, not with the
// elements times the namespaces' length.
class ContentWriter
{
public:
    explicit ContentWriter(dci_xml_node *extension) : m_extension(extension) {}

    // The bytes the declarations add to the text; false as soon as they
    // pass kCarriedDeclarationsMax.
    bool carriedWithin()
    {
        size_t carried = 0;
        for (dci_xml_node *child = m_extension->child; child != nullptr; child = child->next) {
            for (const Declaration *declaration : neededBy(child)) {
                const size_t bytes = 1 + declaration->text.size(); // the separator and the attribute
                if (bytes > kCarriedDeclarationsMax - carried)
                    return false;
                carried += bytes;
            }
        }
        return true;
    }

    // Appends the content to `text`; false when the writer fails.
    bool write(std::string &text)
    {
        int column = 0;
        for (dci_xml_node *child = m_extension->child; child != nullptr; child = child->next) {
            dci_xml_node alone = *child;
            alone.next = nullptr;
            column = dci_xml_detail::writeNodeWithTail(&text, &alone, neededBy(child), column,
                                                       dci_xml_detail::appendToString);
            if (column < 0)
                return false;
        }
        return true;
    }

private:
    // The declarations `top` needs from the ancestors of the extension
    // element and does not make itself: those of the prefixes its names and
    // those below it use ("" for the default namespace of unprefixed element
    // names; xml and declarations left out), each once, in prefix order.
    const std::vector<const Declaration *> &neededBy(dci_xml_node *top)
    {
        m_needed.clear();
        if (!isElement(top) || dci_xml_detail::isDeclaration(top))
            return m_needed;
        m_prefixes.clear();
        for (dci_xml_node *node = top; node != nullptr; node = dci_xml_walk_next(node, top, DCI_XML_DESCEND)) {
            if (!isElement(node) || dci_xml_detail::isDeclaration(node))
                continue;
            const dci_xml_element &e = node->value.element;
            m_prefixes.push_back(prefixOf(e.name));
            for (int i = 0; i < e.num_attrs; ++i) {
                const std::string_view prefix = prefixOf(e.attrs[i].name);
                if (!prefix.empty() && !isNamespaceDeclaration(e.attrs[i].name))
                    m_prefixes.push_back(prefix);
            }
        }
        std::sort(m_prefixes.begin(), m_prefixes.end());
        m_prefixes.erase(std::unique(m_prefixes.begin(), m_prefixes.end()), m_prefixes.end());
        // The prefixes the top element declares itself.
        m_declared.clear();
        const dci_xml_element &e = top->value.element;
        for (int i = 0; i < e.num_attrs; ++i)
            if (isNamespaceDeclaration(e.attrs[i].name))
                m_declared.push_back(dci_xml_detail::declaredPrefix(e.attrs[i].name));
        std::sort(m_declared.begin(), m_declared.end());
        for (const std::string_view prefix : m_prefixes) {
            if (prefix == "xml" || std::binary_search(m_declared.begin(), m_declared.end(), prefix))
                continue;
            if (const Declaration *declaration = declarationOf(prefix))
                m_needed.push_back(declaration);
        }
        return m_needed;
    }

    // The declaration of a prefix in scope at the extension element, looked
    // up and written when first asked for; NULL when the prefix is unbound.
    // No default namespace is declared empty, so that the text keeps its
    // meaning under a root that declares one.
    const Declaration *declarationOf(std::string_view prefix)
    {
        const auto known = m_declarations.find(prefix);
        if (known != m_declarations.end())
            return known->second ? &*known->second : nullptr;
        const char *uri = dci_xml_detail::lookupNamespace(m_extension, prefix.data(), prefix.size());
        if (prefix.empty() && uri == nullptr)
            uri = "";
        std::optional<Declaration> declaration;
        if (uri != nullptr) {
            const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
            declaration = dci_xml_detail::writtenAttribute(attribute.c_str(), uri);
        }
        const auto added = m_declarations.emplace(std::string(prefix), std::move(declaration)).first;
        return added->second ? &*added->second : nullptr;
    }

    dci_xml_node *m_extension;
    std::map<std::string, std::optional<Declaration>, std::less<>> m_declarations;
    std::vector<std::string_view> m_prefixes;
    std::vector<std::string_view> m_declared;
    std::vector<const Declaration *> m_needed;
};

} // namespace

bool extensionText(dci_xml_node *element, char *&text)
{
    text = nullptr;
    if (element->child == nullptr)
        return true;
    ContentWriter writer(element);
    if (!writer.carriedWithin())
        return false;
    std::string written;
    if (!writer.write(written))
        throw std::bad_alloc();
    auto *copy = static_cast<char *>(std::malloc(written.size() + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, written.c_str(), written.size() + 1);
    text = trimmedText(copy);
    return true;
}

} // namespace zovadu
