#include "editor/subtitles/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

struct XMLParser::ParserHandle {
    XML_Parser expat;
};

XMLParser::XMLParser() : m_parser(new ParserHandle{XML_ParserCreate(nullptr)})
{
    XML_Parser p = m_parser->expat;
    if (!p)
        return;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &XMLParser::startElement, &XMLParser::endElement);
    XML_SetCharacterDataHandler(p, &XMLParser::characterData);
    XML_SetNamespaceDeclHandler(
        p, [](void *, const XML_Char *, const XML_Char *) {}, [](void *, const XML_Char *) {});
    XML_SetCdataSectionHandler(
        p, [](void *self) { static_cast<XMLParser *>(self)->m_inCdata = true; },
        [](void *self) { static_cast<XMLParser *>(self)->m_inCdata = false; });
    // No external entity is ever loaded: no handler is installed and
    // parameter entities stay off. Expat's amplification limits stay on.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
    // Reading in parts keeps Expat's rereading of an unfinished item linear
    // on its own (nextPartBytes); Expat's deferral would only move where a
    // part's events are reported, and every Expat reports them alike without.
    XML_SetReparseDeferralEnabled(p, XML_FALSE);
#endif
}

XMLParser::~XMLParser()
{
    if (m_parser->expat)
        XML_ParserFree(m_parser->expat);
    delete m_parser;
}

int XMLParser::Parse(const std::string &document, std::string *error)
{
    return Parse(document.data(), document.size(), error);
}

int XMLParser::Parse(const char *data, size_t size, std::string *error)
{
    if (error)
        error->clear();
    m_documentBytes = size;
    XML_Parser p = m_parser->expat;
    if (!p) {
        if (error)
            *error = "line 0: out of memory";
        return 1;
    }
    // Expat takes int lengths: feed very large documents in chunks.
    const size_t chunk = size_t(INT_MAX) / 2;
    size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const size_t length = std::min(chunk, size - offset);
        const bool last = offset + length == size;
        if (offset > 0 && m_epilog.started() && data)
            m_epilog.feed(data + offset, length);
        status = XML_Parse(p, data ? data + offset : "", static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
    } while (status == XML_STATUS_OK && offset < size);

    return Finish(status, error);
}

char *XMLParser::Buffer(size_t capacity)
{
    XML_Parser p = m_parser->expat;
    // Expat takes int lengths.
    if (!p || capacity > size_t(INT_MAX) / 2)
        return nullptr;
    return static_cast<char *>(XML_GetBuffer(p, static_cast<int>(capacity)));
}

int XMLParser::ParseBuffer(size_t size, std::string *error)
{
    if (error)
        error->clear();
    m_documentBytes = size;
    // An empty document ends the way XML_Parse ends it.
    if (size == 0 || !m_parser->expat)
        return Parse("", 0, error);
    // The call XML_Parse makes once it has copied a document in.
    return Finish(XML_ParseBuffer(m_parser->expat, static_cast<int>(size), XML_TRUE), error);
}

namespace {

// Enough for any XML declaration that is not padded out on purpose.
constexpr size_t kHeadBytes = 1024;

// Expat takes int lengths, and its buffer holds a part beside what is pending.
constexpr size_t kMaxPartBytes = size_t(INT_MAX) / 4;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when Expat reads a document starting with `head` as UTF-8 or US-ASCII,
// the encodings whose character data it hands over straight from its input:
// no UTF-16 byte-order mark or zero byte at the start, and an XML declaration,
// if there is one, naming one of those encodings or none. Anything unclear
// counts as another encoding.
bool readsAsUtf8(std::string_view head)
{
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    if (head.size() < 2 || head[0] == '\0' || head[1] == '\0' || head[0] == '\xFE' || head[0] == '\xFF')
        return false;
    if (head.substr(0, 5) != "<?xml" || head.size() < 6 || !isXmlSpace(head[5]))
        return true;
    const size_t close = head.find("?>");
    if (close == std::string_view::npos)
        return false;
    const std::string_view declaration = head.substr(0, close);
    for (size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        size_t pos = at + 8;
        while (pos < declaration.size() && isXmlSpace(declaration[pos]))
            ++pos;
        if (pos >= declaration.size() || declaration[pos] != '=')
            return false;
        ++pos;
        while (pos < declaration.size() && isXmlSpace(declaration[pos]))
            ++pos;
        if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\''))
            return false;
        const size_t end = declaration.find(declaration[pos], pos + 1);
        if (end == std::string_view::npos)
            return false;
        const std::string_view name = declaration.substr(pos + 1, end - pos - 1);
        if (!equalsIgnoringCase(name, "UTF-8") && !equalsIgnoringCase(name, "US-ASCII"))
            return false;
    }
    return true;
}

