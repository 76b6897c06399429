// Namespace bindings in scope: a stack of bindings with, per prefix, the
// innermost one, so that a look-up costs the same at any depth.
#include "dci_xml_scope.h"
#include "dci_xml_private.h"

#include <algorithm>
#include <cstring>

namespace dci_xml_detail {

NamespaceScope::Namespace NamespaceScope::find(const char *prefix, size_t length) const
{
    if (length == 3 && std::strncmp(prefix, "xml", 3) == 0)
        return {kXmlNamespace, textHash(kXmlNamespace, std::strlen(kXmlNamespace))};
    const auto found = m_innermost.find(std::string_view(prefix, length));
    return found != m_innermost.end() ? m_bound[found->second].ns : Namespace{nullptr, 0};
}

void NamespaceScope::bind(std::string_view prefix, const char *uri)
{
    // Room for the binding first: growing is the one step that may throw.
    if (m_bound.size() == m_bound.capacity())
        m_bound.reserve(std::max<size_t>(16, m_bound.size() * 2));
    const auto inserted = m_innermost.emplace(prefix, m_bound.size());
    const size_t hidden = inserted.second ? kNoBinding : inserted.first->second;
    inserted.first->second = m_bound.size();
    m_bound.push_back({prefix, {uri, textHash(uri, std::strlen(uri))}, hidden});
}

void NamespaceScope::unbind(size_t mark)
{
    while (m_bound.size() > mark) {
        const Binding &last = m_bound.back();
        if (last.hidden == kNoBinding)
            m_innermost.erase(last.prefix);
        else
            m_innermost[last.prefix] = last.hidden;
        m_bound.pop_back();
    }
}

} // namespace dci_xml_detail
