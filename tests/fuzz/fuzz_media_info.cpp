// Media-info files come from devices and other tools: the record parser must
// take any bytes without reading past its buffers.
#include "profiles/media_info.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FilePtr file = memoryFile(data, size);
    if (!file)
        return 0;
    s_media_info info;
    initMediaInfo(info);
    int64_t count = 0;
    parseMediaInfo(fileno(file.get()), info, &count);
    if (count < 0 || uint64_t(count) > size)
        __builtin_trap();
    return 0;
}
