/*
 * Converts frame counts, milliseconds and byte sizes to and from timecode or duration texts. It
 * also looks up audio samples per video frame in a constant rate table, derives a frame limit and
 * an SD aspect code from a media-info record, and formats identifiers as text. The functions share
 * no state. Before timecode arithmetic, rates above 30 up to 60 are halved and 72 and 96 are
 * divided down to a base rate; timecodeToFrames multiplies back the same way.
 */
#include "profiles/media_timing.h"
#include "profiles/codec_names.h"

#include "profiles/video_format.h"
#include <zovadu/dci_uuid.h>

#include <QStringList>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Two-digit (or wider) decimal field.
QString two(int64_t v)
{
    // Pads to at least two digits but never cuts: 7 gives "07", and 123 stays "123".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

int64_t clampInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
}

// Holds the samples per frame for one rate text, in three codec columns. Each column repeats with
// its length, so a five-frame cadence is stored once; the 29.97 general column sums to 8008 over
// five frames.
struct SampleRow {
    const char *rate;
    int general[5]; // by index % generalLen
    int generalLen;
    int hvn[5];
    int hvnLen;
    int pair[10]; // by index % pairLen; 0 marks an odd index
    int pairLen;
};

const SampleRow kSamples[] = {
    {"16.00", {3000}, 1, {3000}, 1, {3000}, 1},
    {"18.18", {2640}, 1, {2640}, 1, {2640}, 1},
    {"20.00", {2400}, 1, {2400}, 1, {2400}, 1},
    {"21.82", {2200}, 1, {2200}, 1, {2200}, 1},
    {"23.98", {2002}, 1, {2002}, 1, {2002}, 1},
    {"24.00", {2000}, 1, {2000}, 1, {2000}, 1},
    {"25.00", {1920}, 1, {1920}, 1, {1920}, 1},
    {"30.00", {1600}, 1, {1600}, 1, {1600}, 1},
    {"29.97", {1602, 1601, 1602, 1601, 1602}, 5, {1602, 1602, 1602, 1602, 1600}, 5, {1602, 1601, 1602, 1601, 1602}, 5},
    {"47.95", {1001}, 1, {1001}, 1, {2002, 0}, 2},
    {"48.00", {1000}, 1, {1000}, 1, {2000, 0}, 2},
    {"50.00", {960}, 1, {960}, 1, {1920, 0}, 2},
    {"60.00", {800}, 1, {800}, 1, {1600, 0}, 2},
    {"59.94",
     {801, 801, 800, 801, 801},
     5,
     {801, 801, 801, 801, 800},
     5,
     {1600, 0, 1602, 0, 1602, 0, 1602, 0, 1602, 0},
     10},
    {"72.00", {667, 667, 666}, 3, {666, 667, 667}, 3, {1333, 0, 1334, 0, 1333, 0}, 6},
    {"95.90", {501, 500}, 2, {501, 500}, 2, {1002, 0, 1000, 0}, 4},
    {"96.00", {500}, 1, {500}, 1, {1000, 0}, 2},
    {"100.00", {480}, 1, {480}, 1, {960, 0}, 2},
    {"120.00", {400}, 1, {400}, 1, {800, 0}, 2},
    {"119.88",
     {401, 400, 401, 400, 400},
     5,
     {401, 400, 401, 400, 400},
     5,
     {802, 0, 800, 0, 802, 0, 800, 0, 800, 0},
     10},
};

} // namespace

// Rounds toward positive infinity: 2.1 gives 3 and -1.5 gives -1. NaN gives 0, and values beyond
// the int range saturate before the cast.
int roundUp(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= float(INT_MAX))
        return INT_MAX;
    if (value <= float(INT_MIN))
        return INT_MIN;
    const int whole = int(value);
    return value - float(whole) > 0.0f ? whole + 1 : whole;
}

// Chooses whichever of 16:9 and 4:3 lies nearer the display aspect par_num * width / (height *
// par_den). For example, 720x576 at 64/45 gives 1.78, code 1, and at 16/15 gives 1.33, code 2.
// Formats of 720 lines or more give 1.
int sdAspectCode(const s_media_info *info)
{
    if (!info)
        return 1;
    if (videoFormat(info->video_standard).height >= 720)
        return 1;
    if (info->par_num == 0)
        return 2;
    const double den = double(info->video_height) * double(info->par_den);
    if (den == 0.0)
        return 2;
    const float a = float(double(info->par_num) * double(info->video_width) / den);
    return std::fabs(a - 16.0f / 9.0f) < std::fabs(a - 4.0f / 3.0f) ? 1 : 2;
}

