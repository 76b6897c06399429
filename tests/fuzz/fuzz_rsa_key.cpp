// Feeds arbitrary bytes to the key readers: every format from an open file,
// and the PEM/base64/DER readers over memory.
#include <zovadu/dbkey.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    int consumed = 0;
    dbkey *key = dbkey_load_memory(nullptr, data, static_cast<int>(size), nullptr, &consumed);
    if (key != nullptr && (consumed <= 0 || static_cast<size_t>(consumed) > size))
        __builtin_trap();
    dbkey_free(key);
    if (size == 0)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (f == nullptr)
        return 0;
    key = dbkey_load_file(nullptr, f, "pass");
    if (key != nullptr) {
        unsigned char in[32] = {1, 2, 3};
        unsigned char out[DBKEY_MAX_RSA_BYTES];
        (void)dbkey_public_encrypt_oaep(key, in, sizeof in, out);
    }
    dbkey_free(key);
    std::fclose(f);
    return 0;
}
