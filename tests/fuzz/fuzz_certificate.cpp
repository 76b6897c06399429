// Feeds arbitrary bytes to the certificate readers (PEM, base64 DER, DER) and
// to every derived field and print-out of what they accept.
#include <zovadu/dbcert.h>
#include <zovadu/dbcert_check.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs over 1 MiB are skipped.
    if (size > (1u << 20))
        return 0;
    int consumed = 0;
    dbcert *node = dbcert_add_memory(nullptr, data, static_cast<int>(size), &consumed);
    if (node == nullptr)
        return 0;
    // A certificate that was read must report at least one byte consumed, and no more bytes than
    // were given.
    if (consumed <= 0 || static_cast<size_t>(consumed) > size)
        std::abort();
    char buf[DBCERT_KEY_USAGE_TEXT_SIZE];
    dbcert_key_usage_text(node, buf, sizeof buf);
    char nb[DBCERT_VALIDITY_BUFFER_SIZE], na[DBCERT_VALIDITY_BUFFER_SIZE];
    dbcert_get_validity(node, nb, na);
    dbcheck_list *results = dbcheck_list_new();
    dbcert_check(node, DBCERT_FLAVOUR_SMPTE, DBCERT_USE_CONTENT_SIGNER, results, 1);
    // The certificate is checked against itself as its own issuer.
    dbcert_check_issuer(node, node, results);
    dbcheck_list_free(results);
    char slots[4][DBCERT_ROLE_SLOT_SIZE];
    dbcert_get_roles(node, slots, 4);
    char *serial = dbcert_serial_text(node);
    std::free(serial);
    // The null device is opened once for the process and kept. The print-out goes there instead of
    // the console, and stdout is restored afterwards; if the device cannot be opened, the printing
    // goes to the console.
    static FILE *devnull = std::fopen("/dev/null", "w");
    FILE *saved = stdout;
    if (devnull != nullptr)
        stdout = devnull;
    dbcert_print(node, "  ");
    stdout = saved;
    dbcert_free(node);
    return 0;
}
