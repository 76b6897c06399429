// The codec names that profiles, task files and the window share: the texts
// stored in VIDEO_CODEC and shown in the codec list.
#pragma once

#include <QLatin1String>
#include <QString>

constexpr QLatin1String kCodecJp2kDcinema("JP2K FOR DCINEMA", 16);
constexpr QLatin1String kCodecMpeg2Dcinema("MPEG2 FOR DCINEMA", 17);
constexpr QLatin1String kCodecH264Dcinema("H264 FOR DCINEMA", 16);
constexpr QLatin1String kCodecVc1Dcinema("VC1 FOR DCINEMA", 15);
constexpr QLatin1String kCodecMpeg2Brondo("MPEG2 FOR BRONDO", 16);
constexpr QLatin1String kCodecUncompHvn("UNCOMP FOR HVN", 14);
constexpr QLatin1String kCodecJpeg2000Hvn("JPEG 2000 FOR HVN", 17);
constexpr QLatin1String kCodecJp2kZep("JP2K FOR ZEP", 12);
constexpr QLatin1String kCodecMpeg2Zep("MPEG2 FOR ZEP", 13);

// True for the four digital-cinema codecs: JP2K, MPEG2, H264 and VC1 "FOR DCINEMA".
inline bool isDigitalCinemaCodec(const QString &codec)
{
    return codec == kCodecJp2kDcinema || codec == kCodecMpeg2Dcinema || codec == kCodecH264Dcinema
           || codec == kCodecVc1Dcinema;
}
