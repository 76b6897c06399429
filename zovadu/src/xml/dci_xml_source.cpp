// Character sources of the XML reader: zero-terminated text (a zero byte
// ends UTF-8, a zero code unit UTF-16), FILE and file descriptor, each
// decoding UTF-8 or UTF-16 (chosen by a byte-order mark at the very start)
// into code points.
#include <zovadu/dci_xml_read.h>

#include <cerrno>
#include <unistd.h>

namespace {

const int kEnd = -1;
const int kByteOrderMark = 0xFEFF;

int invalid(int *encoding)
{
    *encoding = DCI_XML_ENCODING_INVALID;
    return kEnd;
}

bool isScalarValue(int cp)
{
    return cp >= 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes one UTF-8 sequence whose lead byte is `lead`; `next` yields the
// following bytes (kEnd at the end of input).
template <typename NextByte>
int decodeUtf8(int lead, NextByte next, int *encoding)
{
    if (lead < 0x80)
        return lead;
    int count;
    int cp;
    int minimum;
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return invalid(encoding);
    }
    for (int i = 0; i < count; ++i) {
        const int byte = next();
        if (byte == kEnd || (byte & 0xC0) != 0x80)
            return invalid(encoding);
        cp = (cp << 6) | (byte & 0x3F);
    }
    if (cp < minimum || !isScalarValue(cp))
        return invalid(encoding);
    return cp;
}

// Reads one UTF-16 code point (a unit or a surrogate pair).
template <typename NextByte>
int decodeUtf16(NextByte next, int *encoding)
{
    const bool bigEndian = *encoding == DCI_XML_ENCODING_UTF16BE;
    auto unit = [&](bool first) {
        const int a = next();
        if (a == kEnd)
            return first ? kEnd : invalid(encoding);
        const int b = next();
        if (b == kEnd)
            return invalid(encoding);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    const int high = unit(true);
    if (high == kEnd)
        return kEnd;
    if (high >= 0xDC00 && high <= 0xDFFF)
        return invalid(encoding);
    if (high < 0xD800 || high > 0xDBFF)
        return high;
    const int low = unit(false);
    if (low == kEnd || low < 0xDC00 || low > 0xDFFF)
        return invalid(encoding);
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The shared decoder over a byte fetcher `next`. In the start state a
// byte-order mark is taken: EF BB BF (UTF-8), FF FE or FE FF (UTF-16).
template <typename NextByte>
int decode(NextByte next, int *encoding)
{
    switch (*encoding) {
    case DCI_XML_ENCODING_UTF16BE:
    case DCI_XML_ENCODING_UTF16LE: return decodeUtf16(next, encoding);
    case DCI_XML_ENCODING_UTF8: {
        const int lead = next();
        return lead == kEnd ? kEnd : decodeUtf8(lead, next, encoding);
    }
    case DCI_XML_ENCODING_START: {
        const int lead = next();
        if (lead == kEnd)
            return kEnd;
        if (lead == 0xFF || lead == 0xFE) {
            const int second = next();
            if (lead == 0xFF && second == 0xFE)
                *encoding = DCI_XML_ENCODING_UTF16LE;
            else if (lead == 0xFE && second == 0xFF)
                *encoding = DCI_XML_ENCODING_UTF16BE;
            else
                return invalid(encoding);
            return decodeUtf16(next, encoding);
        }
        *encoding = DCI_XML_ENCODING_UTF8;
        const int cp = decodeUtf8(lead, next, encoding);
        if (cp != kByteOrderMark)
            return cp;
        const int after = next();
        return after == kEnd ? kEnd : decodeUtf8(after, next, encoding);
    }
    default: return kEnd;
    }
}

} // namespace

extern "C" {

int dci_xml_string_getc(void *source, int *encoding)
{
    auto **text = static_cast<const unsigned char **>(source);
    if (*text == nullptr)
        return kEnd;
    const unsigned char *start = *text;
    if (*encoding == DCI_XML_ENCODING_START
        && ((start[0] == 0xFF && start[1] == 0xFE) || (start[0] == 0xFE && start[1] == 0xFF))) {
        *encoding = start[0] == 0xFF ? DCI_XML_ENCODING_UTF16LE : DCI_XML_ENCODING_UTF16BE;
        *text += 2;
    }
    if (*encoding == DCI_XML_ENCODING_UTF16BE || *encoding == DCI_XML_ENCODING_UTF16LE) {
        // A UTF-16 text holds zero bytes; it ends at its first zero code
        // unit, which is never passed.
        bool unitStart = true;
        auto next = [text, &unitStart]() -> int {
            if (unitStart && (*text)[0] == 0 && (*text)[1] == 0)
                return kEnd;
            unitStart = !unitStart;
            return *(*text)++;
        };
        return decodeUtf16(next, encoding);
    }
    // Any other text ends at its first zero byte, which is never passed.
    auto next = [text]() -> int {
        if (**text == 0)
            return kEnd;
        return *(*text)++;
    };
    return decode(next, encoding);
}

int dci_xml_file_getc(void *source, int *encoding)
{
    FILE *fp = static_cast<FILE *>(source);
    auto next = [fp]() -> int {
        const int c = getc(fp);
        return c == EOF ? kEnd : c;
    };
    return decode(next, encoding);
}

int dci_xml_fd_getc(void *source, int *encoding)
{
    auto *state = static_cast<dci_xml_fd_source *>(source);
    auto next = [state]() -> int {
        if (state->current >= state->end) {
            ssize_t n;
            do {
                n = read(state->fd, state->buffer, sizeof state->buffer);
            } while (n < 0 && (errno == EINTR || errno == EAGAIN));
            if (n <= 0)
                return kEnd;
            state->current = state->buffer;
            state->end = state->buffer + n;
        }
        return *state->current++;
    };
    return decode(next, encoding);
}

} // extern "C"
