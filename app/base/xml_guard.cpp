#include "app/base/xml_guard.h"

#include "app/base/regular_file.h"
#include "app/base/xml_encoding.h"

#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

enum class Scan { Within, Beyond, Undecided };

// Which limit a document goes beyond.
enum class Breach { None, Depth, Nodes, Attributes, DefinedAttributes, ParameterEntity, Namespaces };

struct Limits {
    int depth;
    int nodes;
    int attributes;
    int namespaces;
};

QString breachText(Breach breach, const Limits &limits)
{
    switch (breach) {
    case Breach::None: break;
    case Breach::Depth: return QStringLiteral("elements nested more than %1 deep").arg(limits.depth);
    case Breach::Nodes: return QStringLiteral("more than %1 XML nodes").arg(limits.nodes);
    case Breach::Attributes: return QStringLiteral("an element with more than %1 attributes").arg(limits.attributes);
    case Breach::DefinedAttributes:
        return QStringLiteral("a document type defining more than %1 attributes").arg(limits.attributes);
    case Breach::ParameterEntity: return QStringLiteral("a document type referencing a parameter entity");
    case Breach::Namespaces:
        return QStringLiteral("more than %1 prefixed namespace declarations in scope").arg(limits.namespaces);
    }
    return QString();
}

// The prefixed namespace declarations in scope as a document is walked
// element by element. An element is opened once fits() allowed its
// declarations, so the scope never holds more than the limit.
class NamespaceScope
{
public:
    explicit NamespaceScope(int limit) : m_limit(limit) {}

    // Whether an element of `declarations` keeps the count in scope within
    // the limit.
    bool fits(int declarations) const { return declarations <= m_limit - m_inScope; }

    // Enters the element at `depth`: its declarations stay in scope until
    // it closes.
    void open(int depth, int declarations)
    {
        if (declarations > 0) {
            m_declaring.push_back(Level{depth, declarations});
            m_inScope += declarations;
        }
    }

    void close(int depth)
    {
        if (!m_declaring.empty() && m_declaring.back().depth == depth) {
            m_inScope -= m_declaring.back().declarations;
            m_declaring.pop_back();
        }
    }

private:
    struct Level {
        int depth;
        int declarations;
    };
    std::vector<Level> m_declaring; // the open elements that declare, outermost first
    int m_inScope = 0;
    const int m_limit;
};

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

// Whether `text` stands at `at`.
bool startsAt(const char *data, int size, int at, const char *text)
{
    const int length = int(std::strlen(text));
    return size - at >= length && std::memcmp(data + at, text, size_t(length)) == 0;
}

// The '=' characters of a literal in a document type declaration, those
// written as character references included: an entity's replacement text is
// its literal with the references read, and each attribute of an element
// written there takes one.
int equalSigns(const char *data, int from, int to)
{
    int count = 0;
    for (int k = from; k < to; ++k) {
        if (data[k] == '=') {
            ++count;
        } else if (data[k] == '&' && k + 1 < to && data[k + 1] == '#') {
            const bool hex = k + 2 < to && data[k + 2] == 'x';
            const int base = hex ? 16 : 10;
            long value = 0;
            int m = k + (hex ? 3 : 2);
            for (; m < to && value <= 0x10FFFF; ++m) {
                const char c = data[m];
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                                      ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                      : -1;
                if (digit < 0)
                    break;
                value = value * base + digit;
            }
            if (m < to && data[m] == ';' && value == '=')
                ++count;
            k = m - 1;
        }
    }
    return count;
}

// The position just past the document type declaration whose name follows
// `from`, or `size` when it does not end. Beyond when one of its literals
// could make an element of more attributes than the limit, when its
// attribute-list declarations define more attributes than the limit (the
// streaming reader compares each definition with every one before it, of any
// element type), or when it references a parameter entity: every reference
// reads the declarations of the entity's text again, unseen here.
int doctypeEnd(const char *data, int size, int from, int maxAttributes, Breach &breach)
{
    bool inSubset = false;
    bool inAttributeList = false;
    int definitions = 0;
    // A definition ends in its default: #REQUIRED, #IMPLIED or a literal.
    const auto definesTooMany = [&]() { return inAttributeList && ++definitions > maxAttributes; };
    const auto refuse = [&breach, size](Breach why) {
        breach = why;
        return size;
    };
    for (int i = from; i < size; ++i) {
        const char c = data[i];
        if (c == '"' || c == '\'') {
            const void *close = std::memchr(data + i + 1, c, size_t(size - i - 1));
            const int end = close ? int(static_cast<const char *>(close) - data) : size;
            if (equalSigns(data, i + 1, end) > maxAttributes || definesTooMany())
                return refuse(Breach::DefinedAttributes);
            i = end;
        } else if (startsAt(data, size, i, "<!--")) {
            i = findFrom(data, size, i + 4, "-->") + 2;
        } else if (startsAt(data, size, i, "<?")) {
            i = findFrom(data, size, i + 2, "?>") + 1;
        } else if (startsAt(data, size, i, "<!ATTLIST")) {
            inAttributeList = true;
        } else if ((startsAt(data, size, i, "#REQUIRED") || startsAt(data, size, i, "#IMPLIED")) && definesTooMany()) {
            return refuse(Breach::DefinedAttributes);
        } else if (c == '%' && inSubset && i + 1 < size && !std::isspace(static_cast<unsigned char>(data[i + 1]))) {
            return refuse(Breach::ParameterEntity);
        } else if (c == '[' || c == ']') {
            inSubset = c == '[';
        } else if (c == '>') {
            if (!inSubset)
                return i + 1;
            inAttributeList = false;
        }
    }
    return size;
}

