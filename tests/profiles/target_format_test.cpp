/*
 * Tests computeScaling and computeEncodingTarget, which take a source size, a pixel aspect ratio,
 * a codec string and a scaling mode. They return, through eight int out-parameters, the resize
 * width and height, four crop and pad values and the output pixel aspect ratio, plus an error or
 * message string. computeScaling fits into a given format row; computeEncodingTarget first picks
 * the row for rate, codec and mode, writing 95 when none matches, then fills the same outputs. The
 * scale and decide helpers preset the outputs so tests can see which ones a call leaves untouched.
 * The compliance warning and the device lookup by codec are also covered.
 */
#include "profiles/scaling.h"
#include "profiles/target_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Result of one computeScaling call: v holds the eight out-parameters in call order, two resize
// values, four crop/pad values and the two PAR terms.
struct Scaled {
    bool ok;
    int v[8];
    QString error;
};

// Outputs start as zeros with a 1:1 ratio, so tests can tell written values from untouched ones.
Scaled scale(int w, int h, int format, int pn, int pd, const char *codec, const char *mode, int forced = 0)
{
    Scaled s;
    int init[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    std::copy(init, init + 8, s.v);
    s.ok = computeScaling(w, h, format, pn, pd, QLatin1String(codec), QLatin1String(mode), forced, s.v[0], s.v[1],
                          s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7], s.error);
    return s;
}

struct Target {
    bool ok;
    int format;
    int v[8];
    QString message;
};

// Resize outputs start at the source size and the format at 95, the value left when no row
// matches. Defaults give square pixels, scan 0 and progressive output.
Target decide(int w, int h, int num, int den, const char *codec, const char *mode, int forced = 0, int pn = 1,
              int pd = 1, int scan = 0, bool interlacedOut = false)
{
    Target t;
    t.format = 95;
    int init[8] = {w, h, 0, 0, 0, 0, 1, 1};
    std::copy(init, init + 8, t.v);
    t.ok = computeEncodingTarget(w, h, num, den, pn, pd, scan, interlacedOut, QLatin1String(codec), QLatin1String(mode),
                                 forced, t.format, t.v[0], t.v[1], t.v[2], t.v[3], t.v[4], t.v[5], t.v[6], t.v[7],
                                 t.message);
    return t;
}

// Expected whenever no format row is chosen, including for zero sizes and ratios.
const char *const kNoMatch = "Error: Failed to find matching video format.";

} // namespace

TEST(Scaling, ComputesResizeCropAndPad)
{
    const struct {
        int w, h, format, pn, pd;
        const char *codec;
        const char *mode;
        int forced;
        bool ok;
        int v[8];
    } cases[] = {
        {1280, 720, 7, 1, 1, "JP2K FOR DCINEMA", "Aspect", 0, true, {1920, 1080, 0, 0, 0, 0, 1, 1}},
        {1440, 1080, 7, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 0, true, {1440, 1080, 0, 0, 0, 240, 1, 1}},
        {720, 576, 7, 16, 15, "MPEG2 FOR BRONDO", "Aspect", 0, true, {1344, 1080, 0, 0, 0, 228, 16, 15}},
        {704, 480, 15, 16, 15, "MPEG2 FOR BRONDO", "Aspect", 0, false, {674, 460, 0, 0, 10, 0, 16, 15}},
        {1920, 1080, 7, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 2, true, {1922, 1080, 0, 0, 0, 38, 1, 1}},
        // forced 4 and 8 leave the row's container; 3 makes it 858 lines high
        {1920, 1080, 7, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 4, true, {1920, 1080, 0, 0, 0, 0, 1, 1}},
        {1920, 1080, 7, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 8, true, {1920, 1080, 0, 0, 0, 0, 1, 1}},
        {1920, 1080, 7, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 3, true, {1528, 858, 0, 0, 0, 196, 1, 1}},
        {4000, 2000, 39, 1, 1, "JP2K FOR DCINEMA", "Aspect", 0, true, {4096, 2048, 0, 0, 0, 0, 1, 1}},
        {4000, 2000, 4, 1, 1, "JP2K FOR DCINEMA", "Aspect", 0, true, {1920, 960, 0, 0, 60, 0, 1, 1}},
        {4096, 2160, 68, 1, 1, "JP2K FOR DCINEMA", "Fit Vertically", 0, true, {2048, 1080, 0, 0, 0, 0, 1, 1}},
        {4096, 2160, 68, 1, 1, "JP2K FOR DCINEMA", "Fill", 0, true, {4096, 1080, 0, 0, 0, 0, 1, 1}},
        {1920, 1080, 21, 1, 1, "MPEG2 FOR DCINEMA", "Aspect", 0, true, {1280, 720, 0, 0, 0, 0, 1, 1}},
    };
    for (const auto &c : cases) {
        const Scaled s = scale(c.w, c.h, c.format, c.pn, c.pd, c.codec, c.mode, c.forced);
        EXPECT_EQ(s.ok, c.ok) << c.w << "x" << c.h << " " << c.mode << " " << qPrintable(s.error);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.v[i], c.v[i]) << c.w << "x" << c.h << " " << c.codec << " value " << i;
    }
    // On failure the error text lists the values that did not fit: the resize size, crop and pad
    // pairs, the ratio and the destination size.
    const Scaled bad = scale(704, 480, 15, 16, 15, "MPEG2 FOR BRONDO", "Aspect");
    EXPECT_EQ(bad.error, QStringLiteral("Error: Scale/crop/pad error. Resize 674x460; crop(t 0, b 0), "
                                        "pad(t 10, b 0), PAR [16:15], dest size 718x480"));
}

