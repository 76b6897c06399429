/*
 * Turns a source picture size and pixel aspect ratio into the resize, per-side crop and per-side
 * pad that fill a video format's container, and maps codecs to device types. computeScaling reads
 * the container from the format table and chooses from the scaling mode whether to fit the width,
 * the height or both. It rounds the size, then measures the gap to the container and splits it
 * into crop or pad on each side. If a gap is too small to split while a non-square output ratio is
 * kept, it switches to 1:1 and runs again. All size arithmetic goes through the clamping helpers
 * below.
 */
#include "profiles/scaling.h"
#include "profiles/codec_names.h"

#include "profiles/video_format.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// How the picture is fitted: to the container's width, to its height, or to both at once with the
// picture stretched.
enum Shape { FitWidth, FitHeight, FillShape };

// Picture arithmetic happens in 128 bits and every intermediate size is held
// to +-2^40, far beyond any picture: sizes and ratios may each be as large
// as an int, and no product of them may overflow.
using Wide = __int128;
constexpr int64_t kSizeLimit = int64_t(1) << 40;

// Clamps a wide product to +-kSizeLimit before it narrows to 64 bits.
int64_t bounded(Wide v)
{
    return v > kSizeLimit ? kSizeLimit : v < -kSizeLimit ? -kSizeLimit : int64_t(v);
}

// Same clamp for floating results. NaN becomes 0: every comparison with NaN is false, so it would
// otherwise reach the integer cast.
int64_t fromDouble(double v)
{
    if (std::isnan(v))
        return 0;
    return v > double(kSizeLimit) ? kSizeLimit : v < -double(kSizeLimit) ? -kSizeLimit : int64_t(v);
}

// a * b / c, truncated toward zero; 0 for a zero divisor.
int64_t mulDiv(int64_t a, int64_t b, int64_t c)
{
    return c == 0 ? 0 : bounded(Wide(a) * b / c);
}

