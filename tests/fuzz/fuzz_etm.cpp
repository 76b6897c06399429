// Feeds arbitrary bytes to the ETM reader as a document, in a text and in a
// file (which also reads UTF-16), then to every check and to the copy of what
// it accepts.
#include <zovadu/dbetm.h>
#include "exact_text.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void checkAll(dbetm *etm)
{
    dbcheck_list *results = dbcheck_list_new();
    dbetm_check(etm, results);
    dbetm_check_chain(etm, etm->chain, etm->chain, etm->chain, results);
    if (dbetm *copy = dbetm_clone(etm)) {
        dbetm_check(copy, results);
        dbetm_free(copy);
    }
    dbcheck_list_free(results);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::unique_ptr<char[]> text = exactText(data, size);
    dbetm *etm = dbetm_new();
    if (dbetm_load_string(etm, text.get()) == 0)
        checkAll(etm);
    const FilePtr file = memoryFile(data, size);
    if (file && dbetm_load_file(etm, file.get()) == 0)
        checkAll(etm);
    dbetm_free(etm);
    return 0;
}