TEST(Scaling, SentinelUserDefinedAndDegenerateInput)
{
    // Row 95 is the no-match value: the call fails with no error text and leaves every output as
    // preset.
    Scaled s = scale(1920, 1080, 95, 1, 1, "JP2K FOR DCINEMA", "Aspect");
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.error.isEmpty());
    EXPECT_EQ(s.v[0], 0);
    EXPECT_EQ(s.v[6], 1);

    // User defined succeeds without computing a size: the resize values stay 0 and only the PAR is
    // copied from the source.
    s = scale(1920, 1080, 7, 16, 15, "MPEG2 FOR BRONDO", "User defined");
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.v[0], 0);
    EXPECT_EQ(s.v[6], 16);
    EXPECT_EQ(s.v[7], 15);

    // Zero sizes and ratios must not divide by zero.
    const int bad[][4] = {{0, 1080, 1, 1}, {1920, 0, 1, 1}, {1920, 1080, 1, 0}, {1920, 1080, 0, 1}};
    for (const auto &b : bad) {
        s = scale(b[0], b[1], 7, b[2], b[3], "MPEG2 FOR BRONDO", "Canvas");
        EXPECT_FALSE(s.ok);
    }
}

// Extreme sizes and pixel aspect ratios give a result or an error, never an
// arithmetic overflow (the sanitized build stops at one).
TEST(Scaling, ExtremeRatiosNeverOverflow)
{
    // Widths, heights and ratio terms up to INT_MAX, across both codecs, five modes and three
    // format rows.
    const int big = std::numeric_limits<int>::max();
    const int sizes[][2] = {{big, big}, {big, 1}, {1, big}, {1998, 1080}, {4096, 2160}};
    const int ratios[][2] = {{big, 1}, {1, big}, {big, big}, {big, 3}, {1, 1}};
    for (const char *codec : {"JP2K FOR DCINEMA", "MPEG2 FOR BRONDO"}) {
        for (const char *mode : {"Aspect", "Fit Horizontally", "Fit Vertically", "Fill", "Canvas"}) {
            for (const auto &size : sizes) {
                for (const auto &ratio : ratios) {
                    for (int format : {0, 60, 79}) {
                        const Scaled s = scale(size[0], size[1], format, ratio[0], ratio[1], codec, mode);
                        // Whatever the verdict, the sizes given back are sizes.
                        EXPECT_GE(s.v[0], 0) << codec << mode << size[0] << "x" << size[1];
                        EXPECT_GE(s.v[1], 0) << codec << mode << size[0] << "x" << size[1];
                    }
                }
            }
        }
    }
}

