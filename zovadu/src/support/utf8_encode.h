// zovadu: one character written as its UTF-8 bytes, for the XML writers and
// the shown text of messages (internal).
#pragma once

namespace zovadu {

// Splits a character into its bytes: one byte below 128 (text bytes arrive
// as char values, possibly negative), otherwise UTF-8.
inline int encodeCharacter(int ch, unsigned char out[4])
{
    if (ch < 0x80) {
        out[0] = static_cast<unsigned char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return 4;
}

} // namespace zovadu
