/*
 * Encodes bytes as standard base64 and decodes base64 back to bytes, with white space allowed
 * anywhere in the text. The encoder and both C decoders share the alphabet and the space-skipping
 * helpers. dci_base64_decode stops after the first padded group and will not write past the
 * caller's capacity. dci_base64_decode_all ends at the first character outside the alphabet.
 * isWellFormed checks the layout XML signatures use, and sameBytes decodes two well-formed texts
 * through dci_base64_decode and compares the bytes.
 */
#include <zovadu/dci_base64.h>
#include "dci_base64_private.h"

#include "zovadu_ossl.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using zovadu::base64Value;
using zovadu::isBase64Space;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Stops at the terminator as well as at the first non-space character, so the result always points
// inside the text.
const char *skipSpace(const char *p)
{
    while (*p && isBase64Space(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

/* Takes the next significant character (0 at the end of the text). */
unsigned char nextChar(const char *&p)
{
    p = skipSpace(p);
    unsigned char c = static_cast<unsigned char>(*p);
    // The terminator is not passed over, so calls at the end of the text keep returning 0 instead
    // of reading past it.
    if (c)
        ++p;
    return c;
}

} // namespace

bool dci_base64_detail::isWellFormed(const char *text)
{
    if (text == nullptr)
        return false;
    size_t count = 0;
    size_t padding = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isBase64Space(c))
            continue;
        // Each '=' counts toward the group length, but any alphabet character after one fails the
        // text, so padding can only close it: "QQ==" passes with count 4 and padding 2, while
        // "QQ=A" fails at the 'A'.
        if (c == '=') {
            ++padding;
        } else if (padding > 0 || base64Value(c) < 0) {
            return false;
        }
        ++count;
    }
    return count % 4 == 0 && padding <= 2;
}

bool dci_base64_detail::sameBytes(const char *a, const char *b)
{
    if (!isWellFormed(a) || !isWellFormed(b))
        return false;
    auto decoded = [](const char *text, std::string &out) {
        // Three bytes per four characters plus three spare, so the decoder's room check never
        // fails for a well-formed text, and white space only enlarges the estimate: "QUJD" gets
        // room for 6 bytes and decodes to 3.
        const size_t capacity = std::strlen(text) / 4 * 3 + 3;
        out.resize(capacity);
        int count = 0;
        if (capacity > INT_MAX
            || dci_base64_decode(reinterpret_cast<unsigned char *>(&out[0]), &count, text, static_cast<int>(capacity))
                   != 0)
            return false;
        out.resize(static_cast<size_t>(count));
        return true;
    };
    std::string x;
    std::string y;
    return decoded(a, x) && decoded(b, y) && x == y;
}

extern "C" {

char *dci_base64_encode(const unsigned char *data, int count)
{
    // An empty or missing input still gives a heap text holding only the terminator, NULL only
    // when that allocation fails, so callers free the result in every case.
    if (count <= 0 || !data) {
        char *empty = static_cast<char *>(std::malloc(1));
        if (empty)
            empty[0] = 0;
        return empty;
    }
    const size_t n = static_cast<size_t>(count);
    // Four characters per started group of three bytes, plus the terminator: 4 input bytes need (4
    // + 2) / 3 * 4 + 1 = 9.
    const size_t size = (n + 2) / 3 * 4 + 1;
    char *text = static_cast<char *>(std::malloc(size));
    if (!text)
        return nullptr;
    char *o = text;
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=". The
    // single byte 0x41 becomes 0x410000, whose top two 6-bit fields are both 16, so it encodes as
    // "QQ==".
    const size_t rest = n - i;
    if (rest == 1) {
        const unsigned v = unsigned(data[i]) << 16;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (rest == 2) {
        const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    *o = 0;
    return text;
}

int dci_base64_decode(unsigned char *out, int *count, const char *text, int capacity)
{
    // The output starts as an empty text and the count as zero, so both are defined even when the
    // call fails later.
    if (capacity != 0 && out)
        out[0] = 0;
    if (count)
        *count = 0;
    if (!text)
        return 0;
    if (capacity < 0)
        capacity = 0;
    int written = 0;
    const char *p = text;
    for (;;) {
        p = skipSpace(p);
        if (!*p)
            break;
        const int a = base64Value(nextChar(p));
        const int b = base64Value(nextChar(p));
        if (a < 0 || b < 0)
            return -1;
        // A third or fourth character outside the alphabet, such as '=', or the end of the text
        // marks the final group. Without c the group gives one byte, without d two, and decoding
        // ends after it, so nothing after the padding is read.
        const int c = base64Value(nextChar(p));
        int d = -1;
        if (c >= 0)
            d = base64Value(nextChar(p));
        const int bytes = c < 0 ? 1 : (d < 0 ? 2 : 3);
        // A group is written only when all its bytes fit. On -1 the bytes of earlier groups stay
        // in out, but *count stays 0.
        if (capacity - written < bytes || !out)
            return -1;
        const unsigned v =
            (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c < 0 ? 0 : c) << 6) | unsigned(d < 0 ? 0 : d);
        out[written++] = static_cast<unsigned char>(v >> 16);
        if (bytes >= 2)
            out[written++] = static_cast<unsigned char>(v >> 8);
        if (bytes == 3)
            out[written++] = static_cast<unsigned char>(v);
        if (bytes < 3)
            break;
    }
    if (count)
        *count = written;
    // The terminator is added only when room is left, so a result that exactly fills capacity ends
    // without one.
    if (written < capacity)
        out[written] = 0;
    return 0;
}

int dci_base64_decode_all(unsigned char *out, int *count, const char *text)
{
    // Unlike dci_base64_decode, this takes no capacity, writes three bytes for every group
    // including a short last one, and ends quietly at a character outside the alphabet instead of
    // failing.
    out[0] = 0;
    int decoded = 0;
    size_t pos = 0;
    const char *p = text ? text : "";
    for (;;) {
        p = skipSpace(p);
        if (!*p)
            break;
        const int a = base64Value(static_cast<unsigned char>(*p));
        if (a < 0)
            break;
        ++p;
        unsigned v = unsigned(a) << 18;
        bool last = false;
        // The group's other three characters are read one by one. The first one outside the
        // alphabet ends decoding after this group, and the bits it would have filled stay zero.
        for (int k = 1; k < 4; ++k) {
            const char *save = p;
            const int x = base64Value(nextChar(p));
            if (x < 0) {
                p = save; /* the character that does not belong is not taken */
                last = true;
                break;
            }
            v |= unsigned(x) << (18 - 6 * k);
            ++decoded;
        }
        out[pos++] = static_cast<unsigned char>(v >> 16);
        out[pos++] = static_cast<unsigned char>(v >> 8);
        out[pos++] = static_cast<unsigned char>(v);
        if (last)
            break;
    }
    out[pos] = 0;
    if (count)
        *count = decoded;
    return 0;
}

} /* extern "C" */