// Exact 2048x858 and 1998x1080 give no warning; one line or one column off, or 4096x2158, gives
// the warning text.
TEST(Scaling, ComplianceAndDeviceTypes)
{
    EXPECT_TRUE(dcinemaComplianceWarning(2048, 858).isEmpty());
    EXPECT_TRUE(dcinemaComplianceWarning(1998, 1080).isEmpty());
    for (auto size : {std::make_pair(2048, 857), std::make_pair(1999, 1080), std::make_pair(4096, 2158)})
        EXPECT_EQ(dcinemaComplianceWarning(size.first, size.second),
                  QStringLiteral("Warning : Generated package may not be DCinema compliant"));

    const struct {
        const char *codec;
        const char *device;
    } devices[] = {
        {"JP2K FOR ZEP", "DCP/ZEP"},           {"MPEG2 FOR BRONDO", "Brondo"},
        {"xx KT210 yy", "KT210/KR310/KT5200"}, {"UNCOMP FOR HVN", "HVN_UNCOMPRESSED"},
        {"JPEG 2000 FOR HVN", "HVN_HD"},       {"jp2k for dcinema", "Unknown"},
    };
    // The device is found from a substring of the codec text, as the padded third row shows, and
    // the match is case-sensitive: the lower-case codec gives Unknown.
    for (const auto &d : devices)
        EXPECT_EQ(deviceTypeForFormat(QLatin1String(d.codec)), QLatin1String(d.device)) << d.codec;
}

TEST(TargetFormat, WorkedExamples)
{
    const struct {
        int w, h, num, den;
        const char *codec;
        const char *mode;
        int forced, pn, pd, scan;
        bool ok;
        int format;
        int resizeW, resizeH, padV;
        const char *message;
    } cases[] = {
        {1920, 1080, 24, 1, "JP2K FOR DCINEMA", "No Scaling", 0, 1, 1, 0, true, 7, 1920, 1080, 0, ""},
        {1998, 1080, 24, 1, "JP2K FOR DCINEMA", "No Scaling", 0, 1, 1, 0, true, 33, 1998, 1080, 0, ""},
        {1921, 1080, 24, 1, "JP2K FOR DCINEMA", "No Scaling", 0, 1, 1, 0, false, 95, 1921, 1080, 0, kNoMatch},
        {1280, 720, 24, 1, "JP2K FOR DCINEMA", "Aspect", 0, 1, 1, 0, true, 7, 1920, 1080, 0, ""},
        {4000, 2000, 24, 1, "JP2K FOR DCINEMA", "Aspect", 0, 1, 1, 0, true, 39, 4096, 2048, 0, ""},
        {4000, 2000, 25, 1, "JP2K FOR DCINEMA", "Aspect", 0, 1, 1, 0, true, 4, 1920, 960, 60, ""},
        {4096, 2160, 96, 1, "JP2K FOR DCINEMA", "Aspect", 0, 1, 1, 0, true, 68, 4096, 2160, 0, ""},
        {4096, 2160, 96, 1, "JP2K FOR DCINEMA", "No Scaling", 0, 1, 1, 0, true, 68, 4096, 2160, 0, ""},
        {4096, 2160, 96, 1, "JP2K FOR DCINEMA", "Fit Vertically", 0, 1, 1, 0, true, 68, 2048, 1080, 0, ""},
        {4096, 2160, 96, 1, "JP2K FOR DCINEMA", "Fill", 0, 1, 1, 0, true, 68, 4096, 1080, 0, ""},
        {1920, 1080, 50, 1, "MPEG2 FOR DCINEMA", "Aspect", 0, 1, 1, 0, true, 21, 1280, 720, 0, ""},
        {1920, 1080, 50, 1, "MPEG2 FOR DCINEMA", "No Scaling", 0, 1, 1, 0, false, 95, 1920, 1080, 0, kNoMatch},
        {1928, 1080, 24, 1, "MPEG2 FOR BRONDO", "No Scaling", 0, 1, 1, 0, false, 95, 1928, 1080, 0,
         "Error: Source width 1928  must be modulo 16."},
        {1936, 1080, 30000, 1001, "MPEG2 FOR BRONDO", "No Scaling", 0, 2, 1, 0, false, 10, 1936, 1080, 0,
         "Error: Source file with PAR different than [1:1] cannot have a target with > 1920 and a target height > "
         "1080"},
        {1936, 1080, 30000, 1001, "MPEG2 FOR BRONDO", "No Scaling", 0, 1, 1, 0, true, 10, 1936, 1080, 0, ""},
        {960, 540, 25, 1, "UNCOMP FOR HVN", "Aspect", 0, 1, 1, 0, false, 95, 1280, 720, 0, kNoMatch},
        {704, 480, 30000, 1001, "MPEG2 FOR BRONDO", "Aspect", 0, 16, 15, 0, false, 15, 674, 460, 10,
         "Error: Please try other scale/crop/pad settings."},
        {1920, 1080, 24, 1, "NO SUCH CODEC", "Aspect", 0, 1, 1, 0, false, 95, 1920, 1080, 0,
         "Error: Faile to find device db type from NO SUCH CODEC."},
        {1920, 1080, 23, 1, "JP2K FOR DCINEMA", "Aspect", 0, 1, 1, 0, false, 95, 1920, 1080, 0,
         "Error: Unknown frame rate : 23.00 fps."},
        {1920, 1080, 24, 1, "JP2K FOR DCINEMA", "No Scaling", 0, 1, 1, 1, true, 7, 1920, 1080, 0,
         "Warning: Source file may have to be converted from interlace to progressive format."},
        {720, 576, 25, 1, "JPEG 2000 FOR HVN", "No Scaling", 0, 1, 1, 0, true, 0, 720, 576, 0,
         "Warning: Source file may have to be converted from progressive to interlace format."},
        {720, 576, 25, 1, "UNCOMP FOR HVN", "No Scaling", 0, 1, 1, 0, true, 16, 720, 576, 0, ""},
        {720, 576, 25, 1, "UNCOMP FOR HVN", "No Scaling", 0, 1, 1, 2, true, 0, 720, 576, 0, ""},
        {1920, 1080, 24, 1, "JP2K FOR DCINEMA", "Stretch", 0, 1, 1, 0, false, 95, 1920, 1080, 0, kNoMatch},
    };
    for (const auto &c : cases) {
        const Target t = decide(c.w, c.h, c.num, c.den, c.codec, c.mode, c.forced, c.pn, c.pd, c.scan);
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.codec + " " + c.mode;
        EXPECT_EQ(t.ok, c.ok) << label << " " << qPrintable(t.message);
        EXPECT_EQ(t.format, c.format) << label;
        EXPECT_EQ(t.v[0], c.resizeW) << label;
        EXPECT_EQ(t.v[1], c.resizeH) << label;
        EXPECT_EQ(t.v[4], c.padV) << label;
        EXPECT_EQ(t.message, QLatin1String(c.message)) << label;
    }
}

