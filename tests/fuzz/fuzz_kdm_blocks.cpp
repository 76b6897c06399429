// Key-block decryption with fuzzed blocks: the input is cut into blocks that
// a pass-through key-cipher function hands back as decrypted, so that every
// byte reaches the block layouts, the key-id matching and the block checks;
// the key entries filled must be those the blocks' key ids name, with their
// blocks' fields (key_blocks.h). The first byte chooses the key ids' overlap
// with the blocks.
#include <zovadu/dbkdm.h>
#include "key_blocks.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kMaxBlocks = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > (1u << 16))
        return 0;
    dbkdm *kdm = dbkdm_new();
    dbkdm_set_not_valid_before(kdm, "2030-01-01T00:00:00+00:00");
    dbkdm_set_not_valid_after(kdm, "2030-01-02T00:00:00+00:00");
    // Key ids taken from where a block of either layout keeps its key id.
    const size_t offsets[] = {52, 56};
    size_t pos = 1;
    const size_t step = 1 + data[0] % 160;
    for (size_t n = 0; pos < size && n < kMaxBlocks; ++n) {
        const size_t length = size - pos < step ? size - pos : step;
        (void)dbetm_add_cipher_key(kdm, data + pos, static_cast<int>(length));
        for (size_t offset : offsets)
            if (offset + 16 <= length)
                (void)dbkdm_add_key(kdm, data + pos + offset, nullptr, 1 + data[pos] % 7);
        pos += length;
    }
    keyblocks::HandedBlocks handed;
    keyblocks::decryptAndCheck(kdm, handed);
    dbcheck_list *results = dbcheck_list_new();
    dbkdm_check_keys(kdm, results);
    dbcheck_list_free(results);
    dbkdm_free(kdm);
    return 0;
}