// Joining character data across parts needs Expat to show its input around
// the current event, which only a build that keeps context bytes does.
bool expatShowsInputContext()
{
    static const bool shows = [] {
        for (const XML_Feature *feature = XML_GetFeatureList(); feature && feature->feature != XML_FEATURE_END;
             ++feature) {
            if (feature->feature == XML_FEATURE_CONTEXT_BYTES)
                return feature->value > 0;
        }
        return false;
    }();
    return shows;
}

} // namespace

// The document's bytes as `read` hands them over, with its end and failure.
class XMLParser::PartReader
{
public:
    explicit PartReader(const ReadFunction &read) : m_read(read) {}

    // Fills up to `capacity` bytes; fewer only at the end or on a failure.
    size_t fill(char *buffer, size_t capacity)
    {
        size_t got = 0;
        while (got < capacity && !m_ended) {
            const long long n = m_read(buffer + got, capacity - got);
            if (n <= 0 || size_t(n) > capacity - got) {
                m_ended = true;
                m_failed = n != 0;
            } else {
                got += size_t(n);
            }
        }
        return got;
    }

    // Reads what is left, for the reader to see the whole document.
    void drain()
    {
        char scratch[4096];
        while (!m_ended)
            fill(scratch, sizeof scratch);
    }

    bool ended() const { return m_ended; }
    bool failed() const { return m_failed; }

private:
    const ReadFunction &m_read;
    bool m_ended = false;
    bool m_failed = false;
};

int XMLParser::ParseFrom(const ReadFunction &read, size_t sizeHint, std::string *error)
{
    if (error)
        error->clear();
    m_documentBytes = sizeHint;
    PartReader reader(read);
    char head[kHeadBytes];
    const size_t headSize = reader.fill(head, sizeof head);
    int result = 1;
    if (reader.ended() && !reader.failed())
        result = Parse(head, headSize, error);
    else if (!reader.failed() && expatShowsInputContext() && readsAsUtf8(std::string_view(head, headSize)))
        result = parseInParts(reader, head, headSize, sizeHint, error);
    else if (!reader.failed())
        result = parseGathered(reader, head, headSize, sizeHint, error);
    reader.drain();
    if (reader.failed()) {
        if (error)
            *error = "line 0: read failed";
        return 1;
    }
    return result;
}

int XMLParser::parseGathered(PartReader &reader, const char *head, size_t headSize, size_t sizeHint, std::string *error)
{
    // Into the parser's own buffer while the document keeps to the hint,
    // else beside it.
    const size_t capacity = std::max(sizeHint, headSize) + 1;
    std::string gathered;
    if (char *buffer = Buffer(capacity)) {
        std::memcpy(buffer, head, headSize);
        const size_t size = headSize + reader.fill(buffer + headSize, capacity - headSize);
        if (reader.ended())
            return reader.failed() ? 1 : ParseBuffer(size, error);
        gathered.assign(buffer, size);
    } else {
        gathered.assign(head, headSize);
    }
    char part[4096];
    while (!reader.ended())
        gathered.append(part, reader.fill(part, sizeof part));
    return reader.failed() ? 1 : Parse(gathered, error);
}

