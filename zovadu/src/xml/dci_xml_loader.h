/* zovadu: the XML reader's load state, shared by its files: the text
 * buffers, the character input and the loader, whose tag and attribute
 * reading lives in dci_xml_read_tag.cpp. */
#ifndef ZOVADU_DCI_XML_LOADER_H
#define ZOVADU_DCI_XML_LOADER_H

#include "dci_xml_attr_table.h"
#include "dci_xml_private.h"
#include <zovadu/dci_xml_read.h>
#include "dci_xml_scope.h"
#include <zovadu/cxx/message_text.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace dci_xml_detail {

using zovadu::shownCharacter;
using zovadu::shownText;

const int kEnd = -1;

// A growable text buffer on the C heap.
class Buffer
{
public:
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { std::free(m_data); }

    bool init()
    {
        m_data = static_cast<char *>(std::malloc(DCI_XML_BUFFER_START));
        m_size = DCI_XML_BUFFER_START;
        m_pos = m_data;
        return m_data != nullptr;
    }
    bool add(int ch) { return dci_xml_buf_add(&m_pos, ch, &m_data, &m_size) == 0; }
    bool addText(const char *text)
    {
        for (; *text != '\0'; ++text)
            if (!add(static_cast<unsigned char>(*text)))
                return false;
        return true;
    }
    const char *text()
    {
        *m_pos = '\0';
        return m_data;
    }
    size_t length() const { return static_cast<size_t>(m_pos - m_data); }
    bool empty() const { return m_pos == m_data; }
    void clear() { m_pos = m_data; }
    bool equals(const char *text) const
    {
        const size_t n = std::strlen(text);
        return length() == n && std::memcmp(m_data, text, n) == 0;
    }
    bool endsWith(const char *text) const
    {
        const size_t n = std::strlen(text);
        return length() >= n && std::memcmp(m_pos - n, text, n) == 0;
    }

private:
    char *m_data = nullptr;
    char *m_pos = nullptr;
    int m_size = 0;
};

// Appends a character of character data in canonical escaped form.
inline bool addEscaped(Buffer &raw, int ch)
{
    switch (ch) {
    case '&': return raw.addText("&amp;");
    case '<': return raw.addText("&lt;");
    case '>': return raw.addText("&gt;");
    case '\r': return raw.addText("&#xD;");
    default: return raw.add(ch);
    }
}

// An element's name as messages show it; "null" for none.
inline std::string nameOf(const dci_xml_node *node)
{
    return node != nullptr ? zovadu::shownText(node->value.element.name) : std::string("null");
}

