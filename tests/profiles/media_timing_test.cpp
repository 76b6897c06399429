/*
 * Table-driven checks of the timing helpers: frame counts to and from timecode text (drop-frame
 * and day prefixes included), millisecond duration text, per-frame audio sample cadences, and
 * small helpers over media records and 16-byte identifiers. Each test puts edge inputs beside
 * ordinary ones: negative, zero or fractional rates, 64-bit extremes, and truncated or oversized
 * text. The expected strings therefore pin down both the formatting and the clamping rules.
 */
#include "profiles/media_timing.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MediaTiming, Timecodes)
{
    // Each row gives a frame count, rate, drop-frame flag and exact expected text. Negative counts
    // and rates of 0 or 0.5 all give the zero timecode, and 8553600 frames at 24 (99 hours) print
    // as "4d 03:00:00:00".
    const struct {
        int64_t frames;
        double rate;
        bool drop;
        const char *text;
    } cases[] = {
        {1800, 30, true, "00:01:00;02"},        {17982, 30, true, "00:10:00;00"},
        {107892, 30, true, "01:00:00;00"},      {1799, 30, true, "00:00:59;29"},
        {3600, 60, true, "00:01:00;02"},        {90000, 25, false, "01:00:00:00"},
        {8553600, 24, false, "4d 03:00:00:00"}, {8639999, 24, false, "4d 03:59:59:23"},
        {-5, 24, false, "00:00:00:00"},         {100, 0.5, false, "00:00:00:00"},
        {100, 0, false, "00:00:00:00"},         {240, 96, false, "00:00:02:12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(framesToTimecode(c.frames, c.rate, c.drop), QLatin1String(c.text)) << c.frames;
    // INT64_MAX must format without overflow; only the tail is checked, so the day count is left
    // unstated.
    EXPECT_TRUE(framesToTimecode(INT64_MAX, 24, false).endsWith(QLatin1String("d 20:38:45:07")));

    // Reverses the first table row, so drop-frame parsing and printing agree.
    EXPECT_EQ(timecodeToFrames(QStringLiteral("00:01:00;02"), 30, true), 1800);
    // The frame field counts in base-rate units: 3600 frames at 60 print the same text as 1800 at
    // 30, so 00:00:01:05 at 60 reads 60 + 5×2 = 70.
    EXPECT_EQ(timecodeToFrames(QStringLiteral("00:00:01:05"), 60, false), 70);
    // A one-digit frame field is not accepted and yields 0, not a partial count.
    EXPECT_EQ(timecodeToFrames(QStringLiteral("00:00:01:0"), 30, false), 0);
    EXPECT_EQ(timecodeToFrames(QStringLiteral("01:00:00:00"), 0, false), 0);
    // 99:59:59 is 359999 seconds; times the rate this exceeds 32 bits, so the product must be
    // formed in 64 bits.
    EXPECT_EQ(timecodeToFrames(QStringLiteral("99:59:59:29"), 2000000000, false),
              int64_t(2000000000) * 359999 + 29); // no 32-bit overflow
}

TEST(MediaTiming, DurationsAndMilliseconds)
{
    // 3723004 ms is 1 h 2 min 3 s 4 ms.
    EXPECT_EQ(msToText(3723004), QStringLiteral("01:02:03:004"));
    // The hours field widens past two digits rather than wrapping at 100.
    EXPECT_EQ(msToText(360000000), QStringLiteral("100:00:00:000"));
    EXPECT_EQ(textToMs(QStringLiteral("01:02:03:004")), 3723004);
    EXPECT_EQ(textToMs(QStringLiteral("1000:00:00:000")), 3600000000LL); // beyond 32 bits
    // Fields fill from the left: "x" is a non-numeric hours field read as 0, and 1 is minutes,
    // giving 60000.
    EXPECT_EQ(textToMs(QStringLiteral("x:1")), 60000);
    EXPECT_EQ(durationText(1000, 1000, 8000), QStringLiteral("00:16:40:000"));
    // A zero or very small third argument gives the zero text rather than a failure.
    EXPECT_EQ(durationText(1000, 1000, 0), QStringLiteral("00:00:00:000"));
    EXPECT_EQ(durationText(1000, 1000, 7), QStringLiteral("00:00:00:000"));
}

TEST(MediaTiming, AudioCadences)
{
    // Each row sums the samples over consecutive frames. The sum over one cadence cycle is whole:
    // 5 frames at 29.97 total 8008 samples, 1601.6 on average. The rate "24" without decimals is
    // not matched and gives 0.
    const struct {
        const char *codec;
        const char *rate;
        int frames;
        int sum;
    } cases[] = {
        {"JP2K FOR DCINEMA", "29.97", 5, 8008},  {"UNCOMP FOR HVN", "29.97", 5, 8008},
        {"JP2K FOR DCINEMA", "72.00", 3, 2000},  {"JPEG 2000 FOR HVN", "72.00", 3, 2000},
        {"MPEG2 FOR BRONDO", "59.94", 10, 8008}, {"MPEG2 FOR BRONDO", "72.00", 6, 4000},
        {"JP2K FOR DCINEMA", "24.00", 2, 4000},  {"JP2K FOR DCINEMA", "119.88", 5, 2002},
        {"JP2K FOR DCINEMA", "24", 3, 0},
    };
    for (const auto &c : cases) {
        int sum = 0;
        // Frame indices start at 1000, so the cadence must be right at a phase other than index 0.
        for (int i = 0; i < c.frames; ++i)
            sum += audioSamplesPerFrame(QLatin1String(c.codec), QLatin1String(c.rate), 1000 + i);
        EXPECT_EQ(sum, c.sum) << c.codec << " " << c.rate;
    }
    // A rate the codec has no cadence for gives 0 samples; so do an unknown codec and a negative
    // frame index.
    EXPECT_EQ(audioSamplesPerFrame(QStringLiteral("MPEG2 FOR BRONDO"), QStringLiteral("48.00"), 1), 0);
    EXPECT_EQ(audioSamplesPerFrame(QStringLiteral("X"), QStringLiteral("24.00"), -1), 0);
}

TEST(MediaTiming, RecordValuesAndIdentifiers)
{
    s_media_info m;
    m.video_standard = 0;
    m.video_width = 720;
    m.video_height = 576;
    m.par_num = 1;
    m.par_den = 1;
    // A 720×576 picture at standard 0 with square pixels gives code 2; the 16:11 ratio below gives
    // 1.
    EXPECT_EQ(sdAspectCode(&m), 2);
    m.par_num = 16;
    m.par_den = 11;
    EXPECT_EQ(sdAspectCode(&m), 1);
    m.video_standard = 7;
    EXPECT_EQ(sdAspectCode(&m), 1);
    // The standard indexes a table, so a value far out of range must still give the fallback 1; a
    // null record does too.
    m.video_standard = 500; // out of range: no crash
    EXPECT_EQ(sdAspectCode(&m), 1);
    EXPECT_EQ(sdAspectCode(nullptr), 1);

    m.video_frames = 100;
    m.audio_frames = 50;
    // With 100 video and 50 audio frames the limit is 51. dual3d brings it to 50, and a nonzero
    // frame_limit of 9 takes over and gives 10.
    EXPECT_EQ(mediaFrameLimit(m), 51);
    m.dual3d = 1;
    EXPECT_EQ(mediaFrameLimit(m), 50);
    m.frame_limit = 9;
    EXPECT_EQ(mediaFrameLimit(m), 10);
    m.dual3d = 0;
    m.frame_limit = 0;
    m.audio_frames = INT32_MAX;
    m.video_frames = INT32_MAX;
    // The plus-one added to INT32_MAX must clamp instead of wrapping negative.
    EXPECT_EQ(mediaFrameLimit(m), INT32_MAX); // clamped, no overflow

    // Rounds toward positive infinity (-1.5 gives -1); values past int range clamp to INT32_MAX.
    EXPECT_EQ(roundUp(1.2f), 2);
    EXPECT_EQ(roundUp(2.0f), 2);
    EXPECT_EQ(roundUp(-1.5f), -1);
    EXPECT_EQ(roundUp(1e20f), INT32_MAX);

    unsigned char id[16];
    // 0xEE marks bytes the parser leaves untouched.
    std::memset(id, 0xEE, 16);
    QString text = QStringLiteral("{urn:uuid:00112233-4455-6677-8899-aabbccddeeff}");
    // The text is edited in place: the braces are stripped, as the next check shows.
    uuidTextToBytes(id, text);
    EXPECT_EQ(text, QStringLiteral("urn:uuid:00112233-4455-6677-8899-aabbccddeeff"));
    EXPECT_EQ(uuidToQString(id, false), text);
    // The true flag drops the 9-character "urn:uuid:" prefix.
    EXPECT_EQ(uuidToQString(id, true), text.mid(9));
    // 13 prefix characters + 32 hex digits + 3 dots = 48, plus the terminating NUL.
    char ul[49];
    brn_ul_to_text(ul, id, 0);
    EXPECT_STREQ(ul, "urn:smpte:ul:00112233.44556677.8899aabb.ccddeeff");
    std::memset(id, 0xEE, 16);
    // Hex pairs are read with '-' skipped; "3" has no second digit, so only id[0] is written.
    QString partial = QStringLiteral("12-3");
    uuidTextToBytes(id, partial);
    EXPECT_EQ(id[0], 0x12);
    EXPECT_EQ(id[1], 0xEE); // "3" has no partner: the scan ends
    // 500 digits are more than 16 bytes need; id[15] still receives 0xAA, the last byte the scan
    // fills.
    QString longText(500, QLatin1Char('a'));
    uuidTextToBytes(id, longText);
    EXPECT_EQ(id[15], 0xAA);
}
