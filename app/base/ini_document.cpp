#include "app/base/ini_document.h"

#include "app/base/ini_text.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <set>

namespace {

// How the QSettings reader classes bytes: blanks and line ends (space), and
// the bytes that end or change a line's meaning (special).
constexpr int kSpace = 1;
constexpr int kSpecial = 2;

int traits(char c)
{
    switch (c) {
    case '\t':
    case ' ': return kSpace;
    case '\n':
    case '\r': return kSpace | kSpecial;
    case '"':
    case ';':
    case '=':
    case '\\': return kSpecial;
    default: return 0;
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One logical line from `pos` on, as the QSettings reader finds it: blanks,
// blank lines and comment lines (";" first) skipped, the line ending at a line
// break or a ";" outside quotes, a backslash taking the byte after it (a
// line break too). False at the end of the text. `open` tells a line that
// text added after it would join: one that the end of the text leaves inside
// a quote, or after a backslash alone or one before a line break.
struct LineScan {
    int lineStart = 0;
    int lineStop = 0;
    int equalsPos = -1;
    bool open = false;
};

bool readLine(const QByteArray &data, int &pos, LineScan &line)
{
    const int size = data.size();
    const char *d = data.constData();
    bool inQuotes = false;
    bool openEscape = false;
    bool breakEscaped = false;
    int escapeEnd = -1;
    line.equalsPos = -1;
    int start = pos;
    while (start < size && (traits(d[start]) & kSpace))
        ++start;
    int i = start;
    while (i < size) {
        while (!(traits(d[i]) & kSpecial)) {
            if (++i == size)
                goto done;
        }
        const char ch = d[i++];
        if (ch == '=') {
            if (!inQuotes && line.equalsPos == -1)
                line.equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char next = d[i++];
                if (i < size) {
                    const char after = d[i];
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
                breakEscaped = next == '\n' || next == '\r';
                escapeEnd = i;
            } else {
                openEscape = true;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' first: a comment line, and the blanks after it
            while (i < size && d[i] != '\n' && d[i] != '\r')
                ++i;
            while (i < size && (traits(d[i]) & kSpace))
                ++i;
            start = i;
        } else if (!inQuotes) {
            --i;
            goto done;
        }
    }
done:
    pos = i;
    line.lineStart = start;
    line.lineStop = i;
    line.open = i == size && (inQuotes || openEscape || (breakEscaped && escapeEnd == size));
    return i > start;
}

// The value of `c` as a digit of `base` (8 or 16), -1 when it is none.
int digitOf(char c, uint base)
{
    const int lower = c | 0x20;
    const int value = c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    return value >= 0 && uint(value) < base ? value : -1;
}

// The number the `count` digits of a "%" code in a key stand for, as
// QSettings reads them (QByteArray::toInt in base 16, so that blanks, a sign
// or a zero byte among them count as it counts them).
int codeOf(const char *digits, int count, bool &ok)
{
    int value = 0;
    for (int k = 0; k < count; ++k) {
        const int digit = digitOf(digits[k], 16);
        if (digit < 0)
            return QByteArray(digits, count).toInt(&ok, 16);
        value = value * 16 + digit;
    }
    ok = true;
    return value;
}

// After a section's name (that of any section but the general one), the
// QSettings reader puts a "/".
enum class NameEnd { Bare, Slash };

// The characters of a name, one at a time: a key part or a section's name
// as QSettings reads it from the text (a backslash read as "/", "%XX" and
// "%UXXXX" codes, other bytes taken one for one, Latin-1), then the "/" a
// section's name ends in; or the UTF-16 units of a name looked up. Nothing
// is copied out of the text.
class NameChars
{
public:
    NameChars(const char *d, int from, int to, NameEnd end)
        : m_d(d),
          m_at(from),
          m_to(to),
          m_slashLeft(end == NameEnd::Slash)
    {}
    explicit NameChars(const QString &text) : m_text(text.constData()), m_at(0), m_to(text.size()) {}

    // The next character; false at the end.
    bool next(ushort &c)
    {
        if (m_at < m_to) {
            if (m_text) {
                c = m_text[m_at++].unicode();
                return true;
            }
            const uchar ch = uchar(m_d[m_at]);
            if (ch != '\\' && ch != '%') {
                c = ch;
                ++m_at;
                return true;
            }
            c = escaped();
            return true;
        }
        if (!m_slashLeft)
            return false;
        m_slashLeft = false;
        c = '/';
        return true;
    }

private:
    // The character a backslash or a "%" at m_at and what follows it give,
    // passing them: "/" for a backslash, the code's character for a "%" code,
    // else "%" itself.
    ushort escaped()
    {
        if (m_d[m_at++] == '\\')
            return '/';
        if (m_at == m_to)
            return '%';
        int digits = 2;
        int first = m_at;
        if (m_d[first] == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits > m_to ? 0 : codeOf(m_d + first, digits, ok);
        if (!ok)
            return '%';
        m_at = first + digits;
        return ushort(code);
    }

    const char *m_d = nullptr;
    const QChar *m_text = nullptr;
    int m_at;
    int m_to;
    bool m_slashLeft = false;
};

// Whether the characters of `a` come before those of `b` in the order of
// QString's comparison (UTF-16 units, a text before the longer ones it
// starts).
bool comesBefore(NameChars a, NameChars b)
{
    ushort x = 0;
    ushort y = 0;
    for (;;) {
        const bool bMore = b.next(y);
        if (!a.next(x))
            return bMore;
        if (!bMore)
            return false;
        if (x != y)
            return x < y;
    }
}

// Whether the bytes [from, to) are `word`, in any letter case, and nothing
// else (a zero byte in them included).
bool isWord(const char *d, int from, int to, const char *word)
{
    const int size = int(std::strlen(word));
    return to - from == size && qstrnicmp(d + from, word, uint(size)) == 0;
}

// A run of text bytes (the bytes between escapes, quotes and commas, which
// QSettings decodes one at a time): UTF-8 where the file is marked as UTF-8
// or the run is valid UTF-8, else Latin-1. As QSettings' UTF-8 reading
// decodes a run, a mark at its start is dropped, and what is not UTF-8 in a
// marked file (a character cut short at its end too) is read as
// replacement characters.
QString decodedRun(const char *d, int size, bool utf8Marked)
{
    bool ascii = true;
    for (int k = 0; k < size && ascii; ++k)
        ascii = uchar(d[k]) < 0x80;
    if (ascii)
        return QString::fromLatin1(d, size);
    // Looked up once: a value of many short runs would look it up for each.
    static QTextCodec *const utf8 = QTextCodec::codecForMib(106);
    if (utf8Marked)
        return utf8->toUnicode(d, size);
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(d, size, &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(d, size);
}

void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
        text.truncate(n--);
}

// The value text of [from, to) as the QSettings reader unescapes it: escapes,
// quotes, and "," outside quotes making a list. Blanks at the end of an
// unquoted item are dropped, but not those an escape or a quote protects,
// nor any when the text ends inside an escape.
bool unescapedValue(const QByteArray &data, int from, int to, bool utf8Marked, QString &text, QStringList &list)
{
    static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                       {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const char *d = data.constData();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool cutShort = false;
    int i = from;
    while (i < to && isBlank(d[i]))
        ++i;
    int chopLimit = 0;
    while (i < to && !cutShort) {
        const char ch = d[i];
        if (ch == '\\') {
            if (++i >= to) {
                cutShort = true;
                break;
            }
            const char code = d[i++];
            const auto known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                            [code](const char(&e)[2]) { return e[0] == code; });
            if (known != std::end(kEscapes)) {
                text += QLatin1Char((*known)[1]);
            } else if ((code == 'x' && i < to && digitOf(d[i], 16) >= 0) || digitOf(code, 8) >= 0) {
                // The code's digits as far as they go; the character takes
                // its low 16 bits.
                const uint base = code == 'x' ? 16 : 8;
                uint value = code == 'x' ? 0 : uint(code - '0');
                int digit = 0;
                while (i < to && (digit = digitOf(d[i], base)) >= 0) {
                    value = value * base + uint(digit);
                    ++i;
                }
                text += QChar(ushort(value & 0xFFFF));
                cutShort = i >= to;
            } else if (code == 'x' && i >= to) {
                cutShort = true;
            } else if ((code == '\n' || code == '\r') && i < to) {
                const char after = d[i];
                if ((after == '\n' || after == '\r') && after != code)
                    ++i;
            }
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                while (i < to && isBlank(d[i]))
                    ++i;
                chopLimit = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            isList = true;
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            while (i < to && isBlank(d[i]))
                ++i;
            chopLimit = 0;
        } else {
            int j = i + 1;
            while (j < to && d[j] != '\\' && d[j] != '"' && d[j] != ',')
                ++j;
            text += decodedRun(d + i, j - i, utf8Marked);
            i = j;
        }
    }
    if (!quoted && !cutShort)
        chopTrailingBlanks(text, chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

// The numbers of "@Size(1 2)" and its kind, split at blanks, as QSettings
// splits them: a ")" before the last one ends a number, and the next number
// starts with its digits ("@Size(1)2)" is 1 and 12).
QStringList splitArgs(const QString &s, int open)
{
    QStringList result;
    QString item;
    for (int i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(')')) {
            result.append(item);
        } else if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// A streamed value ("@Variant", which QSettings streams as Qt 4.0 did, or
// "@DateTime", as Qt 5.6 does), for the plain types the program's settings
// hold. Lists and maps are read with a count taken from the text (a few bytes
// may ask for gigabytes), date-times look their time zone up in the system's
// files by a name the text gives, and other programs' own types cannot be
// read here: those read as no value.
QVariant streamedValue(const QByteArray &bytes, QDataStream::Version version)
{
    static const int kPlainTypes[] = {
        QMetaType::Bool,   QMetaType::Int,   QMetaType::UInt,    QMetaType::LongLong,   QMetaType::ULongLong,
        QMetaType::Double, QMetaType::QChar, QMetaType::QString, QMetaType::QByteArray, QMetaType::QDate,
        QMetaType::QTime,  QMetaType::QUrl,  QMetaType::QRect,   QMetaType::QRectF,     QMetaType::QSize,
        QMetaType::QSizeF, QMetaType::QLine, QMetaType::QLineF,  QMetaType::QPoint,     QMetaType::QPointF,
        QMetaType::QUuid,  QMetaType::Long,  QMetaType::Short,   QMetaType::Char,       QMetaType::ULong,
        QMetaType::UShort, QMetaType::UChar, QMetaType::Float,   QMetaType::SChar,
    };
    if (bytes.size() < 4)
        return QVariant();
    const quint32 number = quint32(uchar(bytes[0])) << 24 | quint32(uchar(bytes[1])) << 16
                           | quint32(uchar(bytes[2])) << 8 | quint32(uchar(bytes[3]));
    // Qt 4 numbered the types from "long" on ("long", "short", "char", ...,
    // "float" from 129 on) 97 above today's; its streams read them as today's
    // types.
    const int type = version < QDataStream::Qt_5_0 && number >= 128 ? int(number - 97) : int(number);
    // Types whose streams carry nothing to read (an object pointer, a
    // variant within a variant, a null pointer): QSettings gives an empty
    // value of the type.
    if (type == QMetaType::QObjectStar || type == QMetaType::QVariant || type == QMetaType::Nullptr)
        return QVariant(type, nullptr);
    if (std::find(std::begin(kPlainTypes), std::end(kPlainTypes), type) == std::end(kPlainTypes))
        return QVariant();
    QDataStream stream(bytes);
    stream.setVersion(version);
    QVariant result;
    // What was read, also when the data ends early, as QSettings takes it.
    stream >> result;
    return result;
}

// A value text as QSettings turns it into a value: its "@" forms, else the
// text itself. Date-times (see streamedValue) read as no value.
QVariant textValue(const QString &s)
{
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(s.midRef(11, s.size() - 12).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(s.mid(8, s.size() - 9));
            if (s.startsWith(QLatin1String("@Variant(")))
                return streamedValue(s.midRef(9).toLatin1(), QDataStream::Qt_4_0);
            if (s.startsWith(QLatin1String("@DateTime(")))
                return streamedValue(s.midRef(10).toLatin1(), QDataStream::Qt_5_6);
            if (s.startsWith(QLatin1String("@Rect("))) {
                const QStringList a = splitArgs(s, 5);
                if (a.size() == 4) {
                    // The far edges as QSettings gives them, its sums wrapped
                    // at the int's range, without the overflow.
                    const int x = a[0].toInt();
                    const int y = a[1].toInt();
                    const auto edge = [](int from, int length) { return int(qint64(from) + length - 1); };
                    return QVariant(QRect(QPoint(x, y), QPoint(edge(x, a[2].toInt()), edge(y, a[3].toInt()))));
                }
            } else if (s.startsWith(QLatin1String("@Size("))) {
                const QStringList a = splitArgs(s, 5);
                if (a.size() == 2)
                    return QVariant(QSize(a[0].toInt(), a[1].toInt()));
            } else if (s.startsWith(QLatin1String("@Point("))) {
                const QStringList a = splitArgs(s, 6);
                if (a.size() == 2)
                    return QVariant(QPoint(a[0].toInt(), a[1].toInt()));
            } else if (s == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.mid(1));
    }
    return QVariant(s);
}

// A list's items as QSettings turns them into a value: texts, unless one
// of them is an "@" form, which makes every item a value of its own.
QVariant listValue(const QStringList &items)
{
    QStringList texts = items;
    for (QString &item : texts) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.size() >= 2 && item.at(1) == QLatin1Char('@')) {
            item.remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString &original : items)
            values.append(textValue(original));
        return values;
    }
    return texts;
}

// A section line that QSettings reads as `section` (as the reader names
// it: "" for the general section, else the name and "/"), whatever that
// line looked like: a line continued past its end, or a name without a
// closing bracket, would take in what follows it.
QByteArray sectionLineOf(const QString &section)
{
    if (section.isEmpty())
        return "[General]";
    // A section of no name, which is not the general one.
    if (section.size() == 1)
        return "[]";
    return iniSectionLine(section.left(section.size() - 1));
}

// A key's line: where its key starts (the file's first byte for the first
// line of a file that starts with a UTF-8 mark: QSettings reads the mark as
// part of that key), its "=", and where the QSettings reader ends the line
// (the value read runs to there). Only the line QSettings takes is kept: a
// later line of the same key in the same section takes its place. Nothing is
// copied out of the text.
struct IniEntry {
    int keyStart;
    int equalsPos;
    int lineStop;
    int section; // its section's index in the sections
};

// A section, however often it comes back: its name's bytes between the
// brackets, blanks left out (index 0 is the general section, whose span is
// empty), and where a new key goes: after the last line of its last key, or
// of its section line when it has none; -1 when neither is there.
struct IniSection {
    int nameStart;
    int nameEnd;
    int insertAt;
};

} // namespace

Q_DECLARE_TYPEINFO(IniEntry, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(IniSection, Q_PRIMITIVE_TYPE);

struct IniDocument::Parsed {
    using Entry = IniEntry;
    using Section = IniSection;

    // The names of one of the two indexes.
    enum class Names { Keys, Sections };
    // A name in an index: an entry's key, or a section's name, by its index
    // (the indexes hold ints); or a name looked up: a key of `section`, or a
    // section's name as sectionName gives it.
    struct IndexName {
        IndexName(int index) : index(index) {}
        IndexName(int section, const QString &text) : index(-1), section(section), text(&text) {}
        int index;
        int section = 0;
        const QString *text = nullptr;
    };
    // The order of both indexes: entries in the order of their sections'
    // indexes, then of their keys as QSettings reads them; sections in the
    // order of the names QSettings gives them (see sectionName), the order
    // in which it finds the section of a key.
    struct NameOrder {
        using is_transparent = void;
        const Parsed *m_parsed;
        Names m_names;
        bool operator()(const IndexName &a, const IndexName &b) const;
    };

    explicit Parsed(const QByteArray &bytes);
    // The indexes' order points at this.
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    int valueStart(const Entry &entry) const;
    int valueEnd(const Entry &entry) const;
    QVariant decodedValue(const Entry &entry) const;
    int lineEndAfter(int pos) const;
    // The characters of an index's name.
    NameChars charsOf(const IndexName &name, Names names) const;
    NameChars keyChars(const Entry &entry) const;
    NameChars sectionChars(int section) const;
    // The section's name as the QSettings reader names it: "" for the
    // general one, else the name and "/".
    void sectionName(int section, QString &name) const;
    void entryKey(const Entry &entry, QString &key) const;
    int findEntry(int section, const QString &key) const;
    // The section QSettings reads for the normalised `key`: the general
    // one for a key without "/"; else the last section in name order whose
    // name comes no later than the key (QSettings reads that one section
    // only, and finds the key only when that section's name starts it); -1
    // when there is none.
    int sectionAtMost(const QString &key) const;
    // The entry QSettings takes for the normalised `key`, -1 for none.
    int effectiveEntry(const QString &key) const;
    QStringList keys() const;
    QByteArray withValues(const QMap<QString, QVariant> &values) const;

    QByteArray m_bytes;
    bool m_utf8Marked = false;
    // Where the first line starts when QSettings reads the file's UTF-8
    // mark (and the blanks after it) as part of it; -1 for none.
    int m_markedLineStart = -1;
    // Whether the last line runs to the end of the text (no line break ends
    // it, or a quote or a backslash left open keeps it going), so that text
    // added at the end would join it; where it starts, whether it is a
    // section line, the section it stands in, and its entry when it is one.
    bool m_endsOpen = false;
    int m_openLineStart = 0;
    bool m_openIsSectionLine = false;
    int m_openSection = 0;
    int m_openEntry = -1;
    QVector<Entry> m_entries;
    // Ordered trees, not hash tables: a file can hold names that a hash
    // it does not keep secret puts in one bucket.
    std::set<int, NameOrder> m_entryIndex;
    QVector<Section> m_sections;
    std::set<int, NameOrder> m_sectionIndex;
};

// Every comparison in the indexes takes the next two: they are inline.
inline NameChars IniDocument::Parsed::charsOf(const IndexName &name, Names names) const
{
    if (name.text)
        return NameChars(*name.text);
    return names == Names::Keys ? keyChars(m_entries.at(name.index)) : sectionChars(name.index);
}

inline NameChars IniDocument::Parsed::keyChars(const Entry &entry) const
{
    const char *d = m_bytes.constData();
    int keyEnd = entry.equalsPos;
    while (keyEnd > entry.keyStart && isBlank(d[keyEnd - 1]))
        --keyEnd;
    return NameChars(d, entry.keyStart, keyEnd, NameEnd::Bare);
}

NameChars IniDocument::Parsed::sectionChars(int section) const
{
    const Section &s = m_sections.at(section);
    const char *d = m_bytes.constData();
    // "%general" names the section "general" (in its own letter case),
    // which has no character to decode.
    const int start = isWord(d, s.nameStart, s.nameEnd, "%general") ? s.nameStart + 1 : s.nameStart;
    return NameChars(d, start, s.nameEnd, section == 0 ? NameEnd::Bare : NameEnd::Slash);
}

bool IniDocument::Parsed::NameOrder::operator()(const IndexName &a, const IndexName &b) const
{
    if (m_names == Names::Keys) {
        const int x = a.text ? a.section : m_parsed->m_entries.at(a.index).section;
        const int y = b.text ? b.section : m_parsed->m_entries.at(b.index).section;
        if (x != y)
            return x < y;
    }
    return comesBefore(m_parsed->charsOf(a, m_names), m_parsed->charsOf(b, m_names));
}

IniDocument::Parsed::Parsed(const QByteArray &bytes)
    : m_bytes(bytes),
      m_entryIndex(NameOrder{this, Names::Keys}),
      m_sectionIndex(NameOrder{this, Names::Sections})
{
    int pos = 0;
    if (m_bytes.startsWith("\xEF\xBB\xBF")) {
        m_utf8Marked = true;
        pos = 3;
    }
    const char *d = m_bytes.constData();
    m_sections.append({0, 0, -1});
    m_sectionIndex.insert(0);
    int section = 0;
    LineScan line;
    int lastEntry = -1;
    for (bool firstLine = true; readLine(m_bytes, pos, line); firstLine = false) {
        m_endsOpen = line.open;
        m_openLineStart = line.lineStart;
        m_openIsSectionLine = d[line.lineStart] == '[';
        m_openEntry = -1;
        if (m_utf8Marked && firstLine) {
            // QSettings reads the first part of the general section from
            // the file's first byte: a mark before the first line, and the
            // blanks after it, are part of that line.
            int at = 3;
            while (at < line.lineStart && isBlank(d[at]))
                ++at;
            if (at == line.lineStart)
                m_markedLineStart = line.lineStart;
        }
        if (d[line.lineStart] == '[') {
            const char *close =
                static_cast<const char *>(std::memchr(d + line.lineStart, ']', size_t(line.lineStop - line.lineStart)));
            int start = line.lineStart + 1;
            int end = close ? int(close - d) : line.lineStop;
            while (start < end && std::isspace(uchar(d[start])))
                ++start;
            while (end > start && std::isspace(uchar(d[end - 1])))
                --end;
            if (isWord(d, start, end, "general")) {
                section = 0;
            } else {
                // A section that came before keeps its first line's name.
                m_sections.append({start, end, -1});
                const auto placed = m_sectionIndex.insert(m_sections.size() - 1);
                section = *placed.first;
                if (!placed.second)
                    m_sections.removeLast();
            }
            m_sections[section].insertAt = lineEndAfter(line.lineStop);
            m_openSection = section;
            continue;
        }
        m_openSection = section;
        if (line.equalsPos < 0)
            continue;
        const int keyStart = line.lineStart == m_markedLineStart ? 0 : line.lineStart;
        int keyEnd = line.equalsPos;
        while (keyEnd > keyStart && isBlank(d[keyEnd - 1]))
            --keyEnd;
        // A key spelt as on the line before it, in the same section, is that
        // line's key: files of one key written again and again are read
        // without decoding it each time.
        int index = -1;
        if (lastEntry >= 0 && m_entries.at(lastEntry).section == section) {
            const Entry &last = m_entries.at(lastEntry);
            int lastEnd = last.equalsPos;
            while (lastEnd > last.keyStart && isBlank(d[lastEnd - 1]))
                --lastEnd;
            if (lastEnd - last.keyStart == keyEnd - keyStart
                && std::memcmp(d + last.keyStart, d + keyStart, size_t(keyEnd - keyStart)) == 0)
                index = lastEntry;
        }
        const Entry entry{keyStart, line.equalsPos, line.lineStop, section};
        if (index < 0) {
            m_entries.append(entry);
            const auto placed = m_entryIndex.insert(m_entries.size() - 1);
            index = *placed.first;
            if (!placed.second)
                m_entries.removeLast();
        }
        // The key's later line replaces the earlier one, which QSettings
        // reads under the same name.
        m_entries[index] = entry;
        lastEntry = index;
        m_sections[section].insertAt = lineEndAfter(line.lineStop);
        if (m_endsOpen)
            m_openEntry = index;
    }
    m_entries.squeeze();
    m_sections.squeeze();
}

void IniDocument::Parsed::sectionName(int section, QString &name) const
{
    name.resize(0);
    NameChars chars = sectionChars(section);
    ushort c = 0;
    while (chars.next(c))
        name += QChar(c);
}

void IniDocument::Parsed::entryKey(const Entry &entry, QString &key) const
{
    key.resize(0);
    NameChars chars = keyChars(entry);
    ushort c = 0;
    while (chars.next(c))
        key += QChar(c);
}

int IniDocument::Parsed::findEntry(int section, const QString &key) const
{
    const auto found = m_entryIndex.find(IndexName(section, key));
    return found == m_entryIndex.end() ? -1 : *found;
}

int IniDocument::Parsed::lineEndAfter(int pos) const
{
    const int size = m_bytes.size();
    const char *d = m_bytes.constData();
    while (pos < size && d[pos] != '\n' && d[pos] != '\r')
        ++pos;
    if (pos < size)
        pos += pos + 1 < size && d[pos] == '\r' && d[pos + 1] == '\n' ? 2 : 1;
    return pos;
}

int IniDocument::Parsed::sectionAtMost(const QString &key) const
{
    if (!key.contains(QLatin1Char('/')))
        return 0;
    const auto after = m_sectionIndex.upper_bound(IndexName(0, key));
    return after == m_sectionIndex.begin() ? -1 : *std::prev(after);
}

int IniDocument::Parsed::effectiveEntry(const QString &key) const
{
    const int section = sectionAtMost(key);
    if (section < 0 || (section == 0 && key.contains(QLatin1Char('/'))))
        return -1;
    QString name;
    sectionName(section, name);
    if (!key.startsWith(name))
        return -1;
    return findEntry(section, key.mid(name.size()));
}

int IniDocument::Parsed::valueStart(const Entry &entry) const
{
    int start = entry.equalsPos + 1;
    while (start < entry.lineStop && isBlank(m_bytes.at(start)))
        ++start;
    return start;
}

int IniDocument::Parsed::valueEnd(const Entry &entry) const
{
    const int start = valueStart(entry);
    int end = entry.lineStop;
    while (end > start && isBlank(m_bytes.at(end - 1)))
        --end;
    return end;
}

QVariant IniDocument::Parsed::decodedValue(const Entry &entry) const
{
    QString text;
    QStringList list;
    if (unescapedValue(m_bytes, valueStart(entry), entry.lineStop, m_utf8Marked, text, list))
        return listValue(list);
    return textValue(text);
}

QStringList IniDocument::Parsed::keys() const
{
    // Each key QSettings finds where it reads it.
    QStringList result;
    QString name;
    QString key;
    for (int index = 0; index < m_entries.size(); ++index) {
        const Entry &entry = m_entries.at(index);
        sectionName(entry.section, name);
        entryKey(entry, key);
        const QString full = name + key;
        if (normalizedSettingsKey(full) == full && effectiveEntry(full) == index)
            result.append(full);
    }
    result.sort();
    return result;
}

QByteArray IniDocument::Parsed::withValues(const QMap<QString, QVariant> &values) const
{
    struct Edit {
        int start;
        int end;
        QByteArray text;
    };
    QVector<Edit> edits;
    // Keys not in the text yet: for a section that is there (by its index),
    // and for new sections (by name, "" for the general one). A key goes
    // where QSettings reads it: into the section it reads for that key
    // when that section's name starts the key, else into a new section of
    // the key's first part. Where that section would not be read either (a
    // section between them in name order is read instead), no line would
    // be found by any reader: the key is left out.
    QMap<int, QMap<QString, QVariant>> added;
    QMap<QString, QMap<QString, QVariant>> addedSections;
    QString name;
    bool openEntryReplaced = false;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString key = normalizedSettingsKey(it.key());
        const QByteArray text = iniValueText(it.value());
        const int found = effectiveEntry(key);
        if (found < 0) {
            const int slash = key.indexOf(QLatin1Char('/'));
            const int section = sectionAtMost(key);
            sectionName(std::max(section, 0), name);
            if (m_bytes.isEmpty() || (section >= 0 && key.startsWith(name) && (section > 0 || slash < 0))) {
                added[std::max(section, 0)].insert(key.mid(name.size()), it.value());
                continue;
            }
            const QString first = key.left(slash + 1);
            if (section > 0 && name.startsWith(first))
                continue;
            addedSections[key.left(slash)].insert(key.mid(slash + 1), it.value());
            continue;
        }
        const Entry &entry = m_entries.at(found);
        const QVariant old = decodedValue(entry);
        const int start = valueStart(entry);
        const int end = valueEnd(entry);
        const bool same =
            m_bytes.mid(start, end - start) == text || (old.userType() == it.value().userType() && old == it.value());
        if (same)
            continue;
        edits.append({start, end, text});
        openEntryReplaced = openEntryReplaced || found == m_openEntry;
    }
    if (edits.isEmpty() && added.isEmpty() && addedSections.isEmpty())
        return m_bytes;
    if (m_bytes.isEmpty()) {
        QMap<QString, QVariant> all;
        for (auto k = added.value(0).constBegin(); k != added.value(0).constEnd(); ++k)
            all.insert(k.key(), k.value());
        return iniText(all);
    }

    // New lines end as the text's first line does.
    const int firstBreak = m_bytes.indexOf('\n');
    const QByteArray lineBreak = firstBreak > 0 && m_bytes.at(firstBreak - 1) == '\r' ? "\r\n" : "\n";
    const auto keyLines = [&lineBreak](const QMap<QString, QVariant> &keys) {
        QByteArray lines;
        for (auto k = keys.constBegin(); k != keys.constEnd(); ++k)
            lines += iniKeyText(k.key()) + '=' + iniValueText(k.value()) + lineBreak;
        return lines;
    };
    // Keys for the section the text ends in, and new sections, go at the end.
    QByteArray endKeys;
    int endSection = 0;
    QByteArray newSections;
    for (auto section = added.constBegin(); section != added.constEnd(); ++section) {
        const int at = m_sections.at(section.key()).insertAt;
        if (at < 0) {
            newSections += lineBreak + QByteArray("[General]") + lineBreak + keyLines(section.value());
        } else if (at < m_bytes.size()) {
            edits.append({at, at, keyLines(section.value())});
        } else {
            endKeys = keyLines(section.value());
            endSection = section.key();
        }
    }
    for (auto section = addedSections.constBegin(); section != addedSections.constEnd(); ++section)
        newSections += lineBreak + iniSectionLine(section.key()) + lineBreak + keyLines(section.value());
    if (!endKeys.isEmpty() || !newSections.isEmpty()) {
        if (m_endsOpen && !openEntryReplaced) {
            // The last line runs to the end of the text (a quote or a
            // backslash left open, a line break continued): text after it
            // would join it. The text goes before it instead, and that line
            // is given its section again.
            QByteArray text;
            if (m_openIsSectionLine && !endKeys.isEmpty()) {
                sectionName(endSection, name);
                text += sectionLineOf(name) + lineBreak;
            }
            text += endKeys;
            if (!newSections.isEmpty()) {
                text += newSections.mid(lineBreak.size());
                if (!m_openIsSectionLine) {
                    sectionName(m_openSection, name);
                    text += sectionLineOf(name) + lineBreak;
                }
            }
            // A line right after the file's UTF-8 mark would take the mark
            // into its key: the mark keeps a line of its own.
            if (m_openLineStart == m_markedLineStart)
                text.prepend(lineBreak);
            edits.append({m_openLineStart, m_openLineStart, text});
        } else {
            // Text added at the end starts on a line of its own.
            const char last = m_bytes.at(m_bytes.size() - 1);
            const QByteArray start = openEntryReplaced || (last != '\n' && last != '\r') ? lineBreak : QByteArray();
            edits.append({m_bytes.size(), m_bytes.size(), start + endKeys + newSections});
        }
    }

    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
    QByteArray out;
    out.reserve(m_bytes.size() + 256);
    int done = 0;
    for (const Edit &edit : edits) {
        out.append(m_bytes.constData() + done, edit.start - done);
        out += edit.text;
        done = edit.end;
    }
    out.append(m_bytes.constData() + done, m_bytes.size() - done);
    return out;
}

IniDocument::IniDocument()
{
    // One reading of the empty text serves every empty document.
    static const std::shared_ptr<const Parsed> empty = std::make_shared<const Parsed>(QByteArray());
    m_parsed = empty;
}

IniDocument::IniDocument(const QByteArray &bytes) : m_parsed(std::make_shared<const Parsed>(bytes)) {}

const QByteArray &IniDocument::bytes() const
{
    return m_parsed->m_bytes;
}

bool IniDocument::contains(const QString &key) const
{
    return m_parsed->effectiveEntry(normalizedSettingsKey(key)) >= 0;
}

QVariant IniDocument::value(const QString &key, const QVariant &defaultValue) const
{
    const int found = m_parsed->effectiveEntry(normalizedSettingsKey(key));
    return found < 0 ? defaultValue : m_parsed->decodedValue(m_parsed->m_entries.at(found));
}

QStringList IniDocument::keys() const
{
    return m_parsed->keys();
}

QByteArray IniDocument::withValues(const QMap<QString, QVariant> &values) const
{
    return m_parsed->withValues(values);
}

bool IniDocument::valueSpan(const QString &key, int &start, int &end) const
{
    const int found = m_parsed->effectiveEntry(key);
    if (found < 0)
        return false;
    start = m_parsed->valueStart(m_parsed->m_entries.at(found));
    end = m_parsed->valueEnd(m_parsed->m_entries.at(found));
    return true;
}
