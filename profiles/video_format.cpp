/*
 * Holds the table of video formats and the lookups over it, the known frame rates with their text
 * form and their frame durations in 90 kHz ticks, and the name lists for aspect modes, signal
 * formats and scan modes. Format lookups take a position in g_video_formats, and names and rates
 * match only as exact text. frameRateText and knownFrameRateIndex together turn a rate into the
 * index that the target-format rules switch on. Name lookups return null for an index outside
 * their list.
 */
#include "profiles/video_format.h"
#include "profiles/codec_names.h"

#include <zovadu/cxx/c_locale.h>

#include <cstdio>
#include <cstdint>
#include <cstring>

// Row i sits at position i, so videoFormat and the rule tables address rows by index. The ERROR
// row, 95, is the one videoFormat gives for an index outside the table.
const s_video_format g_video_formats[VIDEO_FORMAT_TABLE_ROWS] = {
    {0, "PAL", 25.00, 25, 1, 25, 1, 0, 0, 720, 576},
    {1, "NTSC", 29.97, 30, 1, 30000, 1001, 0, 0, 720, 480},
    {2, "1080 59.94i", 29.97, 30, 1, 30000, 1001, 1, 1, 1920, 1080},
    {3, "1080 60i", 30.00, 30, 1, 30, 1, 1, 1, 1920, 1080},
    {4, "1080 25p", 25.00, 25, 0, 25, 1, 1, 1, 1920, 1080},
    {5, "1080 50i", 25.00, 25, 1, 25, 1, 1, 1, 1920, 1080},
    {6, "1080 23.98p", 23.98, 24, 0, 24000, 1001, 1, 1, 1920, 1080},
    {7, "1080 24p", 24.00, 24, 0, 24, 1, 1, 1, 1920, 1080},
    {8, "720 59.94p", 59.94, 60, 0, 60000, 1001, 1, 1, 1280, 720},
    {9, "720 60p", 60.00, 60, 0, 60, 1, 1, 1, 1280, 720},
    {10, "1080 29.97p", 29.97, 30, 0, 30000, 1001, 1, 1, 1920, 1080},
    {11, "1080 30p", 30.00, 30, 0, 30, 1, 1, 1, 1920, 1080},
    {12, "1080 47.95i", 23.98, 24, 1, 24000, 1001, 1, 1, 1920, 1080},
    {13, "1080 48i", 24.00, 24, 1, 24, 1, 1, 1, 1920, 1080},
    {14, "480 30", 30.00, 30, 0, 30, 1, 1, 0, 720, 480},
    {15, "480 29.97p", 29.97, 30, 0, 30000, 1001, 1, 0, 720, 480},
    {16, "576 25p", 25.00, 25, 0, 25, 1, 1, 0, 720, 576},
    {17, "480 24", 24.00, 24, 0, 24, 1, 1, 0, 720, 480},
    {18, "480 23.98p", 23.98, 24, 0, 24000, 1001, 1, 0, 720, 480},
    {19, "576 24", 24.00, 24, 0, 24, 1, 1, 0, 720, 576},
    {20, "720 29.97p", 29.97, 30, 0, 30000, 1001, 1, 1, 1280, 720},
    {21, "720 50p", 50.00, 50, 0, 50, 1, 1, 1, 1280, 720},
    {22, "720 25p", 25.00, 25, 0, 25, 1, 1, 1, 1280, 720},
    {23, "720 23.98p", 23.98, 24, 0, 24000, 1001, 1, 1, 1280, 720},
    {24, "720 24p", 24.00, 24, 0, 24, 1, 1, 1, 1280, 720},
    {25, "720 59.94i", 29.97, 30, 1, 30000, 1001, 1, 1, 1280, 720},
    {26, "720 60i", 30.00, 30, 1, 30, 1, 1, 1, 1280, 720},
    {27, "720 50i", 25.00, 25, 1, 25, 1, 1, 1, 1280, 720},
    {28, "720 47.95i", 23.98, 24, 1, 24000, 1001, 1, 1, 1280, 720},
    {29, "720 48i", 24.00, 24, 1, 24, 1, 1, 1, 1280, 720},
    {30, "480 59.94p", 59.94, 60, 0, 60000, 1001, 1, 0, 720, 480},
    {31, "480 60p", 60.00, 60, 0, 60, 1, 1, 0, 720, 480},
    {32, "2K 23.98p", 23.98, 24, 0, 24000, 1001, 1, 1, 2048, 1080},
    {33, "2K 24p", 24.00, 24, 0, 24, 1, 1, 1, 2048, 1080},
    {34, "2K 47.95i", 23.98, 24, 1, 24000, 1001, 1, 1, 2048, 1080},
    {35, "2K 48i", 24.00, 24, 1, 24, 1, 1, 1, 2048, 1080},
    {36, "768 60p", 60.00, 60, 0, 60, 1, 1, 0, 1024, 768},
    {37, "720 30p", 30.00, 30, 0, 30, 1, 1, 1, 1280, 720},
    {38, "4K 23.98p", 23.98, 24, 0, 24000, 1001, 1, 1, 4096, 2160},
    {39, "4K 24p", 24.00, 24, 0, 24, 1, 1, 1, 4096, 2160},
    {40, "4K 47.95i", 23.98, 24, 1, 24000, 1001, 1, 1, 4096, 2160},
    {41, "4K 48i", 24.00, 24, 1, 24, 1, 1, 1, 4096, 2160},
    {42, "2K 25p", 25.00, 25, 0, 25, 1, 1, 1, 2048, 1080},
    {43, "2K 29.97p", 29.97, 30, 0, 30000, 1001, 1, 1, 2048, 1080},
    {44, "2K 30p", 30.00, 30, 0, 30, 1, 1, 1, 2048, 1080},
    {45, "4K 25p", 25.00, 25, 0, 25, 1, 1, 1, 4096, 2160},
    {46, "4K 29.97p", 29.97, 30, 0, 30000, 1001, 1, 1, 4096, 2160},
    {47, "4K 30p", 30.00, 30, 0, 30, 1, 1, 1, 4096, 2160},
    {48, "1080 60p", 60.00, 60, 0, 60, 1, 1, 1, 1920, 1080},
    {49, "1080 59.94p", 59.94, 60, 0, 60000, 1001, 1, 1, 1920, 1080},
    {50, "1080 50p", 50.00, 50, 0, 50, 1, 1, 1, 1920, 1080},
    {51, "1080 47.95p", 47.95, 48, 0, 48000, 1001, 1, 1, 1920, 1080},
    {52, "1080 48p", 48.00, 48, 0, 48, 1, 1, 1, 1920, 1080},
    {53, "2K 60p", 60.00, 60, 0, 60, 1, 1, 1, 2048, 1080},
    {54, "2K 59.94p", 59.94, 60, 0, 60000, 1001, 1, 1, 2048, 1080},
    {55, "2K 50p", 50.00, 50, 0, 50, 1, 1, 1, 2048, 1080},
    {56, "2K 47.95p", 47.95, 48, 0, 48000, 1001, 1, 1, 2048, 1080},
    {57, "2K 48p", 48.00, 48, 0, 48, 1, 1, 1, 2048, 1080},
    {58, "4K 60p", 60.00, 60, 0, 60, 1, 1, 1, 4096, 2160},
    {59, "4K 59.94p", 59.94, 60, 0, 60000, 1001, 1, 1, 4096, 2160},
    {60, "4K 50p", 50.00, 50, 0, 50, 1, 1, 1, 4096, 2160},
    {61, "4K 47.95p", 47.95, 48, 0, 48000, 1001, 1, 1, 4096, 2160},
    {62, "4K 48p", 48.00, 48, 0, 48, 1, 1, 1, 4096, 2160},
    {63, "1080 72p", 72.00, 72, 0, 72, 1, 1, 1, 1920, 1080},
    {64, "2K 72p", 72.00, 72, 0, 72, 1, 1, 1, 2048, 1080},
    {65, "4K 72p", 72.00, 72, 0, 72, 1, 1, 1, 4096, 2160},
    {66, "1080 96p", 96.00, 96, 0, 96, 1, 1, 1, 1920, 1080},
    {67, "2K 96p", 96.00, 96, 0, 96, 1, 1, 1, 2048, 1080},
    {68, "4K 96p", 96.00, 96, 0, 96, 1, 1, 1, 4096, 1080},
    {69, "1080 16p", 16.00, 16, 0, 16, 1, 1, 1, 1920, 1080},
    {70, "2K 16p", 16.00, 16, 0, 16, 1, 1, 1, 2048, 1080},
    {71, "4K 16p", 16.00, 16, 0, 16, 1, 1, 1, 4096, 1080},
    {72, "1080 18.18p", 18.18, 18, 0, 200, 11, 1, 1, 1920, 1080},
    {73, "2K 18.18p", 18.18, 18, 0, 200, 11, 1, 1, 2048, 1080},
    {74, "4K 18.18p", 18.18, 18, 0, 200, 11, 1, 1, 4096, 1080},
    {75, "1080 20p", 20.00, 20, 0, 20, 1, 1, 1, 1920, 1080},
    {76, "2K 20p", 20.00, 20, 0, 20, 1, 1, 1, 2048, 1080},
    {77, "4K 20p", 20.00, 20, 0, 20, 1, 1, 1, 4096, 1080},
    {78, "1080 21.82p", 21.82, 22, 0, 240, 11, 1, 1, 1920, 1080},
    {79, "2K 21.82p", 21.82, 22, 0, 240, 11, 1, 1, 2048, 1080},
    {80, "4K 21.82p", 21.82, 22, 0, 240, 11, 1, 1, 4096, 1080},
    {81, "1080 95.90p", 95.90, 96, 0, 96000, 1001, 1, 1, 1920, 1080},
    {82, "2K 95.90p", 95.90, 96, 0, 96000, 1001, 1, 1, 2048, 1080},
    {83, "4K 95.90p", 95.90, 96, 0, 96000, 1001, 1, 1, 4096, 1080},
    {84, "1080 100p", 100.00, 100, 0, 100, 1, 1, 1, 1920, 1080},
    {85, "2K 100p", 100.00, 100, 0, 100, 1, 1, 1, 2048, 1080},
    {86, "4K 100p", 100.00, 100, 0, 100, 1, 1, 1, 4096, 1080},
    {87, "1080 119.88p", 119.88, 120, 0, 120000, 1001, 1, 1, 1920, 1080},
    {88, "2K 119.88p", 119.88, 120, 0, 120000, 1001, 1, 1, 2048, 1080},
    {89, "4K 119.88p", 119.88, 120, 0, 120000, 1001, 1, 1, 4096, 1080},
    {90, "1080 120p", 120.00, 120, 0, 120, 1, 1, 1, 1920, 1080},
    {91, "2K 120p", 120.00, 120, 0, 120, 1, 1, 1, 2048, 1080},
    {92, "4K 120p", 120.00, 120, 0, 120, 1, 1, 1, 4096, 1080},
    {93, "480 30i", 30.00, 30, 1, 30, 1, 1, 0, 720, 480},
    {94, "576 50p", 50.00, 50, 0, 50, 1, 1, 0, 720, 576},
    {95, "ERROR", 30.00, 30, 1, 30, 1, 1, 1, 1280, 720},
};

