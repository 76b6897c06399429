// Feeds arbitrary bytes to the bundle readers: a stream of certificates in the
// format of the first one, and the key-plus-certificates import.
#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    dbcert_list *list = dbcert_list_new(nullptr);
    (void)dbcert_add_bundle_memory(list, data, static_cast<int>(size));
    if (dbcert_count(list) < 0)
        std::abort();
    dbcert_list *copy = dbcert_list_clone(list);
    if (dbcert_list_compare(list, copy) != 0)
        std::abort();
    unsigned char *out = nullptr;
    int len = 0;
    if (dbcert_export(list, &out, &len, DBCERT_EXPORT_BASE64) == 0)
        std::free(out);
    dbcert_list_free(copy);

    const TemporaryFile file("fuzz_bundle", data, size);
    dbkey *key = nullptr;
    dbcert_list *others = dbcert_list_new(nullptr);
    (void)dbcert_import_bundle(file.path(), &key, list, others, nullptr);
    dbkey_free(key);
    dbcert_list_free(others);
    dbcert_list_free(list);
    return 0;
}
