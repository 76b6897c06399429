// Feeds arbitrary bytes to the certificate-request reader (PEM, base64 DER,
// DER; accepted only with a verifying self-signature).
#include "dbreq.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    char path[] = "/tmp/fuzz_request_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        dbreq *request = dbreq_load(nullptr, path);
        if (request != nullptr) {
            unsigned char *der = nullptr;
            int len = 0;
            if (dbreq_get_der(request, &der, &len) == 0)
                std::free(der);
        }
        dbreq_free(request);
    }
    unlink(path);
    return 0;
}
