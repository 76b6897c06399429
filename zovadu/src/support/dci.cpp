#include <zovadu/dci.h>
#include <zovadu/dci_date.h>
#include <zovadu/key_storage.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
unsigned char g_initialized = 0;
dci_time_callback g_time_cb = nullptr;
} // namespace

extern "C" {

void dci_check_version_text(const char *built, const char *running)
{
    if (running != nullptr && built != nullptr && std::strcmp(built, running) == 0)
        return;
    std::fputs("\n\nALERT\n\nMISMATCH OPENSSL LIBRARY VERSION:\n", stderr);
    std::fprintf(stderr, "  dci library use openssl version '%s'\n", built ? built : "");
    std::fprintf(stderr, "  application use openssl version '%s'\n", running ? running : "");
    std::fputs("\nmismatch libraries is a critical error. Ensure the exactly same\n"
               "openssl library is used for zavazo and application.\n\n",
               stderr);
    std::fflush(stderr);
    std::exit(255);
}

int dci_init(void)
{
    dci_check_version_text(OPENSSL_VERSION_TEXT, OpenSSL_version(OPENSSL_VERSION));
    if (g_initialized)
        return 0;
    /* Ciphers and digests, then the digests once more, then the error texts. */
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    (void)dci_date_tz_offset();
    g_initialized = 1;
    g_time_cb = dci_date_now_utc;
    return 0;
}

void dci_cleanup(void)
{
    /* OpenSSL 3 keeps its error texts and algorithm tables until the process
     * ends; releasing them (OPENSSL_cleanup) would make a later dci_init fail,
     * so only the library's own state is reset here. The content-key
     * wrapping key is a secret of the session: it is wiped. */
    key_storage_set_wrapping_key(nullptr);
    g_initialized = 0;
}

int dci_is_initialized(void)
{
    return g_initialized ? 1 : 0;
}

void dci_set_time_callback(dci_time_callback cb)
{
    g_time_cb = cb;
}

dci_time_callback dci_get_time_callback(void)
{
    return g_time_cb;
}

int dci_set_key_dir(const char *dir)
{
    return key_storage_set_dir(dir);
}

int dci_load_key(unsigned char key[16], const char *key_id)
{
    return key_storage_load(key, key_id);
}

} /* extern "C" */