// Starts from the video count when width and height are positive, else the audio count, plus one.
// When A is at least 2 and below F it uses A + 1 instead, and frame_limit + 1 caps the result when
// smaller. F = 100 with A = 50 gives 51; with A = 1 it gives 101.
int mediaFrameLimit(const s_media_info &info)
{
    const int64_t F = (info.video_width > 0 && info.video_height > 0) ? info.video_frames : info.audio_frames;
    const int64_t A = info.audio_frames;
    int64_t c;
    // With dual3d the video side counts half: F = 100 gives 50, and the audio cut applies only
    // when 2A + 2 < 101.
    if (info.dual3d != 0)
        c = (A >= 2 && 2 * A + 2 < F + 1) ? A + 1 : (F + 1) / 2;
    else
        c = (A >= 2 && A + 1 < F + 1) ? A + 1 : F + 1;
    if (info.frame_limit > 0) {
        const int64_t limit = int64_t(info.frame_limit) + 1;
        if (limit < c)
            c = limit;
    }
    return int(clampInt32(c));
}

QString framesToTimecode(int64_t frames, double rate, bool drop)
{
    // For example, 50 fps with 3000 frames becomes 25 fps with 1500, while 72 and 96 divide down
    // to 24. Rates such as 120 match no branch and stay as they are.
    for (int step = 0; step < 8; ++step) {
        if (rate > 30 && rate <= 60) {
            frames /= 2;
            rate /= 2;
        } else if (rate == 72) {
            frames /= 3;
            rate /= 3;
        } else if (rate == 96) {
            frames /= 4;
            rate /= 4;
        } else {
            break;
        }
    }
    // Below one frame a second there is no timecode (and no divisor).
    if (!(rate >= 1) || !std::isfinite(rate) || rate > 1e6 || frames <= 0)
        return QStringLiteral("00:00:00:00");

    // Drop frame skips two numbers each minute except each tenth: 18 per ten minutes and 108 per
    // hour. takeMinute is what one such minute consumes.
    int64_t hourLen = int64_t(3600 * rate);
    int64_t tenLen = int64_t(600 * rate);
    const int64_t minuteLen = int64_t(60 * rate);
    const int64_t secondLen = int64_t(rate);
    int64_t takeMinute = minuteLen;
    if (drop) {
        hourLen -= 108;
        tenLen -= 18;
        takeMinute -= 2;
    }
    // At 25 fps without drop, 3000 frames give no hours and no ten-minute blocks. The loop then
    // takes two 1500-frame minutes, giving "00:02:00:00".
    int64_t rest = frames;
    int64_t hours = rest / hourLen;
    rest -= hours * hourLen;
    int64_t minutes = rest / tenLen * 10;
    rest -= rest / tenLen * tenLen;
    for (int i = 0; i < 20 && rest >= minuteLen; ++i) {
        rest -= takeMinute;
        ++minutes;
    }
    const int64_t seconds = rest / secondLen;
    rest -= seconds * secondLen;
    const int64_t frame = rest > 0 ? rest : 0;

    const QString sep = drop ? QStringLiteral(";") : QStringLiteral(":");
    QString text;
    // For example, 100 hours print as "4d 04:" followed by minutes, seconds and frames.
    if (hours > 98) {
        text = QStringLiteral("%1d ").arg(hours / 24);
        hours %= 24;
    }
    return text + two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds) + sep + two(frame);
}

// Hours do not wrap, so 3723004 gives "01:02:03:004"; negative input prints as zero.
QString msToText(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms / 60000 % 60;
    const int64_t seconds = ms / 1000 % 60;
    const int64_t millis = ms % 1000;
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds) + QLatin1Char(':')
           + QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
}

// Missing or unparsable fields add 0, and fields past the fourth are ignored, so "01:02:03:004"
// gives 3723004.
int64_t textToMs(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    const int64_t factors[4] = {3600000, 60000, 1000, 1};
    int64_t total = 0;
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        total += int64_t(parts.at(i).toInt()) * factors[i];
    return total;
}

