// Feeds arbitrary bytes to the ETM reader as a document, in a text and in a
// file (which also reads UTF-16), then to every check and to the copy of what
// it accepts.
#include "dbetm.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // An exact copy with one zero byte after it, so that a read past that
    // terminator is caught.
    const std::unique_ptr<char[]> text(new char[size + 1]);
    if (size > 0)
        std::memcpy(text.get(), data, size);
    text[size] = '\0';
    dbetm *etm = dbetm_new();
    if (dbetm_load_string(etm, text.get()) == 0)
        checkAll(etm);
    const FilePtr file = memoryFile(data, size);
    if (file && dbetm_load_file(etm, file.get()) == 0)
        checkAll(etm);
    dbetm_free(etm);
    return 0;
}