// Counts element nesting, nodes and attributes over the raw bytes of an
// ASCII-compatible document: comments, CDATA sections and processing
// instructions are skipped, quoted attribute values may hold '>'. Every tag,
// comment, CDATA section and processing instruction counts as a node, an end
// tag for the text that may stand before it, and so does every attribute ('='
// outside quotes) and every text that is not only white space before a tag.
// Prefixed namespace declarations stay in scope until their element ends. A
// document type declaration can define entities that expand to elements, and
// a zero byte may mean another encoding: the streaming reader then counts the
// nodes and the nesting, and the scan only checks the attributes and the
// namespaces of what is written. `breach` tells which limit a Beyond is for.
Scan scanRaw(const QByteArray &bytes, Limits limits, Breach &breach)
{
    const char *data = bytes.constData();
    const int size = bytes.size();
    Scan result = Scan::Within;
    const auto beyond = [&breach](Breach why) {
        breach = why;
        return Scan::Beyond;
    };
    const auto leaveCountsToReader = [&result, &limits]() {
        result = Scan::Undecided;
        limits.depth = INT_MAX;
        limits.nodes = INT_MAX;
    };
    if (std::memchr(data, 0, size_t(size)))
        leaveCountsToReader();
    const auto holdsText = [data](int from, int to) {
        for (int k = from; k < to; ++k) {
            if (!std::isspace(static_cast<unsigned char>(data[k])))
                return true;
        }
        return false;
    };
    NamespaceScope scope(limits.namespaces);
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
        if (holdsText(textFrom, i) && ++nodes > limits.nodes)
            return beyond(Breach::Nodes);
        if (++nodes > limits.nodes)
            return beyond(Breach::Nodes);
        const char next = data[i + 1];
        if (next == '/') {
            scope.close(depth--);
            i = findFrom(data, size, i + 2, ">") + 1;
            continue;
        }
        if (next == '?') {
            i = findFrom(data, size, i + 2, "?>") + 2;
            continue;
        }
        if (next == '!') {
            if (startsAt(data, size, i, "<!--")) {
                i = findFrom(data, size, i + 4, "-->") + 3;
            } else if (startsAt(data, size, i, "<![CDATA[")) {
                i = findFrom(data, size, i + 9, "]]>") + 3;
            } else if (startsAt(data, size, i, "<!DOCTYPE")) {
                leaveCountsToReader();
                i = doctypeEnd(data, size, i + 9, limits.attributes, breach);
                if (breach != Breach::None)
                    return Scan::Beyond;
            } else {
                return Scan::Undecided;
            }
            continue;
        }
        char quote = 0;
        int attributes = 0;
        int declarations = 0;
        int j = i + 1;
        for (; j < size; ++j) {
            const char c = data[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++nodes > limits.nodes)
                    return beyond(Breach::Nodes);
                if (++attributes > limits.attributes)
                    return beyond(Breach::Attributes);
            } else if (std::isspace(static_cast<unsigned char>(c)) && startsAt(data, size, j + 1, "xmlns:")) {
                ++declarations;
            } else if (c == '>') {
                break;
            }
        }
        if (j >= size)
            break;
        if (!scope.fits(declarations))
            return beyond(Breach::Namespaces);
        if (data[j - 1] != '/') {
            if (++depth > limits.depth)
                return beyond(Breach::Depth);
            scope.open(depth, declarations);
        }
        i = j + 1;
    }
    return result;
}

