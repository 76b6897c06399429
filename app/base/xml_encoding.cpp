#include "app/base/xml_encoding.h"

#include <QTextCodec>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kUtf8Mib = 106;
// The most bytes decoded at a time.
constexpr int kPartBytes = 64 * 1024;
// What the DOM builder decodes to find the XML declaration.
constexpr int kHeadBytes = 1024;

unsigned char byteAt(const QByteArray &bytes, int i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// The encoding the DOM builder starts with, from the first bytes.
int initialMib(const QByteArray &bytes)
{
    if (bytes.size() >= 4) {
        const unsigned char a = byteAt(bytes, 0), b = byteAt(bytes, 1), c = byteAt(bytes, 2), d = byteAt(bytes, 3);
        if ((a == 0 && b == 0 && c == 0xFE && d == 0xFF) || (a == 0xFF && b == 0xFE && c == 0 && d == 0))
            return 1017; // UTF-32 with its mark
        if (a == '<' && b == 0 && c == 0 && d == 0)
            return 1019; // UTF-32LE
        if (a == 0 && b == 0 && c == 0 && d == '<')
            return 1018; // UTF-32BE
    }
    if (bytes.size() >= 2) {
        const unsigned char a = byteAt(bytes, 0), b = byteAt(bytes, 1);
        if ((a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE))
            return 1015; // UTF-16 with its mark
        if (a == '<' && b == 0)
            return 1014; // UTF-16LE
        if (a == 0 && b == '<')
            return 1013; // UTF-16BE
    }
    return kUtf8Mib;
}

// The encoding named by an XML declaration at the very start of the text
// (after any byte-order mark), read as the DOM builder reads it: the first
// quoted word after "encoding" within the declaration.
QByteArray declaredEncoding(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (!text.startsWith(QLatin1String("<?xml")))
        return QByteArray();
    const int end = text.indexOf(QLatin1Char('>'));
    int at = text.indexOf(QLatin1String("encoding"));
    if (end < 0 || at < 0 || at >= end)
        return QByteArray();
    const auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    while (at < end && !isQuote(text[at]))
        ++at;
    int close = at + 1;
    while (close < end && !isQuote(text[close]))
        ++close;
    return at < end ? text.mid(at + 1, close - at - 1).toLatin1() : QByteArray();
}

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0.
int utf8SequenceLength(const unsigned char *p, qint64 left)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The offset of the first byte that is not part of valid UTF-8, or -1.
qint64 firstBadUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 i = 0;
    while (i < size) {
        // Runs of ASCII eight bytes at a time.
        std::uint64_t word = 0;
        while (i + 8 <= size && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ULL) == 0))
            i += 8;
        if (i >= size)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(p + i, size - i);
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}

// The line of the first bytes that `codec` cannot read, or 0. Decoded in
// parts of whole lines (a long line in parts of its own), so that few parts
// are decoded and the line is known from the first U+FFFD of the part.
int firstBadLine(QTextCodec *codec, const QByteArray &bytes)
{
    // The decoders the system takes from ICU put U+FFFD in place of bytes
    // they cannot read without counting them. In an encoding that has no
    // U+FFFD of its own, every one in the text stands for such bytes.
    const bool replacementMeansBad = !codec->canEncode(QChar(QChar::ReplacementCharacter));
    QTextCodec::ConverterState state;
    const char *data = bytes.constData();
    const int size = bytes.size();
    int lines = 1;
    for (int from = 0; from < size;) {
        const int span = std::min(size - from, kPartBytes);
        const auto *newline = static_cast<const char *>(::memrchr(data + from, '\n', size_t(span)));
        const int end = newline ? int(newline - data) + 1 : from + span;
        const QString part = codec->toUnicode(data + from, end - from, &state);
        const int replaced = part.indexOf(QChar(QChar::ReplacementCharacter));
        if (state.invalidChars > 0 || (replacementMeansBad && replaced >= 0))
            return lines + int(part.leftRef(replaced < 0 ? part.size() : replaced).count(QLatin1Char('\n')));
        lines += int(part.count(QLatin1Char('\n')));
        from = end;
    }
    // A sequence the end of the file cuts short.
    return state.remainingChars > 0 ? lines : 0;
}

} // namespace

XmlEncodingCheck checkXmlEncoding(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForMib(initialMib(bytes));
    const QByteArray declared = declaredEncoding(codec->toUnicode(bytes.left(kHeadBytes)));
    if (QTextCodec *named = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared))
        codec = named;

    XmlEncodingCheck check;
    check.encoding = QString::fromLatin1(codec->name());
    if (codec->mibEnum() != kUtf8Mib) {
        check.badLine = firstBadLine(codec, bytes);
        return check;
    }
    const qint64 bad = firstBadUtf8(bytes);
    if (bad >= 0)
        check.badLine = 1 + int(std::count(bytes.constData(), bytes.constData() + bad, '\n'));
    return check;
}
