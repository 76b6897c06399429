// The canonical writer: Canonical XML 1.0 (with or without comments) of an
// element or a whole read document, written from the texts the reader
// stored around each tag, and the older form kept for verifying signatures
// made before.
#include <zovadu/dci_xml_write.h>
#include "dci_xml_private.h"
#include "dci_xml_scope.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

// Declarations and processing instructions: their markup is never part of
// the canonical form.
using dci_xml_detail::declaredPrefix;
using dci_xml_detail::isDeclaration;
using dci_xml_detail::isElement;
using dci_xml_detail::isNamespaceDeclaration;

namespace {

struct OutputAttr {
    const dci_xml_attr *attr;
    const char *uri;   // namespace of a regular attribute; "" for none
    const char *local; // local name of a regular attribute, prefix of a declaration
};

// How a node is written: as part of the document around the document element
// (declarations passed through, only markup kept from the texts), as content
// of an element, or as the element whose canonical form is asked for (with
// what it inherits, without the text after its end tag).
enum class Mode { Document, Content, Apex };

// What a walk writes: a node and its later siblings, or the node alone.
enum class Extent { Chain, Node };

// An element whose children are being written, with the count of namespace
// bindings made before its start tag.
struct OpenElement {
    const dci_xml_node *node;
    Mode mode;
    size_t bindingMark;
};

class Canonicalizer
{
public:
    Canonicalizer(void *state, dci_xml_putc_cb putc_cb, int options, const dci_xml_node *excluded)
        : m_state(state),
          m_putc(putc_cb),
          m_comments((options & DCI_XML_CANONICAL_COMMENTS) != 0),
          m_legacy((options & DCI_XML_CANONICAL_LEGACY) != 0),
          m_excluded(excluded)
    {}

    int writeApex(const dci_xml_node *node);
    int writeChain(const dci_xml_node *node) { return walk(node, Mode::Content, Extent::Chain); }
    int writeText(const char *text);

private:
    int put(int ch) { return m_putc(m_state, ch); }
    int putBytes(const char *text, size_t length);
    int putString(const char *text) { return putBytes(text, std::strlen(text)); }
    int walk(const dci_xml_node *node, Mode mode, Extent extent);
    int enter(const dci_xml_node *node, Mode mode, bool *descend);
    int leave(const dci_xml_node *node, Mode mode, size_t bindingMark);
    int writeStartTag(const dci_xml_node *node, Mode mode);
    int writeDocumentText(const char *text);
    int writeAttribute(const dci_xml_attr *attr);

