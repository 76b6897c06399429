/* zovadu: the namespace bindings in scope at a point of a tree or a text. */
#ifndef ZOVADU_DCI_XML_SCOPE_H
#define ZOVADU_DCI_XML_SCOPE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dci_xml_detail {

// The bindings made so far, in order, each with the binding of the same
// prefix it hides, and per prefix the innermost one. An element's bindings
// are undone by unbinding to the mark taken before them. The prefix and
// namespace texts belong to the caller and must outlive their bindings.
class NamespaceScope
{
public:
    // The namespace bound to `prefix` (`length` bytes, 0 for the default
    // namespace), the xml prefix always bound to its own; NULL when unbound.
    const char *uri(const char *prefix, size_t length) const { return find(prefix, length).uri; }
    // The namespace with the textHash of its text, taken once per binding.
    struct Namespace {
        const char *uri; // NULL when unbound
        uint64_t hash;
    };
    Namespace find(const char *prefix, size_t length) const;
    // Throws std::bad_alloc.
    void bind(std::string_view prefix, const char *uri);
    size_t mark() const { return m_bound.size(); }
    void unbind(size_t mark);

private:
    struct Binding {
        std::string_view prefix;
        Namespace ns;
        size_t hidden; // kNoBinding when the prefix was not bound before
    };
    static constexpr size_t kNoBinding = static_cast<size_t>(-1);
    std::vector<Binding> m_bound;
    std::unordered_map<std::string_view, size_t> m_innermost;
};

} // namespace dci_xml_detail

#endif
