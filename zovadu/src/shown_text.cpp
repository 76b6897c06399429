// Texts taken from a document, escaped so that a message that quotes them
// shows them as they stand.
#include "shown_text.h"

#include "dci_xml_private.h"
#include "dci_xml_read.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace zovadu {

namespace {

constexpr char kCutMark[] = "...";

// Characters that change how the text around them is shown, or that show
// as nothing: controls, line and paragraph separators, the bidirectional
// formatting characters (the marks, embeddings, overrides and isolates),
// the zero-width space and joiners, the byte-order mark and the tag
// characters.
bool isHidden(int c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F)
           || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF
           || (c >= 0xE0000 && c <= 0xE007F);
}

} // namespace

std::string shownText(std::string_view text, char quote, size_t max) noexcept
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
            else if (c == '\\' || (quote != '\0' && c == static_cast<unsigned char>(quote)))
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

std::string shownText(const char *text, char quote, size_t max) noexcept
{
    return shownText(std::string_view(text != nullptr ? text : ""), quote, max);
}

std::string shownCharacter(int c, char quote) noexcept
{
    if (c < 0)
        return shownText(std::string_view(), quote);
    unsigned char utf8[4];
    const int length = dci_xml_detail::encodeCharacter(c, utf8);
    return shownText(std::string_view(reinterpret_cast<const char *>(utf8), static_cast<size_t>(length)), quote);
}

} // namespace zovadu
