// Feeds arbitrary bytes to the ETM reader as a document, then to every check
// and to the copy of what it accepts.
#include "dbetm.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Zero bytes after the input end it as text: a zero byte for UTF-8, a
    // zero code unit for UTF-16 whichever the parity of the size.
    std::string text(reinterpret_cast<const char *>(data), size);
    text.append(2, '\0');
    dbetm *etm = dbetm_new();
    dbcheck_list *results = dbcheck_list_new();
    if (dbetm_load_string(etm, text.c_str()) == 0) {
        dbetm_check(etm, results);
        dbetm_check_chain(etm, etm->chain, etm->chain, etm->chain, results);
        if (dbetm *copy = dbetm_clone(etm)) {
            dbetm_check(copy, results);
            dbetm_free(copy);
        }
    }
    dbcheck_list_free(results);
    dbetm_free(etm);
    return 0;
}
