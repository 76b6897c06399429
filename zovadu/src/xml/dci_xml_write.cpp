// The plain XML writer, the character sinks and the escaping helpers of the
// library's text templates.
#include <zovadu/dci_xml_write.h>
#include <zovadu/cxx/c_locale.h>
#include "dci_xml_private.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

int putText(void *state, const char *text, dci_xml_putc_cb putc_cb)
{
    // The library's own string sink takes the bytes at once, as it would
    // take them one by one: an extension's text whose many elements each
    // carry the document's declarations is written about nine times as
    // fast so.
    if (putc_cb == dci_xml_detail::appendToString) {
        static_cast<std::string *>(state)->append(text);
        return 0;
    }
    for (; *text != '\0'; ++text)
        if (putc_cb(state, *text) < 0)
            return -1;
    return 0;
}

// A character with the five special characters escaped.
int putSpecialEscaped(void *state, int ch, dci_xml_putc_cb putc_cb)
{
    // A character without an entity name goes to the sink unchanged. One with a name is written as
    // '&', the name and ';', and the first failing call returns -1.
    const char *entity = dci_xml_entity_name(ch);
    if (entity == nullptr)
        return putc_cb(state, ch);
    if (putc_cb(state, '&') < 0 || putText(state, entity, putc_cb) < 0)
        return -1;
    return putc_cb(state, ';');
}

using dci_xml_detail::Place;

// A character of a text or attribute value, escaped so that a reader gives
// it back as it stands.
int putEscaped(void *state, int ch, dci_xml_putc_cb putc_cb, Place place)
{
    // Line ends and tabs that need a reference in this place are written as that reference, not as
    // a special-character escape.
    if (const char *reference = dci_xml_detail::whiteSpaceReference(ch, place))
        return putText(state, reference, putc_cb);
    return putSpecialEscaped(state, ch, putc_cb);
}

// The text is walked byte by byte until the terminating zero. The first byte whose escaped form
// fails to reach the sink returns -1.
int putEscapedText(void *state, const char *text, dci_xml_putc_cb putc_cb, Place place)
{
    for (; *text != '\0'; ++text)
        if (putEscaped(state, *text, putc_cb, place) < 0)
            return -1;
    return 0;
}

// Moves the column over a text written unchanged.
int advance(int column, const char *text)
{
    // A tab jumps to the next multiple of 8 and a line feed resets to 0, so column 5 becomes 8 and
    // column 8 becomes 16.
    for (; *text != '\0'; ++text) {
        if (*text == '\t')
            column = (column / 8 + 1) * 8;
        else if (*text == '\n')
            column = 0;
        else
            ++column;
    }
    return column;
}

int putCallbackText(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int where, int *column, dci_xml_putc_cb putc_cb)
{
    if (cb == nullptr)
        return 0;
    // The callback's text is written unescaped, so its line feeds and tabs move the column through
    // advance. A null callback or a null text writes nothing and succeeds.
    const char *text = cb(node, where);
    if (text == nullptr)
        return 0;
    if (putText(state, text, putc_cb) < 0)
        return -1;
    *column = advance(*column, text);
    return 0;
}

// A space, or a line feed when the column has reached the wrap column.
int putSeparator(void *state, int *column, dci_xml_putc_cb putc_cb)
{
    // The column counts the space it adds. At or past the wrap column it resets to 0 with a line
    // feed.
    if (*column < DCI_XML_WRAP_COLUMN) {
        ++*column;
        return putc_cb(state, ' ');
    }
    *column = 0;
    return putc_cb(state, '\n');
}

// Length of the keyword of a markup declaration stored with its first word
// joined to the keyword ("!DOCTYPEname", as the reader keeps it), so that the
// writer can put the space back; 0 for any other name.
size_t joinedKeywordLength(const char *name)
{
    static const char *const kKeywords[] = {"!DOCTYPE", "!ELEMENT", "!ATTLIST", "!ENTITY", "!NOTATION"};
    for (const char *keyword : kKeywords) {
        const size_t length = std::strlen(keyword);
        // Only a keyword followed directly by a non-space character counts as joined.
        // "!DOCTYPEhtml" gives 8, while "!DOCTYPE html" and "!DOCTYPE" alone give 0, so those are
        // written as stored.
        if (std::strncmp(name, keyword, length) == 0)
            return name[length] != '\0' && !dci_xml_detail::isSpace(static_cast<unsigned char>(name[length])) ? length
                                                                                                              : 0;
    }
    return 0;
}

