// Feeds arbitrary bytes to the KDM test of a text and to the KDM reader, in a
// text and in a file (which also reads UTF-16), then to the decryption of
// its keys, the KDM checks and the accessors of what the reader accepts.
// The cipher bytes are handed back as the key blocks, so that the blocks are
// read as whatever the document holds, and the key entries filled must be
// those of the key ids the document lists that the blocks carry, with their
// blocks' fields (key_blocks.h).
#include <zovadu/dbkdm.h>
#include "exact_text.h"
#include "fuzz_input.h"
#include "key_blocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void checkAll(dbkdm *kdm)
{
    keyblocks::HandedBlocks handed;
    // For a certificate the document holds, whose names the key entries'
    // may or may not give, and for any recipient; each tells why it gave no key.
    (void)dbetm_decrypt_keys(kdm, dbcert_next(dbkdm_get_chain(kdm), nullptr), keyblocks::HandedBlocks::handBack,
                             &handed);
    keyblocks::decryptAndCheck(kdm, handed);
    (void)dbkdm_get_error(kdm);
    dbcheck_list *results = dbcheck_list_new();
    dbkdm_check(kdm, results);
    dbkdm_check_keys(kdm, results);
    dbkdm_check_chain(kdm, nullptr, nullptr, nullptr, results);
    char buffer[64];
    dbkdm_copy_recipient_cn(kdm, buffer, sizeof buffer);
    dbkdm_copy_cpl_urn(kdm, buffer, sizeof buffer);
    for (int i = 0; i < dbkdm_get_device_count(kdm); ++i)
        std::free(dbkdm_get_device_text(kdm, i));
    dbcheck_list_free(results);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::unique_ptr<char[]> text = exactText(data, size);
    dbkdm_sniff_string(text.get(), static_cast<int>(size));
    dbkdm *kdm = dbkdm_new();
    if (dbkdm_load_string(kdm, text.get()) == 0)
        checkAll(kdm);
    const FilePtr file = memoryFile(data, size);
    if (file && dbkdm_load_file(kdm, file.get()) == 0)
        checkAll(kdm);
    dbkdm_free(kdm);
    return 0;
}
