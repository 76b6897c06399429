// The XML reader: one pass over a character source into the node tree. Each
// element also receives the character data met after its start tag and after
// its end tag (in canonical escaped form, with comments and processing
// instructions as markup), which the canonical writer reproduces.
#include <zovadu/dci_xml_read.h>
#include "dci_xml_loader.h"

#include <zovadu/cxx/c_locale.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using dci_xml_detail::Input;
using dci_xml_detail::Loader;
using zovadu::shownText;

namespace {

// Largest buffer the reader grows: every character of the largest document,
// escaped ("&amp;" is five bytes for one).
const int kMaxBufferBytes = DCI_XML_MAX_DOCUMENT / 8 * 48;

// Takes only ASCII letters, digits and '#', so a name such as "amp" or "#x41" is gathered whole
// and the ';' or any other character ends it; parseEntity then checks that the ending character
// was ';'.
bool isEntityNameChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Parses the digits of a numeric character reference; -1 when malformed or
// beyond the Unicode range.
int parseNumber(const char *digits, int base)
{
    // "&#;" and "&#x;" leave no digits and fail here rather than giving 0.
    if (*digits == '\0')
        return -1;
    // Checked after every digit, the value never goes past 0x10FFFF * 16 + 15 before the test, so
    // the long cannot overflow however many digits follow.
    long value = 0;
    for (; *digits != '\0'; ++digits) {
        // Lowers the digit first, so "#x4A" and "#x4a" both give 0x4A; in base 10 any letter is
        // refused.
        const int c = zovadu::asciiLower(static_cast<unsigned char>(*digits));
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return -1;
        value = value * base + d;
        // For "#x110000", the sixth digit brings the value to 0x110000, one past the last Unicode
        // code point, and the reference is refused.
        if (value > 0x10FFFF)
            return -1;
    }
    return static_cast<int>(value);
}

// Negative descriptors, a failing fstat and anything but a regular file (a pipe, a directory, a
// device) are refused with one message before any byte is read.
bool isRegularFile(int fd)
{
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        dci_xml_error("Not a regular file!");
        return false;
    }
    return true;
}

// True when `node` is the XML declaration of a document and already holds
// the document element.
bool holdsDocumentElement(const dci_xml_node *node)
{
    // Only the first character of the name is tested; addElement uses this in strict loads to
    // refuse a second element under the XML declaration.
    return node != nullptr && node->value.element.name[0] == '?' && dci_xml_detail::documentElement(node) != nullptr;
}

void say(const Input &in, bool strict, const char *format, va_list args)
{
    char *text = dci_xml_vformat(format, args);
    if (text == nullptr)
        return;
    if (strict) {
        const size_t length = std::strlen(text);
        if (length > 0 && text[length - 1] == '!')
            text[length - 1] = '\0';
        dci_xml_error("%s on line %ld!", text, in.line());
    } else {
        dci_xml_error("%s", text);
    }
    std::free(text);
}

} // namespace

namespace dci_xml_detail {

void reportProblemV(const Input &in, bool strict, const char *format, va_list args)
{
    // Once the input has stopped, a strict load stays silent here, so the only message left is the
    // one reportStop gives for the stop; lenient loads report everything.
    if (!(strict && in.stopped()))
        say(in, strict, format, args);
}

void reportProblem(const Input &in, bool strict, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    reportProblemV(in, strict, format, args);
    va_end(args);
}

void Loader::report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    reportProblemV(m_in, m_strict, format, args);
    va_end(args);
}

// Reports why the input stopped, which no other message names.
void Loader::reportStop(const char *format, ...)
{
    // Goes to say() directly, past the stopped test in reportProblemV, because this is the message
    // that names why the input stopped.
    va_list args;
    va_start(args, format);
    say(m_in, m_strict, format, args);
    va_end(args);
}

