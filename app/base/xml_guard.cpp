#include "app/base/xml_guard.h"

#include "app/base/regular_file.h"

#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamReader>

#include <cctype>
#include <cstring>
#include <new>

namespace {

enum class Scan { Within, Beyond, Undecided };

// Position of `needle` at or after `from`, or `size` when absent.
int findFrom(const char *data, int size, int from, const char *needle)
{
    const int length = int(std::strlen(needle));
    for (int i = from; i + length <= size; ++i) {
        const void *hit = std::memchr(data + i, needle[0], size_t(size - i));
        if (!hit)
            return size;
        i = int(static_cast<const char *>(hit) - data);
        if (i + length <= size && std::memcmp(data + i, needle, size_t(length)) == 0)
            return i;
    }
    return size;
}

// Counts element nesting and nodes over the raw bytes of an ASCII-compatible
// document: comments, CDATA sections and processing instructions are
// skipped, quoted attribute values may hold '>'. Every tag, comment, CDATA
// section and processing instruction counts as a node, an end tag for the
// text that may stand before it, and so does every attribute ('=' outside
// quotes) and every text that is not only white space before a tag. A document type declaration can define entities
// that expand to elements, and UTF-16 text is not ASCII-compatible: both are left to the streaming reader.
Scan scanRaw(const QByteArray &bytes, int maxDepth, int maxNodes)
{
    const char *data = bytes.constData();
    const int size = bytes.size();
    if (size >= 2 && ((data[0] == '\xFE' && data[1] == '\xFF') || (data[0] == '\xFF' && data[1] == '\xFE')))
        return Scan::Undecided;
    if (std::memchr(data, 0, size_t(size)))
        return Scan::Undecided;
    const auto holdsText = [data](int from, int to) {
        for (int k = from; k < to; ++k) {
            if (!std::isspace(static_cast<unsigned char>(data[k])))
                return true;
        }
        return false;
    };
    int depth = 0;
    int nodes = 0;
    int i = 0;
    while (i < size) {
        const void *open = std::memchr(data + i, '<', size_t(size - i));
        if (!open)
            break;
        const int textFrom = i;
        i = int(static_cast<const char *>(open) - data);
        if (i + 1 >= size)
            break;
        if (holdsText(textFrom, i) && ++nodes > maxNodes)
            return Scan::Beyond;
        if (++nodes > maxNodes)
            return Scan::Beyond;
        const char next = data[i + 1];
        if (next == '/') {
            --depth;
            i = findFrom(data, size, i + 2, ">") + 1;
            continue;
        }
        if (next == '?') {
            i = findFrom(data, size, i + 2, "?>") + 2;
            continue;
        }
        if (next == '!') {
            if (size - i >= 4 && std::memcmp(data + i, "<!--", 4) == 0)
                i = findFrom(data, size, i + 4, "-->") + 3;
            else if (size - i >= 9 && std::memcmp(data + i, "<![CDATA[", 9) == 0)
                i = findFrom(data, size, i + 9, "]]>") + 3;
            else
                return Scan::Undecided;
            continue;
        }
        char quote = 0;
        int j = i + 1;
        for (; j < size; ++j) {
            const char c = data[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++nodes > maxNodes)
                    return Scan::Beyond;
            } else if (c == '>') {
                break;
            }
        }
        if (j >= size)
            break;
        if (data[j - 1] != '/' && ++depth > maxDepth)
            return Scan::Beyond;
        i = j + 1;
    }
    return Scan::Within;
}

} // namespace

bool xmlWithinLimits(const QByteArray &bytes, int maxDepth, int maxNodes)
{
    const Scan quick = scanRaw(bytes, maxDepth, maxNodes);
    if (quick != Scan::Undecided)
        return quick == Scan::Within;
    // Read from a device, the reader decodes a part at a time; given the
    // bytes themselves, it would decode them all at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    int depth = 0;
    int nodes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return false;
            nodes += 1 + reader.attributes().size();
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            // The DOM keeps no text that is only white space.
            if (!reader.isWhitespace())
                ++nodes;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction: ++nodes; break;
        default: break;
        }
        if (nodes > maxNodes)
            return false;
    }
    return true;
}

bool parseXmlBytes(const QByteArray &bytes, QDomDocument &document)
{
    // Decoded, a byte gives at most one character: within this size every
    // text of the document fits in a string.
    if (bytes.size() > kMaxTaskFileBytes)
        return false;
    try {
        if (!xmlWithinLimits(bytes))
            return false;
        return document.setContent(bytes, true);
    } catch (const std::bad_alloc &) {
        document.clear();
        return false;
    }
}

bool parseXmlFile(const QString &path, QDomDocument &document, qint64 maxBytes)
{
    QByteArray bytes;
    if (readRegularFile(path, maxBytes, bytes) != ReadResult::Ok)
        return false;
    return parseXmlBytes(bytes, document);
}