namespace {

// A known rate: its text exactly as frameRateText prints it, and its exact ratio.
struct FrameRateEntry {
    const char *text;
    int num;
    int den;
};

// The frame-rate texts the system knows, low rates first.
const FrameRateEntry kFrameRates[] = {
    {"16.00", 16, 1},       {"18.18", 200, 11},     {"20.00", 20, 1},         {"21.82", 240, 11},
    {"23.98", 24000, 1001}, {"24.00", 24, 1},       {"25.00", 25, 1},         {"29.97", 30000, 1001},
    {"30.00", 30, 1},       {"47.95", 48000, 1001}, {"48.00", 48, 1},         {"50.00", 50, 1},
    {"59.94", 60000, 1001}, {"60.00", 60, 1},       {"72.00", 72, 1},         {"95.90", 96000, 1001},
    {"96.00", 96, 1},       {"100.00", 100, 1},     {"119.88", 120000, 1001}, {"120.00", 120, 1},
};

// A rate and the whole number of 90 kHz ticks that each of its frames lasts, e.g. 90000 / 25 =
// 3600 for 25 fps.
struct FixedTicks {
    int num;
    int den;
    int32_t ticks;
};

// Rates whose frame lasts a whole number of 90 kHz ticks.
const FixedTicks kFixedTicks[] = {
    {16, 1, 5625}, {200, 11, 4950}, {20, 1, 4500}, {240, 11, 4125}, {24, 1, 3750}, {25, 1, 3600}, {30000, 1001, 3003},
    {30, 1, 3000}, {48, 1, 1875},   {50, 1, 1800}, {60, 1, 1500},   {72, 1, 1250}, {100, 1, 900}, {120, 1, 750},
};

// A rate whose frame is not a whole number of ticks. Its length durations repeat in turn, and
// together they equal the exact length of that many frames: 24000/1001 is 3753.75 ticks a frame,
// and 3754 + 3753 + 3754 + 3754 = 15015 = 4 * 3753.75.
struct CadenceTicks {
    int num;
    int den;
    int length;
    int32_t ticks[16];
};

// Rates whose frames alternate between two durations.
const CadenceTicks kCadences[] = {
    {24000, 1001, 4, {3754, 3753, 3754, 3754}},
    {48000, 1001, 8, {1876, 1877, 1877, 1877, 1877, 1877, 1877, 1877}},
    {60000, 1001, 2, {1501, 1502}},
    {96, 1, 2, {937, 938}},
    {96000, 1001, 16, {938, 938, 938, 938, 938, 938, 938, 938, 938, 939, 939, 939, 939, 939, 939, 939}},
    {120000, 1001, 4, {750, 751, 751, 751}},
};

// Looked up by position through aspectModeName; kAspectModeCount follows the length of the list.
const char *const kAspectModes[] = {
    "NONE",
    "SIDEBAR",
    "SIDEBAR_OVERSCAN",
    "PAN_AND_SCAN",
    "ANAMORPHIC",
    "PARTIAL_SIDEBAR",
    "NONUNIFORM_SCALE",
    "GLASS_PRISM",
    "PRE_SIDEBARED",
    "PRE_PARTIAL_LETTERBOXED",
    "CINEMASCOPE",
    "WATERGLASS",
    "BML_HD_16_9",
    "BML_HD_4_3",
    "BML_SD_16_9",
    "BML_SD_4_3",
    "ANAMORPHIC_CROP",
    "ANAMORPHIC_NO_CROP",
    "PRE_SIDEBARRED_WATERGLASS",
    "PRE_SIDEBARRED_TILT_AND_SCAN",
    "PRE_SIDEBARRED_SIDEBAR",
};
const int kAspectModeCount = int(sizeof(kAspectModes) / sizeof(kAspectModes[0]));

const char *const kSignalFormats[] = {"NONE", "RGB", "YPbPr", "COMPUTER"};
const int kSignalFormatCount = int(sizeof(kSignalFormats) / sizeof(kSignalFormats[0]));

bool isFormatIndex(int index)
{
    return index >= 0 && index < VIDEO_FORMAT_COUNT;
}

} // namespace

