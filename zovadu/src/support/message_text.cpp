// Texts taken from a document, escaped so that a message that quotes them
// shows them as they stand.
#include <zovadu/cxx/message_text.h>

#include "utf8_encode.h"

#include <zovadu/dci_xml_read.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace zovadu {

namespace {

constexpr char kCutMark[] = "...";

// The format characters (general category Cf) of Unicode 15.0, as ICU 72
// gives them, in ranges: they change how the text around them is shown
// (the bidirectional marks, embeddings, overrides and isolates, the joiners)
// or show as nothing (the soft hyphen, the zero-width space, the word
// joiner and invisible operators, the byte-order mark, the tag characters,
// the interlinear annotation marks, ...).
struct Range {
    int first;
    int last;
};
const Range kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool isFormatCharacter(int c)
{
    for (const Range &r : kFormatCharacters) {
        if (c < r.first)
            return false;
        if (c <= r.last)
            return true;
    }
    return false;
}

// Characters a message shows as escapes besides the backslash: controls
// (C0, DEL and C1), the line and paragraph separators, every format
// character, and the whole block of the tag characters.
bool isHidden(int c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isFormatCharacter(c)
           || (c >= 0xE0000 && c <= 0xE007F);
}

} // namespace

std::string shownText(std::string_view text, char quote, size_t max, Backslash backslash) noexcept
{
    try {
        // The reader's own decoder, held to UTF-8, over a copy that ends
        // with a zero byte as it expects. Every byte shows as one or more,
        // so no character that can be shown starts past `max`; the copy
        // holds the longest one starting there.
        const std::string whole(text.substr(0, max + 4));
        std::string out;
        char piece[16];
        for (size_t at = 0; at < whole.size();) {
            const char *next = whole.c_str() + at;
            int encoding = DCI_XML_ENCODING_UTF8;
            const int c = whole[at] != '\0' ? dci_xml_string_getc(&next, &encoding) : 0;
            const size_t length = c > 0 ? static_cast<size_t>(next - whole.c_str()) - at : 1;
            if (encoding == DCI_XML_ENCODING_INVALID)
                std::snprintf(piece, sizeof piece, "\\x%02X", static_cast<unsigned char>(whole[at]));
            else if (c == '\n')
                std::snprintf(piece, sizeof piece, "\\n");
            else if (c == '\r')
                std::snprintf(piece, sizeof piece, "\\r");
            else if (c == '\t')
                std::snprintf(piece, sizeof piece, "\\t");
            else if (isHidden(c) && c > 0xFFFF)
                std::snprintf(piece, sizeof piece, "\\U%08X", static_cast<unsigned>(c));
            else if (isHidden(c))
                std::snprintf(piece, sizeof piece, "\\u%04X", static_cast<unsigned>(c));
            else if ((c == '\\' && backslash == Backslash::Escaped)
                     || (quote != '\0' && c == static_cast<unsigned char>(quote)))
                std::snprintf(piece, sizeof piece, "\\%c", c);
            else
                std::snprintf(piece, sizeof piece, "%.*s", static_cast<int>(length), whole.c_str() + at);
            if (out.size() + std::strlen(piece) > max) {
                out += kCutMark;
                break;
            }
            out += piece;
            at += length;
        }
        return out;
    } catch (const std::bad_alloc &) {
        return std::string(1, '?');
    }
}

std::string shownText(const char *text, char quote, size_t max, Backslash backslash) noexcept
{
    return shownText(std::string_view(text != nullptr ? text : ""), quote, max, backslash);
}

std::string shownCharacter(int c, char quote) noexcept
{
    if (c < 0)
        return shownText(std::string_view(), quote);
    unsigned char utf8[4];
    const int length = encodeCharacter(c, utf8);
    return shownText(std::string_view(reinterpret_cast<const char *>(utf8), static_cast<size_t>(length)), quote);
}

} // namespace zovadu
