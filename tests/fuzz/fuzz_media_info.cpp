// Media-info files come from devices and other tools: the record parser must
// take any bytes without reading past its buffers.
#include "profiles/media_info.h"

#include "app/base/fd_io.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("media_info", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (!writeFully(fd, data, size)) {
        close(fd);
        return 0;
    }
    lseek(fd, 0, SEEK_SET);
    s_media_info info;
    initMediaInfo(info);
    int64_t count = 0;
    parseMediaInfo(fd, info, &count);
    close(fd);
    if (count < 0 || uint64_t(count) > size)
        __builtin_trap();
    return 0;
}
