// The XML reader: one pass over a character source into the node tree. Each
// element also receives the character data met after its start tag and after
// its end tag (in canonical escaped form, with comments and processing
// instructions as markup), which the canonical writer reproduces.
#include "dci_xml_read.h"
#include "dci_xml_private.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using dci_xml_detail::equalsIgnoringCase;
using dci_xml_detail::isSpace;

namespace {

// The end of input, as returned by the getc callbacks and by Input.
const int kEnd = -1;
// Largest buffer the reader grows: every character of the largest document,
// escaped ("&amp;" is five bytes for one).
const int kMaxBufferBytes = DCI_XML_MAX_DOCUMENT / 8 * 48;

// A growable text buffer on the C heap.
class Buffer
{
public:
    // init() must succeed before any other call; the buffer is released with std::free and copying
    // is disabled, so each buffer has one owner.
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
    // Appends ch encoded as UTF-8, one to four bytes, growing the buffer through dci_xml_buf_add.
    bool add(int ch) { return dci_xml_buf_add(&m_pos, ch, &m_data, &m_size) == 0; }
    bool addText(const char *text)
    {
        for (; *text != '\0'; ++text)
            if (!add(static_cast<unsigned char>(*text)))
                return false;
        return true;
    }
    // Writes the terminator without counting it: dci_xml_buf_add grows the buffer whenever the
    // position comes within four bytes of the end, and a character takes at most four, so one byte
    // is always free after it.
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
bool addEscaped(Buffer &raw, int ch)
{
    // The reader's canonical escaping of character data: '&', '<' and '>' as references and a
    // carriage return as "&#xD;"; every other character goes in as UTF-8.
    switch (ch) {
    case '&': return raw.addText("&amp;");
    case '<': return raw.addText("&lt;");
    case '>': return raw.addText("&gt;");
    case '\r': return raw.addText("&#xD;");
    default: return raw.add(ch);
    }
}

const char *nameOf(const dci_xml_node *node)
{
    return node != nullptr ? node->value.element.name : "null";
}

// Letters, digits and '#' make up an entity name, so "#x41" and "amp" are both read whole.
bool isEntityNameChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Parses the digits of a numeric character reference; -1 when malformed or
// beyond the Unicode range.
int parseNumber(const char *digits, int base)
{
    // An empty digit string, as in "&#;" or "&#x;", is malformed.
    if (*digits == '\0')
        return -1;
    long value = 0;
    for (; *digits != '\0'; ++digits) {
        // Digits are folded so that "4A" and "4a" read alike in base 16.
        const int c = dci_xml_detail::foldCase(static_cast<unsigned char>(*digits));
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return -1;
        value = value * base + d;
        // Checked after every digit, so reading stops at the first digit that takes the value
        // beyond U+10FFFF and the value never grows large enough to overflow.
        if (value > 0x10FFFF)
            return -1;
    }
    return static_cast<int>(value);
}

// The characters of one load: the source with line ends normalised (each CR
// LF pair and each lone CR read as LF) and the document size bound.
class Input
{
public:
    // The limit counts characters as returned by the getc callback, before line ends are folded.
    Input(void *source, dci_xml_getc_cb getc, int *encoding, long limit = DCI_XML_MAX_DOCUMENT)
        : m_source(source),
          m_getc(getc),
          m_encoding(encoding),
          m_limit(limit)
    {}

    // A character given back by unget comes first, then one held back after a CR, then a new one
    // from the source. Example: "a\r\rb" reads as a, LF, LF, b.
    int get()
    {
        if (m_pushed != kNone) {
            const int c = m_pushed;
            m_pushed = kNone;
            return c;
        }
        int c = m_pending;
        if (c == kNone)
            c = raw();
        else
            m_pending = kNone;
        if (c != '\r')
            return c;
        // The character after a CR is held back unless it is the LF of a
        // pair; a held-back CR starts a line end of its own.
        const int after = raw();
        if (after != '\n')
            m_pending = after;
        return '\n';
    }
    // Gives back the character get() returned last; one at a time.
    void unget(int c) { m_pushed = c; }
    // True only once a character beyond the limit has been asked for; a text of exactly limit
    // characters is not too long.
    bool tooLong() const { return m_count > m_limit; }
    long limit() const { return m_limit; }
    // The getc callback records in the shared encoding state when it meets bytes it cannot decode.
    bool undecodable() const { return *m_encoding == DCI_XML_ENCODING_INVALID; }

private:
    // Distinct from kEnd and from any character, so it marks an empty slot.
    static const int kNone = -2;