// The markup of a UTF-16 document as bytes that scanRaw reads alike: each
// code unit below 0x80 as that byte, any other as 'x' (neither markup nor
// white space), without the byte-order mark. False when the bytes do not
// start as UTF-16 does: with its mark, or with a zero byte beside the first
// character.
bool utf16Markup(const QByteArray &bytes, QByteArray &markup)
{
    const int size = bytes.size();
    const auto byte = [&bytes](int i) { return static_cast<unsigned char>(bytes[i]); };
    if (size < 2)
        return false;
    int start = 2;
    bool bigEndian = byte(0) == 0xFE && byte(1) == 0xFF;
    if (!bigEndian && !(byte(0) == 0xFF && byte(1) == 0xFE)) {
        if ((byte(0) == 0) == (byte(1) == 0))
            return false;
        start = 0;
        bigEndian = byte(0) == 0;
    }
    markup.resize((size - start) / 2);
    for (int i = start, o = 0; i + 1 < size; i += 2, ++o) {
        const unsigned unit =
            bigEndian ? (unsigned(byte(i)) << 8 | byte(i + 1)) : (unsigned(byte(i + 1)) << 8 | byte(i));
        markup[o] = unit < 0x80 ? char(unit) : 'x';
    }
    return true;
}

// The limit the bytes go beyond, Breach::None when within all of them.
Breach breachOf(const QByteArray &bytes, const Limits &limits)
{
    Breach breach = Breach::None;
    QByteArray markup;
    if (utf16Markup(bytes, markup)) {
        scanRaw(markup, Limits{INT_MAX, INT_MAX, limits.attributes, limits.namespaces}, breach);
        markup = QByteArray();
        if (breach != Breach::None)
            return breach;
    } else if (scanRaw(bytes, limits, breach) != Scan::Undecided) {
        return breach;
    }
    // Read from a device, the reader decodes a part at a time; given the
    // bytes themselves, it would decode them all at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    NamespaceScope scope(limits.namespaces);
    int depth = 0;
    int nodes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const int attributes = int(reader.attributes().size());
            if (++depth > limits.depth)
                return Breach::Depth;
            if (attributes > limits.attributes)
                return Breach::Attributes;
            const QXmlStreamNamespaceDeclarations declared = reader.namespaceDeclarations();
            const int prefixed = int(
                std::count_if(declared.cbegin(), declared.cend(), [](const auto &d) { return !d.prefix().isEmpty(); }));
            if (!scope.fits(prefixed))
                return Breach::Namespaces;
            scope.open(depth, prefixed);
            nodes += 1 + attributes;
            break;
        }
        case QXmlStreamReader::EndElement: scope.close(depth--); break;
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
        if (nodes > limits.nodes)
            return Breach::Nodes;
    }
    return Breach::None;
}

// Where a document is not well-formed and why; column 0 names the line only.
QString notWellFormed(int line, int column, const QString &what)
{
    const QString at =
        column > 0 ? QStringLiteral("line %1, column %2").arg(line).arg(column) : QStringLiteral("line %1").arg(line);
    // The reason goes inside the caller's sentences: a full stop of
    // Qt's own text would end one of them early.
    QString reason = what;
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("not well-formed XML at %1: %2").arg(at, reason);
}

} // namespace

QString xmlLimitBreached(const QByteArray &bytes, int maxDepth, int maxNodes, int maxAttributes, int maxNamespaces)
{
    const Limits limits{maxDepth, maxNodes, maxAttributes, maxNamespaces};
    return breachText(breachOf(bytes, limits), limits);
}

bool xmlWithinLimits(const QByteArray &bytes, int maxDepth, int maxNodes, int maxAttributes, int maxNamespaces)
{
    return xmlLimitBreached(bytes, maxDepth, maxNodes, maxAttributes, maxNamespaces).isEmpty();
}

bool parseXmlBytes(const QByteArray &bytes, QDomDocument &document, QString *reason)
{
    QString unused;
    QString &why = reason ? *reason : unused;
    why.clear();
    // Decoded, a byte gives at most one character: within this size every
    // text of the document fits in a string.
    if (bytes.size() > kMaxTaskFileBytes) {
        why = QStringLiteral("larger than %1").arg(byteCountText(kMaxTaskFileBytes));
        return false;
    }
    try {
        why = xmlLimitBreached(bytes);
        if (!why.isEmpty())
            return false;
        const XmlEncodingCheck encoding = checkXmlEncoding(bytes);
        if (encoding.badLine > 0) {
            why = notWellFormed(encoding.badLine, 0, encoding.problem);
            return false;
        }
        QString message;
        int line = 0;
        int column = 0;
        if (document.setContent(bytes, true, &message, &line, &column))
            return true;
        why = notWellFormed(line, column, message);
        return false;
    } catch (const std::bad_alloc &) {
        document.clear();
        why = QStringLiteral("not enough memory");
        return false;
    }
}

bool parseXmlFile(const QString &path, QDomDocument &document, qint64 maxBytes, QString *reason)
{
    QByteArray bytes;
    const ReadResult read = readRegularFile(path, maxBytes, bytes);
    if (read == ReadResult::Ok)
        return parseXmlBytes(bytes, document, reason);
    if (reason)
        *reason = readRefusal(path, read, maxBytes);
    return false;
}
