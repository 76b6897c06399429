/*
 * Checks the video format table and its helpers: each row's id, rounded rate and HD flag against
 * the exact rate fraction, the parsing and printing of frame-rate texts, the 90 kHz ticks of each
 * frame, and the lookups, stepping and interlaced mapping. Indexes past either end give -1,
 * nullptr or the ERROR row, as the expectations pin down.
 */
#include "profiles/video_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(VideoFormat, TableRowsAreConsistent)
{
    for (int i = 0; i < VIDEO_FORMAT_TABLE_ROWS; ++i) {
        const s_video_format &f = g_video_formats[i];
        // Each row's id must equal its index, so a lookup by id can index the table directly.
        EXPECT_EQ(f.id, i);
        if (i == VIDEO_FORMAT_NONE)
            continue;
        // fps is the exact rate rounded to two decimals, nominal to an integer.
        const double rate = double(f.rateNum) / f.rateDen;
        // For 30000/1001 the exact rate is 29.97003, so fps must be 29.97 and the nominal rate 30.
        EXPECT_NEAR(f.fps, std::round(rate * 100) / 100, 1e-9) << f.name;
        EXPECT_EQ(f.nominalRate, int(std::lround(rate))) << f.name;
        EXPECT_EQ(f.hd, f.height >= 720 && i != 36 ? 1 : 0) << f.name; // "768 60p" is no HD row
    }
    EXPECT_STREQ(g_video_formats[95].name, "ERROR");
    EXPECT_EQ(videoFormat(68).width, 4096);
    EXPECT_EQ(videoFormat(68).height, 1080);
    // Ids below zero and ids past the table both resolve to the ERROR row, 95.
    EXPECT_EQ(videoFormat(-3).id, 95);
    EXPECT_EQ(videoFormat(1000).id, 95);
}

TEST(VideoFormat, ParsesFrameRateTexts)
{
    const struct {
        const char *text;
        int num;
        int den;
    } cases[] = {
        {"24", 24, 1},      {"24.00", 24, 1},         {"23.98", 24000, 1001}, {"29.97", 30000, 1001},
        {"18.18", 200, 11}, {"119.88", 120000, 1001}, {"100", 100, 1},        {"", 0, 1},
        {"95.9", 0, 1},     {"23.976", 0, 1},         {"24.0", 0, 1},         {"abc", 0, 1},
    };
    for (const auto &c : cases) {
        // Both outputs start at -1, so each case also shows that a rejected text still writes 0/1.
        // Only whole numbers and exactly two decimals of a known rate parse, so 24.0 and 23.976 do
        // not.
        int num = -1, den = -1;
        parseFrameRate(QString::fromLatin1(c.text), num, den);
        EXPECT_EQ(num, c.num) << c.text;
        EXPECT_EQ(den, c.den) << c.text;
    }
    EXPECT_EQ(frameRateText(24000, 1001), QStringLiteral("23.98"));
    // A zero denominator gives 0.00.
    EXPECT_EQ(frameRateText(1, 0), QStringLiteral("0.00"));
}

TEST(VideoFormat, TicksPerFrame)
{
    const struct {
        int num;
        int den;
        int length;
        int sum;
    } cadences[] = {
        {24000, 1001, 4, 15015}, {48000, 1001, 8, 15015},  {60000, 1001, 2, 3003},
        {96, 1, 2, 1875},        {96000, 1001, 16, 15015}, {120000, 1001, 4, 3003},
    };
    for (const auto &c : cadences) {
        int sum = 0;
        for (int i = 0; i < c.length; ++i)
            sum += ticksPerFrame90k(1000 * c.length + i, c.num, c.den);
        EXPECT_EQ(sum, c.sum) << c.num << "/" << c.den;
    }
    EXPECT_EQ(ticksPerFrame90k(5, 24, 1), 3750);
    EXPECT_EQ(ticksPerFrame90k(-1, 24000, 1001), 0);
    EXPECT_EQ(ticksPerFrame90k(-4, 24000, 1001), 3754);
    EXPECT_EQ(ticksPerFrame90k(0, 24, 1001), 1001 * 90000 / 24); // 24/1001 is no fixed rate
    EXPECT_EQ(ticksPerFrame90k(0, 0, 1), 0);
    EXPECT_EQ(ticksPerFrame90k(0, 1, 2000000000), 0); // does not fit 32 bits
}

TEST(VideoFormat, LookupsAndStepping)
{
    EXPECT_EQ(findVideoFormat("1080 23.98p"), 6);
    EXPECT_EQ(findVideoFormat("ERROR"), -1);
    EXPECT_EQ(findVideoFormat(nullptr), -1);
    EXPECT_EQ(videoFormatName(95), nullptr);
    EXPECT_EQ(videoFormatName(-1), nullptr);
    EXPECT_STREQ(baseVideoFormatName(21), "720 50p");
    EXPECT_EQ(baseVideoFormatName(14), nullptr);
    EXPECT_EQ(nextVideoFormat(-1), 0);
    EXPECT_EQ(nextVideoFormat(94), -1);
    EXPECT_EQ(prevVideoFormat(0), -1);

    const int pairs[][2] = {{4, 5},   {6, 12},  {7, 13},  {10, 2},  {11, 3},  {14, 93}, {15, 1},  {16, 0}, {20, 25},
                            {22, 27}, {23, 28}, {24, 29}, {32, 34}, {33, 35}, {37, 26}, {38, 40}, {39, 41}};
    int mapped = 0;
    // Counting every format whose interlaced counterpart differs from itself proves that the pairs
    // list is complete, not only that its entries map correctly.
    for (int i = 0; i < VIDEO_FORMAT_COUNT; ++i) {
        const int r = interlacedFormatFor(i);
        if (r != i)
            ++mapped;
    }
    EXPECT_EQ(mapped, int(sizeof pairs / sizeof pairs[0]));
    for (const auto &p : pairs)
        EXPECT_EQ(interlacedFormatFor(p[0]), p[1]);
    EXPECT_EQ(interlacedFormatFor(5), 5);
    EXPECT_EQ(interlacedFormatFor(8), 8);

    EXPECT_STREQ(aspectModeName(20), "PRE_SIDEBARRED_SIDEBAR");
    EXPECT_EQ(aspectModeName(21), nullptr);
    EXPECT_EQ(nextAspectMode(20), -1);
    // Aspect-mode stepping gives -1 past either end. An index before the start steps to the first
    // mode, and -1 steps back to the last.
    EXPECT_EQ(nextAspectMode(-5), 0);
    EXPECT_EQ(prevAspectMode(-1), 20);
    EXPECT_EQ(prevAspectMode(0), -1);
    // Signal formats wrap instead: 3 steps to 0, and 0 steps back to 3.
    EXPECT_EQ(nextSignalFormat(3), 0);
    EXPECT_EQ(prevSignalFormat(0), 3);
    EXPECT_STREQ(signalFormatName(2), "YPbPr");
    EXPECT_STREQ(scanModeName(1), "Interlaced");
    EXPECT_EQ(scanModeName(2), nullptr);
    EXPECT_TRUE(isBrondoCodec(QStringLiteral("MPEG2 FOR BRONDO")));
    EXPECT_FALSE(isBrondoCodec(QStringLiteral("mpeg2 for brondo")));
}
