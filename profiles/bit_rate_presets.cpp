/*
 * Turns a bit-rate code into a display name and a rate in Mbit/s. The height of the chosen video
 * format picks the SD or HD column of one preset table. Codes past the table keep the "Unknown"
 * and 8 defaults.
 */
#include "profiles/bit_rate_presets.h"

#include "profiles/video_format.h"

namespace {

struct BitRatePreset {
    const char *sdName;
    int sdMbps;
    const char *hdName;
    int hdMbps;
};

const BitRatePreset kPresets[] = {
    {"Uncompressed 8 bits", 8, "Uncompressed 8 bits", 8},
    {"Uncompressed 10 bits", 10, "Uncompressed 10 bits", 10},
    {"Uncompressed 12 bits", 12, "Uncompressed 12 bits", 12},
    {"15 Mbits/s", 15, "100 Mbits/s", 100},
    {"30 Mbits/s", 30, "160 Mbits/s", 160},
    {"50 Mbits/s", 50, "220 Mbits/s", 220},
    {"100 Mbits/s", 100, "300 Mbits/s", 300},
    {"10 Mbits/s", 10, "250 Mbits/s", 250},
    {"60 Mbits/s", 60, "125 Mbits/s", 125},
    {"Unknown", 8, "40 Mbits/s", 40},
    {"Unknown", 8, "50 Mbits/s", 50},
    {"Unknown", 8, "60 Mbits/s", 60},
    {"Unknown", 8, "75 Mbits/s", 75},
};
const unsigned int kPresetCount = sizeof kPresets / sizeof kPresets[0];

const char *const kUnknownName = "Unknown";
const int kUnknownMbps = 8;

// The preset entry of a code for a row: true with name and rate, false for a
// code outside the table.
bool preset(unsigned int code, int videoFormatIndex, const char *&name, int &mbps)
{
    if (code >= kPresetCount)
        return false;
    const BitRatePreset &p = kPresets[code];
    // Codes 0 to 2 are uncompressed and read the same in either column. From code 3 on, a format
    // under 720 lines reads the SD column: code 3 gives "15 Mbits/s" at 576 lines and "100
    // Mbits/s" at 1080.
    const bool sd = code > 2 && videoFormat(videoFormatIndex).height < 720;
    name = sd ? p.sdName : p.hdName;
    mbps = sd ? p.sdMbps : p.hdMbps;
    return true;
}

} // namespace

QString bitRateName(unsigned int code, int videoFormatIndex)
{
    const char *name = kUnknownName;
    int mbps = kUnknownMbps;
    // The result is ignored; a false return leaves the defaults set above in place.
    preset(code, videoFormatIndex, name, mbps);
    return QString::fromLatin1(name);
}

int bitRateMbps(unsigned int code, int videoFormatIndex)
{
    const char *name = kUnknownName;
    int mbps = kUnknownMbps;
    preset(code, videoFormatIndex, name, mbps);
    return mbps;
}