// Every mode gives the same row here, so the row depends on the rate alone for a compliant source.
TEST(TargetFormat, Jp2kRowsForEveryRateAndMode)
{
    // A compliant 1920x1080 source lands on the rate's 1080 row in every mode.
    const struct {
        int num, den, row;
    } rates[] = {{16, 1, 69}, {200, 11, 72},     {20, 1, 75},        {240, 11, 78},     {24000, 1001, 6},
                 {25, 1, 4},  {30000, 1001, 10}, {30, 1, 11},        {48000, 1001, 51}, {48, 1, 52},
                 {50, 1, 50}, {60000, 1001, 49}, {60, 1, 48},        {72, 1, 63},       {96000, 1001, 81},
                 {96, 1, 66}, {100, 1, 84},      {120000, 1001, 87}, {120, 1, 90}};
    for (const char *mode : {"No Scaling", "Aspect", "Canvas", "Fill", "Fit Horizontally", "Fit Vertically"}) {
        for (const auto &r : rates) {
            const Target t = decide(1920, 1080, r.num, r.den, "JP2K FOR DCINEMA", mode);
            EXPECT_TRUE(t.ok) << mode << " " << r.num;
            EXPECT_EQ(t.format, r.row) << mode << " " << r.num;
        }
    }
    // Forced resolutions pick the 2K and 4K rows.
    EXPECT_EQ(decide(1920, 1080, 24, 1, "JP2K FOR DCINEMA", "Aspect", 4).format, 33);
    EXPECT_EQ(decide(1920, 1080, 24, 1, "JP2K FOR DCINEMA", "Aspect", 8).format, 39);
}