    void *m_state;
    dci_xml_putc_cb m_putc;
    bool m_comments;
    bool m_legacy;
    const dci_xml_node *m_excluded;
    bool m_afterRoot = false;
    // What the apex inherits from its ancestors.
    std::vector<const dci_xml_attr *> m_inherited;
    // The namespace bindings in scope; leaving an element undoes its own.
    dci_xml_detail::NamespaceScope m_scope;
    // Work areas of one start tag.
    std::vector<const dci_xml_attr *> m_all;
    std::vector<OutputAttr> m_declarations;
    std::vector<OutputAttr> m_attributes;
};

int Canonicalizer::putBytes(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (put(text[i]) < 0)
            return -1;
    return 0;
}

// Writes a stored text: character data as stored (converted to the legacy
// escaping when asked, a carriage return kept as "&#xD;" in both forms),
// comments kept or left out, processing instructions kept.
int Canonicalizer::writeText(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (*p != '\0') {
        if (*p == '<') {
            const bool comment = std::strncmp(p, "<!--", 4) == 0;
            const char *close = comment ? std::strstr(p + 4, "-->") : std::strstr(p + 1, "?>");
            const char *end = close != nullptr ? close + (comment ? 3 : 2) : p + std::strlen(p);
            if ((!comment || m_comments) && putBytes(p, static_cast<size_t>(end - p)) < 0)
                return -1;
            p = end;
            continue;
        }
        if (!m_legacy) {
            const size_t run = std::strcspn(p, "<");
            if (putBytes(p, run) < 0)
                return -1;
            p += run;
            continue;
        }
        int result;
        if (*p == '"')
            result = putString("&quot;");
        else if (*p == '\'')
            result = putString("&apos;");
        else
            result = put(*p);
        if (result < 0)
            return -1;
        ++p;
    }
    return 0;
}

// Text outside the document element: only comments and processing
// instructions, each on a line of its own towards the document element.
int Canonicalizer::writeDocumentText(const char *text)
{
    if (text == nullptr)
        return 0;
    for (const char *p = std::strchr(text, '<'); p != nullptr; p = std::strchr(p, '<')) {
        const bool comment = std::strncmp(p, "<!--", 4) == 0;
        const char *close = comment ? std::strstr(p + 4, "-->") : std::strstr(p + 1, "?>");
        const char *end = close != nullptr ? close + (comment ? 3 : 2) : p + std::strlen(p);
        if (!comment || m_comments) {
            if (m_afterRoot && put('\n') < 0)
                return -1;
            if (putBytes(p, static_cast<size_t>(end - p)) < 0)
                return -1;
            if (!m_afterRoot && put('\n') < 0)
                return -1;
        }
        p = end;
    }
    return 0;
}

int Canonicalizer::writeAttribute(const dci_xml_attr *attr)
{
    if (put(' ') < 0 || putString(attr->name) < 0)
        return -1;
    if (attr->value == nullptr)
        return 0;
    if (put('=') < 0 || put('"') < 0)
        return -1;
    for (const char *p = attr->value; *p != '\0'; ++p) {
        const char *escape = nullptr;
        switch (*p) {
        case '&': escape = "&amp;"; break;
        case '<': escape = "&lt;"; break;
        case '"': escape = "&quot;"; break;
        case '>': escape = m_legacy ? "&gt;" : nullptr; break;
        case '\'': escape = m_legacy ? "&apos;" : nullptr; break;
        case '\t': escape = m_legacy ? nullptr : "&#x9;"; break;
        case '\n': escape = m_legacy ? nullptr : "&#xA;"; break;
        case '\r': escape = m_legacy ? nullptr : "&#xD;"; break;
        default: break;
        }
        if ((escape != nullptr ? putString(escape) : put(*p)) < 0)
            return -1;
    }
    return put('"');
}

// The start tag, with the element's namespace bindings made. Namespace
// declarations follow Canonical XML in both forms: one is written unless the
// nearest written ancestor has the same binding in scope (an empty default
// counts as none). The older form differs only in its escaping and in
// sorting the other attributes by their whole names.
int Canonicalizer::writeStartTag(const dci_xml_node *node, Mode mode)
{
    const dci_xml_element &e = node->value.element;
    m_all.clear();
    for (int i = 0; i < e.num_attrs; ++i)
        m_all.push_back(&e.attrs[i]);
    if (mode == Mode::Apex)
        m_all.insert(m_all.end(), m_inherited.begin(), m_inherited.end());

    m_declarations.clear();
    m_attributes.clear();
    for (const dci_xml_attr *a : m_all) {
        if (!isNamespaceDeclaration(a->name))
            continue;
        const char *prefix = declaredPrefix(a->name);
        const char *uri = a->value != nullptr ? a->value : "";
        const char *current = m_scope.uri(prefix, std::strlen(prefix));
        const bool xmlBinding = std::strcmp(prefix, "xml") == 0;
        const bool redundant = current != nullptr ? std::strcmp(current, uri) == 0 : *prefix == '\0' && *uri == '\0';
        if (!redundant && !xmlBinding)
            m_declarations.push_back({a, "", prefix});
    }
    for (const dci_xml_attr *a : m_all) {
        if (!isNamespaceDeclaration(a->name))
            continue;
        m_scope.bind(declaredPrefix(a->name), a->value != nullptr ? a->value : "");
    }
    for (const dci_xml_attr *a : m_all) {
        if (isNamespaceDeclaration(a->name))
            continue;
        const char *colon = std::strchr(a->name, ':');
        const char *uri = "";
        if (colon != nullptr) {
            uri = m_scope.uri(a->name, static_cast<size_t>(colon - a->name));
            if (uri == nullptr)
                uri = "";
        }
        m_attributes.push_back({a, uri, colon != nullptr ? colon + 1 : a->name});
    }
    std::sort(m_declarations.begin(), m_declarations.end(),
              [](const OutputAttr &a, const OutputAttr &b) { return std::strcmp(a.local, b.local) < 0; });
    if (m_legacy) {
        std::sort(m_attributes.begin(), m_attributes.end(),
                  [](const OutputAttr &a, const OutputAttr &b) { return std::strcmp(a.attr->name, b.attr->name) < 0; });
    } else {
        std::sort(m_attributes.begin(), m_attributes.end(), [](const OutputAttr &a, const OutputAttr &b) {
            const int byUri = std::strcmp(a.uri, b.uri);
            return byUri != 0 ? byUri < 0 : std::strcmp(a.local, b.local) < 0;
        });
    }

    if (put('<') < 0 || putString(e.name) < 0)
        return -1;
    for (const OutputAttr &a : m_declarations)
        if (writeAttribute(a.attr) < 0)
            return -1;
    for (const OutputAttr &a : m_attributes)
        if (writeAttribute(a.attr) < 0)
            return -1;
    return put('>');
}

// Writes what comes before a node's children. `descend` tells whether its
// children follow; otherwise the node has been written in full.
int Canonicalizer::enter(const dci_xml_node *node, Mode mode, bool *descend)
{
    const dci_xml_element &e = node->value.element;
    *descend = false;
    if (node == m_excluded) {
        if (mode != Mode::Document)
            return writeText(e.text_after_close);
        m_afterRoot = true;
        return writeDocumentText(e.text_after_close);
    }
    if (!isDeclaration(node)) {
        if (writeStartTag(node, mode) < 0 || writeText(e.text_after_open) < 0)
            return -1;
    } else if (mode != Mode::Document) {
        if (writeText(e.text_after_open) < 0)
            return -1;
    } else if ((node->child == nullptr && e.name[0] == '?') || writeDocumentText(e.text_after_open) < 0) {
        return -1;
    }
    *descend = node->child != nullptr;
    return 0;
}

// Writes what comes after a node's children.
int Canonicalizer::leave(const dci_xml_node *node, Mode mode, size_t bindingMark)
{
    const dci_xml_element &e = node->value.element;
    if (!isDeclaration(node)) {
        if (put('<') < 0 || put('/') < 0 || putString(e.name) < 0 || put('>') < 0)
            return -1;
        m_scope.unbind(bindingMark);
        if (mode == Mode::Document)
            m_afterRoot = true;
    }
    switch (mode) {
    case Mode::Document: return writeDocumentText(e.text_after_close);
    case Mode::Content: return writeText(e.text_after_close);
    case Mode::Apex: return 0;
    }
    return 0;
}

// Writes a chain of nodes, or only its first one, without recursion:
// elements only, each followed by its text; a declaration's children take
// its place.
int Canonicalizer::walk(const dci_xml_node *node, Mode mode, Extent extent)
{
    std::vector<OpenElement> open;
    for (;;) {
        if (node == nullptr) {
            if (open.empty())
                return 0;
            const OpenElement done = open.back();
            open.pop_back();
            if (leave(done.node, done.mode, done.bindingMark) < 0)
                return -1;
            if (extent == Extent::Node && open.empty())
                return 0;
            node = done.node->next;
            mode = done.mode;
            continue;
        }
        if (!isElement(node)) {
            node = node->next;
            continue;
        }
        const size_t bindingMark = m_scope.mark();
        bool descend = false;
        if (enter(node, mode, &descend) < 0)
            return -1;
        if (descend) {
            open.push_back({node, mode, bindingMark});
            if (!isDeclaration(node))
                mode = Mode::Content;
            node = node->child;
            continue;
        }
        if (node != m_excluded && leave(node, mode, bindingMark) < 0)
            return -1;
        if (extent == Extent::Node && open.empty())
            return 0;
        node = node->next;
    }
}

// An element with what it inherits: the namespace declarations in scope from
// its ancestors (the nearest one for each prefix) and the xml: attributes of
// its ancestors that it does not carry itself; or, given a declaration node
// that holds a read document, the whole document.
int Canonicalizer::writeApex(const dci_xml_node *node)
{
    if (!isElement(node))
        return -1;
    if (isDeclaration(node))
        return walk(node, Mode::Document, Extent::Node);
    if (node == m_excluded)
        return 0;
    std::unordered_set<std::string_view> carried;
    const dci_xml_element &own = node->value.element;
    for (int i = 0; i < own.num_attrs; ++i)
        carried.insert(own.attrs[i].name);
    m_inherited.clear();
    for (const dci_xml_node *up = node->parent; up != nullptr; up = up->parent) {
        if (!isElement(up))
            continue;
        const dci_xml_element &e = up->value.element;
        for (int i = 0; i < e.num_attrs; ++i) {
            const char *name = e.attrs[i].name;
            if ((isNamespaceDeclaration(name) || std::strncmp(name, "xml:", 4) == 0) && carried.insert(name).second)
                m_inherited.push_back(&e.attrs[i]);
        }
    }
    return walk(node, Mode::Apex, Extent::Node);
}

} // namespace

