// A job's colour filter set up for tests: one custom LUT file for all three
// channels, or every page of the window alive.
#pragma once

#include "profiles/profile.h"

#include <QString>

// Turns the colour filter of `profile` on with the LUT file at `file` as the
// curve of R, G and B alike, read as entries of `bitDepth` bits.
inline void useOneLutFile(CProfile &profile, const QString &file, int bitDepth)
{
    profile.color_enabled = true;
    profile.color.lut_type = s_filter_color::LUT_CUSTOM;
    profile.color.common_rgb_lut = true;
    for (s_filter_color_lut &channel : profile.color.lut) {
        channel.use_file = true;
        channel.csv_file = file;
        channel.bit_depth = bitDepth;
    }
}

// Brings every page of the window to life: encryption on (the KDM pages) and
// the colour filter on with a curve of its own for each channel and a matrix
// of its own (the colour page shows their fields, and a tab per channel).
inline void useEveryPage(CProfile &profile)
{
    profile.mxf_encrypt_content = true;
    profile.color_enabled = true;
    profile.color.lut_type = s_filter_color::LUT_CUSTOM;
    profile.color.common_rgb_lut = false;
    profile.color.custom_matrix = true;
}