int XMLParser::parseInParts(PartReader &reader, const char *head, size_t headSize, size_t sizeHint, std::string *error)
{
    XML_Parser p = m_parser->expat;
    // A part never ends between the CR and the LF of a line end: after the
    // root element Expat takes a CR that ends its input as a line end of its
    // own, and the LF that starts the next part as another one. One byte
    // more than the part keeps them together.
    const auto fillPart = [&reader](char *part, size_t done, size_t bytes) {
        size_t size = done + reader.fill(part + done, bytes - done);
        if (size > 0 && part[size - 1] == '\r')
            size += reader.fill(part + size, 1);
        return size;
    };
    char *buffer = Buffer(std::max(m_partBytes, headSize) + 1);
    if (!buffer)
        return p ? Finish(XML_STATUS_ERROR, error) : Parse(nullptr, 0, error);
    std::memcpy(buffer, head, headSize);
    size_t size = fillPart(buffer, headSize, std::max(m_partBytes, headSize));
    size_t fed = 0;
    m_inParts = true;
    XML_Status status = XML_STATUS_OK;
    while (!reader.failed()) {
        m_lastPart = reader.ended();
        m_partEnd = buffer + size;
        status = XML_ParseBuffer(p, static_cast<int>(size), m_lastPart ? XML_TRUE : XML_FALSE);
        fed += size;
        if (status != XML_STATUS_OK || m_lastPart)
            break;
        const size_t partBytes = nextPartBytes(fed, sizeHint);
        buffer = static_cast<char *>(XML_GetBuffer(p, static_cast<int>(partBytes + 1)));
        if (!buffer) {
            status = XML_STATUS_ERROR;
            break;
        }
        size = fillPart(buffer, 0, partBytes);
        if (m_epilog.started())
            m_epilog.feed(buffer, size);
    }
    if (!m_stopped) {
        if (status != XML_STATUS_OK && heldRunMadeInvalid())
            m_holding = false;
        deliverHeld();
    }
    m_inParts = false;
    return reader.failed() ? 1 : Finish(status, error);
}

size_t XMLParser::nextPartBytes(size_t fed, size_t sizeHint) const
{
    // Expat reads an item (a start tag, a comment, ...) that a part leaves
    // unfinished again from its start with the next part. A part at least as
    // large as what is pending at least doubles it, so every byte of the item
    // is read a bounded number of times, whatever its size.
    const XML_Index at = XML_GetCurrentByteIndex(m_parser->expat);
    const size_t pending = at >= 0 && size_t(at) <= fed ? fed - size_t(at) : 0;
    size_t bytes = std::max(m_partBytes, pending);
    // Not much past the document's stated end: Expat holds what is pending
    // and the part in one buffer of a power of two bytes.
    // At the stated end a small part most likely finds the end; past it the
    // statement was wrong and parts grow as they would without one.
    if (fed < sizeHint)
        bytes = std::min(bytes, std::max(m_partBytes, sizeHint - fed));
    else if (fed == sizeHint)
        bytes = m_partBytes;
    return std::min(bytes, kMaxPartBytes);
}

size_t XMLParser::ParsedBytes() const
{
    const XML_Index index = XML_GetCurrentByteIndex(m_parser->expat);
    return index > 0 ? static_cast<size_t>(index) : 0;
}

int XMLParser::Finish(int status, std::string *error)
{
    XML_Parser p = m_parser->expat;
    if (status == XML_STATUS_OK)
        return 0;
    const XML_Error code = XML_GetErrorCode(p);
    if (code == XML_ERROR_FINISHED)
        return 0;
    if (error) {
        // After the root element Expat calls text junk at the start of the
        // first token that cannot go on, or an invalid token, or a partial
        // character at a byte that no token takes: the first where a part
        // ends inside such text, the others where more of it is seen. Each
        // is junk after the document element, told at the line where it
        // starts however the document was cut.
        XML_Error reported = code;
        unsigned long line = XML_GetCurrentLineNumber(p);
        const long long junk = m_epilog.junkAt();
        if (code != XML_ERROR_ABORTED && junk >= 0 && junk <= XML_GetCurrentByteIndex(p)) {
            reported = XML_ERROR_JUNK_AFTER_DOC_ELEMENT;
            line = m_epilog.junkLine();
        }
        const char *message = !m_abortReason.empty() ? m_abortReason.c_str() : XML_ErrorString(reported);
        *error = "line " + std::to_string(line) + ": " + (message ? message : "");
    }
    return 1;
}

