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

// Counts the line ends in a text of code units `Unit` (bytes or UTF-16):
// CR LF, CR and LF each end a line. `afterCr` says that the text before
// ended with CR (so that a LF first belongs to it), and is left so for the
// text after.
template <typename Unit>
int lineEnds(const Unit *p, qint64 size, bool &afterCr)
{
    int ends = 0;
    for (qint64 i = 0; i < size; ++i) {
        const unsigned c = p[i];
        if (c == '\r' || (c == '\n' && !afterCr))
            ++ends;
        afterCr = c == '\r';
    }
    return ends;
}

// The line of the offset `at` in 8-bit text.
int lineAt(const QByteArray &bytes, qint64 at)
{
    bool afterCr = false;
    return 1 + lineEnds(reinterpret_cast<const unsigned char *>(bytes.constData()), at, afterCr);
}

// Where a text first goes wrong, and how.
struct Fault {
    qint64 at = -1;          // -1: nowhere
    bool notAllowed = false; // a character XML does not allow, not bad bytes
    ushort character = 0;
};

// The first bytes that are not valid UTF-8, or the first U+FFFE or U+FFFF.
Fault firstBadUtf8(const QByteArray &bytes)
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
            return {i, false, 0};
        if (length == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE)
            return {i, true, ushort(0xFFC0 | (p[i + 2] & 0x3F))};
        i += length;
    }
    return {};
}

// The first place in decoded text that stands for bytes the decoder could
// not read without counting them: a surrogate without its partner (UTF-16
// and UTF-32 decoders keep it, the DOM builder drops it), or a U+FFFE or
// U+FFFF, which XML does not allow. `pendingHigh` carries a high surrogate
// that ended the text before.
Fault firstBadCharacter(const QString &text, bool &pendingHigh)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        const bool high = QChar::isHighSurrogate(c);
        const bool low = QChar::isLowSurrogate(c);
        if ((pendingHigh && !low) || (!pendingHigh && low))
            return {qint64(pendingHigh && i > 0 ? i - 1 : i), false, 0};
        pendingHigh = high;
        if (c == 0xFFFE || c == 0xFFFF)
            return {i, true, c};
    }
    return {};
}

QString notAllowedText(ushort character)
{
    return QStringLiteral("the character U+%1, which XML does not allow")
        .arg(QString::number(character, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

bool isUnicodeFamily(int mib)
{
    return mib == 1013 || mib == 1014 || mib == 1015 || (mib >= 1017 && mib <= 1019);
}

// The first bytes that `codec` cannot read, or the first character XML
// does not allow, with its line. Decoded in parts of whole lines (a long
// line in parts of its own), so that few parts are decoded and the line is
// known from the part.
XmlEncodingCheck firstFault(QTextCodec *codec, const QByteArray &bytes)
{
    // The decoders the system takes from ICU put U+FFFD in place of bytes
    // they cannot read without counting them. In an encoding that has no
    // U+FFFD of its own, every one in the text stands for such bytes; in
    // one that has (GB18030), a U+FFFD whose bytes are not those of U+FFFD
    // does, and the text encoded again differs from the bytes.
    const bool replacementMeansBad = !codec->canEncode(QChar(QChar::ReplacementCharacter));
    const bool checkByEncoding = !replacementMeansBad && !isUnicodeFamily(codec->mibEnum());
    QTextCodec::ConverterState state;
    const char *data = bytes.constData();
    const int size = bytes.size();
    int lines = 1;
    bool afterCr = false;
    bool pendingHigh = false;
    bool wholeLines = true; // the part starts at the start of a line
    XmlEncodingCheck check;
    for (int from = 0; from < size;) {
        const int span = std::min(size - from, kPartBytes);
        const auto *newline = static_cast<const char *>(::memrchr(data + from, '\n', size_t(span)));
        const int end = newline ? int(newline - data) + 1 : from + span;
        const QString part = codec->toUnicode(data + from, end - from, &state);
        const int replaced = part.indexOf(QChar(QChar::ReplacementCharacter));
        Fault fault;
        if (state.invalidChars > 0 || (replacementMeansBad && replaced >= 0))
            fault.at = replaced < 0 ? part.size() : replaced;
        bool highBefore = pendingHigh;
        const Fault character = firstBadCharacter(part, highBefore);
        pendingHigh = highBefore;
        if (character.at >= 0 && (fault.at < 0 || character.at < fault.at))
            fault = character;
        if (fault.at < 0 && checkByEncoding && replaced >= 0) {
            const QByteArray again = codec->fromUnicode(part);
            if (again != QByteArray::fromRawData(data + from, end - from)) {
                // Where the parts hold whole lines, the bytes tell the line;
                // otherwise the first U+FFFD stands for it.
                if (wholeLines && newline) {
                    int differ = 0;
                    while (differ < again.size() && differ < end - from && again.at(differ) == data[from + differ])
                        ++differ;
                    bool cr = afterCr;
                    check.badLine = lines + lineEnds(reinterpret_cast<const unsigned char *>(data + from), differ, cr);
                    return check;
                }
                fault.at = replaced;
            }
        }
        if (fault.at >= 0) {
            check.badLine = lines + lineEnds(part.utf16(), fault.at, afterCr);
            if (fault.notAllowed)
                check.problem = notAllowedText(fault.character);
            return check;
        }
        lines += lineEnds(part.utf16(), part.size(), afterCr);
        wholeLines = newline != nullptr;
        from = end;
    }
    // A sequence the end of the file cuts short, or a high surrogate last.
    if (state.remainingChars > 0 || pendingHigh)
        check.badLine = lines;
    return check;
}

} // namespace

XmlEncodingCheck checkXmlEncoding(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForMib(initialMib(bytes));
    const QByteArray declared = declaredEncoding(codec->toUnicode(bytes.left(kHeadBytes)));
    QTextCodec *named = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared);
    if (named)
        codec = named;

    XmlEncodingCheck check;
    check.encoding = QString::fromLatin1(codec->name());
    if (codec->mibEnum() != kUtf8Mib) {
        check = firstFault(codec, bytes);
        check.encoding = QString::fromLatin1(codec->name());
    } else {
        const Fault fault = firstBadUtf8(bytes);
        if (fault.at >= 0) {
            check.badLine = lineAt(bytes, fault.at);
            if (fault.notAllowed)
                check.problem = notAllowedText(fault.character);
        }
    }
    if (check.badLine > 0 && check.problem.isEmpty()) {
        check.problem = QStringLiteral("bytes not valid in %1").arg(check.encoding);
        // The declaration named an encoding the system does not know, and
        // the bytes were read in another one.
        if (!declared.isEmpty() && !named)
            check.problem +=
                QStringLiteral(" (the declared encoding \"%1\" is not known)").arg(QString::fromLatin1(declared));
    }
    return check;
}