// The width the writer counts for an attribute against the wrap column: its
// name, and its value as it stands with '=' and the quotes.
int attributeWidth(const char *name, const char *value)
{
    // The value is counted before escaping, so escapes do not widen it. Name "id" with value "x1"
    // gives 2 + 2 + 3 = 7, the width of id="x1".
    int width = static_cast<int>(std::strlen(name));
    if (value != nullptr)
        width += static_cast<int>(std::strlen(value)) + 3;
    return width;
}

// Writes an attribute: its name and, when it has one, its value escaped.
int putAttribute(void *state, const dci_xml_attr &a, dci_xml_putc_cb putc_cb)
{
    if (dci_xml_write_name(state, a.name, putc_cb) < 0)
        return -1;
    // An attribute with a null value is written as its bare name. Otherwise the value goes between
    // double quotes, with line ends and tabs as references so a reader keeps them.
    if (a.value != nullptr
        && (putc_cb(state, '=') < 0 || putc_cb(state, '"') < 0
            || putEscapedText(state, a.value, putc_cb, Place::AttributeValue) < 0 || putc_cb(state, '"') < 0))
        return -1;
    return 0;
}

// Writes an element's start tag with its attributes (and the tail, when
// given, after them), and for an element without children its whole empty
// form; returns the column, or -1.
int openElement(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int column, dci_xml_putc_cb putc_cb,
                const dci_xml_detail::StartTagTail *tail)
{
    const dci_xml_element &e = node->value.element;
    const char kind = e.name[0];
    if (putCallbackText(state, node, cb, DCI_XML_WS_BEFORE_OPEN, &column, putc_cb) < 0)
        return -1;
    if (putc_cb(state, '<') < 0)
        return -1;
    // Only names starting with '!' are checked for a joined keyword. The '?' and plain names go
    // through dci_xml_write_name unchanged.
    const size_t keyword = kind == '!' ? joinedKeywordLength(e.name) : 0;
    if (keyword > 0) {
        for (size_t i = 0; i < keyword; ++i)
            if (putc_cb(state, e.name[i]) < 0)
                return -1;
        if (putc_cb(state, ' ') < 0 || putText(state, e.name + keyword, putc_cb) < 0)
            return -1;
        // This accounts for the restored space. Together with the next line, "!DOCTYPEhtml" from
        // column 0 ends at 1 + 1 + 12 = 14, the length of "<!DOCTYPE html".
        ++column;
    } else if (dci_xml_write_name(state, e.name, putc_cb) < 0) {
        return -1;
    }
    column += 1 + static_cast<int>(std::strlen(e.name));
    // Before an attribute of that width: a blank, or a line feed where it
    // would reach the wrap column.
    const auto separate = [&](int width) {
        // A blank is used only when the whole attribute still ends before the wrap column.
        // Otherwise the line feed puts the attribute at column 0, and its width is added after it
        // is written.
        const bool blank = column + width < DCI_XML_WRAP_COLUMN;
        column = blank ? column + 1 : 0;
        return putc_cb(state, blank ? ' ' : '\n') >= 0;
    };
    for (int i = 0; i < e.num_attrs; ++i) {
        const dci_xml_attr &a = e.attrs[i];
        const int width = attributeWidth(a.name, a.value);
        if (!separate(width) || putAttribute(state, a, putc_cb) < 0)
            return -1;
        column += width;
    }
    // The tail holds attributes already rendered, each with its width. They follow the node's own
    // attributes and wrap by the same rule.
    for (size_t i = 0; tail != nullptr && i < tail->size(); ++i) {
        const dci_xml_detail::WrittenAttribute &a = *(*tail)[i];
        if (!separate(a.width) || putText(state, a.text.c_str(), putc_cb) < 0)
            return -1;
        column += a.width;
    }
    if (node->child != nullptr) {
        // A processing instruction with children closes its tag with "?>" and a line feed, and the
        // column restarts at 0. Other elements get '>' and their children follow on the same line.
        if (kind == '?') {
            if (putText(state, "?>\n", putc_cb) < 0)
                return -1;
            column = 0;
        } else {
            if (putc_cb(state, '>') < 0)
                return -1;
            ++column;
        }
        if (putCallbackText(state, node, cb, DCI_XML_WS_AFTER_OPEN, &column, putc_cb) < 0)
            return -1;
        return column;
    }
    // Without children, a '!' declaration ends with '>', a '?' instruction with "?>" and a line
    // feed, and any other element with "/>".
    if (kind == '!') {
        if (putc_cb(state, '>') < 0)
            return -1;
        ++column;
    } else if (kind == '?') {
        if (putText(state, "?>\n", putc_cb) < 0)
            return -1;
        column = 0;
    } else {
        if (putText(state, "/>", putc_cb) < 0)
            return -1;
        column += 2;
    }
    if (putCallbackText(state, node, cb, DCI_XML_WS_AFTER_OPEN, &column, putc_cb) < 0)
        return -1;
    return column;
}

