// Resize, crop and pad of a source picture into a target video format, the
// digital-cinema size rule and the codec-to-device mapping.
#ifndef PROFILES_SCALING_H
#define PROFILES_SCALING_H

#include <QString>

// "" for a DCI container size, else "Warning : Generated package may not be
// DCinema compliant".
QString dcinemaComplianceWarning(int width, int height);

// "DCP/ZEP", "KT210/KR310/KT5200", "Brondo", "HVN_UNCOMPRESSED", "HVN_HD" or
// "Unknown".
QString deviceTypeForFormat(const QString &codec);

// Computes the resize, crop and pad (per side) that put the source into
// format `formatIndex` (with the forced resolution's container), and the
// output pixel aspect ratio. False with an "Error: Scale/crop/pad error..."
// text when the result misses the container; false with an empty text for
// format 95 or an unusable source.
bool computeScaling(int srcWidth, int srcHeight, int formatIndex, int parNum, int parDen, const QString &codec,
                    const QString &scalingMode, int forceResolution, int &resizeWidth, int &resizeHeight, int &cropV,
                    int &cropH, int &padV, int &padH, int &outParNum, int &outParDen, QString &error);

#endif