void XMLParser::Abort(const std::string &reason)
{
    if (!m_abortReason.empty())
        return;
    m_abortReason = reason;
    m_stopped = true;
    XML_StopParser(m_parser->expat, XML_FALSE);
}

void XMLParser::startElement(void *userData, const char *name, const char **attributes)
{
    auto *self = static_cast<XMLParser *>(userData);
    ++self->m_expatOpen;
    if (self->m_stopped)
        return;
    self->deliverHeld();
    if (self->m_stopped)
        return;
    if (self->m_depth >= MaxDepth) {
        self->Abort("elements nested more than " + std::to_string(MaxDepth) + " deep");
        return;
    }
    const size_t nameLength = std::strlen(name);
    self->m_path += '/';
    self->m_path.append(name, nameLength);

    // Stack entries are reused from element to element: their strings keep
    // their storage, so that a document does not cost allocations per node.
    if (self->m_depth == self->m_stack.size())
        self->m_stack.emplace_back();
    XMLNode &node = self->m_stack[self->m_depth++];
    node.name.assign(name, nameLength);
    node.text.clear();
    node.path.assign(self->m_path);
    node.depth = 0;
    size_t count = 0;
    for (const char **a = attributes; a && a[0]; a += 2)
        ++count;
    node.attributes.resize(count);
    size_t i = 0;
    for (const char **a = attributes; a && a[0]; a += 2, ++i) {
        node.attributes[i].name.assign(a[0]);
        node.attributes[i].value.assign(a[1] ? a[1] : "");
    }
    self->OnXMLNodeStart(node);
}

void XMLParser::startEpilog()
{
    // The root's end tag is the current event; what the parser holds after
    // it is scanned now, later parts as they come. Only documents whose
    // markup is one byte a character (UTF-8 and the like) are scanned: the
    // rest report where Expat stops.
    XML_Parser p = m_parser->expat;
    int offset = 0;
    int available = 0;
    const char *input = XML_GetInputContext(p, &offset, &available);
    const int count = XML_GetCurrentByteCount(p);
    if (!input || count < 2 || offset < 0 || available - offset < count || input[offset] != '<'
        || input[offset + 1] == '\0')
        return;
    m_epilog.start(XML_GetCurrentByteIndex(p), XML_GetCurrentLineNumber(p));
    m_epilog.passOver(input + offset, static_cast<size_t>(count));
    m_epilog.feed(input + offset + count, static_cast<size_t>(available - offset - count));
}

void XMLParser::endElement(void *userData, const char *)
{
    auto *self = static_cast<XMLParser *>(userData);
    if (self->m_expatOpen > 0 && --self->m_expatOpen == 0)
        self->startEpilog();
    if (self->m_stopped)
        return;
    self->deliverHeld();
    if (self->m_stopped)
        return;
    if (self->m_depth == 0) {
        self->m_stopped = true;
    } else {
        XMLNode &top = self->m_stack[self->m_depth - 1];
        // Trim in place: " \t\r\n" at both ends.
        const size_t last = top.text.find_last_not_of(" \t\r\n");
        if (last == std::string::npos) {
            top.text.clear();
        } else {
            top.text.erase(last + 1);
            top.text.erase(0, top.text.find_first_not_of(" \t\r\n"));
        }
        top.depth = static_cast<uint32_t>(self->m_depth - 1);
        self->OnXMLNodeEnd(top);
        --self->m_depth;
    }
    const size_t slash = self->m_path.rfind('/');
    self->m_path.erase(slash == std::string::npos ? 0 : slash);
}

