// Feeds arbitrary bytes to the certificate-request reader (PEM, base64 DER,
// DER; accepted only with a verifying self-signature).
#include <zovadu/dbreq.h>
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const TemporaryFile file("fuzz_request", data, size);
    dbreq *request = dbreq_load(nullptr, file.path());
    if (request != nullptr) {
        unsigned char *der = nullptr;
        int len = 0;
        if (dbreq_get_der(request, &der, &len) == 0)
            std::free(der);
    }
    dbreq_free(request);
    return 0;
}