// Rows for the other codecs; the codec decides which rows are allowed, so one size and rate can
// land on different rows.
TEST(TargetFormat, DeviceRowsOtherClasses)
{
    const struct {
        int w, h, num, den;
        const char *codec;
        const char *mode;
        int format;
    } cases[] = {
        {1280, 720, 60, 1, "MPEG2 FOR DCINEMA", "No Scaling", 9},
        {720, 480, 24000, 1001, "MPEG2 FOR BRONDO", "No Scaling", 18},
        {1280, 720, 25, 1, "MPEG2 FOR BRONDO", "No Scaling", 22},
        {1920, 1080, 60, 1, "H264 FOR KT210", "Fit Horizontally", 48},
        {1920, 1080, 50, 1, "JPEG 2000 FOR HVN", "No Scaling", 50},
        {1280, 720, 59940, 1000, "MPEG2 FOR DCINEMA", "Aspect", 8}, // the rate is matched by its text
        {1920, 1080, 30, 1, "MPEG2 FOR DCINEMA", "Fit Vertically", 11},
        {720, 480, 60000, 1001, "MPEG2 FOR BRONDO", "Fit Vertically", 30},
        {720, 576, 25, 1, "UNCOMP FOR HVN", "Fit Vertically", 16},
        {1920, 1080, 48, 1, "JPEG 2000 FOR HVN", "Aspect", 52},
        {1920, 1080, 48, 1, "MPEG2 FOR BRONDO", "Aspect", 95}, // 48 fps is KT only
        {1920, 1080, 60000, 1001, "H264 FOR KT210", "Fit Vertically", 49},
        {1280, 720, 25, 1, "MPEG2 FOR BRONDO", "Fit Horizontally", 22},
        {1280, 720, 25, 1, "H264 FOR KT210", "Fit Horizontally", 4}, // the 720p row is Brondo's
    };
    for (const auto &c : cases) {
        const Target t = decide(c.w, c.h, c.num, c.den, c.codec, c.mode);
        EXPECT_EQ(t.format, c.format) << c.w << "x" << c.h << " " << c.codec << " " << c.mode << " "
                                      << qPrintable(t.message);
    }
}

// Every mode, including User defined, fails with the no-match message instead of dividing by zero.
TEST(TargetFormat, DegenerateSizesFailWithoutDividing)
{
    const int bad[][4] = {{0, 1080, 1, 1}, {1920, 0, 1, 1}, {1920, 1080, 1, 0}, {1920, 1080, 0, 1}};
    for (const char *mode : {"No Scaling", "Aspect", "Canvas", "Fit Horizontally", "User defined"}) {
        for (const auto &b : bad) {
            const Target t = decide(b[0], b[1], 24, 1, "MPEG2 FOR BRONDO", mode, 0, b[2], b[3]);
            EXPECT_FALSE(t.ok) << mode;
            EXPECT_EQ(t.message, QLatin1String(kNoMatch)) << mode;
        }
    }
}

// User defined keeps the caller's resize and pad values but still picks a row: 1000 lines plus 40
// of padding above and below make 1080, and with a width of 1920 at 24 fps that gives row 7.
TEST(TargetFormat, UserDefinedKeepsTheCallersValues)
{
    Target t;
    t.format = 95;
    int v[8] = {1920, 1000, 0, 0, 40, 0, 1, 1};
    const bool ok = computeEncodingTarget(1920, 1000, 24, 1, 1, 1, 0, false, QStringLiteral("JP2K FOR DCINEMA"),
                                          QStringLiteral("User defined"), 0, t.format, v[0], v[1], v[2], v[3], v[4],
                                          v[5], v[6], v[7], t.message);
    EXPECT_TRUE(ok) << qPrintable(t.message);
    EXPECT_EQ(t.format, 7);
    EXPECT_EQ(v[0], 1920);
    EXPECT_EQ(v[1], 1000);
    EXPECT_EQ(v[4], 40);
}
