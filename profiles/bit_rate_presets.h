#pragma once

#include <QString>

// Bit-rate presets by code and video-format row (SD below 720 lines).
// Codes 0..2 are the uncompressed bit depths; unknown codes give "Unknown"/8.
QString bitRateName(unsigned int code, int videoFormatIndex);
int bitRateMbps(unsigned int code, int videoFormatIndex);
