#include "dbetm_extension_text.h"

#include "dbetm_internal.h"
#include "dci_xml_private.h"
#include "dci_xml_write.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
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

bool declares(const dci_xml_node *element, const std::string &attribute)
{
    const dci_xml_element &e = element->value.element;
    for (int i = 0; i < e.num_attrs; ++i)
        if (attribute == e.attrs[i].name)
            return true;
    return false;
}

// A declaration a top element carries: its attribute name, and the
// namespace, which stays in the tree.
struct Declaration {
    std::string attribute;
    const char *uri;
};

// What a declaration adds to the written text: ` name="namespace"`.
size_t writtenBytes(const Declaration &declaration)
{
    return declaration.attribute.size() + 4
           + dci_xml_detail::writtenLength(declaration.uri, dci_xml_detail::Place::AttributeValue);
}

int countBytes(void *state, int ch)
{
    unsigned char bytes[4];
    *static_cast<size_t *>(state) += static_cast<size_t>(dci_xml_detail::encodeCharacter(ch, bytes));
    return 0;
}

enum class Written { Done, TooManyDeclarations, Failed };

// Writes the content of an extension element as the plain writer writes the
// chain of its children, each top element with the declarations it
// carries. The tree is not touched: each child is written through a copy of
// its node that ends the chain, a top element's copy holding its own
// attributes followed by the carried ones. The lists are kept from one
// element to the next, so that many small elements cost no allocation each.
class ContentWriter
{
public:
    explicit ContentWriter(dci_xml_node *extension) : m_extension(extension) {}

    Written write(void *state, dci_xml_putc_cb putc_cb)
    {
        size_t carried = 0;
        int column = 0;
        for (dci_xml_node *child = m_extension->child; child != nullptr; child = child->next) {
            dci_xml_node alone = *child;
            alone.next = nullptr;
            m_needed.clear();
            if (isElement(child) && !dci_xml_detail::isDeclaration(child))
                findNeeded(child);
            if (!m_needed.empty()) {
                for (const Declaration &declaration : m_needed) {
                    const size_t bytes = writtenBytes(declaration);
                    if (bytes > kCarriedDeclarationsMax - carried)
                        return Written::TooManyDeclarations;
                    carried += bytes;
                }
                const dci_xml_element &e = child->value.element;
                m_attrs.assign(e.attrs, e.attrs + e.num_attrs);
                // The writer only reads the texts.
                for (const Declaration &declaration : m_needed)
                    m_attrs.push_back(
                        {const_cast<char *>(declaration.attribute.c_str()), const_cast<char *>(declaration.uri)});
                alone.value.element.attrs = m_attrs.data();
                alone.value.element.num_attrs = static_cast<int32_t>(m_attrs.size());
            }
            column = dci_xml_write_node(state, &alone, nullptr, column, putc_cb);
            if (column < 0)
                return Written::Failed;
        }
        return Written::Done;
    }

private:
    // Lists in m_prefixes the prefixes the names below and of `top` use (""
    // for the default namespace of unprefixed element names), xml and
    // declarations left out, each once.
    void findPrefixes(dci_xml_node *top)
    {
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
    }

    // Lists in m_needed the declarations `top` needs from the ancestors of
    // the extension element and does not make itself.
    void findNeeded(dci_xml_node *top)
    {
        findPrefixes(top);
        for (const std::string_view prefix : m_prefixes) {
            if (prefix == "xml")
                continue;
            std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
            if (declares(top, attribute))
                continue;
            const char *uri = dci_xml_detail::lookupNamespace(m_extension, prefix.data(), prefix.size());
            // No default namespace is declared empty, so that the text keeps
            // its meaning under a root that declares one.
            if (prefix.empty() && uri == nullptr)
                uri = "";
            if (uri != nullptr)
                m_needed.push_back({std::move(attribute), uri});
        }
    }

    dci_xml_node *m_extension;
    std::vector<std::string_view> m_prefixes;
    std::vector<Declaration> m_needed;
    std::vector<dci_xml_attr> m_attrs;
};

} // namespace

bool extensionText(dci_xml_node *element, char *&text)
{
    text = nullptr;
    if (element->child == nullptr)
        return true;
    // Measured first, so that the text is allocated once.
    ContentWriter writer(element);
    size_t length = 0;
    const Written measured = writer.write(&length, countBytes);
    if (measured == Written::TooManyDeclarations)
        return false;
    if (measured == Written::Failed)
        throw std::bad_alloc();
    auto *written = static_cast<char *>(std::malloc(length + 1));
    if (written == nullptr)
        throw std::bad_alloc();
    dci_xml_buf_sink sink = {written, written + length};
    if (writer.write(&sink, dci_xml_buf_putc) != Written::Done) {
        std::free(written);
        throw std::bad_alloc();
    }
    written[length] = '\0';
    text = trimmedText(written);
    return true;
}

} // namespace zovadu