// Computes count * bytesPerUnit * 1000 / (bitRate / 8) milliseconds, rounded. For example, 10
// units of 1000 bytes at 8000 bit/s give "00:00:10:000". Bit rates under 8 give zero, and results
// from 9.2e18 up saturate.
QString durationText(int64_t count, int64_t bytesPerUnit, int64_t bitRate)
{
    int64_t ms = 0;
    const int64_t bytesPerSecond = bitRate / 8;
    if (bitRate > 0 && bytesPerSecond > 0) {
        const double value = double(count) * double(bytesPerUnit) * 1000.0 / double(bytesPerSecond);
        if (value >= 9.2e18)
            ms = INT64_MAX;
        else if (value > 0)
            ms = int64_t(std::llround(value));
    }
    return msToText(ms);
}

// Reads the fields at positions 0, 3, 6 and 9, so texts of 10 characters or fewer give 0. With
// drop at 30, "01:10:00;00" gives 126000 - (108 + 2 * 9) = 125874.
int64_t timecodeToFrames(const QString &text, int rate, bool drop)
{
    if (text.length() <= 10 || rate < 1)
        return 0;
    if (rate == 96)
        return 4 * timecodeToFrames(text, 24, drop);
    if (rate == 72)
        return 3 * timecodeToFrames(text, 24, drop);
    if (rate > 30 && rate <= 60)
        return 2 * timecodeToFrames(text, rate / 2, drop);
    auto field = [&text](int pos) {
        const int v = text.mid(pos, 2).toInt();
        return int64_t(v < 0 ? 0 : v);
    };
    const int64_t h = field(0), m = field(3), s = field(6), f = field(9);
    int64_t frames = int64_t(rate) * (h * 3600 + m * 60 + s) + f;
    if (drop)
        frames -= h * 108 + 2 * (m - m / 10);
    return frames;
}

// The row needs an exact rate-text match. The index modulo the column length walks the cadence, so
// 29.97 in the general column at index 7 gives entry 2, which is 1602.
int audioSamplesPerFrame(const QString &codec, const QString &rateText, int64_t index)
{
    if (index < 0)
        return 0;
    const bool pair = codec == kCodecMpeg2Brondo;
    const bool hvn = codec == kCodecJpeg2000Hvn || codec == kCodecUncompHvn;
    for (const SampleRow &row : kSamples) {
        if (rateText != QLatin1String(row.rate))
            continue;
        if (pair)
            return row.pair[index % row.pairLen];
        if (hvn)
            return row.hvn[index % row.hvnLen];
        return row.general[index % row.generalLen];
    }
    return 0;
}

// Edits the caller's string in place, and only the first 99 bytes of its local 8-bit form reach
// the hex reader.
void uuidTextToBytes(unsigned char out[16], QString &text)
{
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    // The hex reader skips "urn:uuid:" and separators and stops at a digit
    // without a partner, keeping the pairs read before it.
    const QByteArray bytes = text.toLocal8Bit().left(99);
    dci_uuid_from_hex(out, bytes.constData(), 16);
}

// Copies with strcpy, so out must hold the whole URN; omitPrefix skips DCI_UUID_URN_PREFIX. Always
// returns 0.
int brn_uuid_to_text(char *out, const unsigned char id[16], int omitPrefix)
{
    char urn[DCI_UUID_URN_SIZE];
    dci_uuid_format_urn(urn, id);
    std::strcpy(out, omitPrefix ? urn + sizeof(DCI_UUID_URN_PREFIX) - 1 : urn);
    return 0;
}

// The 13 prefix characters, 32 hex digits and 3 dots make 48, so out must hold the 49 bytes
// written.
int brn_ul_to_text(char *out, const unsigned char label[16], int omitPrefix)
{
    std::snprintf(out, 49, "%s%02x%02x%02x%02x.%02x%02x%02x%02x.%02x%02x%02x%02x.%02x%02x%02x%02x",
                  omitPrefix ? "" : "urn:smpte:ul:", label[0], label[1], label[2], label[3], label[4], label[5],
                  label[6], label[7], label[8], label[9], label[10], label[11], label[12], label[13], label[14],
                  label[15]);
    return 0;
}

QString uuidToQString(const unsigned char id[16], bool omitPrefix)
{
    char text[46];
    brn_uuid_to_text(text, id, omitPrefix ? 1 : 0);
    return QString::fromLatin1(text);
}