    // A text of exactly the limit reads whole; the character after it ends
    // the load as too long.
    int raw()
    {
        // Once past the limit the source is not read again.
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
    long m_limit;
    long m_count = 0;
};

// How a step of the load ends.
enum class Step { Continue, Partial, Null };

// Reads the name after an '&' up to its ';' and returns the character, or -1 after a message. A
// strict load takes only the five predefined names and numeric references. Example: "#x41;" gives
// 65. A name longer than the limit stops the reading, and the character left over makes the
// missing ';' error.
int parseEntity(Input &in, const dci_xml_node *parent, bool strict)
{
    char name[DCI_XML_MAX_ENTITY_NAME + 1];
    int length = 0;
    int c;
    while ((c = in.get()) != kEnd && isEntityNameChar(c)) {
        if (length == DCI_XML_MAX_ENTITY_NAME) {
            dci_xml_error("Entity name too long under parent <%s>!", nameOf(parent));
            break;
        }
        name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
    if (c != ';') {
        dci_xml_error("Character entity \"%s\" not terminated under parent <%s>!", name, nameOf(parent));
        return -1;
    }
    int ch;
    if (name[0] == '#') {
        // Only a lower-case x marks hexadecimal: "#X41" is read as decimal and fails.
        ch = name[1] == 'x' ? parseNumber(name + 2, 16) : parseNumber(name + 1, 10);
        // Zero and the surrogate range are refused, as are malformed digits.
        if (ch <= 0 || (ch >= 0xD800 && ch <= 0xDFFF)) {
            dci_xml_error("Character reference \"%s;\" is not a Unicode character under parent <%s>!", name,
                          nameOf(parent));
            return -1;
        }
        return ch;
    }
    if (strict) {
        static const char *const kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
        static const char kValues[] = {'&', '<', '>', '"', '\''};
        for (size_t i = 0; i < sizeof kValues; ++i)
            if (std::strcmp(name, kPredefined[i]) == 0)
                return kValues[i];
        ch = -1;
    } else {
        // A lenient load looks the name up among the named entities dci_xml_entity_lookup knows.
        ch = dci_xml_entity_lookup(name);
    }
    if (ch < 0)
        dci_xml_error("Entity name \"%s;\" not supported under parent <%s>!", name, nameOf(parent));
    return ch < 0 ? -1 : ch;
}

// Builds nodes under m_parent as the characters come: m_value collects the current word or tag
// name, m_raw the canonical form of the text since the last tag, which handOver gives to the
// element read last. One Loader serves one load.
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
        // The value type of the parent decides how character data becomes nodes; without a
        // callback or top node it is text.
        m_type = (cb != nullptr && top != nullptr) ? cb(top) : DCI_XML_TEXT;
    }