// An index outside the table gives the VIDEO_FORMAT_NONE row instead of reading past the array, so
// callers always get a row.
const s_video_format &videoFormat(int index)
{
    if (index < 0 || index >= VIDEO_FORMAT_TABLE_ROWS)
        index = VIDEO_FORMAT_NONE;
    return g_video_formats[index];
}

// A text without a point gets ".00" appended, so "25" matches "25.00" and gives 25/1, and "29.97"
// gives 30000/1001. Texts must match exactly: "23.976" or "25.0" are unknown and give 0/1.
void parseFrameRate(const QString &text, int &num, int &den)
{
    QString key = text;
    if (!key.contains(QLatin1Char('.')))
        key += QLatin1String(".00");
    for (const FrameRateEntry &e : kFrameRates) {
        if (key == QLatin1String(e.text)) {
            num = e.num;
            den = e.den;
            return;
        }
    }
    num = 0;
    den = 1;
}

// Prints two decimals, as in the known-rate list, so a rate matches only if it rounds to one of
// those texts. A zero denominator gives "0.00", which is not in the list.
QString frameRateText(int num, int den)
{
    if (den == 0)
        return QStringLiteral("0.00");
    char buf[64];
    zovadu::cSnprintf(buf, sizeof(buf), "%.02f", double(num) / double(den));
    return QString::fromLatin1(buf);
}

