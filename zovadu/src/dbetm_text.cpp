// What the ETM and KDM writers check in the texts they put into a document:
// well-formed UTF-8 of characters XML 1.0 allows, comments without "--", and
// the certificates' true serial numbers.
#include "dbetm.h"
#include "dbetm_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XML 1.0's Char production.
bool xmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the UTF-8 sequence at `p`; its length, or 0 when it is cut short,
// overlong, a surrogate or beyond U+10FFFF.
size_t decode(const unsigned char *p, uint32_t &c)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t length;
    uint32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!continuation(p[i])) // also stops at the terminating NUL
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace zovadu {

bool writableText(dbetm *etm, const char *text, const char *field)
{
    if (text == nullptr)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != '\0') {
        uint32_t c = 0;
        const size_t length = decode(p, c);
        if (length == 0) {
            dbetm_set_error(etm, "invalid UTF-8 in the %s", field);
            return false;
        }
        if (!xmlChar(c)) {
            dbetm_set_error(etm, "invalid character U+%04X in the %s", static_cast<unsigned>(c), field);
            return false;
        }
        p += length;
    }
    return true;
}

bool writableComment(dbetm *etm, const char *text, const char *field, bool closedRightAfter)
{
    if (text == nullptr)
        return true;
    if (!writableText(etm, text, field))
        return false;
    if (std::strstr(text, "--") != nullptr) {
        dbetm_set_error(etm, "%s text holds --", field);
        return false;
    }
    const size_t length = std::strlen(text);
    if (closedRightAfter && length > 0 && text[length - 1] == '-') {
        dbetm_set_error(etm, "%s text ends with -", field);
        return false;
    }
    return true;
}

std::string serialText(const dbcert *cert)
{
    const std::unique_ptr<char, decltype(&std::free)> text(dbcert_serial_text(cert), &std::free);
    return text ? std::string(text.get()) : std::string();
}

} // namespace zovadu
