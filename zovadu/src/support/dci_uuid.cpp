/*
 * Reads, checks, writes and generates 16-byte UUIDs in hex and "urn:uuid:" form. dci_uuid_from_hex
 * is the lenient reader and skips characters that are not hex digits. dci_uuid_validate and
 * dci_uuid_parse take only the dashed layout. The formatting functions write lowercase hex after
 * the URN prefix, into a caller's buffer or the shared g_static_urn. dci_uuid_normalize_urn
 * validates, reads and rewrites the same text in place.
 */
#include <zovadu/dci_uuid.h>

#include <zovadu/cxx/message_text.h>
#include "zovadu_ossl.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>

namespace {

char g_static_urn[64];

// The prefix length without the terminator.
const size_t kPrefixLen = sizeof(DCI_UUID_URN_PREFIX) - 1;

} // namespace

extern "C" {

int dci_uuid_from_hex(unsigned char *out, const char *text, int n)
{
    if (out == nullptr || text == nullptr || n < 0)
        return -1;
    const char *p = text;
    if (std::strncmp(p, DCI_UUID_URN_PREFIX, kPrefixLen) == 0)
        p += kPrefixLen;
    int count = 0;
    while (count < n) {
        // Characters that are not hex digits are skipped only before a pair, so dashes between
        // groups are passed over.
        while (*p != '\0' && zovadu::hexValue(*p) < 0)
            ++p;
        // When the text runs out early, the number of bytes read so far is returned, smaller than
        // n, rather than an error.
        if (*p == '\0')
            return count;
        const int high = zovadu::hexValue(*p);
        const int low = zovadu::hexValue(p[1]);
        // Both digits of a pair must be adjacent: "a-b" fails at the '-', while "ab-cd" reads two
        // bytes.
        if (low < 0) {
            std::fprintf(stderr, "invalid char '%s' for string '%s'\n", zovadu::shownText(p + 1, '\'').c_str(),
                         zovadu::shownText(text, '\'').c_str());
            return -1;
        }
        out[count++] = static_cast<unsigned char>(high * 16 + low);
        p += 2;
    }
    return n;
}

int dci_uuid_from_urn(unsigned char out[16], const char *text)
{
    return dci_uuid_from_hex(out, text, 16);
}

int dci_uuid_validate(const char *text)
{
    if (text == nullptr || std::strlen(text) != DCI_UUID_TEXT_LEN)
        return -1;
    for (size_t i = 0; i < DCI_UUID_TEXT_LEN; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : zovadu::hexValue(text[i]) < 0)
            return -1;
    }
    return 0;
}

unsigned char *dci_uuid_parse(unsigned char out[16], const char *text)
{
    if (out == nullptr || dci_uuid_validate(text) != 0)
        return nullptr;
    static const int groups[5] = {4, 2, 2, 2, 6};
    const char *p = text;
    int k = 0;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < groups[g]; ++i, p += 2)
            out[k++] = static_cast<unsigned char>(zovadu::hexValue(p[0]) * 16 + zovadu::hexValue(p[1]));
        ++p; /* the '-' (or the terminator after the last group) */
    }
    return out;
}

int dci_uuid_format_urn(char *buffer, const unsigned char u[16])
{
    return std::snprintf(buffer, DCI_UUID_URN_SIZE,
                         "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u[0], u[1],
                         u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
}

char *dci_uuid_to_urn(char *buffer, const unsigned char uuid[16])
{
    dci_uuid_format_urn(buffer, uuid);
    return buffer;
}

const char *dci_uuid_to_urn_static(const unsigned char uuid[16])
{
    // Every call overwrites g_static_urn, so a pointer from an earlier call then shows the newest
    // URN.
    return dci_uuid_to_urn(g_static_urn, uuid);
}

unsigned char *dci_uuid_generate(unsigned char out[16])
{
    uuid_t u;
    uuid_generate(u);
    std::memcpy(out, u, 16);
    // Whatever uuid_generate produced, the version nibble is forced to 4 and the two top variant
    // bits to binary 10.
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80);
    return out;
}

char *dci_uuid_normalize_urn(char *text)
{
    if (text == nullptr || std::strncmp(text, DCI_UUID_URN_PREFIX, kPrefixLen) != 0
        || dci_uuid_validate(text + kPrefixLen) != 0)
        return nullptr;
    unsigned char bytes[16];
    // The prefix was already checked, and dci_uuid_from_hex skips it again. Rewriting the same
    // text then changes only the case: uppercase hex digits come back lowercase.
    if (dci_uuid_from_hex(bytes, text, 16) != 16)
        return nullptr;
    dci_uuid_to_urn(text, bytes);
    return text;
}

} /* extern "C" */
