/*
 * Decides whether a job's picture can be delivered, and in which row of the video-format table,
 * then works out its resize, crop and pad. computeEncodingTarget classifies the codec's device,
 * turns the picture into a matching size and the frame rate into an index of the known rate texts,
 * and passes both in a Context to the rule functions. The unscaled modes use ruleSet1 or
 * jp2kRowSet1; the scaling modes use ruleSet23 or jp2kRowSet23. The chosen row goes to
 * computeScaling, and the final size must land on the row's size. Scan-conversion warnings travel
 * in the message of a successful call.
 */
#include "profiles/target_format.h"

#include "app/base/shown_text.h"
#include "profiles/codec_names.h"

#include "profiles/scaling.h"
#include "profiles/video_format.h"

#include <QLoggingCategory>
#include <cstdint>
#include <cstdlib>

namespace {

// Indexes of the known frame-rate texts (knownFrameRateIndex).
enum Rate {
    // Same order as the rate texts in video_format.cpp, so knownFrameRateIndex returns these
    // values directly and they also index the rows of kJp2kRows. R18 and R21 stand for 18.18 and
    // 21.82.
    R16,
    R18,
    R20,
    R21,
    R2398,
    R24,
    R25,
    R2997,
    R30,
    R4795,
    R48,
    R50,
    R5994,
    R60,
    R72,
    R9590,
    R96,
    R100,
    R11988,
    R120
};

// 1080, 2K and 4K rows of each rate for digital-cinema JPEG 2000.
const int kJp2kRows[20][3] = {
    {69, 70, 71}, {72, 73, 74}, {75, 76, 77}, {78, 79, 80}, {6, 32, 38},  {7, 33, 39},  {4, 42, 45},
    {10, 43, 46}, {11, 44, 47}, {51, 56, 61}, {52, 57, 62}, {50, 55, 60}, {49, 54, 59}, {48, 53, 58},
    {63, 64, 65}, {81, 82, 83}, {66, 67, 68}, {84, 85, 86}, {87, 88, 89}, {90, 91, 92},
};

// The rule functions return this when no row applies; computeEncodingTarget turns any out-of-range
// result into no match.
const int NONE = VIDEO_FORMAT_NONE;

// JP2K is the digital-cinema JPEG 2000 codec whatever its device. DCP covers the other DCP/ZEP
// codecs, HU and HH the two HVN devices, and BK the Brondo and KT210/KR310/KT5200 devices.
enum DeviceClass { JP2K, DCP, BK, HU, HH };

struct Context {
    DeviceClass cls;
    bool kt;        // device "KT210/KR310/KT5200"
    bool brondoDev; // device "Brondo"
    bool hvnJpeg;   // codec kCodecJpeg2000Hvn
    bool interlacedWanted;
    // tol is the slack in lines of height: 32 for the Brondo codec, 0 otherwise. W and H are the
    // size being matched.
    int tol;
    int W;
    int H;