// Clamps to int for the int out-parameters, so a bounded 2^40 value comes out as INT_MAX.
int toInt(int64_t v)
{
    return int(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

} // namespace

// Only the two DCI containers count. A picture passes when one side is exactly 2048 (or 1080) with
// the other side within 1080 (or 2048) and even, or one side is exactly 4096 (or 2160) with the
// other within 2160 (or 4096) and a multiple of 4. E.g. 1998x1080 passes (height 1080, width even
// and <= 2048); 1920x800 fails.
QString dcinemaComplianceWarning(int width, int height)
{
    const bool ok =
        (width == 2048 && height <= 1080 && height % 2 == 0) || (width == 4096 && height <= 2160 && height % 4 == 0)
        || (height == 1080 && width <= 2048 && width % 2 == 0) || (height == 2160 && width <= 4096 && width % 4 == 0);
    return ok ? QString() : QStringLiteral("Warning : Generated package may not be DCinema compliant");
}

// The order of the tests decides. The Brondo codec is matched before the substring test, and a
// codec matching none of them is "Unknown", which computeEncodingTarget rejects.
QString deviceTypeForFormat(const QString &codec)
{
    if (codec == kCodecMpeg2Brondo)
        return QStringLiteral("Brondo");
    if (codec.contains(QLatin1String("KT210")))
        return QStringLiteral("KT210/KR310/KT5200");
    if (isDigitalCinemaCodec(codec) || codec == kCodecJp2kZep || codec == kCodecMpeg2Zep)
        return QStringLiteral("DCP/ZEP");
    if (codec == kCodecUncompHvn)
        return QStringLiteral("HVN_UNCOMPRESSED");
    if (codec == kCodecJpeg2000Hvn)
        return QStringLiteral("HVN_HD");
    return QStringLiteral("Unknown");
}

bool computeScaling(int srcWidth, int srcHeight, int formatIndex, int parNum, int parDen, const QString &codec,
                    const QString &scalingMode, int forceResolution, int &resizeWidth, int &resizeHeight, int &cropV,
                    int &cropH, int &padV, int &padH, int &outParNum, int &outParDen, QString &error)
{
    error.clear();
    if (formatIndex < 0 || formatIndex >= VIDEO_FORMAT_COUNT)
        return false;

    const s_video_format &row = videoFormat(formatIndex);
    int W = row.width;
    int H = row.height;
    // The forced resolution replaces one side of the container and keeps the row's other side;
    // e.g. value 2 makes the container 1998 wide.
    switch (forceResolution) {
    case 2: W = 1998; break;
    case 3: H = 858; break;
    case 5: W = 3840; break;
    case 6: W = 3996; break;
    case 7: H = 1716; break;
    default: break;
    }

    const bool brondo = isBrondoCodec(codec);
    const bool jp2k = codec == kCodecJp2kDcinema;
    // Only the Brondo codec keeps the source pixel ratio on output. Every other codec writes
    // square pixels, so its widths below are display widths.
    int p = brondo ? parNum : 1;
    int q = brondo ? parDen : 1;
    // Sizes and ratios below are divisors: an empty picture or a degenerate
    // ratio has no scaling.
    if (srcWidth <= 0 || srcHeight <= 0 || parNum <= 0 || parDen <= 0) {
        error = QStringLiteral("Error: Failed to find matching video format.");
        return false;
    }
    outParNum = p;
    outParDen = q;
    // User defined leaves the caller's resize, crop and pad untouched; only the output ratio is
    // set.
    if (scalingMode == QLatin1String("User defined"))
        return true;

    const bool noScaling = scalingMode == QLatin1String("No Scaling");
    const bool aspect = scalingMode == QLatin1String("Aspect");
    const bool fitH = scalingMode == QLatin1String("Fit Horizontally");
    const bool fitV = scalingMode == QLatin1String("Fit Vertically");
    const bool fill = scalingMode == QLatin1String("Fill");
    const bool canvas = scalingMode == QLatin1String("Canvas");
    // An unknown mode fails with an empty error.
    if (!noScaling && !aspect && !fitH && !fitV && !fill && !canvas)
        return false;

    // A is the stored width and n:d its pixel ratio; a restart may replace them with the display
    // width and 1:1.
    int64_t A = srcWidth;
    int64_t n = parNum;
    int64_t d = parDen;
    const int64_t S = srcHeight;
    int64_t w = 0;
    int64_t h = 0;
    int64_t cV = 0, cH = 0, pV = 0, pH = 0;

    bool restart = true;
    bool fromStep5 = true;
    int64_t D = 0;
    // The picture goes out at its own size, neither cropped nor padded.
    auto keepSourceSize = [&]() {
        resizeWidth = toInt(A);
        resizeHeight = toInt(S);
        cropV = cropH = padV = padH = 0;
        outParNum = p;
        outParDen = q;
        return true;
    };
    // At most one restart happens (each sets the output ratio to 1:1); the
    // bound only guards the loop.
    for (int pass = 0; restart && pass < 4; ++pass) {
        restart = false;
        if (fromStep5)
            D = mulDiv(A, n, d);
        fromStep5 = false;
        cV = cH = pV = pH = 0;

        // Brondo keeps the source as it is when either its stored or its displayed width already
        // equals the container and the height matches.
        if (noScaling || (brondo && A == W && S == H) || (brondo && D == W && S == H))
            return keepSourceSize();
        if (D <= 0)
            return false;

        Shape shape = FitHeight;
        if (aspect) {
            if (jp2k && dcinemaComplianceWarning(toInt(A), toInt(S)).isEmpty() && p == n && q == d
                && forceResolution == 0)
                return keepSourceSize();
            // Aspect fits the side that overflows first, testing D/S > W/H as cross products. E.g.
            // 1920x800 into 1920x1080: 1920*1080 > 1920*800, so FitWidth gives 1920x800, and the
            // 280 missing lines become 140 lines of pad at top and bottom.
            shape = Wide(D) * H > Wide(W) * S ? FitWidth : FitHeight;
        } else if (fitH) {
            shape = FitWidth;
        } else if (fitV) {
            shape = FitHeight;
        } else if (fill) {
            shape = FillShape;
        } else { // canvas
            // Canvas fits the dimension that exceeds the container. When both do, the one that
            // overshoots by more pixels wins; when neither does, it fits the height.
            if (H < S && D > W)
                shape = std::llabs(S - H) > std::llabs(D - W) ? FitHeight : FitWidth;
            else if (H < S)
                shape = FitHeight;
            else if (D > W)
                shape = FitWidth;
            else
                shape = FitHeight;
        }

        switch (shape) {
        case FitWidth:
            // Brondo widths stay in stored pixels, so the container width is converted back with
            // d/n; other codecs use display widths directly.
            h = fromDouble(double(W) / double(D) * double(S));
            w = brondo ? mulDiv(W, d, n) : W;
            break;
        case FitHeight: {
            h = H;
            const double v = double(A) * (double(H) / double(S));
            w = brondo ? fromDouble(v) : fromDouble(v * double(n) / double(d));
            break;
        }
        case FillShape:
            h = H;
            w = brondo ? mulDiv(W, d, n) : W;
            break;
        }

        // Heights round up to even. Brondo widths round to the nearest multiple of 16, and a
        // remainder of exactly 8 rounds down: 1000 becomes 992, 1001 becomes 1008.
        if (h % 2)
            h += 1;
        if (brondo) {
            const int64_t r = w % 16;
            if (r > 8)
                w += 16 - r;
            else
                w -= r;
            if (w < 0)
                w = 0;
        }
        if (w % 2)
            w += 1;

        // A JPEG 2000 picture already 2048 or 4096 wide, or 1080 or 2160 high, is DCI-compliant
        // without filling the container, so it leaves the loop with no crop. At 4K a size that is
        // 2 mod 4 gets one pixel of pad per side to reach a multiple of 4. Modes that must fill
        // the other dimension skip these exits.
        if (jp2k && forceResolution == 0) {
            if (w == 2048 && h <= 1080 && !fitV && !fill && !canvas)
                break;
            if (w == 4096 && h <= 2160 && !fitV && !fill && !canvas) {
                pV = h % 4 ? 1 : 0;
                break;
            }
            if (h == 1080 && w <= 2048 && !fitH && !fill && !canvas)
                break;
            if (h == 2160 && w <= 4096 && !fitH && !fill && !canvas) {
                pH = w % 4 ? 1 : 0;
                break;
            }
        }

        // The vertical gap is split evenly per side, and division truncates. With a non-square
        // ratio a 1-line gap cannot be split, so the pass restarts at 1:1.
        if (h != H) {
            const int64_t diff = h > H ? h - H : H - h;
            if (diff <= 1 && p != 1) {
                p = q = 1;
                restart = true;
                continue;
            }
            if (h > H)
                cV = diff / 2;
            else
                pV = diff / 2;
        }
        // The horizontal gap is measured on the display width (stored times p/q) and converted
        // back to stored pixels for the crop or pad.
        const int64_t shown = mulDiv(p, w, q);
        if (shown > W) {
            const int64_t c = w - mulDiv(q, W, p);
            if (c > 1 || p == 1) {
                cH = c / 2;
            } else {
                p = q = 1;
                restart = true;
                continue;
            }
        } else if (shown < W) {
            const int64_t c = mulDiv(q, W, p) - w;
            if (c > 1 || p == 1) {
                pH = c / 2;
            } else {
                p = q = 1;
                // With a pad too small to split, the source itself is taken again as square pixels
                // of its display width D, and the next pass recomputes D.
                n = d = 1;
                A = D;
                fromStep5 = true;
                restart = true;
                continue;
            }
        }
        // Keeps the per-side pad even. One pixel less on each side is made up by widening the
        // picture by 2: pH 3 with w 1914 (total 1920) becomes pH 2 with w 1916, still 1920.
        if (pH % 2) {
            pH -= 1;
            w += 2;
        }
    }

    resizeWidth = toInt(w);
    resizeHeight = toInt(h);
    cropV = toInt(cV);
    cropH = toInt(cH);
    padV = toInt(pV);
    padH = toInt(pH);
    outParNum = p;
    outParDen = q;

    // Rebuilds the final size and checks it against the container; JPEG 2000 also passes with any
    // DCI-compliant size.
    const int64_t destH = h + 2 * pV - 2 * cV;
    const int64_t destW = mulDiv(w + 2 * pH - 2 * cH, p, q);
    if (jp2k && dcinemaComplianceWarning(toInt(destW), toInt(destH)).isEmpty())
        return true;
    if (destW == W && destH == H)
        return true;
    error = QStringLiteral("Error: Scale/crop/pad error. Resize %1x%2; crop(t %3, b %4), "
                           "pad(t %5, b %6), PAR [%7:%8], dest size %9x%10")
                .arg(resizeWidth)
                .arg(resizeHeight)
                .arg(cropV)
                .arg(cropH)
                .arg(padV)
                .arg(padH)
                .arg(outParNum)
                .arg(outParDen)
                .arg(destW)
                .arg(destH);
    return false;
}