// Writes what follows the children of an element; returns the column, or -1.
int closeElement(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int column, dci_xml_putc_cb putc_cb)
{
    const dci_xml_element &e = node->value.element;
    // Declarations and processing instructions were fully closed by openElement, so nothing
    // follows their children and the column stays as it is.
    if (e.name[0] == '!' || e.name[0] == '?')
        return column;
    if (putCallbackText(state, node, cb, DCI_XML_WS_BEFORE_CLOSE, &column, putc_cb) < 0)
        return -1;
    if (putText(state, "</", putc_cb) < 0 || dci_xml_write_text(state, e.name, putc_cb) < 0 || putc_cb(state, '>') < 0)
        return -1;
    // This counts "</", the name and '>', using the name's length as stored.
    column += static_cast<int>(std::strlen(e.name)) + 3;
    if (putCallbackText(state, node, cb, DCI_XML_WS_AFTER_CLOSE, &column, putc_cb) < 0)
        return -1;
    return column;
}

// Writes a value node's text: a separator first when asked, then the text.
int writeValue(void *state, const char *text, bool separate, int column, dci_xml_putc_cb putc_cb)
{
    if (separate && putSeparator(state, &column, putc_cb) < 0)
        return -1;
    if (dci_xml_write_text(state, text, putc_cb) < 0)
        return -1;
    // The column grows by the unescaped length, so an escaped character widens the output without
    // moving the count.
    return column + static_cast<int>(std::strlen(text));
}

// Writes a value node; returns the column, or -1.
int writeValueNode(void *state, dci_xml_node *node, int column, dci_xml_putc_cb putc_cb)
{
    char number[64];
    // Integer and real values are separated from a preceding sibling by a blank or a line feed.
    // Text is separated only when it carried whitespace and the line is not empty, and opaque
    // values are never separated.
    const bool separate = node->prev != nullptr;
    switch (node->type) {
    case DCI_XML_INTEGER:
        std::snprintf(number, sizeof number, "%d", node->value.integer);
        return writeValue(state, number, separate, column, putc_cb);
    case DCI_XML_OPAQUE: return writeValue(state, node->value.opaque, false, column, putc_cb);
    case DCI_XML_REAL:
        zovadu::cSnprintf(number, sizeof number, "%f", node->value.real);
        return writeValue(state, number, separate, column, putc_cb);
    case DCI_XML_TEXT:
        return writeValue(state, node->value.text.string, node->value.text.whitespace > 0 && column > 0, column,
                          putc_cb);
    case DCI_XML_CUSTOM: {
        dci_xml_custom_save_cb save = dci_xml_detail::customSave();
        // Without a save callback, or when it returns no text, the write fails with -1. The
        // returned text is freed here after it is written.
        char *text = save != nullptr ? save(node) : nullptr;
        if (text == nullptr)
            return -1;
        const int result = dci_xml_write_text(state, text, putc_cb);
        const char *lastLine = std::strrchr(text, '\n');
        // After a multi-line custom value, the column is the length of its last line. Otherwise
        // the text's length is added to the current column.
        column = lastLine != nullptr ? static_cast<int>(std::strlen(lastLine + 1))
                                     : column + static_cast<int>(std::strlen(text));
        std::free(text);
        return result < 0 ? -1 : column;
    }
    default: return -1;
    }
}