    // With tol 32 a 1050-line picture counts as near 1080. Hp is the height less the slack, so a
    // test such as Hp > 576 needs the whole slack above 576.
    bool near(int lines) const { return std::abs(H - lines) <= tol; }
    int Hp() const { return H - tol; }
    // Row pair: progressive x, interlaced y.
    int pair(int x, int y) const
    {
        // For the HVN JPEG 2000 codec, the 576/25 and 480/29.97 pairs always give the interlaced
        // rows 0 or 1, even for progressive output.
        if (hvnJpeg && ((x == 16 && y == 0) || (x == 15 && y == 1)))
            return y;
        return interlacedWanted ? y : x;
    }
    bool size(int w, int h) const { return W == w && H == h; }
};

// "No Scaling" and "User defined", classes other than JP2K.
int ruleSet1(const Context &c, int rate)
{
    // Unscaled modes need the picture to be the row's size already. DCP and HU/HH compare exact
    // sizes; BK compares heights within tol.
    switch (c.cls) {
    case DCP:
        switch (rate) {
        case R2398: return c.size(1920, 1080) ? c.pair(6, 12) : NONE;
        case R24: return c.size(1920, 1080) ? c.pair(7, 13) : NONE;
        case R25: return c.size(1920, 1080) ? c.pair(4, 5) : NONE;
        case R2997: return c.size(1920, 1080) ? c.pair(10, 2) : NONE;
        case R30: return c.size(1920, 1080) ? c.pair(11, 3) : NONE;
        case R50: return c.size(1280, 720) ? 21 : NONE;
        case R5994: return c.size(1280, 720) ? 8 : NONE;
        case R60: return c.size(1280, 720) ? 9 : NONE;
        default: return NONE;
        }
    case BK:
        switch (rate) {
        case R2398: return c.near(480) ? 18 : c.near(720) ? 23 : c.near(1080) ? c.pair(6, 12) : NONE;
        case R24: return c.near(480) ? 17 : c.near(576) ? 19 : c.near(720) ? 24 : c.near(1080) ? c.pair(7, 13) : NONE;
        case R25: return c.near(576) ? c.pair(16, 0) : c.near(720) ? 22 : c.near(1080) ? c.pair(4, 5) : NONE;
        case R2997: return c.near(480) ? c.pair(15, 1) : c.near(720) ? 20 : c.near(1080) ? c.pair(10, 2) : NONE;
        case R30: return c.near(480) ? 14 : c.near(720) ? 37 : c.near(1080) ? c.pair(11, 3) : NONE;
        // The 1080 rows from 47.95 to 60 fps go only to KT devices, and 1080 60p also needs a
        // width of at most 2047.
        case R4795: return c.kt && c.near(1080) ? 51 : NONE;
        case R48: return c.kt && c.near(1080) ? 52 : NONE;
        case R50: return c.near(720) ? 21 : (c.kt && c.near(1080)) ? 50 : NONE;
        case R5994: return c.near(480) ? 30 : c.near(720) ? 8 : (c.kt && c.near(1080)) ? 49 : NONE;
        case R60: return c.near(480) ? 31 : c.near(720) ? 9 : (c.kt && c.near(1080) && c.W <= 2047) ? 48 : NONE;
        default: return NONE;
        }
    case HU:
    case HH: {
        const bool hh = c.cls == HH;
        switch (rate) {
        case R2398: return c.H == 1080 ? c.pair(6, 12) : NONE;
        case R24: return c.H == 1080 ? c.pair(7, 13) : NONE;
        case R25: return c.H == 576 ? c.pair(16, 0) : c.H == 1080 ? c.pair(4, 5) : NONE;
        case R2997: return c.H == 480 ? c.pair(15, 1) : c.H == 1080 ? c.pair(10, 2) : NONE;
        case R30: return c.H == 1080 ? c.pair(11, 3) : NONE;
        case R4795: return hh && c.H == 1080 ? 51 : NONE;
        case R48: return hh && c.H == 1080 ? 52 : NONE;
        case R50:
        case R5994:
        case R60: {
            const int high = rate == R50 ? 50 : rate == R5994 ? 49 : 48;
            const int low = rate == R50 ? 21 : rate == R5994 ? 8 : 9;
            // At 50 to 60 fps HU keeps only the 720 rows. HH also takes the 1080 rows, chosen by
            // either a 1080 height or a 1920 width.
            if (!hh)
                return c.H == 720 ? low : NONE;
            if (c.H == 1080 || c.W == 1920)
                return high;
            if (c.H == 720 || c.W == 1280)
                return low;
            return NONE;
        }
        default: return NONE;
        }
    }
    default: return NONE;
    }
}

// "Aspect", "Canvas", "Fill" (set 2) and "Fit Horizontally"/"Fit Vertically"
// (set 3), classes other than JP2K.
int ruleSet23(const Context &c, int rate, bool set3, bool fitH)
{
    // In set 2 a 960x540 picture has its own choice: it goes to the 720-line row of its rate.
    const bool is960 = c.size(960, 540);
    switch (c.cls) {
    case DCP:
    case HU:
    case HH: {
        // Scaling modes on DCP, HU and HH pick the row by rate alone, since the picture is scaled
        // into it. Only HVN looks at the height, to choose the SD rows at 25 and 29.97.
        const bool hvn = c.cls != DCP;
        switch (rate) {
        case R2398: return c.pair(6, 12);
        case R24: return c.pair(7, 13);
        case R25:
            if (!hvn)
                return c.pair(4, 5);
            if (!set3 && is960)
                return 22;
            return c.H > 576 ? c.pair(4, 5) : c.pair(16, 0);
        case R2997:
            if (!hvn)
                return c.pair(10, 2);
            return c.H > 480 ? c.pair(10, 2) : c.pair(15, 1);
        case R30: return c.pair(11, 3);
        case R4795: return c.cls == HH ? 51 : NONE;
        case R48: return c.cls == HH ? 52 : NONE;
        case R50:
        case R5994:
        case R60: {
            const int high = rate == R50 ? 50 : rate == R5994 ? 49 : 48;
            const int low = rate == R50 ? 21 : rate == R5994 ? 8 : 9;
            // HH goes to the 1080 row when the picture is above 1920 wide or at least 1080 high,
            // else to the 720 row; e.g. 1280x720 at 50 fps gives 21.
            if (c.cls == HH && (c.W > 1920 || c.H >= 1080))
                return high;
            return low;
        }
        default: return NONE;
        }
    }
    case BK: break;
    default: return NONE;
    }

    // Brondo and KT devices.
    const int Hp = c.Hp();
    // For Brondo and KT, the 47.95 and 48 rows are KT-only. 50 fps goes to 1080 50p only for a KT
    // picture near 1080, and to 720 50p otherwise.
    switch (rate) {
    case R4795: return c.kt ? 51 : NONE;
    case R48: return c.kt ? 52 : NONE;
    case R50: return (c.kt && c.near(1080)) ? 50 : 21;
    default: break;
    }
    // Set 2 (Aspect, Canvas, Fill) looks at both sides: a picture wider than 1280 or taller than
    // the 720-line band goes to the 1080 row, else the 720 row, and small heights go to the SD
    // rows. E.g. Brondo codec, 1280x720 at 29.97: Hp = 688 > 480, the width is <= 1280 and Hp <=
    // 720, so the result is row 20; 1440x1080 at 25 fps gives pair(4, 5).
    if (!set3) {
        switch (rate) {
        case R2398:
            if (is960)
                return 23;
            if (Hp > 480)
                return (c.H > 752 || c.W > 1280) ? c.pair(6, 12) : 23;
            return c.H > 512 ? 23 : 18;
        case R24:
            if (is960)
                return 24;
            if (Hp > 576)
                return (c.H > 752 || c.W > 1280) ? c.pair(7, 13) : 24;
            return 19;
        case R25:
            if (is960)
                return 22;
            if (Hp > 576)
                return (c.W <= 1280 && Hp <= 720) ? 22 : c.pair(4, 5);
            return c.pair(16, 0);
        case R2997:
            if (is960)
                return 20;
            if (Hp > 480)
                return (c.W <= 1280 && Hp <= 720) ? 20 : c.pair(10, 2);
            return c.pair(15, 1);
        case R30:
            if (is960)
                return 37;
            if (Hp > 480)
                return (Hp > 720 || c.W > 1280) ? c.pair(11, 3) : 37;
            return c.interlacedWanted ? 26 : 14;
        case R5994:
            if (is960)
                return 8;
            if (Hp > 480)
                return (c.kt && c.near(1080)) ? 49 : 8;
            return c.H > 512 ? 8 : 30;
        case R60:
            if (is960)
                return 9;
            if (Hp > 480)
                return (c.kt && c.near(1080)) ? 48 : 9;
            return c.H > 512 ? 9 : 31;
        default: return NONE;
        }
    }
    // Fit Horizontally follows the width: above 1280 wide means the 1080 row. At 25 fps only the
    // Brondo device gets 720 25p; KT pictures above 576 lines go to pair(4, 5).
    if (fitH) {
        switch (rate) {
        case R2398: return Hp > 480 ? (c.W > 1280 ? c.pair(6, 12) : 23) : 18;
        case R24: return Hp > 576 ? (c.W > 1280 ? c.pair(7, 13) : 24) : 19;
        case R25: return Hp > 576 ? ((c.W <= 1280 && c.brondoDev) ? 22 : c.pair(4, 5)) : c.pair(16, 0);
        case R2997: return Hp > 480 ? (c.W <= 1280 ? 20 : c.pair(10, 2)) : c.pair(15, 1);
        case R30: return Hp > 480 ? (c.W > 1280 ? c.pair(11, 3) : 37) : 14;
        case R5994: return (c.kt && c.near(1080)) ? 49 : (Hp <= 480 ? 30 : 8);
        case R60: return (c.kt && c.near(1080)) ? 48 : (Hp <= 480 ? 31 : 9);
        default: return NONE;
        }
    }
    // Fit Vertically follows the height alone; e.g. 1280x1080 with tol 0 at 24 fps has H > 752, so
    // the result is pair(7, 13).
    switch (rate) {
    case R2398: return Hp > 480 ? (c.H > 752 ? c.pair(6, 12) : 23) : (c.H > 512 ? 23 : 18);
    case R24: return Hp > 576 ? (c.H > 752 ? c.pair(7, 13) : 24) : 19;
    case R25: return Hp > 576 ? (Hp <= 720 ? 22 : c.pair(4, 5)) : c.pair(16, 0);
    case R2997: return Hp > 480 ? (Hp <= 720 ? 20 : c.pair(10, 2)) : c.pair(15, 1);
    case R30: return Hp > 480 ? (Hp > 720 ? c.pair(11, 3) : 37) : 14;
    case R5994: return (c.kt && c.near(1080)) ? 49 : ((Hp > 480 || c.H > 512) ? 8 : 30);
    case R60: return (c.kt && c.near(1080)) ? 48 : ((Hp > 480 || c.H > 512) ? 9 : 31);
    default: return NONE;
    }
}

// Unscaled JPEG 2000 needs one side exactly at a container size and the other within it, and the
// 1080 column is tried first. 1920x1080 takes the 1080 column, 1998x1080 the 2K one and 4096x1716
// the 4K one.
int jp2kRowSet1(const Context &c, int rate)
{
    const int *rows = kJp2kRows[rate];
    if ((c.H == 1080 && c.W <= 1920) || (c.W == 1920 && c.H <= 1080))
        return rows[0];
    if ((c.H == 1080 && c.W <= 2048) || (c.W == 2048 && c.H <= 1080))
        return rows[1];
    if ((c.H == 2160 && c.W <= 4096) || (c.W == 4096 && c.H <= 2160))
        return rows[2];
    return NONE;
}

// Scaled JPEG 2000: a compliant picture takes the column its size needs. A non-compliant one at
// 25, 29.97 or 30 fps always takes the 1080 column. Otherwise it takes 1080 when it fits within
// 1920x1080, 2K when it is at most 2048 wide or at most 1080 high, and 4K beyond that. A forced
// resolution then overrides the choice: 1 gives 1080, 2 to 4 give 2K, 5 to 8 give 4K.
int jp2kRowSet23(const Context &c, int rate, bool compliant, int forceResolution)
{
    const int *rows = kJp2kRows[rate];
    int row;
    if (compliant) {
        row = (c.W > 2048 && c.H > 1080) ? rows[2] : c.W > 1920 ? rows[1] : rows[0];
    } else if (rate == R25 || rate == R2997 || rate == R30) {
        row = rows[0];
    } else {
        row = (c.W <= 1920 && c.H <= 1080) ? rows[0] : (c.W <= 2048 || c.H <= 1080) ? rows[1] : rows[2];
    }
    switch (forceResolution) {
    case 1: return rows[0];
    case 2:
    case 3:
    case 4: return rows[1];
    case 5:
    case 6:
    case 7:
    case 8: return rows[2];
    default: return row;
    }
}

// Formats 0 to 16, 21 and 32 to 35 pass for both HVN devices; 48 to 52, the 1080 rows from 60 down
// to 47.95 fps, pass only for HVN_HD.
bool hvnAccepts(int format, bool hd)
{
    if ((format >= 0 && format <= 16) || format == 21 || (format >= 32 && format <= 35))
        return true;
    return hd && format >= 48 && format <= 52;
}

// The decision's debug log: its arguments and its result. Off unless asked
// for (QT_LOGGING_RULES="lumora.target.debug=true"): the host reads the
// program's standard channels.
Q_LOGGING_CATEGORY(targetLog, "lumora.target", QtInfoMsg)

} // namespace

