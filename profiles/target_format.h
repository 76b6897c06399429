// The decision run on OK: can the job's picture be delivered with its codec,
// frame rate, scaling mode and forced resolution, and in which video format.
#ifndef PROFILES_TARGET_FORMAT_H
#define PROFILES_TARGET_FORMAT_H

#include <QString>

// True when a format was found; `message` then is empty or a warning.
// False with an "Error: ..." message otherwise.
// srcScan: 0 progressive, 1 interlaced, other values neither.
// The eight values after `format` are in/out: for "User defined" the resize,
// crop and pad are inputs and stay as given; the others are computed.
// `format` is the video-format index (95 = none).
bool computeEncodingTarget(int srcWidth, int srcHeight, int rateNum, int rateDen, int parNum, int parDen, int srcScan,
                           bool interlacedOutput, const QString &codec, const QString &scalingMode, int forceResolution,
                           int &format, int &resizeWidth, int &resizeHeight, int &cropV, int &cropH, int &padV,
                           int &padH, int &outParNum, int &outParDen, QString &message);

#endif