// The returned position equals target_format.cpp's Rate values and the row of kJp2kRows.
int knownFrameRateIndex(const QString &rateText)
{
    for (int i = 0; i < int(sizeof kFrameRates / sizeof kFrameRates[0]); ++i)
        if (rateText == QLatin1String(kFrameRates[i].text))
            return i;
    return -1;
}

// Tries the fixed rates first, then the cadences by frame number, then a truncated 90000 * den /
// num: 15/1 gives 6000 and 23/1 gives 3913. A non-positive numerator gives 0.
int32_t ticksPerFrame90k(int64_t frame, int num, int den)
{
    for (const FixedTicks &f : kFixedTicks) {
        if (f.num == num && f.den == den)
            return f.ticks;
    }
    for (const CadenceTicks &c : kCadences) {
        if (c.num == num && c.den == den) {
            // frame % length keeps the sign of frame, so a negative frame number is caught here
            // and gives 0.
            const int64_t r = frame % c.length;
            return r < 0 ? 0 : c.ticks[r];
        }
    }
    if (num <= 0)
        return 0;
    // 64-bit so that a large denominator cannot overflow; a duration that
    // does not fit 32 bits is no usable answer.
    const int64_t ticks = int64_t(den) * 90000 / num;
    if (ticks > INT32_MAX || ticks < INT32_MIN)
        return 0;
    return int32_t(ticks);
}

