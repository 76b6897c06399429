// Subtitle documents come from outside: the reel parser with its timing
// rules must survive any bytes.
#include "editor/subtitles/reel_parser.h"
#include "editor/subtitles/subtitle_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    ReelSubtitle reel;
    XMLReelParser parser(reel);
    std::string error;
    parser.Parse(bytes, &error);
    for (const Subtitle &spot : reel.subtitles)
        for (const PngImage &image : spot.images)
            (void)image.FetchContent();

    // The time notations on their own.
    (void)DLPTimeToTicks(fromMilliToTicks(bytes).c_str());
    (void)DLPTimeToTicks(fromEditToTicks(bytes, 25, 1).c_str());
    return 0;
}
