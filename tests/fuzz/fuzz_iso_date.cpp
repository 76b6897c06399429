// Feeds arbitrary text to the security library's date and UUID readers.
#include "dci_date.h"
#include "dci_uuid.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that reads past the terminator are caught.
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (text == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(text, data, size);
    text[size] = '\0';

    dci_date d;
    if (dci_date_parse(text, &d) == 0) {
        // A date normalises to exactly 25 characters, or (an offset of 100
        // hours or more) is refused with the buffer untouched.
        char *out = static_cast<char *>(std::malloc(DCI_DATE_BUFFER_SIZE));
        out[0] = '\0';
        if (dci_date_normalize(text, out) == 0 ? std::strlen(out) != DCI_DATE_TEXT_LEN : out[0] != '\0')
            std::abort();
        std::free(out);
        const int64_t t64 = dci_date_to_time64(text);
        const time_t t = dci_date_to_time(text);
        char buf[DCI_DATE_BUFFER_SIZE];
        if (t64 >= 0 && dci_date_format64(t64, buf, d.offset) != nullptr && std::strlen(buf) != DCI_DATE_TEXT_LEN)
            std::abort();
        if (t >= 0 && dci_date_format(t, buf, d.offset) != nullptr && std::strlen(buf) != DCI_DATE_TEXT_LEN)
            std::abort();
    }

    unsigned char bytes[16];
    // Diagnostics of broken digit pairs are expected; keep them off the console.
    FILE *saved = stderr;
    static FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull != nullptr)
        stderr = devnull;
    dci_uuid_from_urn(bytes, text);
    stderr = saved;
    if (dci_uuid_parse(bytes, text) != nullptr) {
        char urn[DCI_UUID_URN_SIZE];
        unsigned char back[16];
        dci_uuid_to_urn(urn, bytes);
        if (dci_uuid_from_urn(back, urn) != 16 || std::memcmp(back, bytes, 16) != 0)
            std::abort();
    }
    if (size <= 64) {
        char *copy = static_cast<char *>(std::malloc(DCI_UUID_URN_SIZE > size + 1 ? DCI_UUID_URN_SIZE : size + 1));
        std::memcpy(copy, text, size + 1);
        dci_uuid_normalize_urn(copy);
        std::free(copy);
    }
    std::free(text);
    return 0;
}
