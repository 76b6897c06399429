// Feeds arbitrary bytes to the KDM reader and the KDM test of a text, then
// to the KDM checks and the accessors of what the reader accepts.
#include "dbkdm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Zero bytes after the input end it as text: a zero byte for UTF-8, a
    // zero code unit for UTF-16 whichever the parity of the size.
    std::string text(reinterpret_cast<const char *>(data), size);
    text.append(2, '\0');
    dbkdm_sniff_string(text.c_str(), static_cast<int>(size));
    dbkdm *kdm = dbkdm_new();
    dbcheck_list *results = dbcheck_list_new();
    if (dbkdm_load_string(kdm, text.c_str()) == 0) {
        dbkdm_check(kdm, results);
        dbkdm_check_keys(kdm, results);
        dbkdm_check_chain(kdm, nullptr, nullptr, nullptr, results);
        char buffer[64];
        dbkdm_copy_recipient_cn(kdm, buffer, sizeof buffer);
        dbkdm_copy_cpl_urn(kdm, buffer, sizeof buffer);
        for (int i = 0; i < dbkdm_get_device_count(kdm); ++i)
            std::free(dbkdm_get_device_text(kdm, i));
    }
    dbcheck_list_free(results);
    dbkdm_free(kdm);
    return 0;
}
