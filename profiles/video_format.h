// The fixed vocabulary of picture formats: the video-format table, the frame
// rates the system knows with their exact rational values, 90 kHz frame
// durations and a few small name lists with next/previous stepping.
// Everything here is constant data and pure functions.
#ifndef PROFILES_VIDEO_FORMAT_H
#define PROFILES_VIDEO_FORMAT_H

#include <QString>
#include <cstdint>

// One row of the video-format table; `id` equals the row's index.
struct s_video_format {
    int32_t id;
    const char *name;
    double fps;          // frame rate rounded to two decimals (frame, not field rate)
    int32_t nominalRate; // rate rounded to the nearest integer
    int32_t interlaced;  // 1 interlaced, 0 progressive
    int32_t rateNum;     // exact rate numerator
    int32_t rateDen;     // exact rate denominator (1, 11 or 1001)
    int32_t notPalNtsc;  // 0 for "PAL" and "NTSC", 1 otherwise
    int32_t hd;          // 1 for the 720-line, 1080-line, 2K and 4K rows
    int32_t width;
    int32_t height;
};

// Rows 0..94 are formats; row 95 ("ERROR") means that no format was found.
enum { VIDEO_FORMAT_COUNT = 95, VIDEO_FORMAT_NONE = 95, VIDEO_FORMAT_TABLE_ROWS = 96 };

// The whole table, VIDEO_FORMAT_TABLE_ROWS rows.
extern const s_video_format g_video_formats[VIDEO_FORMAT_TABLE_ROWS];

// The row of an index; any index outside 0..95 gives the "ERROR" row.
const s_video_format &videoFormat(int index);

// Frame-rate texts: "24" and "24.00" give 24/1; an unknown text gives 0/1.
void parseFrameRate(const QString &text, int &num, int &den);
// "%.02f" of num/den, with a point in any locale; "0.00" when den is 0.
QString frameRateText(int num, int den);
// Position of a rate text such as "23.98" among the twenty known rates, low
// rates first ("16.00" is 0, "120.00" is 19); -1 for any other text.
int knownFrameRateIndex(const QString &rateText);
// Duration of frame number `frame` in ticks of a 90 kHz clock at num/den.
int32_t ticksPerFrame90k(int64_t frame, int num, int den);

// Row look-ups over rows 0..94.
int findVideoFormat(const char *name);
const char *videoFormatName(int index);
const char *baseVideoFormatName(int index);
int nextVideoFormat(int index);
int prevVideoFormat(int index);
int interlacedFormatFor(int index);

// Aspect modes (21 names), signal formats (4 names) and scan modes (2 names).
const char *aspectModeName(int index);
int nextAspectMode(int index);
int prevAspectMode(int index);
const char *signalFormatName(int index);
int nextSignalFormat(int index);
int prevSignalFormat(int index);
const char *scanModeName(int value);

// True for the codec text "MPEG2 FOR BRONDO" exactly.
bool isBrondoCodec(const QString &codec);

#endif