// Exact, case-sensitive comparison over the listed formats; null or an unknown name gives -1.
int findVideoFormat(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < VIDEO_FORMAT_COUNT; ++i) {
        if (std::strcmp(g_video_formats[i].name, name) == 0)
            return i;
    }
    return -1;
}

const char *videoFormatName(int index)
{
    return isFormatIndex(index) ? g_video_formats[index].name : nullptr;
}

// Only formats 0 to 13 and 21 have a base name; every other index gives null.
const char *baseVideoFormatName(int index)
{
    if ((index >= 0 && index <= 13) || index == 21)
        return g_video_formats[index].name;
    return nullptr;
}

// Stepping stops at the ends with -1 and does not wrap; prevVideoFormat likewise gives -1 for 0
// and below.
int nextVideoFormat(int index)
{
    return index < VIDEO_FORMAT_COUNT - 1 ? index + 1 : -1;
}

int prevVideoFormat(int index)
{
    return index > 0 ? index - 1 : -1;
}

// For a progressive row, finds another row that is interlaced and equal in every other compared
// field. If there is none, or the index is interlaced or unknown, the index comes back unchanged.
int interlacedFormatFor(int index)
{
    if (!isFormatIndex(index))
        return index;
    const s_video_format &f = g_video_formats[index];
    if (f.interlaced)
        return index;
    for (int i = 0; i < VIDEO_FORMAT_COUNT; ++i) {
        const s_video_format &c = g_video_formats[i];
        if (i != index && c.interlaced && c.hd == f.hd && c.nominalRate == f.nominalRate && c.rateNum == f.rateNum
            && c.rateDen == f.rateDen && c.height == f.height && c.width == f.width && c.fps == f.fps)
            return i;
    }
    return index;
}

const char *aspectModeName(int index)
{
    return index >= 0 && index < kAspectModeCount ? kAspectModes[index] : nullptr;
}

// A negative index starts the walk at the first mode, and stepping past the last gives -1;
// prevAspectMode starts from the last mode and gives -1 before the first.
int nextAspectMode(int index)
{
    if (index < 0)
        return 0;
    return index < kAspectModeCount - 1 ? index + 1 : -1;
}

int prevAspectMode(int index)
{
    if (index < 0)
        return kAspectModeCount - 1;
    return index == 0 ? -1 : index - 1;
}

const char *signalFormatName(int index)
{
    return index >= 0 && index < kSignalFormatCount ? kSignalFormats[index] : nullptr;
}

// Unlike the other lists, signal formats wrap at both ends.
int nextSignalFormat(int index)
{
    return index < kSignalFormatCount - 1 ? index + 1 : 0;
}

int prevSignalFormat(int index)
{
    return index > 0 ? index - 1 : kSignalFormatCount - 1;
}

// Only 0 and 1 have names; any other value gives null.
const char *scanModeName(int value)
{
    switch (value) {
    case 0: return "Any";
    case 1: return "Interlaced";
    default: return nullptr;
    }
}

// Exact text match with the Brondo codec name; scaling.cpp and target_format.cpp both key their
// Brondo rules on this.
bool isBrondoCodec(const QString &codec)
{
    return codec == kCodecMpeg2Brondo;
}
