// The canonical writer: Canonical XML 1.0 (with or without comments) of an
// element or a whole read document, written from the texts the reader
// stored around each tag, and the older form kept for verifying signatures
// made before.
#include "dci_xml_write.h"
#include "dci_xml_private.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using dci_xml_detail::equalsIgnoringCase;

namespace {

bool isElement(const dci_xml_node *node)
{
    return node != nullptr && node->type == DCI_XML_ELEMENT;
}

// The XML declaration, other declarations and processing instructions held
// as elements: their markup is never part of the canonical form.
bool isDeclaration(const dci_xml_node *node)
{
    // Reads the element name, so the node must already be known to be an element.
    return node->value.element.name[0] == '?' || node->value.element.name[0] == '!';
}

bool isNamespaceDeclaration(const char *name)
{
    // Matches "xmlns" and "xmlns:ds" but not a name such as "xmlnsx", which only shares the first
    // five letters.
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

const char *declaredPrefix(const char *name)
{
    // For a name that passed isNamespaceDeclaration: "xmlns:ds" gives "ds", and plain "xmlns"
    // gives the empty prefix of the default namespace.
    return name[5] == ':' ? name + 6 : "";
}

// The document element below a declaration node, or the node itself.
const dci_xml_node *documentElement(const dci_xml_node *node)
{
    // Each step takes the first element child of a declaration; a declaration without one gives
    // NULL, and a node that is not a declaration is returned unchanged.
    while (isElement(node) && isDeclaration(node)) {
        const dci_xml_node *child = node->child;
        while (child != nullptr && !isElement(child))
            child = child->next;
        node = child;
    }
    return node;
}

// One prefix binding in force while an element and its children are written; both strings point
// into the tree's attributes.
struct ScopedNamespace {
    const char *prefix;
    const char *uri;
};

// An attribute ready for sorting; a namespace declaration carries an empty uri.
struct OutputAttr {
    const dci_xml_attr *attr;
    const char *uri;   // namespace of a regular attribute; "" for none
    const char *local; // local name of a regular attribute, prefix of a declaration
};

// Holds the state of one write: the output callback, the chosen form, the node to leave out and
// the namespace bindings in scope. Every writing method returns -1 as soon as the callback fails,
// 0 otherwise.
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
    int writeChain(const dci_xml_node *node);
    int writeText(const char *text);

private:
    int put(int ch) { return m_putc(m_state, ch); }
    int putBytes(const char *text, size_t length);
    int putString(const char *text) { return putBytes(text, std::strlen(text)); }
    int writeElement(const dci_xml_node *node, const std::vector<const dci_xml_attr *> &inherited);
    int writeDocumentChain(const dci_xml_node *node);
    int writeDocumentNode(const dci_xml_node *node);
    int writeDocumentText(const char *text);
    int writeAttribute(const dci_xml_attr *attr);
    bool legacyRepeated(const dci_xml_node *node, const dci_xml_attr *attr) const;
    const char *scopedUri(const char *prefix, size_t length) const;

    void *m_state;
    dci_xml_putc_cb m_putc;
    bool m_comments;
    bool m_legacy;
    // Left out entirely, though the text stored after it is still written.
    const dci_xml_node *m_excluded;
    // The element writeApex started from; the legacy rule stops its ancestor walk there.
    const dci_xml_node *m_apex = nullptr;
    // The apex's own attributes followed by those it inherited, kept for legacyRepeated.
    std::vector<const dci_xml_attr *> m_apexAttrs;
    // A stack of bindings: writeElement pushes the declarations of an element and cuts the stack
    // back to its earlier size once the end tag is out.
    std::vector<ScopedNamespace> m_scope;
    // Set once the document element is written; it moves the line break of each comment or
    // instruction from after it to before it.
    bool m_afterRoot = false;
};

int Canonicalizer::putBytes(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (put(text[i]) < 0)
            return -1;
    return 0;
}

const char *Canonicalizer::scopedUri(const char *prefix, size_t length) const
{
    // The xml prefix is bound without any declaration. The search runs newest first, so an inner
    // binding hides an outer one; an unbound prefix gives NULL, and length 0 looks up the default
    // namespace.
    if (length == 3 && std::strncmp(prefix, "xml", 3) == 0)
        return dci_xml_detail::kXmlNamespace;
    for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it)
        if (std::strlen(it->prefix) == length && std::strncmp(it->prefix, prefix, length) == 0)
            return it->uri;
    return nullptr;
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
        // The reader escapes every '<' of character data, so a '<' here opens a comment or a
        // processing instruction; without its closer the markup runs to the end of the text.
        if (*p == '<') {
            const bool comment = std::strncmp(p, "<!--", 4) == 0;
            const char *close = comment ? std::strstr(p + 4, "-->") : std::strstr(p + 1, "?>");
            const char *end = close != nullptr ? close + (comment ? 3 : 2) : p + std::strlen(p);
            // Comments are dropped unless asked for; instructions always go out.
            if ((!comment || m_comments) && putBytes(p, static_cast<size_t>(end - p)) < 0)
                return -1;
            p = end;
            continue;
        }
        // The stored text is already in canonical escaped form, so a run up to the next markup is
        // copied unchanged.
        if (!m_legacy) {
            const size_t run = std::strcspn(p, "<");
            if (putBytes(p, run) < 0)
                return -1;
            p += run;
            continue;
        }
        // The legacy form also escapes both quote characters in character data.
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
    // Only markup is searched for, so character data outside the document element never reaches
    // the output.
    for (const char *p = std::strchr(text, '<'); p != nullptr; p = std::strchr(p, '<')) {
        const bool comment = std::strncmp(p, "<!--", 4) == 0;
        const char *close = comment ? std::strstr(p + 4, "-->") : std::strstr(p + 1, "?>");
        const char *end = close != nullptr ? close + (comment ? 3 : 2) : p + std::strlen(p);
        // Before the document element each kept item is followed by a line break, after it each is
        // preceded by one: "<!--a-->" before the root gives "<!--a-->\n".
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
    // An attribute read without a value is written as its bare name.
    if (attr->value == nullptr)
        return 0;
    if (put('=') < 0 || put('"') < 0)
        return -1;
    for (const char *p = attr->value; *p != '\0'; ++p) {
        const char *escape = nullptr;
        // Canonical XML escapes &, <, " and the three white space characters; the legacy form
        // escapes &, <, >, " and ' and leaves white space as it is.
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

// The legacy rule: a declaration is left out when an ancestor up to the apex
// (with the declarations the apex inherited) has the same name and value.
bool Canonicalizer::legacyRepeated(const dci_xml_node *node, const dci_xml_attr *attr) const
{
    // The apex's own declarations are always written.
    if (node == m_apex)
        return false;
    for (const dci_xml_node *up = node->parent; up != nullptr; up = up->parent) {
        // At the apex the comparison uses what it carried and inherited, names compared without
        // regard to case; the walk never goes above the apex.
        if (up == m_apex) {
            for (const dci_xml_attr *a : m_apexAttrs)
                if (a->value != nullptr && equalsIgnoringCase(a->name, attr->name)
                    && std::strcmp(a->value, attr->value) == 0)
                    return true;
            return false;
        }
        // Any ancestor between the node and the apex holding the same name and value makes the
        // declaration repeated.
        if (dci_xml_attr_equals(up, attr->name, attr->value) != 0)
            return true;
    }
    return false;
}

int Canonicalizer::writeElement(const dci_xml_node *node, const std::vector<const dci_xml_attr *> &inherited)
{
    const dci_xml_element &e = node->value.element;
    std::vector<const dci_xml_attr *> all;
    all.reserve(static_cast<size_t>(e.num_attrs) + inherited.size());
    // Own attributes come before inherited ones; only writeApex passes a non-empty inherited list.
    for (int i = 0; i < e.num_attrs; ++i)
        all.push_back(&e.attrs[i]);
    all.insert(all.end(), inherited.begin(), inherited.end());
    if (node == m_apex)
        m_apexAttrs = all;

    std::vector<OutputAttr> declarations;
    std::vector<OutputAttr> attributes;
    // The size to cut m_scope back to once this element's children are written.
    const size_t scopeMark = m_scope.size();
    if (m_legacy) {
        // The legacy form sorts declarations and attributes together with dci_xml_attr_compare,
        // keeping the order of equal ones, and drops a valued name starting with xmlns that an
        // ancestor already carries.
        std::stable_sort(all.begin(), all.end(),
                         [](const dci_xml_attr *a, const dci_xml_attr *b) { return dci_xml_attr_compare(a, b) < 0; });
        for (const dci_xml_attr *a : all)
            if (!(a->value != nullptr && std::strncmp(a->name, "xmlns", 5) == 0 && legacyRepeated(node, a)))
                attributes.push_back({a, "", a->name});
    } else {
        // Namespace declarations: written unless the nearest written ancestor
        // has the same binding in scope (an empty default counts as none).
        for (const dci_xml_attr *a : all) {
            if (!isNamespaceDeclaration(a->name))
                continue;
            const char *prefix = declaredPrefix(a->name);
            const char *uri = a->value != nullptr ? a->value : "";
            // Redundancy is judged against the bindings of the ancestors, before this element's
            // own are pushed. Example: a parent binding ds to X and a child declaring xmlns:ds="X"
            // again leaves the child's declaration out; xmlns="" with no default in scope is left
            // out as well.
            const char *current = scopedUri(prefix, std::strlen(prefix));
            const bool xmlBinding = std::strcmp(prefix, "xml") == 0;
            const bool redundant =
                current != nullptr ? std::strcmp(current, uri) == 0 : *prefix == '\0' && *uri == '\0';
            if (!redundant && !xmlBinding)
                declarations.push_back({a, "", prefix});
        }
        // Pushed only after all the tests above, so a declaration is never compared with itself,
        // and before the prefixed attributes below are resolved, so a prefix declared on the same
        // element counts.
        for (const dci_xml_attr *a : all) {
            if (isNamespaceDeclaration(a->name))
                m_scope.push_back({declaredPrefix(a->name), a->value != nullptr ? a->value : ""});
        }
        for (const dci_xml_attr *a : all) {
            if (isNamespaceDeclaration(a->name))
                continue;
            const char *colon = std::strchr(a->name, ':');
            const char *uri = "";
            // An unprefixed attribute has no namespace, and an unbound prefix is treated the same
            // way; both sort before any namespaced attribute.
            if (colon != nullptr) {
                uri = scopedUri(a->name, static_cast<size_t>(colon - a->name));
                if (uri == nullptr)
                    uri = "";
            }
            attributes.push_back({a, uri, colon != nullptr ? colon + 1 : a->name});
        }
        // Declarations go out sorted by prefix, the default namespace (empty prefix) first.
        std::sort(declarations.begin(), declarations.end(),
                  [](const OutputAttr &a, const OutputAttr &b) { return std::strcmp(a.local, b.local) < 0; });
        // Attributes sort by namespace URI and then local name: b="1" goes before ds:a, since the
        // empty URI sorts before any other.
        std::sort(attributes.begin(), attributes.end(), [](const OutputAttr &a, const OutputAttr &b) {
            const int byUri = std::strcmp(a.uri, b.uri);
            return byUri != 0 ? byUri < 0 : std::strcmp(a.local, b.local) < 0;
        });
    }

    // The canonical form has no empty-element tags: every element gets a start tag and an end tag.
    if (put('<') < 0 || putString(e.name) < 0)
        return -1;
    for (const OutputAttr &a : declarations)
        if (writeAttribute(a.attr) < 0)
            return -1;
    for (const OutputAttr &a : attributes)
        if (writeAttribute(a.attr) < 0)
            return -1;
    if (put('>') < 0 || writeText(e.text_after_open) < 0 || writeChain(node->child) < 0)
        return -1;
    if (put('<') < 0 || put('/') < 0 || putString(e.name) < 0 || put('>') < 0)
        return -1;
    m_scope.resize(scopeMark);
    return 0;
}

// The children of an element: elements only, each followed by its text.
int Canonicalizer::writeChain(const dci_xml_node *node)
{
    // Children inherit nothing by list: in Canonical XML their bindings come from m_scope, in the
    // legacy form from the walk in legacyRepeated.
    static const std::vector<const dci_xml_attr *> kNone;
    for (; node != nullptr; node = node->next) {
        if (!isElement(node))
            continue;
        const dci_xml_element &e = node->value.element;
        if (node != m_excluded) {
            // A declaration's markup is dropped and its text and children are written in its
            // place.
            if (isDeclaration(node)) {
                if (writeText(e.text_after_open) < 0 || writeChain(node->child) < 0)
                    return -1;
            } else if (writeElement(node, kNone) < 0) {
                return -1;
            }
        }
        if (writeText(e.text_after_close) < 0)
            return -1;
    }
    return 0;
}

// The nodes of a whole document: declarations are passed through, the
// document element written, the text around it reduced to its markup.
int Canonicalizer::writeDocumentChain(const dci_xml_node *node)
{
    // Value nodes are skipped: their content is reproduced from the texts the elements hold.
    for (; node != nullptr; node = node->next)
        if (isElement(node) && writeDocumentNode(node) < 0)
            return -1;
    return 0;
}

int Canonicalizer::writeDocumentNode(const dci_xml_node *node)
{
    static const std::vector<const dci_xml_attr *> kNone;
    const dci_xml_element &e = node->value.element;
    if (isDeclaration(node)) {
        // An XML declaration with nothing below it holds no document element.
        if (node->child == nullptr && e.name[0] == '?')
            return -1;
        if (writeDocumentText(e.text_after_open) < 0 || writeDocumentChain(node->child) < 0)
            return -1;
    } else {
        // Even when left out as the excluded node, the document element marks the point where line
        // breaks move.
        if (node != m_excluded && writeElement(node, kNone) < 0)
            return -1;
        m_afterRoot = true;
    }
    return writeDocumentText(e.text_after_close);
}

// An element with what it inherits: the namespace declarations in scope from
// its ancestors (the nearest one for each prefix) and, in Canonical XML, the
// xml: attributes of its ancestors that it does not carry itself.
int Canonicalizer::writeApex(const dci_xml_node *node)
{
    if (!isElement(node))
        return -1;
    // A declaration node means the whole document, written in document form.
    if (isDeclaration(node))
        return writeDocumentNode(node);
    if (node == m_excluded)
        return 0;
    m_apex = node;
    std::vector<const dci_xml_attr *> inherited;
    auto carried = [&](const char *name) {
        // Whether the name is already carried by the node or was taken from a nearer ancestor: the
        // walk runs nearest first, so the nearest binding for each name wins. The legacy form
        // looks the node up through dci_xml_get_attr and compares inherited names without regard
        // to case.
        if (m_legacy ? dci_xml_get_attr(node, name) != nullptr
                     : std::any_of(node->value.element.attrs, node->value.element.attrs + node->value.element.num_attrs,
                                   [name](const dci_xml_attr &a) { return std::strcmp(a.name, name) == 0; }))
            return true;
        for (const dci_xml_attr *a : inherited)
            if (m_legacy ? equalsIgnoringCase(a->name, name) : std::strcmp(a->name, name) == 0)
                return true;
        return false;
    };
    for (const dci_xml_node *up = node->parent; up != nullptr; up = up->parent) {
        if (!isElement(up))
            continue;
        const dci_xml_element &e = up->value.element;
        for (int i = 0; i < e.num_attrs; ++i) {
            const char *name = e.attrs[i].name;
            // The legacy form inherits every name starting with xmlns; Canonical XML inherits
            // namespace declarations and xml: attributes.
            const bool wanted = m_legacy ? std::strncmp(name, "xmlns", 5) == 0
                                         : isNamespaceDeclaration(name) || std::strncmp(name, "xml:", 4) == 0;
            if (wanted && !carried(name))
                inherited.push_back(&e.attrs[i]);
        }
    }
    return writeElement(node, inherited);
}

} // namespace

int dci_xml_detail::canonicalToSink(const dci_xml_node *node, void *state, dci_xml_putc_cb putc_cb, int options,
                                    const dci_xml_node *excluded)
{
    // A failed allocation in the vectors ends the write with -1; what the sink already received
    // stays there.
    try {
        Canonicalizer writer(state, putc_cb, options, excluded);
        return writer.writeApex(node);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

const dci_xml_node *dci_xml_detail::envelopedSignature(const dci_xml_node *node)
{
    // Only the node itself or a direct child of the document element is taken as the enveloped
    // signature.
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
    // Writing a single text allocates nothing, so no catch is needed.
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
        // Writes the node and its following siblings, without inheriting anything from their
        // ancestors.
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
    // The terminator follows the text when there is room; when the output reached the end of the
    // buffer it replaces the last byte, and the caller compares the returned length with the size
    // to see that.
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
    // An empty result gives NULL as well as a failed write.
    if (length <= 0)
        return nullptr;
    // A length below the buffer size less one means the whole text and its terminator fit;
    // otherwise the text is written a second time into a heap buffer of the reported length plus
    // one, and a different length on that pass gives NULL.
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
    // Writing to a stream leaves nothing out.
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