int dci_xml_detail::canonicalToSink(const dci_xml_node *node, void *state, dci_xml_putc_cb putc_cb, int options,
                                    const dci_xml_node *excluded)
{
    try {
        Canonicalizer writer(state, putc_cb, options, excluded);
        return writer.writeApex(node);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

const dci_xml_node *dci_xml_detail::envelopedSignature(const dci_xml_node *node)
{
    if (dci_xml_detail::isDsigSignature(node))
        return node;
    const dci_xml_node *root = documentElement(node);
    if (root == nullptr)
        return nullptr;
    for (const dci_xml_node *child = root->child; child != nullptr; child = child->next)
        if (dci_xml_detail::isDsigSignature(child))
            return child;
    return nullptr;
}

using dci_xml_detail::canonicalToSink;
using dci_xml_detail::envelopedSignature;

extern "C" {

int dci_xml_write_canonical_text(void *state, const char *text, dci_xml_putc_cb putc_cb, int comments)
{
    if (putc_cb == nullptr)
        return -1;
    Canonicalizer writer(state, putc_cb, comments, nullptr);
    return writer.writeText(text);
}

int dci_xml_canonical_node(void *state, dci_xml_node *node, dci_xml_putc_cb putc_cb, int comments, int signature)
{
    if (putc_cb == nullptr)
        return -1;
    try {
        Canonicalizer writer(state, putc_cb, comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0,
                             signature != 0 ? envelopedSignature(node) : nullptr);
        return writer.writeChain(node);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int dci_xml_canonical_write_ex(dci_xml_node *node, char *buffer, int size, int options, const dci_xml_node *excluded)
{
    if (!isElement(node) || buffer == nullptr || size <= 0)
        return -1;
    dci_xml_buf_sink sink = {buffer, buffer + size};
    if (canonicalToSink(node, &sink, dci_xml_buf_putc, options, excluded) < 0)
        return -1;
    if (sink.position < buffer + size)
        *sink.position = '\0';
    else
        buffer[size - 1] = '\0';
    return static_cast<int>(sink.position - buffer);
}

int dci_xml_canonical_write(dci_xml_node *node, char *buffer, int size, int comments, int signature)
{
    return dci_xml_canonical_write_ex(node, buffer, size, comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0,
                                      signature != 0 ? envelopedSignature(node) : nullptr);
}

char *dci_xml_canonical_string_ex(dci_xml_node *node, int options, const dci_xml_node *excluded)
{
    char small[DCI_XML_RENDER_BUFFER];
    const int length = dci_xml_canonical_write_ex(node, small, sizeof small, options, excluded);
    if (length <= 0)
        return nullptr;
    if (length < DCI_XML_RENDER_BUFFER - 1)
        return strdup(small);
    auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr || dci_xml_canonical_write_ex(node, text, length + 1, options, excluded) != length) {
        std::free(text);
        return nullptr;
    }
    return text;
}

char *dci_xml_canonical_string(dci_xml_node *node, int comments, int signature)
{
    return dci_xml_canonical_string_ex(node, comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0,
                                       signature != 0 ? envelopedSignature(node) : nullptr);
}

int dci_xml_canonical_file(dci_xml_node *node, FILE *fp, int comments)
{
    if (fp == nullptr || !isElement(node))
        return -1;
    return canonicalToSink(node, fp, dci_xml_file_putc, comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0, nullptr);
}

int dci_xml_canonical_fd(dci_xml_node *node, int fd, int comments)
{
    if (!isElement(node))
        return -1;
    const int options = comments != 0 ? DCI_XML_CANONICAL_COMMENTS : 0;
    return dci_xml_detail::withFdSink(
        fd, [&](dci_xml_fd_sink *sink) { return canonicalToSink(node, sink, dci_xml_fd_putc, options, nullptr); });
}

} // extern "C"
