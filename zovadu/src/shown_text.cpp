// Texts taken from a document, escaped so that a message that quotes them
// shows them as they stand.
#include "shown_text.h"

#include <cstdio>
#include <new>

namespace zovadu {

namespace {

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The code point of the well-formed UTF-8 sequence at `text[at]` and its
// length; kNotUtf8 for a byte that starts none (overlong forms, surrogates
// and values above U+10FFFF included).
char32_t decodeAt(std::string_view text, size_t at, size_t &length)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t count;
    char32_t c;
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
        count = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return kNotUtf8;
    }
    if (text.size() - at < count)
        return kNotUtf8;
    for (size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return kNotUtf8;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kNotUtf8;
    length = count;
    return c;
}

// Characters that change how the text around them is shown: controls,
// line and paragraph separators, and the bidirectional formatting
// characters (the marks, embeddings, overrides and isolates).
bool isHidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
           || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string shownText(std::string_view text, char quote) noexcept
{
    try {
        std::string out;
        out.reserve(text.size());
        char escape[16];
        for (size_t at = 0; at < text.size();) {
            size_t length;
            const char32_t c = decodeAt(text, at, length);
            if (c == kNotUtf8) {
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[at]));
                out += escape;
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (isHidden(c)) {
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
                out += escape;
            } else if (c == '\\' || (quote != '\0' && c == static_cast<unsigned char>(quote))) {
                out += '\\';
                out += static_cast<char>(c);
            } else {
                out.append(text, at, length);
            }
            at += length;
        }
        return out;
    } catch (const std::bad_alloc &) {
        return std::string(1, '?');
    }
}

std::string shownText(const char *text, char quote) noexcept
{
    return shownText(std::string_view(text != nullptr ? text : ""), quote);
}

std::string shownCharacter(int c, char quote) noexcept
{
    char utf8[4];
    size_t length = 0;
    if (c >= 0x10000) {
        utf8[length++] = static_cast<char>(0xF0 | (c >> 18));
        utf8[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0x800) {
        utf8[length++] = static_cast<char>(0xE0 | (c >> 12));
        utf8[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0x80) {
        utf8[length++] = static_cast<char>(0xC0 | (c >> 6));
        utf8[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0) {
        utf8[length++] = static_cast<char>(c);
    }
    return shownText(std::string_view(utf8, length), quote);
}

} // namespace zovadu