bool computeEncodingTarget(int srcWidth, int srcHeight, int rateNum, int rateDen, int parNum, int parDen, int srcScan,
                           bool interlacedOutput, const QString &codec, const QString &scalingMode, int forceResolution,
                           int &format, int &resizeWidth, int &resizeHeight, int &cropV, int &cropH, int &padV,
                           int &padH, int &outParNum, int &outParDen, QString &message)
{
    qCDebug(targetLog).noquote() << "computeEncodingTarget:" << srcWidth << "x" << srcHeight << "rate" << rateNum << "/"
                                 << rateDen << "PAR" << parNum << ":" << parDen << "scan" << srcScan << "interlaced"
                                 << interlacedOutput << codec << scalingMode << "force" << forceResolution;
    const QString noMatch = QStringLiteral("Error: Failed to find matching video format.");
    message.clear();
    // The output ratio stays 1:1 unless computeScaling sets it, so the unscaled modes are judged
    // at square pixels.
    format = VIDEO_FORMAT_NONE;
    outParNum = 1;
    outParDen = 1;

    // The device type chooses the rule class below; an Unknown device stops before any other
    // check.
    const QString device = deviceTypeForFormat(codec);
    if (device == QLatin1String("Unknown")) {
        message = QStringLiteral("Error: Faile to find device db type from %1.").arg(shownText(codec));
        return false;
    }
    const bool brondoCodec = isBrondoCodec(codec);
    const bool jp2k = codec == kCodecJp2kDcinema;

    // A zero denominator, width or height has no format (and must not divide).
    if (parDen == 0 || parNum <= 0 || parDen < 0) {
        message = noMatch;
        return false;
    }
    // The Brondo codec matches formats on its stored width; others use the display width,
    // truncated, e.g. 720 at 16:15 gives 768.
    int64_t W = brondoCodec ? srcWidth : int64_t(srcWidth) * parNum / parDen;
    int64_t H = srcHeight;

    // The rate is matched through its two-decimal text: 30000/1001 prints as 29.97, which is in
    // the known list; 15/1 prints as 15.00 and is rejected.
    const QString rateText = frameRateText(rateNum, rateDen);
    const int rate = knownFrameRateIndex(rateText);
    if (rate < 0) {
        message = QStringLiteral("Error: Unknown frame rate : %1 fps.").arg(rateText);
        return false;
    }

    // User defined matches formats on the size that the caller's resize, pad and crop produce, not
    // on the source.
    const bool userDefined = scalingMode == QLatin1String("User defined");
    if (userDefined) {
        W = int64_t(resizeWidth) + 2 * int64_t(padH) - 2 * int64_t(cropH);
        H = int64_t(resizeHeight) + 2 * int64_t(padV) - 2 * int64_t(cropV);
    }
    // This range check lets the sizes narrow to int in the Context.
    if (W <= 0 || H <= 0 || W > INT32_MAX || H > INT32_MAX) {
        message = noMatch;
        return false;
    }

    Context c;
    // The JPEG 2000 DCI codec is classed first, whatever its device. Because Unknown has already
    // returned, every remaining device other than DCP/ZEP and the two HVN ones is Brondo or KT.
    c.cls = jp2k                                          ? JP2K
            : device == QLatin1String("DCP/ZEP")          ? DCP
            : device == QLatin1String("HVN_UNCOMPRESSED") ? HU
            : device == QLatin1String("HVN_HD")           ? HH
                                                          : BK;
    c.kt = device == QLatin1String("KT210/KR310/KT5200");
    c.brondoDev = device == QLatin1String("Brondo");
    c.hvnJpeg = codec == kCodecJpeg2000Hvn;
    // Any scan value other than 0 counts as interlaced here, and so does asking for interlaced
    // output.
    c.interlacedWanted = srcScan != 0 || interlacedOutput;
    c.tol = brondoCodec ? 32 : 0;
    c.W = int(W);
    c.H = int(H);
    // compliant is false for every codec except the JPEG 2000 DCI one.
    const bool compliant = jp2k && dcinemaComplianceWarning(c.W, c.H).isEmpty();

    int r = NONE;
    // The unscaled modes first admit the picture size for the class, then map it to a row; a size
    // that is not admitted leaves r at NONE.
    if (userDefined || scalingMode == QLatin1String("No Scaling")) {
        bool admitted = false;
        switch (c.cls) {
        case JP2K: admitted = compliant; break;
        case DCP: admitted = c.size(1920, 1080) || c.size(1280, 720); break;
        case HU:
        case HH:
            admitted = (c.H == 480 || c.H == 576 || c.H == 720 || c.H == 1080)
                       && (c.W < 1280 ? c.W == 720 : (c.W == 1280 || c.W == 1920 || c.W == 2048));
            break;
        case BK:
            admitted = c.near(480) || c.near(576) || c.near(720) || c.near(1080);
            // The Brondo device also needs the width, as the rules see it, to be a multiple of 16;
            // a 1000-wide picture fails with this message rather than with no match.
            if (admitted && c.brondoDev && c.W % 16 != 0) {
                message = QStringLiteral("Error: Source width %1  must be modulo 16.").arg(c.W);
                return false;
            }
            break;
        }
        if (admitted)
            r = c.cls == JP2K ? jp2kRowSet1(c, rate) : ruleSet1(c, rate);
    } else if (scalingMode == QLatin1String("Aspect") || scalingMode == QLatin1String("Canvas")
               || scalingMode == QLatin1String("Fill")) {
        r = c.cls == JP2K ? jp2kRowSet23(c, rate, compliant, forceResolution) : ruleSet23(c, rate, false, false);
    } else if (scalingMode == QLatin1String("Fit Horizontally") || scalingMode == QLatin1String("Fit Vertically")) {
        r = c.cls == JP2K ? jp2kRowSet23(c, rate, compliant, forceResolution)
                          : ruleSet23(c, rate, true, scalingMode == QLatin1String("Fit Horizontally"));
    }
    // Any index outside the format list is no match.
    if (r < 0 || r >= VIDEO_FORMAT_COUNT) {
        message = noMatch;
        return false;
    }
    format = r;

    // computeScaling applies the ratio itself, so non-Brondo codecs pass the stored source width,
    // not the display width used for matching.
    const int width = brondoCodec ? c.W : srcWidth;
    if (scalingMode == QLatin1String("No Scaling")) {
        resizeWidth = width;
        resizeHeight = c.H;
        cropV = cropH = padV = padH = 0;
    } else if (!userDefined) {
        // The scaling modes get every size from computeScaling, and its error text is replaced by
        // a general one.
        resizeWidth = resizeHeight = cropV = cropH = padV = padH = 0;
        QString ignored;
        if (!computeScaling(width, c.H, r, parNum, parDen, codec, scalingMode, forceResolution, resizeWidth,
                            resizeHeight, cropV, cropH, padV, padH, outParNum, outParDen, ignored)) {
            message = QStringLiteral("Error: Please try other scale/crop/pad settings.");
            return false;
        }
    }

    // Only sizes that changed must be even; an untouched source width or height may stay odd.
    if ((resizeWidth != srcWidth && resizeWidth % 2) || (resizeHeight != c.H && resizeHeight % 2)) {
        message = QStringLiteral("Error: Final frame size (Width and height) must be a multiple of 2.");
        return false;
    }
    // finalW turns the stored width into display pixels with the output ratio, e.g. 1440 stored at
    // 4:3 gives 1920.
    const int64_t stored = int64_t(resizeWidth) + 2 * int64_t(padH) - 2 * int64_t(cropH);
    const int64_t finalW = outParDen ? stored * outParNum / outParDen : 0;
    const int64_t finalH = int64_t(resizeHeight) + 2 * int64_t(padV) - 2 * int64_t(cropV);

    // For the Brondo codec with a ratio numerator above 1, the stored width may not exceed 1920
    // and the final height may not exceed 1080.
    if (brondoCodec && parNum > 1 && (stored > 1920 || finalH > 1080)) {
        message = QStringLiteral("Error: Source file with PAR different than [1:1] cannot have a "
                                 "target with > 1920 and a target height > 1080");
        return false;
    }

    const s_video_format &row = videoFormat(r);
    // The final size must be within tol of the row: the height always, and the width too except
    // for BK, whose rows are matched on height. Failing that, JPEG 2000 accepts any DCI-compliant
    // size and DCP the two HD sizes. HVN results are then narrowed by hvnAccepts. The int range
    // test keeps the cast in range.
    bool accepted =
        std::llabs(finalH - row.height) <= c.tol && (c.cls == BK || std::llabs(finalW - row.width) <= c.tol);
    if (!accepted && c.cls == JP2K && finalW <= INT32_MAX && finalH <= INT32_MAX && finalW >= INT32_MIN
        && finalH >= INT32_MIN)
        accepted = dcinemaComplianceWarning(int(finalW), int(finalH)).isEmpty();
    if (!accepted && c.cls == DCP)
        accepted = (finalW == 1920 && finalH == 1080) || (finalW == 1280 && finalH == 720);
    if (accepted && (c.cls == HU || c.cls == HH))
        accepted = hvnAccepts(r, c.cls == HH);
    if (!accepted) {
        format = VIDEO_FORMAT_NONE;
        message = noMatch;
        return false;
    }

    // A successful call may still carry a warning: an interlaced source going into a progressive
    // row, or a progressive source going into an interlaced row without interlaced output being
    // asked for. Other scan values give neither.
    if (srcScan == 1 && !row.interlaced)
        message = QStringLiteral("Warning: Source file may have to be converted from interlace to progressive format.");
    else if (srcScan == 0 && !interlacedOutput && row.interlaced)
        message = QStringLiteral("Warning: Source file may have to be converted from progressive to interlace format.");
    qCDebug(targetLog).noquote() << "computeEncodingTarget: format" << format << "resize" << resizeWidth << "x"
                                 << resizeHeight << "crop" << cropV << cropH << "pad" << padV << padH << "PAR"
                                 << outParNum << ":" << outParDen;
    return true;
}
