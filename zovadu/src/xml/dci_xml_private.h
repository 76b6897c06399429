/* zovadu: what the XML tree, reader and writers share among themselves. */
#ifndef ZOVADU_DCI_XML_PRIVATE_H
#define ZOVADU_DCI_XML_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "utf8_encode.h"
#include <zovadu/dci_xml_node.h>
#include <zovadu/dci_xml_write.h>

#include <string>
#include <vector>

namespace dci_xml_detail {

// Keeps the first message the XML code reports on this thread while it
// lives, for a caller that tells its own user why a load failed; the
// message still goes to the error callback too. Captures nest: the inner
// one takes the messages while it lives.
class FirstError
{
public:
    FirstError();
    ~FirstError();
    FirstError(const FirstError &) = delete;
    FirstError &operator=(const FirstError &) = delete;
    // The message without its closing '!', or empty when none came.
    const std::string &text() const { return m_text; }
    void take(const char *message);

private:
    FirstError *m_outer;
    std::string m_text;
    bool m_taken = false;
};

// The custom-value handlers installed with dci_xml_set_custom_handlers.
dci_xml_custom_load_cb customLoad();
dci_xml_custom_save_cb customSave();

// ASCII letter case comparison, independent of the locale.
bool equalsIgnoringCase(const char *a, const char *b);

// Appends an attribute without looking for one of the same name, as
// dci_xml_set_attr does when none is there.
void appendAttr(dci_xml_node *node, const char *name, const char *value);

// FNV-1a over `length` bytes, going on from `seed`: the hash of the text
// before them, or kTextHashStart. foldedTextHash folds ASCII letter case
// first, so that texts equal ignoring case hash alike.
constexpr uint64_t kTextHashStart = 14695981039346656037ull;
uint64_t textHash(const char *text, size_t length, uint64_t seed = kTextHashStart);
uint64_t foldedTextHash(const char *text, size_t length);

// The UTF-8 encoder the library shares (support).
using zovadu::encodeCharacter;

// White space as the reader counts it: the POSIX-locale classes below 255.
inline bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The XML-Signature namespace and the namespace bound to the "xml" prefix.
extern const char kDsigNamespace[];
extern const char kXmlNamespace[];

// A namespace declaration is an attribute named xmlns or xmlns:prefix; the
// prefix it declares is "" for the default namespace.
inline bool isNamespaceDeclaration(const char *name)
{
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}
inline const char *declaredPrefix(const char *name)
{
    return name[5] == ':' ? name + 6 : "";
}

// Looks the namespace bound to `prefix` (of `length` bytes, 0 for the
// default namespace) up on `node` and its ancestors; NULL when unbound.
const char *lookupNamespace(const dci_xml_node *node, const char *prefix, size_t length);

inline bool isElement(const dci_xml_node *node)
{
    return node != nullptr && node->type == DCI_XML_ELEMENT;
}

// The XML declaration, other declarations and processing instructions, held
// as elements whose names start with '?' or '!'; `node` is an element.
inline bool isDeclaration(const dci_xml_node *node)
{
    return node->value.element.name[0] == '?' || node->value.element.name[0] == '!';
}

// The document element of a read tree: the node itself, or below a
// declaration node (the XML declaration holds the document) its first
// element child, and so on; NULL when there is none.
const dci_xml_node *documentElement(const dci_xml_node *node);
inline dci_xml_node *documentElement(dci_xml_node *node)
{
    return const_cast<dci_xml_node *>(documentElement(static_cast<const dci_xml_node *>(node)));
}

// 1 when `node` is an element named Signature in the XML-Signature namespace.
bool isDsigSignature(const dci_xml_node *node);

// The enveloped signature that the Signature flag leaves out: the node itself
// when it is an XML-Signature Signature, else the first such child of the
// document element below it; NULL when there is none.
const dci_xml_node *envelopedSignature(const dci_xml_node *node);

// An attribute as the plain writer writes it: name="value", the value
// escaped (no value: the name alone), and the width the writer counts for
// it against the wrap column.
struct WrittenAttribute {
    std::string text;
    int width;
};
// Throws std::bad_alloc.
WrittenAttribute writtenAttribute(const char *name, const char *value);

// A character sink that appends to the std::string given as its state
// (which may throw std::bad_alloc).
int appendToString(void *state, int ch);

// What an element's start tag holds after its own attributes: attributes
// written ahead of time, each put as the writer puts one of the element's
// own (a blank before it, or a line feed where it would reach the wrap
// column).
using StartTagTail = std::vector<const WrittenAttribute *>;

// Writes a chain of nodes as dci_xml_write_node does, the first node's start
// tag (an element's) with `tail` after its own attributes.
int writeNodeWithTail(void *state, dci_xml_node *node, const StartTagTail &tail, int column, dci_xml_putc_cb putc_cb);

// Writes out what a descriptor sink holds; 0, or -1 when write() fails.
int flushFdSink(dci_xml_fd_sink *sink);

// Runs `write` (taking a dci_xml_fd_sink *) on a new sink for `fd`, then
// writes out what the sink still holds; the result of `write`, or -1 when
// the sink cannot be allocated or the last write() fails.
template <typename Write>
int withFdSink(int fd, Write write)
{
    auto *sink = static_cast<dci_xml_fd_sink *>(std::malloc(sizeof(dci_xml_fd_sink)));
    if (sink == nullptr)
        return -1;
    sink->fd = fd;
    sink->current = sink->buffer;
    sink->end = sink->buffer + DCI_XML_FD_SINK_MARK;
    int result = write(sink);
    if (result == 0)
        result = flushFdSink(sink);
    std::free(sink);
    return result;
}

// Writes the canonical form of `node` (DCI_XML_CANONICAL_* options, the
// Signature element to leave out or NULL) to any sink; 0 or -1.
int canonicalToSink(const dci_xml_node *node, void *state, dci_xml_putc_cb putc_cb, int options,
                    const dci_xml_node *excluded);

// Where a writer puts a text: as character data or as an attribute value.
enum class Place { Text, AttributeValue };

// The character reference for a white-space character that a reader would
// not give back as written there: a carriage return anywhere (line ends read
// as line feeds), a tab or a line feed in an attribute value (read as
// spaces); NULL for any other character.
const char *whiteSpaceReference(int ch, Place place);

// The length of a text as the plain writer writes it at `place`, with its
// special characters and white space escaped.
size_t writtenLength(const char *text, Place place);

// A plain text (a certificate's name, an Id) escaped so that an XML reader
// gives back exactly that text at its place: every '&', '<', '>' and '"'
// becomes a reference, including the '&' of a reference already in the
// text, and so does the white space whiteSpaceReference names. NULL gives an
// empty text. Throws std::bad_alloc.
std::string plainEscaped(const char *text, Place place);

} // namespace dci_xml_detail

#endif
