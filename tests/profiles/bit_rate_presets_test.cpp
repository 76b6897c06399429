/*
 * Checks bitRateMbps and bitRateName against codes paired with a video-format row chosen by
 * picture height. The expected values show that the same code can give different results at 576,
 * 720 and 1080 lines, and that unlisted codes fall back to 8 and "Unknown".
 */
#include "profiles/bit_rate_presets.h"
#include "profiles/video_format.h"

#include <gtest/gtest.h>

namespace {

// Returns the first row with that height, or -1 when none matches; the ASSERT_GE checks catch the
// -1.
int rowWithHeight(int height)
{
    for (int i = 0; i < VIDEO_FORMAT_COUNT; ++i)
        if (videoFormat(i).height == height)
            return i;
    return -1;
}

} // namespace

TEST(BitRates, PresetsDependOnCodeAndPictureHeight)
{
    const int sd = rowWithHeight(576);
    const int hd720 = rowWithHeight(720);
    const int hd1080 = rowWithHeight(1080);
    ASSERT_GE(sd, 0);
    ASSERT_GE(hd720, 0);
    ASSERT_GE(hd1080, 0);
    struct Case {
        unsigned code;
        int row, mbps;
        const char *name;
    } cases[] = {
        {0, sd, 8, "Uncompressed 8 bits"},
        {2, hd1080, 12, "Uncompressed 12 bits"},
        {6, sd, 100, "100 Mbits/s"},
        {6, hd1080, 300, "300 Mbits/s"},
        {9, sd, 8, "Unknown"},
        {9, hd720, 40, "40 Mbits/s"},
        {12, hd720, 75, "75 Mbits/s"},
        {13, sd, 8, "Unknown"},
        {13, hd1080, 8, "Unknown"},
        {0xFFFFFFFFu, hd1080, 8, "Unknown"},
    };
    // The code is printed with each failure to show which case broke.
    for (const Case &c : cases) {
        EXPECT_EQ(bitRateMbps(c.code, c.row), c.mbps) << c.code;
        EXPECT_EQ(bitRateName(c.code, c.row), c.name) << c.code;
    }
}