// Called after '&' has been read; reads the name through its ';' and returns the code point, or -1
// after reporting the problem.
int parseEntity(Input &in, const dci_xml_node *parent, bool strict)
{
    char name[DCI_XML_MAX_ENTITY_NAME + 1];
    int length = 0;
    int c;
    while ((c = in.get()) != kEnd && isEntityNameChar(c)) {
        // On a name that is too long the loop leaves with c still a name character, so the ';'
        // test below also reports it as not terminated and returns -1.
        if (length == DCI_XML_MAX_ENTITY_NAME) {
            reportProblem(in, strict, "Entity name too long under parent <%s>!", nameOf(parent).c_str());
            break;
        }
        name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
    // The character that ended the name has already been consumed; for "&amp x" it is the blank,
    // and kEnd also lands here.
    if (c != ';') {
        reportProblem(in, strict, "Character entity \"%s\" not terminated under parent <%s>!",
                      shownText(name, '"').c_str(), nameOf(parent).c_str());
        return -1;
    }
    int ch;
    if (name[0] == '#') {
        // "#x41" goes to base 16 with "41" and gives 65; "#65" goes to base 10 with "65" and also
        // gives 65.
        ch = name[1] == 'x' ? parseNumber(name + 2, 16) : parseNumber(name + 1, 10);
        // The -1 from parseNumber, &#0; and the surrogate range D800 to DFFF are all refused,
        // since none stands for a character by itself.
        if (ch <= 0 || (ch >= 0xD800 && ch <= 0xDFFF)) {
            reportProblem(in, strict, "Character reference \"%s;\" is not a Unicode character under parent <%s>!",
                          shownText(name, '"').c_str(), nameOf(parent).c_str());
            return -1;
        }
        // Only a strict load also refuses code points that isXmlChar rejects; a lenient load
        // returns them.
        if (strict && !isXmlChar(ch)) {
            reportProblem(in, strict,
                          "Character reference \"%s;\" to a character XML does not allow under parent <%s>!",
                          shownText(name, '"').c_str(), nameOf(parent).c_str());
            return -1;
        }
        return ch;
    }
    // Strict loads know only the five predefined names; lenient loads take whatever
    // dci_xml_entity_lookup returns for the name.
    if (strict) {
        static const char *const kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
        static const char kValues[] = {'&', '<', '>', '"', '\''};
        for (size_t i = 0; i < sizeof kValues; ++i)
            if (std::strcmp(name, kPredefined[i]) == 0)
                return kValues[i];
        ch = -1;
    } else {
        ch = dci_xml_entity_lookup(name);
    }
    if (ch < 0)
        reportProblem(in, strict, "Entity name \"%s;\" not supported under parent <%s>!", shownText(name, '"').c_str(),
                      nameOf(parent).c_str());
    // Any negative result from the lookup becomes -1, the failure value every caller tests for.
    return ch < 0 ? -1 : ch;
}
// Releases what this load built after a failure that returns NULL.
void Loader::discard()
{
    // Nothing was attached yet, so there is nothing to release.
    if (m_first == nullptr)
        return;
    // Without a top node, m_first is the root of the new tree and goes with one dci_xml_delete.
    if (m_top == nullptr) {
        dci_xml_delete(m_first);
    } else if (m_first->parent == m_top) {
        while (m_first != nullptr) {
            dci_xml_node *next = m_first->next;
            dci_xml_delete(m_first);
            m_first = next;
        }
    }
    // Cleared in every case so that run() returns NULL.
    m_first = nullptr;
}

dci_xml_node *Loader::run()
{
    // All four buffers must exist before the first character is read; failing here returns NULL
    // with no node built.
    if (!m_value.init() || !m_raw.init() || !m_attrName.init() || !m_attrValue.init()) {
        dci_xml_error("Unable to allocate string buffer!");
        return nullptr;
    }
    // A strict load into an existing node first hands that node to seedScope; its failure ends the
    // load before any reading.
    if (m_strict && m_top != nullptr && !seedScope(m_top))
        return nullptr;
    Step step = Step::Continue;
    int c;
    while (step == Step::Continue && (c = m_in.get()) != kEnd) {
        if (m_strict) {
            // m_brackets counts ']' runs capped at 2, so "]]]>" is caught too: the three brackets
            // leave it at 2 and the '>' trips the check.
            if (c == '>' && m_brackets == 2) {
                report("Sequence ']]>' in character data under parent <%s>!", nameOf(m_parent).c_str());
                step = fail(Step::Null);
                break;
            }
            m_brackets = c == ']' ? std::min(m_brackets + 1, 2) : 0;
        }
        // Runs before the character is used, so a value pending before a '<' or a blank becomes
        // its node first.
        step = boundary(c, c == '<' ? Boundary::Tag : Boundary::Content);
        if (step != Step::Continue)
            break;
        // Keeps the blanks before a tag in text mode: in "a  <b>" the first blank ends "a" and
        // sets the count to 1, the second makes it 2, and the '<' adds an empty text node carrying
        // 2.
        if (c == '<' && m_whitespace > 0 && m_type == DCI_XML_TEXT && m_first != nullptr) {
            dci_xml_new_text(m_parent, m_whitespace, "");
            m_whitespace = 0;
        }
        // The decoded character goes into the value, and its escaped form goes into the raw text
        // that the canonical writer reproduces.
        if (c == '&') {
            const int ch = entity(m_parent);
            if (ch < 0 || !m_value.add(ch) || !addEscaped(m_raw, ch)) {
                step = fail(Step::Null);
            } else if (m_strict && atDocumentLevel()) {
                report("Text outside the document element!");
                step = fail(Step::Null);
            }
        } else if (c == '<') {
            step = readTag();
        } else {
            step = characterData(c);
        }
    }
    // Comments and processing instructions after the last tag still go to the element they follow.
    if (step == Step::Continue)
        step = handOver(); // comments and processing instructions after the last tag
    // Input faults are checked before the whole-document test, and each fails with NULL;
    // reportStop gets through even though the stopped input silences report().
    if (m_in.tooLong()) {
        dci_xml_error("Document longer than %ld characters!", m_in.limit());
        step = fail(Step::Null);
    } else if (m_in.undecodable()) {
        reportStop("Undecodable byte sequence in the input!");
        step = fail(Step::Null);
    } else if (m_in.refused() >= 0) {
        reportStop("Character U+%04X is not allowed in XML!", static_cast<unsigned>(m_in.refused()));
        step = fail(Step::Null);
    } else if (m_strict && !m_failed && !whole()) {
        step = fail(Step::Null);
    }
    // A strict load that failed anywhere earlier is also discarded even when its last step was
    // Partial; a lenient Partial keeps what it read.
    if (step == Step::Null || (m_strict && m_failed))
        discard();
    return m_first;
}

// The input ended inside markup: a lenient load keeps what it has read, a
// strict one fails.
Step Loader::endedEarly()
{
    // A lenient load returns the partial tree without a message.
    if (!m_strict)
        return Step::Partial;
    report("Unexpected end of input under parent <%s>!", nameOf(m_parent).c_str());
    return fail(Step::Partial);
}

// Whether a strict load has read a whole document: every element it opened
// is closed (reading is back at the top node or above it, or at the XML
// declaration, which holds the document), and without a top node there is a
// document element. The head of a document may leave the document element
// open, and nothing inside it.
bool Loader::whole()
{
    // m_parent is NULL once the document element is closed; a parse under the XML declaration with
    // no top node counts as closed too.
    bool closed = m_parent == nullptr || (m_top == nullptr && m_parent->value.element.name[0] == '?');
    for (const dci_xml_node *node = m_top; node != nullptr && !closed; node = node->parent)
        closed = node == m_parent;
    // The head of a document may end inside the document element, but only when that element sits
    // at the top or directly under the declaration.
    if (!closed && m_openEnd) {
        const dci_xml_node *up = m_parent->parent;
        closed = up == nullptr || up->value.element.name[0] == '?';
    }
    if (!closed) {
        report("Unexpected end of input under parent <%s>!", nameOf(m_parent).c_str());
        return false;
    }
    // A load into a top node needs no document element, and an input that built no node passes
    // here as well.
    if (m_top != nullptr || m_first == nullptr)
        return true;
    if (documentElement(m_first) == nullptr) {
        report("No document element!");
        return false;
    }
    return true;
}

// Ends the value collected so far at a tag or at white space (outside
// opaque and custom values) and counts white space before a text word.
Step Loader::boundary(int c, Boundary at)
{
    // Opaque and custom values keep their blanks, so only a tag ends them; text, integer and real
    // values also end at white space.
    const bool space = isSpace(c);
    if ((at == Boundary::Tag || (space && !keepsSpace())) && m_first != nullptr && !m_value.empty()) {
        const Step step = makeValue();
        if (step != Step::Continue)
            return step;
        m_value.clear();
        // The blank that ends a text word starts the blank count for the next word.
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
    // In a strict load, only white space may come between the top-level nodes.
    if (m_strict && !space && atDocumentLevel()) {
        report("Text outside the document element!");
        return fail(Step::Null);
    }
    // A blank that ends words is not added to the value, but every character, blank or not, is
    // added escaped to the raw text.
    if (!(space && !keepsSpace()) && !m_value.add(c))
        return fail(Step::Null);
    if (!addEscaped(m_raw, c))
        return fail(Step::Null);
    return Step::Continue;
}

Step Loader::makeValue()
{
    const char *text = m_value.text();
    dci_xml_node *node = nullptr;
    switch (m_type) {
    case DCI_XML_INTEGER:
    case DCI_XML_REAL: {
        char *end = nullptr;
        // Base 0 takes "0x1F" as hexadecimal and "017" as octal; the c-locale parsers do not
        // depend on the process locale.
        if (m_type == DCI_XML_INTEGER)
            node = dci_xml_new_integer(m_parent, static_cast<int>(zovadu::cStrtol(text, &end, 0)));
        else
            node = dci_xml_new_real(m_parent, zovadu::cStrtod(text, &end));
        // For "12abc" the parser stops at 'a', and the leftover fails the load.
        if (node != nullptr && *end != '\0') {
            report("Bad %s value '%s' in parent <%s>!", m_type == DCI_XML_INTEGER ? "integer" : "real",
                   shownText(text, '\'').c_str(), nameOf(m_parent).c_str());
            return fail(Step::Partial);
        }
        break;
    }
    case DCI_XML_OPAQUE: node = dci_xml_new_opaque(m_parent, text); break;
    case DCI_XML_TEXT: node = dci_xml_new_text(m_parent, m_whitespace, text); break;
    case DCI_XML_CUSTOM: {
        dci_xml_custom_load_cb load = dci_xml_detail::customLoad();
        // With no handler installed or no parent, node stays NULL and the failure below reports
        // it.
        if (load == nullptr || m_parent == nullptr)
            break;
        node = dci_xml_new_custom(m_parent, nullptr, nullptr);
        // When the handler refuses the text, the node is removed, and the NULL node brings the
        // failure report below as well.
        if (node != nullptr && load(node, text) != 0) {
            report("Bad custom value '%s' in parent <%s>!", shownText(text, '\'').c_str(), nameOf(m_parent).c_str());
            dci_xml_delete(node);
            node = nullptr;
        }
        break;
    }
    default: break;
    }
    if (node == nullptr) {
        report("Unable to add value node of type %d to parent <%s>!", m_type, nameOf(m_parent).c_str());
        return fail(Step::Partial);
    }
    return Step::Continue;
}

// Hands the text collected since the last tag to the element it follows.
Step Loader::handOver()
{
    // Nothing was collected since the last tag.
    if (m_raw.empty())
        return Step::Continue;
    // Without a declaration node, a comment or processing instruction before
    // or after the document element has no place in the tree: a strict read
    // refuses the document rather than lose it.
    if (m_strict && m_top == nullptr && (m_last == nullptr || (m_lastClosed && m_last->parent == nullptr))
        && std::strchr(m_raw.text(), '<') != nullptr) {
        report("Markup outside the document element without an XML declaration!");
        return fail(Step::Null);
    }
    // Before any element has been read, the text has no owner and is dropped, in lenient loads or
    // when it holds no markup.
    if (m_last != nullptr) {
        dci_xml_element &e = m_last->value.element;
        // The text goes after the start tag while the last element is still open, and after its
        // end tag once it is closed.
        char **field = m_lastClosed ? &e.text_after_close : &e.text_after_open;
        const char *text = m_raw.text();
        const size_t oldLength = *field != nullptr ? std::strlen(*field) : 0;
        // Appends to text the field already holds; the copy takes the terminating NUL too. If
        // realloc fails, the old text stays in the field.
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
    // A second node at the top, or in strict loads a second element under the declaration, is
    // refused.
    if ((m_parent == nullptr && m_first != nullptr) || (m_strict && holdsDocumentElement(m_parent))) {
        report("Second document element <%s>!", shownText(m_value.text()).c_str());
        return fail(Step::Partial);
    }
    // The depth limit is checked before the node is made, so a refused element never enters the
    // tree.
    if (m_depth >= DCI_XML_MAX_DEPTH) {
        report("Elements nested deeper than %d under parent <%s>!", DCI_XML_MAX_DEPTH, nameOf(m_parent).c_str());
        return fail(Step::Partial);
    }
    *node = dci_xml_new_element(m_parent, m_value.text());
    if (*node == nullptr) {
        dci_xml_error(message, nameOf(m_parent).c_str());
        return fail(Step::Partial);
    }
    (*node)->value.element.line = static_cast<int32_t>(std::min<long>(m_in.line(), INT32_MAX));
    // The first element read becomes the load's result; m_last always follows the newest one for
    // handOver.
    if (m_first == nullptr)
        m_first = *node;
    m_last = *node;
    return Step::Continue;
}

// Entering an element deepens the tree, and when a type callback is given, it chooses how values
// below this element are read.
void Loader::enter(dci_xml_node *node)
{
    m_parent = node;
    ++m_depth;
    if (m_cb != nullptr)
        m_type = m_cb(node);
}

} // namespace dci_xml_detail

extern "C" {

int dci_xml_buf_add(char **position, int ch, char **buffer, int *size)
{
    // Grows while fewer than four bytes remain, which is room for the longest UTF-8 sequence
    // written below; no NUL is written.
    if (*position >= *buffer + *size - 4) {
        // Doubles the size (64 becomes 128) up to kMaxBufferBytes; once that size is reached,
        // newSize equals size, grown stays NULL and the add fails.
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
    // U+00E9 becomes 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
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
    // The entity reader needs both the source callback and the encoding state that Input updates;
    // it always applies the lenient entity rules.
    if (getc_cb == nullptr || encoding == nullptr)
        return -1;
    Input in(source, getc_cb, encoding);
    return dci_xml_detail::parseEntity(in, parent, dci_xml_detail::kLenientEntities);
}

dci_xml_node *dci_xml_load_data_opts(void *source, dci_xml_node *top, dci_xml_type_cb cb, dci_xml_getc_cb getc_cb,
                                     int options)
{
    if (getc_cb == nullptr)
        return nullptr;
    // Each load starts from the initial encoding state and lets Input settle it from the bytes
    // read.
    int encoding = DCI_XML_ENCODING_START;
    const bool signedLimit = (options & DCI_XML_LOAD_SIGNED_LIMIT) != 0;
    // The signed-limit option picks the separate size cap for signed documents.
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
    // The reader gets a pointer to a copy of the text pointer, which dci_xml_string_getc moves
    // forward; the caller's string is not changed.
    const char *position = text;
    return dci_xml_load_data_opts(&position, top, cb, dci_xml_string_getc, options);
}

dci_xml_node *dci_xml_load_string(dci_xml_node *top, const char *text, dci_xml_type_cb cb)
{
    return dci_xml_load_string_opts(top, text, cb, 0);
}

dci_xml_node *dci_xml_load_file_opts(dci_xml_node *top, FILE *fp, dci_xml_type_cb cb, int options)
{
    // Only regular files are read; a NULL stream returns NULL without a message.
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
    // The source starts empty (current equals end), so the first read fills its buffer from the
    // descriptor.
    auto *source = static_cast<dci_xml_fd_source *>(std::malloc(sizeof(dci_xml_fd_source)));
    if (source == nullptr) {
        dci_xml_error("Unable to allocate string buffer!");
        return nullptr;
    }
    source->fd = fd;
    source->current = source->buffer;
    source->end = source->buffer;
    dci_xml_node *first = dci_xml_load_data_opts(source, top, cb, dci_xml_fd_getc, options);
    // The descriptor stays open; only the reader's buffer is released.
    std::free(source);
    return first;
}

dci_xml_node *dci_xml_load_fd(dci_xml_node *top, int fd, dci_xml_type_cb cb)
{
    return dci_xml_load_fd_opts(top, fd, cb, 0);
}

} // extern "C"