// The characters that XML allows in a document (Char).
inline bool isXmlChar(int c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// The characters of one load: the source with line ends normalised (each CR
// LF pair and each lone CR read as LF), the document size bound and the line
// of the character read last. Told to, it ends the input at a character
// that XML does not allow.
class Input
{
public:
    Input(void *source, dci_xml_getc_cb getc, int *encoding, long limit = DCI_XML_MAX_DOCUMENT)
        : m_source(source),
          m_getc(getc),
          m_encoding(encoding),
          m_limit(limit)
    {}

    void refuseNonXmlCharacters() { m_xmlOnly = true; }

    int get()
    {
        if (m_pushed != kNone) {
            const int c = m_pushed;
            m_pushed = kNone;
            return c;
        }
        if (m_refused != kNone)
            return kEnd;
        int c = m_pending;
        if (c == kNone)
            c = raw();
        else
            m_pending = kNone;
        if (c == '\r') {
            // The character after a CR is held back unless it is the LF of a
            // pair; a held-back CR starts a line end of its own.
            const int after = raw();
            if (after != '\n')
                m_pending = after;
            c = '\n';
        }
        m_line = m_nextLine;
        if (c == '\n')
            ++m_nextLine;
        if (m_xmlOnly && c != kEnd && !isXmlChar(c)) {
            m_refused = c;
            return kEnd;
        }
        return c;
    }
    // Gives back the character get() returned last; one at a time.
    void unget(int c) { m_pushed = c; }
    bool tooLong() const { return m_count > m_limit; }
    long limit() const { return m_limit; }
    bool undecodable() const { return *m_encoding == DCI_XML_ENCODING_INVALID; }
    // The character that ended the input as one XML does not allow, or -2.
    int refused() const { return m_refused; }
    // Whether the input has ended before the end of the text.
    bool stopped() const { return tooLong() || undecodable() || m_refused != kNone; }
    int encoding() const { return *m_encoding; }
    // The characters taken from the source so far (a CR LF pair counts two).
    long count() const { return m_count; }
    long line() const { return m_line; }

private:
    static const int kNone = -2;

    // A text of exactly the limit reads whole; the character after it ends
    // the load as too long.
    int raw()
    {
        if (m_count > m_limit)
            return kEnd;
        const int c = m_getc(m_source, m_encoding);
        if (c != kEnd && ++m_count > m_limit)
            return kEnd;
        return c;
    }

    void *m_source;
    dci_xml_getc_cb m_getc;
    int *m_encoding;
    int m_pending = kNone;
    int m_pushed = kNone;
    int m_refused = kNone;
    bool m_xmlOnly = false;
    long m_limit;
    long m_count = 0;
    long m_line = 1;
    long m_nextLine = 1;
};

// Reports a problem of the document. A strict load names the line, before
// the message's closing '!', and says nothing once its input has stopped:
// the cause of the stop is reported at the end of the load instead.
void reportProblem(const Input &in, bool strict, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void reportProblemV(const Input &in, bool strict, const char *format, va_list args);

// How a step of the load ends.
enum class Step { Continue, Partial, Null };

// The code point of the reference that follows a '&' (only the predefined
// entities when strict), or -1 after a message.
int parseEntity(Input &in, const dci_xml_node *parent, bool strict);
// parseEntity's `strict` outside a strict load.
constexpr bool kLenientEntities = false;

// Where the value collected so far may end: at a tag's '<' or at a character
// of content.
enum class Boundary { Tag, Content };

// One load: reads the input into new nodes under the top node, or into a new
// tree, and returns the first of them.
class Loader
{
public:
    Loader(Input &in, dci_xml_node *top, dci_xml_type_cb cb, int options)
        : m_in(in),
          m_top(top),
          m_parent(top),
          m_cb(cb),
          m_strict((options & DCI_XML_LOAD_STRICT) != 0),
          m_openEnd((options & DCI_XML_LOAD_OPEN_END) != 0)
    {
        m_type = (cb != nullptr && top != nullptr) ? cb(top) : DCI_XML_TEXT;
        if (m_strict)
            in.refuseNonXmlCharacters();
    }

    dci_xml_node *run();

private:
    Step fail(Step step)
    {
        m_failed = true;
        return step;
    }
    void report(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void reportStop(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    Step endedEarly();
    bool whole();
    bool keepsSpace() const
    {
        return m_type == DCI_XML_OPAQUE || m_type == DCI_XML_CUSTOM;
    }
    bool atDocumentLevel() const
    {
        return m_parent == nullptr || isDeclaration(m_parent);
    }
    Step boundary(int c, Boundary at);
    Step characterData(int c);
    Step cdataCharacter(int c)
    {
        const Step step = boundary(c, Boundary::Content);
        return step != Step::Continue ? step : characterData(c);
    }
    Step makeValue();
    Step readTag();
    Step readComment();
    Step readCdata();
    Step readInstruction(int ender);
    Step readDeclaration();
    Step readEndTag(int ender);
    Step readStartTag(int ender);
    Step readAttributes(dci_xml_node *element, int *ender);
    Step readAttributeValue(dci_xml_node *element, int quote, int *ender);
    Step startAttributeTable(AttributeTable &table);
    Step handOver();
    Step addElement(dci_xml_node **node, const char *message);
    void enter(dci_xml_node *node);
    int entity(const dci_xml_node *parent)
    {
        return parseEntity(m_in, parent, m_strict);
    }
    void discard();

    // What strict reading adds (dci_xml_read_strict.cpp).
    Step checkStartTag(dci_xml_node *node, int ender);
    Step checkXmlDeclaration(const dci_xml_node *node, int ender);
    Step checkEncoding(const char *name);
    Step bindNamespaces(const dci_xml_node *node);
    Step checkNamespaceDeclaration(const dci_xml_attr &attr, const char *elementName);
    Step checkPrefixes(const dci_xml_node *node);
    Step checkInstruction(const char *target, size_t length, int ender);
    void leaveScope(const dci_xml_node *node);
    bool seedScope(const dci_xml_node *node);

    Input &m_in;
    dci_xml_node *m_top;
    dci_xml_node *m_parent;
    dci_xml_node *m_first = nullptr;
    dci_xml_node *m_last = nullptr;
    bool m_lastClosed = false;
    int m_whitespace = 0;
    int m_type;
    int m_depth = 0;
    dci_xml_type_cb m_cb;
    bool m_strict;
    bool m_openEnd;
    bool m_failed = false;
    // Strict reading: whether the tag being read opened the input, the ']'
    // met last in character data (up to two), the namespace bindings in
    // scope (each open element's own the last, so leaving it ends them), and
    // the attributes of the tag by their names ignoring case and by their
    // local names in their namespaces.
    bool m_tagAtStart = false;
    int m_brackets = 0;
    NamespaceScope m_scope;
    AttributeTable m_foldedNames;
    AttributeTable m_expandedNames;
    Buffer m_value;
    Buffer m_raw;
    Buffer m_attrName;
    Buffer m_attrValue;
};

} // namespace dci_xml_detail

#endif