    dci_xml_node *run();

private:
    // A strict load discards everything once any step has failed, even one that returned Partial;
    // a lenient one keeps what it built.
    Step fail(Step step)
    {
        m_failed = true;
        return step;
    }
    Step endedEarly();
    bool whole();
    // In opaque and custom values white space stays inside the value instead of splitting it into
    // words.
    bool keepsSpace() const { return m_type == DCI_XML_OPAQUE || m_type == DCI_XML_CUSTOM; }
    bool atDocumentLevel() const
    {
        // Outside any element, or directly below a declaration node, which holds the document
        // rather than being an element of it.
        return m_parent == nullptr || m_parent->value.element.name[0] == '?' || m_parent->value.element.name[0] == '!';
    }
    Step boundary(int c, bool tag);
    Step characterData(int c);
    Step cdataCharacter(int c)
    {
        const Step step = boundary(c, false);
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
    Step handOver();
    Step addElement(dci_xml_node **node, const char *message);
    void enter(dci_xml_node *node);
    int entity(const dci_xml_node *parent) { return parseEntity(m_in, parent, m_strict); }
    void discard();

    Input &m_in;
    dci_xml_node *m_top;
    dci_xml_node *m_parent;
    // The first node this load made, which it returns; NULL until then.
    dci_xml_node *m_first = nullptr;
    // The element made or closed last; the text collected after it goes into its text after open
    // or after close, as m_lastClosed says.
    dci_xml_node *m_last = nullptr;
    bool m_lastClosed = false;
    // White space seen before the current text word, kept with the text node made for it.
    int m_whitespace = 0;
    int m_type;
    // Elements open below where the load started, limited to DCI_XML_MAX_DEPTH.
    int m_depth = 0;
    dci_xml_type_cb m_cb;
    bool m_strict;
    bool m_openEnd;
    bool m_failed = false;
    Buffer m_value;
    Buffer m_raw;
    Buffer m_attrName;
    Buffer m_attrValue;
};

// Releases what this load built after a failure that returns NULL.
void Loader::discard()
{
    // Without a top node the first node is the root of all that was built; under a top node the
    // built nodes are its children from m_first on, deleted one by one.
    if (m_first == nullptr)
        return;
    if (m_top == nullptr) {
        dci_xml_delete(m_first);
    } else if (m_first->parent == m_top) {
        while (m_first != nullptr) {
            dci_xml_node *next = m_first->next;
            dci_xml_delete(m_first);
            m_first = next;
        }
    }
    m_first = nullptr;
}

dci_xml_node *Loader::run()
{
    if (!m_value.init() || !m_raw.init() || !m_attrName.init() || !m_attrValue.init()) {
        dci_xml_error("Unable to allocate string buffer!");
        return nullptr;
    }
    Step step = Step::Continue;
    int c;
    // For each character the pending value is ended first where a tag or white space calls for it;
    // then a reference, a tag or character data is read.
    while (step == Step::Continue && (c = m_in.get()) != kEnd) {
        step = boundary(c, c == '<');
        if (step != Step::Continue)
            break;
        // White space between a text word and a tag becomes an empty text node carrying its count:
        // in "<a>x <b/>" the space after x gives a node with one space and no text before <b>.
        if (c == '<' && m_whitespace > 0 && m_type == DCI_XML_TEXT && m_first != nullptr) {
            dci_xml_new_text(m_parent, m_whitespace, "");
            m_whitespace = 0;
        }
        // A reference is decoded once into the value and escaped again into the canonical text.
        if (c == '&') {
            const int ch = entity(m_parent);
            if (ch < 0 || !m_value.add(ch) || !addEscaped(m_raw, ch)) {
                step = fail(Step::Null);
            } else if (m_strict && atDocumentLevel()) {
                dci_xml_error("Text outside the document element!");
                step = fail(Step::Null);
            }
        } else if (c == '<') {
            step = readTag();
        } else {
            step = characterData(c);
        }
    }
    if (step == Step::Continue)
        step = handOver(); // comments and processing instructions after the last tag
    // The length limit is reported before a decoding failure, and both before the completeness
    // check of a strict load.
    if (m_in.tooLong()) {
        dci_xml_error("Document longer than %ld characters!", m_in.limit());
        step = fail(Step::Null);
    } else if (m_in.undecodable()) {
        dci_xml_error("Undecodable byte sequence in the input!");
        step = fail(Step::Null);
    } else if (m_strict && !m_failed && !m_openEnd && !whole()) {
        step = fail(Step::Null);
    }
    // A Null step always discards the tree; a Partial one does so only in a strict load.
    if (step == Step::Null || (m_strict && m_failed))
        discard();
    return m_first;
}

// The input ended inside markup: a lenient load keeps what it has read, a
// strict one fails.
Step Loader::endedEarly()
{
    if (!m_strict)
        return Step::Partial;
    dci_xml_error("Unexpected end of input under parent <%s>!", nameOf(m_parent));
    return fail(Step::Partial);
}

// Whether a strict load has read a whole document: every element it opened
// is closed (reading is back at the top node or above it, or at the XML
// declaration, which holds the document), and without a top node there is a
// document element.
bool Loader::whole()
{
    bool closed = m_parent == nullptr || (m_top == nullptr && m_parent->value.element.name[0] == '?');
    for (const dci_xml_node *node = m_top; node != nullptr && !closed; node = node->parent)
        closed = node == m_parent;
    if (!closed) {
        dci_xml_error("Unexpected end of input under parent <%s>!", nameOf(m_parent));
        return false;
    }
    if (m_top != nullptr || m_first == nullptr)
        return true;
    // Only the first node needs checking, since addElement refuses a second document element.
    const dci_xml_node *root = m_first;
    if (root->value.element.name[0] == '?')
        for (root = root->child; root != nullptr && root->type != DCI_XML_ELEMENT; root = root->next) {}
    if (root == nullptr) {
        dci_xml_error("No document element!");
        return false;
    }
    return true;
}

// Ends the value collected so far at a tag or at white space (outside
// opaque and custom values) and counts white space before a text word.
Step Loader::boundary(int c, bool tag)
{
    const bool space = isSpace(c);
    // Nothing is made into a node before the first element exists; such text stays in m_value
    // until readTag clears it.
    if ((tag || (space && !keepsSpace())) && m_first != nullptr && !m_value.empty()) {
        const Step step = makeValue();
        if (step != Step::Continue)
            return step;
        m_value.clear();
        // White space that ends a word counts as the leading space of the next one.
        m_whitespace = (space && m_type == DCI_XML_TEXT) ? 1 : 0;
    } else if (space && m_type == DCI_XML_TEXT) {
        ++m_whitespace;
    }
    return Step::Continue;
}

// One character of character data, after boundary().
Step Loader::characterData(int c)
{
    const bool space = isSpace(c);
    if (m_strict && !space && atDocumentLevel()) {
        dci_xml_error("Text outside the document element!");
        return fail(Step::Null);
    }
    // In text values white space is counted rather than stored, yet it always goes into the
    // canonical text.
    if (!(space && !keepsSpace()) && !m_value.add(c))
        return fail(Step::Null);
    if (!addEscaped(m_raw, c))
        return fail(Step::Null);
    return Step::Continue;
}

Step Loader::makeValue()
{
    // Makes one node of the collected word according to the parent's value type.
    const char *text = m_value.text();
    dci_xml_node *node = nullptr;
    switch (m_type) {
    case DCI_XML_INTEGER:
    case DCI_XML_REAL: {
        char *end = nullptr;
        // strtol with base 0 also takes "0x1A" as hexadecimal and "017" as octal; any character
        // left over makes the value bad.
        if (m_type == DCI_XML_INTEGER)
            node = dci_xml_new_integer(m_parent, static_cast<int>(std::strtol(text, &end, 0)));
        else
            node = dci_xml_new_real(m_parent, std::strtod(text, &end));
        if (node != nullptr && *end != '\0') {
            dci_xml_error("Bad %s value '%s' in parent <%s>!", m_type == DCI_XML_INTEGER ? "integer" : "real", text,
                          nameOf(m_parent));
            return fail(Step::Partial);
        }
        break;
    }
    case DCI_XML_OPAQUE: node = dci_xml_new_opaque(m_parent, text); break;
    case DCI_XML_TEXT: node = dci_xml_new_text(m_parent, m_whitespace, text); break;
    case DCI_XML_CUSTOM: {
        dci_xml_custom_load_cb load = dci_xml_detail::customLoad();
        // Without a load callback or a parent no node is made, which the check below reports.
        if (load == nullptr || m_parent == nullptr)
            break;
        node = dci_xml_new_custom(m_parent, nullptr, nullptr);
        if (node != nullptr && load(node, text) != 0) {
            dci_xml_error("Bad custom value '%s' in parent <%s>!", text, nameOf(m_parent));
            dci_xml_delete(node);
            node = nullptr;
        }
        break;
    }
    default: break;
    }
    // Also reached for a value type with no case above.
    if (node == nullptr) {
        dci_xml_error("Unable to add value node of type %d to parent <%s>!", m_type, nameOf(m_parent));
        return fail(Step::Partial);
    }
    return Step::Continue;
}

Step Loader::readTag()
{
    // The tag name is collected in m_value. A '/' ends it only after the first character, so an
    // end tag keeps its '/' as the first character of the name.
    m_value.clear();
    int c;
    while ((c = m_in.get()) != kEnd && isSpace(c)) {}
    while (c != kEnd) {
        if (isSpace(c) || c == '>' || (c == '/' && !m_value.empty()))
            break;
        if (c == '&') {
            const int ch = m_strict ? -1 : entity(m_parent);
            if (ch < 0) {
                if (m_strict)
                    dci_xml_error("Reference in a tag name under parent <%s>!", nameOf(m_parent));
                return fail(Step::Null);
            }
            c = ch;
        }
        if (!m_value.add(c))
            return fail(Step::Null);
        // Checked after every character so that a comment or CDATA section is recognised before
        // any white space, as in "<!--x-->".
        if (m_value.equals("!--"))
            return readComment();
        if (m_value.equals("![CDATA["))
            return readCdata();
        c = m_in.get();
    }
    const char *name = m_value.text();
    Step step;
    // An XML declaration, in any case, is read as a start tag and becomes the node holding the
    // document; other names starting with '?' are processing instructions.
    if (name[0] == '!')
        step = readDeclaration();
    else if (name[0] == '/')
        step = readEndTag(c);
    else if (name[0] == '?' && !equalsIgnoringCase(name, "?xml"))
        step = readInstruction(c);
    else
        step = readStartTag(c);
    m_value.clear();
    m_whitespace = 0;
    return step;
}

Step Loader::readComment()
{
    // m_value holds "!--" and the body with its closing hyphens. A '>' ends the comment only after
    // at least five characters ending in "--": "<!---->" ends at once with an empty body, while in
    // "<!--->" the '>' belongs to the body.
    if (!m_raw.addText("<!--"))
        return fail(Step::Null);
    int c;
    while ((c = m_in.get()) != kEnd) {
        if (c == '>' && m_value.length() > 4 && m_value.endsWith("--"))
            break;
        if (!m_value.add(c) || !m_raw.add(c))
            return fail(Step::Null);
    }
    if (c == kEnd)
        return endedEarly();
    // The body lies between "!--" and the closing "--".
    const char *text = m_value.text();
    // Three characters for "!--" and two for the closing "--".
    const size_t bodyLength = m_value.length() - 5;
    const char *body = text + 3;
    // A body ending in '-' would form "--->", so it is refused along with any "--" inside.
    bool doubleHyphen = bodyLength > 0 && body[bodyLength - 1] == '-';
    for (size_t i = 0; !doubleHyphen && i + 1 < bodyLength; ++i)
        doubleHyphen = body[i] == '-' && body[i + 1] == '-';
    if (doubleHyphen) {
        dci_xml_error("Comment holding \"--\" under parent <%s>!", nameOf(m_parent));
        return fail(Step::Partial);
    }
    // The comment goes into the canonical text as read, with its closing '>'.
    if (!m_raw.add('>'))
        return fail(Step::Null);
    m_value.clear();
    m_whitespace = 0;
    return Step::Continue;
}

// A CDATA section is character data taken literally up to "]]>".
Step Loader::readCdata()
{
    // Closing brackets are counted and held back: "]]>" ends the section, and in "]]]>" the first
    // bracket is data. The characters go through the same path as character data, so no CDATA
    // markup remains in the tree or the canonical text.
    m_value.clear();
    m_whitespace = 0;
    int brackets = 0;
    int c;
    while ((c = m_in.get()) != kEnd) {
        if (c == ']') {
            ++brackets;
            continue;
        }
        const bool ends = c == '>' && brackets >= 2;
        if (ends)
            brackets -= 2;
        for (; brackets > 0; --brackets) {
            const Step step = cdataCharacter(']');
            if (step != Step::Continue)
                return step;
        }
        if (ends)
            return Step::Continue;
        const Step step = cdataCharacter(c);
        if (step != Step::Continue)
            return step;
    }
    return endedEarly();
}

// A processing instruction other than the XML declaration makes no node: it
// is kept as markup in the surrounding text, in its canonical form.
Step Loader::readInstruction(int ender)
{
    // The name holds "?target", or "?target?" when the tag ended right after it.
    const char *name = m_value.text();
    // The target length without the leading '?'.
    size_t targetLength = m_value.length() - 1;
    Buffer data;
    if (!data.init())
        return fail(Step::Null);
    // "<?pi?>" reaches here with the name "?pi?" and the ender '>', so the trailing '?' is dropped
    // from the target and there is no data.
    if (ender == '>' && targetLength > 0 && name[targetLength] == '?') {
        --targetLength;
    } else if (ender == '>' || ender == kEnd) {
        dci_xml_error("Unterminated processing instruction <%s>!", name);
        return fail(Step::Partial);
    } else {
        // White space before the data is skipped; the data then runs up to "?>", its '?' kept in
        // data and left out below.
        int c = ender;
        if (isSpace(c))
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
        for (; c != kEnd; c = m_in.get()) {
            if (c == '>' && data.endsWith("?"))
                break;
            if (!data.add(c))
                return fail(Step::Null);
        }
        if (c == kEnd)
            return endedEarly();
    }
    // Written as "<?target data?>" with a single space before any data: "<?pi   a b ?>" becomes
    // "<?pi a b ?>".
    if (!m_raw.addText("<?"))
        return fail(Step::Null);
    for (size_t i = 1; i <= targetLength; ++i)
        if (!m_raw.add(static_cast<unsigned char>(name[i])))
            return fail(Step::Null);
    const size_t dataLength = data.empty() ? 0 : data.length() - 1;
    if (dataLength > 0 && !m_raw.add(' '))
        return fail(Step::Null);
    const char *text = data.text();
    for (size_t i = 0; i < dataLength; ++i)
        if (!m_raw.add(static_cast<unsigned char>(text[i])))
            return fail(Step::Null);
    if (!m_raw.addText("?>"))
        return fail(Step::Null);
    return Step::Continue;
}

Step Loader::readDeclaration()
{
    // A strict load accepts no DOCTYPE or other declaration.
    if (m_strict) {
        dci_xml_error("Declaration <%s> in a signed document!", m_value.text());
        return fail(Step::Null);
    }
    // The declaration runs to its '>', past an internal subset in brackets.
    int brackets = 0;
    int c;
    // Brackets are counted so that a '>' inside an internal subset does not end the declaration;
    // references in it are decoded.
    while ((c = m_in.get()) != kEnd && !(c == '>' && brackets == 0)) {
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        if (c == '&') {
            c = entity(m_parent);
            if (c < 0)
                return fail(Step::Null);
        }
        if (!m_value.add(c))
            return fail(Step::Null);
    }
    if (c == kEnd)
        return endedEarly();
    // The declaration becomes an element named by its whole text and is entered like a start tag,
    // so what follows is read as its children.
    dci_xml_node *node = nullptr;
    const Step step = addElement(&node, "Unable to add declaration node to parent <%s>!");
    if (step != Step::Continue)
        return step;
    m_lastClosed = false;
    enter(node);
    return Step::Continue;
}

Step Loader::readEndTag(int ender)
{
    // Text collected since the last tag belongs to the element read last, so it is handed over
    // before that element changes.
    const Step handed = handOver();
    if (handed != Step::Continue)
        return handed;
    const char *name = m_value.text() + 1;
    bool matches = false;
    if (m_parent != nullptr) {
        const dci_xml_element &e = m_parent->value.element;
        // A lenient load matches the name without regard to case, and also against the element's
        // local name.
        matches = m_strict ? std::strcmp(name, e.name) == 0
                           : (equalsIgnoringCase(name, e.name) || equalsIgnoringCase(name, e.local_name));
    }
    if (!matches) {
        dci_xml_error("Mismatched close tag <%s> under parent <%s>!", m_value.text(), nameOf(m_parent));
        return fail(Step::Partial);
    }
    m_parent->value.element.closed = 1;
    int c = ender;
    // The rest of the end tag is skipped up to '>'; a strict load allows only white space there.
    while (c != '>' && c != kEnd) {
        c = m_in.get();
        if (m_strict && c != '>' && !isSpace(c)) {
            dci_xml_error("Expected '>' to end the close tag <%s>!", m_value.text());
            return fail(Step::Partial);
        }
    }
    if (m_strict && c == kEnd)
        return endedEarly();
    // Text after this point belongs after the element's end tag.
    m_last = m_parent;
    m_lastClosed = true;
    m_parent = m_parent->parent;
    if (m_depth > 0)
        --m_depth;
    // At document level the type stays as it was.
    if (m_cb != nullptr && m_parent != nullptr)
        m_type = m_cb(m_parent);
    return Step::Continue;
}

Step Loader::readStartTag(int ender)
{
    Step step = handOver();
    if (step != Step::Continue)
        return step;
    const char *name = m_value.text();
    // A strict load refuses an empty name and an XML declaration that is not the first thing read.
    if (m_strict && (name[0] == '\0' || (name[0] == '?' && (m_first != nullptr || m_top != nullptr)))) {
        dci_xml_error("Unexpected tag <%s> under parent <%s>!", name, nameOf(m_parent));
        return fail(Step::Null);
    }
    dci_xml_node *node = nullptr;
    step = addElement(&node, "Unable to add element node to parent <%s>!");
    if (step != Step::Continue)
        return step;
    m_lastClosed = false;
    // The ender is the character that stopped the name: white space leads to attributes, '/' must
    // be followed by '>'.
    int c = ender;
    if (isSpace(c)) {
        step = readAttributes(node, &c);
        if (step != Step::Continue)
            return step;
    } else if (c == '/') {
        c = m_in.get();
        if (c != '>') {
            dci_xml_error("Expected > but got '%c' instead for element <%s/>!", c, node->value.element.name);
            return fail(Step::Partial);
        }
        // Marks the element as empty for the test below.
        c = '/';
    }
    if (c == '/') {
        // An empty element is not entered; text after it goes after its end.
        node->value.element.closed = 1;
        m_lastClosed = true;
    } else if (c == kEnd) {
        return endedEarly();
    } else {
        // Ended by '>', or by '?' after the attributes of an XML declaration, the element becomes
        // the parent of what follows.
        enter(node);
    }
    return Step::Continue;
}

Step Loader::readAttributes(dci_xml_node *element, int *ender)
{
    const char *elementName = element->value.element.name;
    // A '/' or '?' ends the tag and must stand right before its '>'.
    const auto closeTag = [&](int c) -> Step {
        const int next = m_in.get();
        if (next != '>') {
            dci_xml_error("Expected '>' after '%c' for element %s, but got '%c'!", c, elementName, next);
            return fail(Step::Partial);
        }
        *ender = c;
        return Step::Continue;
    };
    for (;;) {
        int c;
        while ((c = m_in.get()) != kEnd && isSpace(c)) {}
        // The tag ends with the attributes read so far, or at the end of input, which readStartTag
        // reports.
        if (c == kEnd || c == '>') {
            *ender = c;
            return Step::Continue;
        }
        if (c == '/' || c == '?')
            return closeTag(c);
        m_attrName.clear();
        m_attrValue.clear();
        if (m_strict && (c == '"' || c == '\'')) {
            dci_xml_error("Quoted attribute name in element %s!", elementName);
            return fail(Step::Partial);
        }
        // A lenient load accepts a quoted name and keeps the quotes as part of it.
        if (c == '"' || c == '\'') {
            const int quote = c;
            if (!m_attrName.add(c))
                return fail(Step::Partial);
            while ((c = m_in.get()) != kEnd && c != quote)
                if ((c == '&' && (c = entity(element)) < 0) || !m_attrName.add(c))
                    return fail(Step::Partial);
            if (c == quote && !m_attrName.add(c))
                return fail(Step::Partial);
            c = m_in.get();
        } else {
            // An unquoted name runs to white space, '/', '=', '>' or '?'.
            do {
                if ((c == '&' && (c = entity(element)) < 0) || !m_attrName.add(c))
                    return fail(Step::Partial);
                c = m_in.get();
            } while (c != kEnd && !isSpace(c) && c != '/' && c != '=' && c != '>' && c != '?');
        }
        if (isSpace(c)) {
            // White space may stand around the '=' of a value. Without one
            // the attribute has ended at the white space, and the character
            // after it is read again as the start of what follows.
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
            if (c != '=') {
                m_in.unget(c);
                // A space makes the attribute valueless, and the loop then rereads the character
                // given back.
                c = ' ';
            }
        }
        const bool hasValue = c == '=';
        if (hasValue) {
            while ((c = m_in.get()) != kEnd && isSpace(c)) {}
            const Step step = readAttributeValue(element, c, &c);
            if (step != Step::Continue)
                return step;
        } else if (m_strict) {
            dci_xml_error("Missing value for attribute '%s' in element %s!", m_attrName.text(), elementName);
            return fail(Step::Partial);
        }
        const dci_xml_element &e = element->value.element;
        // Applies to lenient and strict loads alike.
        if (e.num_attrs >= DCI_XML_MAX_ATTRS) {
            dci_xml_error("Too many attributes in element %s!", elementName);
            return fail(Step::Partial);
        }
        if (m_strict) {
            for (int i = 0; i < e.num_attrs; ++i) {
                // Names are compared without regard to case, so a="1" A="2" is a duplicate.
                if (equalsIgnoringCase(e.attrs[i].name, m_attrName.text())) {
                    dci_xml_error("Duplicate attribute '%s' in element %s!", m_attrName.text(), elementName);
                    return fail(Step::Partial);
                }
            }
        }
        // A valueless attribute is stored with a NULL value, which the canonical writer writes as
        // a bare name.
        dci_xml_set_attr(element, m_attrName.text(), hasValue ? m_attrValue.text() : nullptr);
        // A quoted value leaves a space as the ender, so the loop goes on to the next attribute.
        if (c == '/' || c == '?')
            return closeTag(c);
        if (c == '>' || c == kEnd) {
            *ender = c;
            return Step::Continue;
        }
    }
}

// Reads a value whose first character is `c`; *ender receives the character
// that ended an unquoted value (a space after a quoted one).
Step Loader::readAttributeValue(dci_xml_node *element, int c, int *ender)
{
    const char *elementName = element->value.element.name;
    if (c == kEnd) {
        dci_xml_error("Missing value for attribute '%s' in element %s!", m_attrName.text(), elementName);
        return fail(Step::Partial);
    }
    // Quoted values decode references and turn literal tabs and line feeds into spaces, carriage
    // returns having already become line feeds in Input: "a<TAB>b" is stored as "a b". A reference
    // to a tab is kept, since the normalisation is not applied to decoded characters.
    if (c == '"' || c == '\'') {
        const int quote = c;
        while ((c = m_in.get()) != kEnd && c != quote) {
            if (c == '&') {
                c = entity(element);
                if (c < 0)
                    return fail(Step::Partial);
            } else if (c == '\t' || c == '\n') {
                c = ' '; // attribute-value normalisation of literal white space
            } else if (c == '<' && m_strict) {
                dci_xml_error("'<' in the value of attribute '%s' in element %s!", m_attrName.text(), elementName);
                return fail(Step::Partial);
            }
            if (!m_attrValue.add(c))
                return fail(Step::Partial);
        }
        *ender = ' ';
        return Step::Continue;
    }
    // A strict load requires quotes; a lenient one reads an unquoted value up to white space, '/',
    // '=' or '>'.
    if (m_strict) {
        dci_xml_error("Unquoted value for attribute '%s' in element %s!", m_attrName.text(), elementName);
        return fail(Step::Partial);
    }
    if (!m_attrValue.add(c))
        return fail(Step::Partial);
    while ((c = m_in.get()) != kEnd && !isSpace(c) && c != '/' && c != '=' && c != '>') {
        if ((c == '&' && (c = entity(element)) < 0) || !m_attrValue.add(c))
            return fail(Step::Partial);
    }
    *ender = c;
    return Step::Continue;
}

// Hands the text collected since the last tag to the element it follows.
Step Loader::handOver()
{
    if (m_raw.empty())
        return Step::Continue;
    // Without a declaration node, a comment or processing instruction before
    // or after the document element has no place in the tree: a strict read
    // refuses the document rather than lose it.
    if (m_strict && m_top == nullptr && (m_last == nullptr || (m_lastClosed && m_last->parent == nullptr))
        && std::strchr(m_raw.text(), '<') != nullptr) {
        dci_xml_error("Markup outside the document element without an XML declaration!");
        return fail(Step::Null);
    }
    // The text is appended to whatever the field already holds; without an element read yet it is
    // dropped.
    if (m_last != nullptr) {
        dci_xml_element &e = m_last->value.element;
        char **field = m_lastClosed ? &e.text_after_close : &e.text_after_open;
        const char *text = m_raw.text();
        const size_t oldLength = *field != nullptr ? std::strlen(*field) : 0;
        auto *joined = static_cast<char *>(std::realloc(*field, oldLength + m_raw.length() + 1));
        if (joined == nullptr) {
            dci_xml_error("Unable to allocate string buffer!");
            return fail(Step::Null);
        }
        std::memcpy(joined + oldLength, text, m_raw.length() + 1);
        *field = joined;
    }
    m_raw.clear();
    return Step::Continue;
}

Step Loader::addElement(dci_xml_node **node, const char *message)
{
    // A second node at top level is refused in every mode.
    if (m_parent == nullptr && m_first != nullptr) {
        dci_xml_error("Second document element <%s>!", m_value.text());
        return fail(Step::Partial);
    }
    // Declarations count towards the depth as elements do.
    if (m_depth >= DCI_XML_MAX_DEPTH) {
        dci_xml_error("Elements nested deeper than %d under parent <%s>!", DCI_XML_MAX_DEPTH, nameOf(m_parent));
        return fail(Step::Partial);
    }
    *node = dci_xml_new_element(m_parent, m_value.text());
    if (*node == nullptr) {
        dci_xml_error(message, nameOf(m_parent));
        return fail(Step::Partial);
    }
    if (m_first == nullptr)
        m_first = *node;
    m_last = *node;
    return Step::Continue;
}

void Loader::enter(dci_xml_node *node)
{
    m_parent = node;
    ++m_depth;
    // The new parent's value type applies to the character data inside it.
    if (m_cb != nullptr)
        m_type = m_cb(node);
}

bool isRegularFile(int fd)
{
    struct stat info;
    // Pipes, terminals, directories and bad descriptors are refused before reading.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        dci_xml_error("Not a regular file!");
        return false;
    }
    return true;
}

} // namespace

extern "C" {

// Grows the buffer when the position is within four bytes of the end, doubling it up to half of
// kMaxBufferBytes and then to that cap: size 64 with position 60 grows to 128. At the cap the new
// size equals the old one and the call fails.
int dci_xml_buf_add(char **position, int ch, char **buffer, int *size)
{
    if (*position >= *buffer + *size - 4) {
        const int newSize = *size < kMaxBufferBytes / 2 ? *size * 2 : kMaxBufferBytes;
        char *grown = newSize > *size ? static_cast<char *>(std::realloc(*buffer, newSize)) : nullptr;
        if (grown == nullptr) {
            dci_xml_error("Unable to expand string buffer to %d bytes!", newSize);
            return -1;
        }
        *position = grown + (*position - *buffer);
        *buffer = grown;
        *size = newSize;
    }
    char *p = *position;
    // Encodes the code point as UTF-8 of one to four bytes.
    if (ch < 0x80) {
        *p++ = static_cast<char>(ch);
    } else if (ch < 0x800) {
        *p++ = static_cast<char>(0xC0 | (ch >> 6));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (ch >> 12));
        *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (ch >> 18));
        *p++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
    *position = p;
    return 0;
}

int dci_xml_parse_entity(void *source, dci_xml_node *parent, int *encoding, dci_xml_getc_cb getc_cb)
{
    // Reads a reference from a source in lenient mode, with the default length limit.
    if (getc_cb == nullptr || encoding == nullptr)
        return -1;
    Input in(source, getc_cb, encoding);
    return parseEntity(in, parent, false);
}

dci_xml_node *dci_xml_load_data_opts(void *source, dci_xml_node *top, dci_xml_type_cb cb, dci_xml_getc_cb getc_cb,
                                     int options)
{
    if (getc_cb == nullptr)
        return nullptr;
    // Each load starts its own encoding detection.
    int encoding = DCI_XML_ENCODING_START;
    const bool signedLimit = (options & DCI_XML_LOAD_SIGNED_LIMIT) != 0;
    // Signed documents are read under their own limit.
    Input in(source, getc_cb, &encoding, signedLimit ? DCI_XML_MAX_SIGNED_DOCUMENT : DCI_XML_MAX_DOCUMENT);
    Loader loader(in, top, cb, options);
    return loader.run();
}

dci_xml_node *dci_xml_load_data(void *source, dci_xml_node *top, dci_xml_type_cb cb, dci_xml_getc_cb getc_cb)
{
    return dci_xml_load_data_opts(source, top, cb, getc_cb, 0);
}

dci_xml_node *dci_xml_load_string_opts(dci_xml_node *top, const char *text, dci_xml_type_cb cb, int options)
{
    if (text == nullptr)
        return nullptr;
    // The callback advances a copy of the pointer, so the caller's text is left as it is.
    const char *position = text;
    return dci_xml_load_data_opts(&position, top, cb, dci_xml_string_getc, options);
}

dci_xml_node *dci_xml_load_string(dci_xml_node *top, const char *text, dci_xml_type_cb cb)
{
    return dci_xml_load_string_opts(top, text, cb, 0);
}

dci_xml_node *dci_xml_load_file_opts(dci_xml_node *top, FILE *fp, dci_xml_type_cb cb, int options)
{
    // The stream's descriptor is checked before reading, so only regular files load.
    if (fp == nullptr || !isRegularFile(fileno(fp)))
        return nullptr;
    return dci_xml_load_data_opts(fp, top, cb, dci_xml_file_getc, options);
}

dci_xml_node *dci_xml_load_file(dci_xml_node *top, FILE *fp, dci_xml_type_cb cb)
{
    return dci_xml_load_file_opts(top, fp, cb, 0);
}

dci_xml_node *dci_xml_load_fd_opts(dci_xml_node *top, int fd, dci_xml_type_cb cb, int options)
{
    if (!isRegularFile(fd))
        return nullptr;
    // The read state of the descriptor lives on the heap for the load and is freed afterwards; the
    // descriptor itself stays open.
    auto *source = static_cast<dci_xml_fd_source *>(std::malloc(sizeof(dci_xml_fd_source)));
    if (source == nullptr) {
        dci_xml_error("Unable to allocate string buffer!");
        return nullptr;
    }
    source->fd = fd;
    source->current = source->buffer;
    source->end = source->buffer;
    dci_xml_node *first = dci_xml_load_data_opts(source, top, cb, dci_xml_fd_getc, options);
    std::free(source);
    return first;
}

dci_xml_node *dci_xml_load_fd(dci_xml_node *top, int fd, dci_xml_type_cb cb)
{
    return dci_xml_load_fd_opts(top, fd, cb, 0);
}

} // extern "C"