// Writes a chain of nodes with their subtrees, keeping the elements whose
// children are being written on a stack of its own, so that any depth of a
// tree built in memory can be written; returns the column, or -1.
int writeChain(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int column, dci_xml_putc_cb putc_cb,
               const dci_xml_detail::StartTagTail *tail = nullptr)
{
    // The tail is applied only to the first node of the chain, never to its siblings or
    // descendants.
    const dci_xml_node *first = node;
    std::vector<dci_xml_node *> open;
    for (;;) {
        if (node == nullptr) {
            if (open.empty())
                return column;
            dci_xml_node *parent = open.back();
            open.pop_back();
            // When a child chain runs out, the innermost open element is closed, and writing goes
            // on with that element's next sibling.
            column = closeElement(state, parent, cb, column, putc_cb);
            if (column < 0)
                return -1;
            node = parent->next;
            continue;
        }
        if (node->type == DCI_XML_ELEMENT) {
            column = openElement(state, node, cb, column, putc_cb, node == first ? tail : nullptr);
            // Only an element that was written successfully and has children is pushed. A failed
            // open falls through to the check below and returns -1.
            if (column >= 0 && node->child != nullptr) {
                open.push_back(node);
                node = node->child;
                continue;
            }
        } else {
            column = writeValueNode(state, node, column, putc_cb);
        }
        if (column < 0)
            return -1;
        node = node->next;
    }
}

// Writes the chain from column 0 with a closing line feed when needed.
int saveChain(void *state, dci_xml_node *node, dci_xml_ws_cb cb, dci_xml_putc_cb putc_cb)
{
    // A closing line feed is added only when the last line holds text, so output already ending at
    // column 0 gets none.
    const int column = dci_xml_write_node(state, node, cb, 0, putc_cb);
    if (column < 0)
        return -1;
    if (column > 0 && putc_cb(state, '\n') < 0)
        return -1;
    return 0;
}

} // namespace

int dci_xml_detail::flushFdSink(dci_xml_fd_sink *sink)
{
    // Partial writes advance through the buffer. Interrupted or would-block writes are retried,
    // and the buffer is marked empty only after all its bytes are out.
    const unsigned char *p = sink->buffer;
    while (p < sink->current) {
        const ssize_t n = write(sink->fd, p, static_cast<size_t>(sink->current - p));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        p += n;
    }
    sink->current = sink->buffer;
    return 0;
}

namespace {

using dci_xml_detail::flushFdSink;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the well-formed reference at `text` (which starts with '&') that
// escaping keeps: one of the five XML entities or a numeric reference; 0 otherwise.
size_t keptReference(const char *text)
{
    // These five are kept as they stand, so text that is already escaped is not escaped again.
    static const char *const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char *entity : kEntities)
        if (std::strncmp(text, entity, std::strlen(entity)) == 0)
            return std::strlen(entity);
    if (text[1] != '#')
        return 0;
    // Only a lowercase 'x' opens a hex reference. "&#x1F;" gives 6 and "&#65;" gives 5, while
    // "&#;" or "&#x;", with no digits, and a reference missing ';' give 0.
    const bool hex = text[2] == 'x';
    const char *p = text + (hex ? 3 : 2);
    const char *digits = p;
    while (hex ? isHexDigit(*p) : (*p >= '0' && *p <= '9'))
        ++p;
    return (p > digits && *p == ';') ? static_cast<size_t>(p + 1 - text) : 0;
}

// The escaped form of one position of `text`: the bytes to copy and how many
// input bytes they stand for.
const char *escapeAt(const char *text, size_t *length, size_t *consumed)
{
    switch (*text) {
    case '&': {
        // A kept reference is copied whole and consumes all of its bytes. A lone '&' consumes one
        // byte and becomes "&amp;".
        const size_t kept = keptReference(text);
        if (kept > 0) {
            *length = kept;
            *consumed = kept;
            return text;
        }
        *length = 5;
        *consumed = 1;
        return "&amp;";
    }
    case '<':
        *length = 4;
        *consumed = 1;
        return "&lt;";
    case '>':
        *length = 4;
        *consumed = 1;
        return "&gt;";
    default: {
        // Quotes are copied unchanged here. A carriage return becomes a reference, and line feeds
        // and tabs stay as they are, following the text rules.
        const char *reference = dci_xml_detail::whiteSpaceReference(*text, Place::Text);
        *length = reference != nullptr ? std::strlen(reference) : 1;
        *consumed = 1;
        return reference != nullptr ? reference : text;
    }
    }
}

// The result buffer of dci_xml_escape. Each call may move it and overwrites the previous result,
// so a returned pointer is valid only until the next call.
char *g_escapeBuffer = nullptr;

} // namespace

