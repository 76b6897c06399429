#include "certificates/db_content_reader.h"

#include "app/base/xml_guard.h"
#include "certificates/db_fields.h"

#include <QDomDocument>
#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The IANA number of UTF-8, by which QTextCodec finds its codec.
constexpr int kUtf8Mib = 106;

// UTF-8 bytes from inside a document as text. QString::fromUtf8 takes a
// U+FEFF at their start for a byte order mark and drops it; here it is a
// character of the text, and the document reader keeps it.
QString utf8Text(const char *bytes, int size)
{
    static QTextCodec *const codec = QTextCodec::codecForMib(kUtf8Mib);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(bytes, size, &state);
}

bool isSpaceOnly(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Length of the well-formed UTF-8 sequence at `p` (at most `left` bytes) of
// a character XML allows, or 0.
int utf8Length(const unsigned char *p, int left)
{
    const unsigned char c = p[0];
    int length = 0;
    uint code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const uint smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = code >= smallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)
                         && code != 0xFFFE && code != 0xFFFF;
    return allowed ? length : 0;
}

// Reads the bytes of a content file laid out as the database writes it (the
// declaration, the root, one element or field per line, no attributes,
// comments after the root) into the same entries as the document reader.
// Anything else, and every doubt (other entities, control characters, a ">"
// in text, text that is not well-formed UTF-8, an element nested deeper than
// a field), makes read() return false: the document reader then decides.
// Within the layout the document holds exactly what the lines say: a field's
// text is its escaped text read back, empty when it is white space alone
// (the parser drops such text).
class LayoutReader
{
public:
    explicit LayoutReader(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    bool read(dbfields::ContentEntries &entries);

private:
    bool take(const char *text);
    bool takeName(QByteArray &name);
    // "<name>" and a line end, or "<name>" directly followed by text and
    // its end tag: which one is in `leaf`, the text in `value`.
    bool takeElement(QByteArray &name, bool &leaf, QString &value);
    bool takeText(QString &value);
    bool takeEndTag(const QByteArray &name);
    bool takeComment();
    // The field elements of an element written over several lines, up to
    // its end tag.
    template <typename SetField>
    bool takeFields(const QByteArray &block, SetField set);

    const char *m_p;
    const char *m_end;
};

bool LayoutReader::take(const char *text)
{
    const size_t length = std::strlen(text);
    if (size_t(m_end - m_p) < length || std::memcmp(m_p, text, length) != 0)
        return false;
    m_p += length;
    return true;
}

bool LayoutReader::takeName(QByteArray &name)
{
    const char *start = m_p;
    if (m_p == m_end || !isNameStart(*m_p))
        return false;
    while (m_p != m_end && isNameChar(*m_p))
        ++m_p;
    name = QByteArray::fromRawData(start, int(m_p - start));
    return true;
}

bool LayoutReader::takeText(QString &value)
{
    QString text;
    const char *run = m_p;
    const auto flush = [&]() { text += utf8Text(run, int(m_p - run)); };
    while (m_p != m_end && *m_p != '<') {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '&') {
            flush();
            static const struct {
                const char *entity;
                char character;
            } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto &e : entities) {
                if (take(e.entity)) {
                    text += QLatin1Char(e.character);
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
            run = m_p;
        } else if (c >= 0x80) {
            const int length = utf8Length(reinterpret_cast<const unsigned char *>(m_p), int(m_end - m_p));
            if (length == 0)
                return false;
            m_p += length;
        } else if (c == '>' || c == 0x7F || (c < 0x20 && c != '\t' && c != '\n')) {
            return false;
        } else {
            ++m_p;
        }
    }
    flush();
    value = isSpaceOnly(text) ? QString() : text;
    return true;
}

bool LayoutReader::takeEndTag(const QByteArray &name)
{
    QByteArray closing;
    return take("</") && takeName(closing) && closing == name && take(">\n");
}

bool LayoutReader::takeElement(QByteArray &name, bool &leaf, QString &value)
{
    if (!take("<") || !takeName(name) || !take(">"))
        return false;
    leaf = !take("\n");
    if (!leaf)
        return true;
    return takeText(value) && takeEndTag(name);
}

template <typename SetField>
bool LayoutReader::takeFields(const QByteArray &block, SetField set)
{
    for (;;) {
        if (m_end - m_p >= 2 && m_p[1] == '/')
            return takeEndTag(block);
        QByteArray name;
        bool leaf = false;
        QString value;
        if (!takeElement(name, leaf, value) || !leaf)
            return false;
        set(QString::fromLatin1(name), value);
    }
}

bool LayoutReader::takeComment()
{
    if (!take("<!--"))
        return false;
    const char *end = static_cast<const char *>(std::memchr(m_p, '>', size_t(m_end - m_p)));
    if (end == nullptr || end - m_p < 2)
        return false;
    const char *close = end - 2; // the "--" before ">"
    if (close[0] != '-' || close[1] != '-')
        return false;
    // Plain text, without "--" and not ending in "-".
    for (const char *q = m_p; q < close; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c < 0x20 || c >= 0x7F || (c == '-' && (q + 1 == close || q[1] == '-')))
            return false;
    }
    m_p = end + 1;
    return take("\n");
}

bool LayoutReader::read(dbfields::ContentEntries &entries)
{
    QByteArray root;
    if (!take(kDeclaration) || !take("<") || !takeName(root) || !take(">\n")
        || !dbfields::isContentRoot(QString::fromLatin1(root)))
        return false;
    entries.beginRoot();
    for (;;) {
        if (m_end - m_p >= 2 && m_p[1] == '/') {
            if (!takeEndTag(root))
                return false;
            break;
        }
        QByteArray name;
        bool leaf = false;
        QString value;
        if (!takeElement(name, leaf, value))
            return false;
        if (name == "NAME") {
            // A NAME with elements inside has no text.
            if (!leaf && !takeFields(name, [](const QString &, const QString &) {}))
                return false;
            entries.name(leaf ? value : QString());
        } else if (name == "KDM") {
            dbfields::EntryFields fields(entries.beginKdm(), dbfields::NameField::Kdm);
            if (!leaf && !takeFields(name, [&fields](const QString &field, const QString &v) { fields.set(field, v); }))
                return false;
            entries.endKdm();
        } else if (name == "CERT") {
            s_server_cert_prop_struct cert;
            const auto set = [&cert](const QString &field, const QString &v) {
                dbfields::setCertField(cert, field, v);
            };
            if (!leaf && !takeFields(name, set))
                return false;
            entries.cert(cert);
        } else if (!leaf && !takeFields(name, [](const QString &, const QString &) {})) {
            return false;
        }
    }
    entries.endRoot();
    while (m_p != m_end) {
        if (!takeComment())
            return false;
    }
    return true;
}

} // namespace

namespace dbfile {

bool readContentBytes(const QByteArray &bytes, DbKind kind, ContentRead mode, QList<s_kdm_srv_struct> &out,
                      QString *reason)
{
    out.clear();
    dbfields::ContentEntries laidOut(kind, mode);
    if (LayoutReader(bytes).read(laidOut)) {
        out = laidOut.take();
        return true;
    }
    QDomDocument document;
    if (!parseXmlBytes(bytes, document, reason))
        return false;
    out = readContent(document, kind, mode);
    return true;
}

} // namespace dbfile