void XMLParser::characterData(void *userData, const char *data, int length)
{
    auto *self = static_cast<XMLParser *>(userData);
    if (self->m_stopped || self->m_depth == 0 || length <= 0)
        return;
    if (self->m_inParts && (self->m_holding || self->nearPartEnd(data, length)))
        self->holdOrJoin(data, length);
    else
        self->deliver(data, static_cast<size_t>(length));
}

void XMLParser::deliver(const char *data, size_t length)
{
    XMLNode &top = m_stack[m_depth - 1];
    top.text.append(data, length);
    m_chunk.assign(data, length);
    OnXMLNodeData(top, m_chunk);
}

void XMLParser::deliverHeld()
{
    if (!m_holding)
        return;
    m_holding = false;
    deliver(m_held.data(), m_held.size());
}

bool XMLParser::nearPartEnd(const char *data, int length) const
{
    // Addresses compared as numbers: the data may lie outside the part.
    const auto end = reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(length);
    const auto partEnd = reinterpret_cast<uintptr_t>(m_partEnd);
    return !m_lastPart && end <= partEnd && end + 3 >= partEnd;
}

void XMLParser::holdOrJoin(const char *data, int length)
{
    // Data Expat takes straight from its input starts at the current event.
    // A part ends a run of it where a whole document would not: at most three
    // bytes before the part's end (an incomplete character, or a ']' that
    // might open "]]>"). Such a run is held back, and the next part's data
    // goes on with it when it starts right there.
    XML_Parser p = m_parser->expat;
    int offset = 0;
    int available = 0;
    const char *input = XML_GetInputContext(p, &offset, &available);
    const bool fromInput = input && data == input + offset;
    const long long at = fromInput ? XML_GetCurrentByteIndex(p) : -1;
    const bool goesOn =
        fromInput && m_holding && at == m_heldEnd && continuesRun(data, length, data + length == input + available);
    if (!goesOn) {
        deliverHeld();
        if (m_stopped)
            return;
        m_held.clear();
    }
    m_held.append(data, static_cast<size_t>(length));
    m_holding = true;
    m_heldEnd = at + length;
    if (!fromInput || !nearPartEnd(data, length))
        deliverHeld();
}

bool XMLParser::continuesRun(const char *data, int length, bool reachesEnd) const
{
    if (data[0] != ']')
        return true;
    // A CDATA section ends its runs at each ']'; elsewhere a whole reading
    // ends one before a ']' or "]]" that closes the document.
    if (m_inCdata)
        return false;
    return !(m_lastPart && reachesEnd && (length == 1 || (length == 2 && data[1] == ']')));
}

bool XMLParser::heldRunMadeInvalid() const
{
    // A whole reading reports nothing of a run that "]]>" ends: the run up to
    // it is one invalid token. The held data began such a run when the error
    // sits just past a "]]" that plain character data leads to from the held
    // end; those bytes are still in the parser's input, unconsumed.
    XML_Parser p = m_parser->expat;
    if (!m_holding || m_inCdata || XML_GetErrorCode(p) != XML_ERROR_INVALID_TOKEN)
        return false;
    int offset = 0;
    int available = 0;
    const char *input = XML_GetInputContext(p, &offset, &available);
    const long long at = XML_GetCurrentByteIndex(p);
    if (!input || offset < 2 || offset >= available || at < m_heldEnd + 2 || at - m_heldEnd > offset)
        return false;
    if (std::memcmp(input + offset - 2, "]]>", 3) != 0)
        return false;
    const char *run = input + offset - (at - m_heldEnd);
    for (const char *c = run; c < input + offset - 2; ++c) {
        if (*c == '<' || *c == '&' || *c == '\r' || *c == '\n')
            return false;
    }
    return true;
}