int dci_xml_detail::appendToString(void *state, int ch)
{
    unsigned char bytes[4];
    // The code point is turned into its encoded bytes (n of them, at most 4) and appended. This
    // sink always reports success.
    const int n = encodeCharacter(ch, bytes);
    static_cast<std::string *>(state)->append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
    return 0;
}

dci_xml_detail::WrittenAttribute dci_xml_detail::writtenAttribute(const char *name, const char *value)
{
    // The width is taken from the raw name and value, as attributeWidth counts them, not from the
    // escaped text.
    WrittenAttribute written{std::string(), attributeWidth(name, value)};
    const dci_xml_attr attribute = {const_cast<char *>(name), const_cast<char *>(value)};
    (void)putAttribute(&written.text, attribute, appendToString);
    return written;
}

int dci_xml_detail::writeNodeWithTail(void *state, dci_xml_node *node, const StartTagTail &tail, int column,
                                      dci_xml_putc_cb putc_cb)
{
    try {
        // There is no whitespace callback here. A failure to grow the open-element stack is turned
        // into -1 rather than leaving the function.
        return writeChain(state, node, nullptr, column, putc_cb, &tail);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

extern "C" {

int dci_xml_buf_putc(void *state, int ch)
{
    auto *sink = static_cast<dci_xml_buf_sink *>(state);
    unsigned char bytes[4];
    const int n = dci_xml_detail::encodeCharacter(ch, bytes);
    // Bytes that would pass the end are not stored, but the position still moves. The distance
    // from the buffer start is then the full length the output needs.
    if (sink->position + n <= sink->end)
        std::memcpy(sink->position, bytes, n);
    sink->position += n;
    return 0;
}

int dci_xml_file_putc(void *state, int ch)
{
    FILE *fp = static_cast<FILE *>(state);
    // Characters below 0x80 go straight through putc. Others are encoded first and must be written
    // in full, or the call returns -1.
    if (ch < 0x80)
        return putc(ch, fp) == EOF ? -1 : 0;
    unsigned char bytes[4];
    const int n = dci_xml_detail::encodeCharacter(ch, bytes);
    return std::fwrite(bytes, 1, n, fp) == static_cast<size_t>(n) ? 0 : -1;
}

int dci_xml_fd_putc(void *state, int ch)
{
    auto *sink = static_cast<dci_xml_fd_sink *>(state);
    // The buffer is flushed only when it is full and non-empty, and a failed flush stops the
    // write.
    if (sink->current >= sink->end && sink->current > sink->buffer && flushFdSink(sink) < 0)
        return -1;
    unsigned char bytes[4];
    const int n = dci_xml_detail::encodeCharacter(ch, bytes);
    std::memcpy(sink->current, bytes, n);
    sink->current += n;
    return 0;
}

int dci_xml_write_name(void *state, const char *name, dci_xml_putc_cb putc_cb)
{
    const char quote = name[0];
    // Only a name beginning with a quote gets special treatment. It is written up to its matching
    // closing quote with the special characters escaped inside, and anything after that quote is
    // not written.
    if (quote != '"' && quote != '\'')
        return putText(state, name, putc_cb);
    if (putc_cb(state, quote) < 0)
        return -1;
    const char *p = name + 1;
    for (; *p != '\0' && *p != quote; ++p)
        if (putSpecialEscaped(state, *p, putc_cb) < 0)
            return -1;
    return putc_cb(state, quote);
}

int dci_xml_write_text(void *state, const char *text, dci_xml_putc_cb putc_cb)
{
    return putEscapedText(state, text, putc_cb, Place::Text);
}

int dci_xml_write_node(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int column, dci_xml_putc_cb putc_cb)
{
    try {
        return writeChain(state, node, cb, column, putc_cb);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int dci_xml_save_buf(dci_xml_node *node, char *buffer, int size, dci_xml_ws_cb cb)
{
    // The returned length can exceed size - 1. In that case the output was cut, and the caller can
    // allocate length + 1 bytes and render again.
    if (buffer == nullptr || size <= 0)
        return -1;
    dci_xml_buf_sink sink = {buffer, buffer + size};
    if (saveChain(&sink, node, cb, dci_xml_buf_putc) < 0)
        return -1;
    // The terminator goes after the output when there is room. Otherwise the last byte is
    // overwritten: with size 10 and 12 bytes of output, buffer[9] becomes zero and 12 is returned.
    if (sink.position < buffer + size)
        *sink.position = '\0';
    else
        buffer[size - 1] = '\0';
    return static_cast<int>(sink.position - buffer);
}

char *dci_xml_save_string(dci_xml_node *node, dci_xml_ws_cb cb)
{
    char small[DCI_XML_RENDER_BUFFER];
    const int length = dci_xml_save_buf(node, small, sizeof small, cb);
    if (length < 0)
        return nullptr;
    // A length below DCI_XML_RENDER_BUFFER - 1 means the first rendering fitted with its
    // terminator and is duplicated. Otherwise the tree is rendered a second time into an exact
    // allocation.
    if (length < DCI_XML_RENDER_BUFFER - 1)
        return strdup(small);
    auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr || dci_xml_save_buf(node, text, length + 1, cb) < 0) {
        std::free(text);
        return nullptr;
    }
    return text;
}

int dci_xml_save_file(dci_xml_node *node, FILE *fp, dci_xml_ws_cb cb)
{
    if (fp == nullptr)
        return -1;
    return saveChain(fp, node, cb, dci_xml_file_putc);
}

int dci_xml_save_fd(dci_xml_node *node, int fd, dci_xml_ws_cb cb)
{
    return dci_xml_detail::withFdSink(
        fd, [&](dci_xml_fd_sink *sink) { return saveChain(sink, node, cb, dci_xml_fd_putc); });
}

char *dci_xml_escape_buf(const char *text, char *buffer, int n)
{
    // The caller must provide n + 1 bytes, since the terminator may land at buffer[n]. A piece
    // that does not fit whole ends the copy, so a reference is never split.
    if (buffer == nullptr || n < 0)
        return buffer;
    size_t out = 0;
    const size_t limit = static_cast<size_t>(n);
    if (text != nullptr) {
        while (*text != '\0') {
            size_t length;
            size_t consumed;
            const char *piece = escapeAt(text, &length, &consumed);
            if (out + length > limit)
                break;
            std::memcpy(buffer + out, piece, length);
            out += length;
            text += consumed;
        }
    }
    buffer[out] = '\0';
    return buffer;
}

const char *dci_xml_escape(const char *text)
{
    if (text == nullptr)
        text = "";
    size_t needed = 0;
    // This first pass measures the escaped length with the same escapeAt steps used for the copy.
    // Because the measure and the copy always agree, passing needed as n lets the whole text fit.
    for (const char *p = text; *p != '\0';) {
        size_t length;
        size_t consumed;
        escapeAt(p, &length, &consumed);
        needed += length;
        p += consumed;
    }
    // When realloc fails, the function returns null and the previous buffer stays in place.
    auto *grown = static_cast<char *>(std::realloc(g_escapeBuffer, needed + 1));
    if (grown == nullptr)
        return nullptr;
    g_escapeBuffer = grown;
    return dci_xml_escape_buf(text, g_escapeBuffer, static_cast<int>(needed));
}

} // extern "C"

const char *dci_xml_detail::whiteSpaceReference(int ch, Place place)
{
    switch (ch) {
    // A carriage return is referenced everywhere, since a reader would otherwise fold it into a
    // line feed. Line feeds and tabs are referenced only in attribute values, where a reader would
    // turn them into spaces.
    case '\r': return "&#xD;";
    case '\n': return place == Place::AttributeValue ? "&#xA;" : nullptr;
    case '\t': return place == Place::AttributeValue ? "&#x9;" : nullptr;
    default: return nullptr;
    }
}

size_t dci_xml_detail::writtenLength(const char *text, Place place)
{
    size_t length = 0;
    // Every character handed to the sink adds one, so the result is the escaped length in
    // characters without writing anything.
    auto count = [](void *state, int) {
        ++*static_cast<size_t *>(state);
        return 0;
    };
    putEscapedText(&length, text, count, place);
    return length;
}

std::string dci_xml_detail::plainEscaped(const char *text, Place place)
{
    std::string out;
    // A null text yields an empty string. Unlike putEscaped, this always turns '"' into "&quot;"
    // and never escapes an apostrophe.
    for (; text != nullptr && *text != '\0'; ++text) {
        if (const char *reference = whiteSpaceReference(*text, place)) {
            out += reference;
            continue;
        }
        switch (*text) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *text;
        }
    }
    return out;
}
