// The ten short code lists of the naming convention: {code, display text},
// value = position (1-based). Texts are stored exactly as shown.

#include "naming/code_lists.h"

namespace naming {

namespace {

// Value 4 shows "PROMO (PRO)" but its code is "PRO".
const CodeItem kContentTypes[] = {
    {"FTR", "FTR (Feature)"},                                                        // 1
    {"TLR", "TLR (Trailer)"},                                                        // 2
    {"TSR", "TSR (Teaser)"},                                                         // 3
    {"PRO", "PROMO (PRO)"},                                                          // 4
    {"TST", "TST (Test, Framing and/or color charts, etc.)"},                        // 5
    {"RTG-F", "RTG-F (Rating Tag for Feature)"},                                     // 6
    {"RTG-T", "RTG-T (Rating Tag for Trailer)"},                                     // 7
    {"SHR", "SHR (Short Subject)"},                                                  // 8
    {"ADV", "ADV (Advertisment, all commercials, including music videos)"},          // 9
    {"XSN", "XSN (Transitional, Digital Black and \"Put Your 3D Glasses On Now\")"}, // 10
    {"PSA", "PSA (Public Service Announcement, charity trailers)"},                  // 11
    {"POL", "POL (Policy Trailer, \"Trun off Cell phones\", etc.)"},                 // 12
};

// Numbered versions 1 to 12, then letter versions A to L.
const CodeItem kVersions[] = {
    {"1", "Version 1"},   // 1
    {"2", "Version 2"},   // 2
    {"3", "Version 3"},   // 3
    {"4", "Version 4"},   // 4
    {"5", "Version 5"},   // 5
    {"6", "Version 6"},   // 6
    {"7", "Version 7"},   // 7
    {"8", "Version 8"},   // 8
    {"9", "Version 9"},   // 9
    {"10", "Version 10"}, // 10
    {"11", "Version 11"}, // 11
    {"12", "Version 12"}, // 12
    {"A", "Version A"},   // 13
    {"B", "Version B"},   // 14
    {"C", "Version C"},   // 15
    {"D", "Version D"},   // 16
    {"E", "Version E"},   // 17
    {"F", "Version F"},   // 18
    {"G", "Version G"},   // 19
    {"H", "Version H"},   // 20
    {"I", "Version I"},   // 21
    {"J", "Version J"},   // 22
    {"K", "Version K"},   // 23
    {"L", "Version L"},   // 24
};

// Only two entries, so value 1 selects the code "2D" and value 2 selects "3D"; here the code and
// the display text are the same string.
const CodeItem kIdentifiers[] = {
    {"2D", "2D"}, // 1
    {"3D", "3D"}, // 2
};

// The combo shows the figure; the code drops the point and adds "fl".
const CodeItem kLuminances[] = {
    {"35fl", "3.5"}, // 1
    {"4fl", "4"},    // 2
    {"45fl", "4.5"}, // 3
    {"6fl", "6"},    // 4
    {"7fl", "7"},    // 5
    {"10fl", "10"},  // 6
};

// The code and the display text are the same bare number, so position alone tells rows apart;
// value 3, for example, is the code "48".
const CodeItem kFrameRates[] = {
    {"25", "25"}, // 1
    {"30", "30"}, // 2
    {"48", "48"}, // 3
    {"50", "50"}, // 4
    {"60", "60"}, // 5
    {"72", "72"}, // 6
    {"96", "96"}, // 7
};

// Each display text begins with its one-letter code, so value 2 is the code "S", whose text starts
// with "S (Scope".
const CodeItem kAspectRatios[] = {
    {"F", "F (Flat (1:85:1) 1998x1080@2k, 3996x2160@4k)"},           // 1
    {"S", "S (Scope (2:39:1) 2048x858@2k, 4096x1716@4k)"},           // 2
    {"C", "C (Full Container (1:90:1) 2048x1080@2k, 4096x2160@4k)"}, // 3
};

// Some codes here contain '-', the same character that separates sub-fields in a composed title,
// so "51-HI-VI" (value 8) spans three dash-separated pieces when a title is read back.
const CodeItem kAudioTypes[] = {
    {"51", "51 (5.1)"},                                                                             // 1
    {"61", "61 (6.1)"},                                                                             // 2
    {"71", "71 (7.1 Verify channel configuration with content provider)"},                          // 3
    {"10", "10 (1.0 Center Channel Mono)"},                                                         // 4
    {"20", "20 (2.0 (LtRt))"},                                                                      // 5
    {"51-HI", "51-HI (5.1 audio with a supplemental Hearing Impaired track)"},                      // 6
    {"51-VI", "51-VI (5.1 audio with a supplemental Vision Impaired Narrative Description track)"}, // 7
    {"51-HI-VI",
     "51-HI-VI (5.1 audio with both Hearing Impaired and Vision Impaired Narrative Description tracks)"}, // 8
};

// Two rows; each display text repeats its code in parentheses, so value 2 is code "4K" shown as
// "4K (4K)".
const CodeItem kResolutions[] = {
    {"2K", "2K (2K)"}, // 1
    {"4K", "4K (4K)"}, // 2
};

// OV comes first, then VF, then its eight numbered revisions, so the values run from 1 to 10 and
// VF8 is value 10.
const CodeItem kPackageTypes[] = {
    {"OV", "OV (Original Version)"},          // 1
    {"VF", "VF (Version File)"},              // 2
    {"VF1", "VF1 (Version File Revision 1)"}, // 3
    {"VF2", "VF2 (Version File Revision 2)"}, // 4
    {"VF3", "VF3 (Version File Revision 3)"}, // 5
    {"VF4", "VF4 (Version File Revision 4)"}, // 6
    {"VF5", "VF5 (Version File Revision 5)"}, // 7
    {"VF6", "VF6 (Version File Revision 6)"}, // 8
    {"VF7", "VF7 (Version File Revision 7)"}, // 9
    {"VF8", "VF8 (Version File Revision 8)"}, // 10
};

// The combo spells Interop out; the codes abbreviate it.
const CodeItem kPackageStandards[] = {
    {"IOP", "INTEROP"},       // 1
    {"SMPTE", "SMPTE"},       // 2
    {"IOP-3D", "INTEROP-3D"}, // 3
    {"SMPTE-3D", "SMPTE-3D"}, // 4
};

} // namespace

// The list is a function-local static, so it is built on the first call, its initialisation is
// thread-safe from C++11 on, and every later call returns a reference to that same object, which
// lives until the program exits.
const CodeList &contentTypeList()
{
    // The count divides the array's byte size by one row's size and is fixed at compile time, so
    // adding or removing a row needs no other edit; here the 12 rows give 12, converted from
    // size_t to int.
    static const CodeList list = {"(No Content Type Information)", kContentTypes,
                                  int(sizeof kContentTypes / sizeof kContentTypes[0])};
    return list;
}

const CodeList &contentTypeVersionList()
{
    // The count comes out as 24, so the numbered versions take values 1 to 12 and the letter
    // versions take values 13 to 24.
    static const CodeList list = {"(No Version)", kVersions, int(sizeof kVersions / sizeof kVersions[0])};
    return list;
}

const CodeList &contentTypeIdentifierList()
{
    // This list is built from only two rows, so any value above 2 falls outside it.
    static const CodeList list = {"(No Identifier)", kIdentifiers, int(sizeof kIdentifiers / sizeof kIdentifiers[0])};
    return list;
}

const CodeList &luminanceList()
{
    // Six rows, so a value of 3 selects the code "45fl", which is shown as "4.5".
    static const CodeList list = {"(No Luminance)", kLuminances, int(sizeof kLuminances / sizeof kLuminances[0])};
    return list;
}

const CodeList &frameRateList()
{
    // Seven frame-rate rows, giving values 1 to 7; the last one, value 7, is "96".
    static const CodeList list = {"(No FrameRate)", kFrameRates, int(sizeof kFrameRates / sizeof kFrameRates[0])};
    return list;
}

const CodeList &aspectRatioList()
{
    // Three rows, so the values run from 1 to 3, and the full-container code "C" is value 3.
    static const CodeList list = {"(No Projector Aspect Ratio Information)", kAspectRatios,
                                  int(sizeof kAspectRatios / sizeof kAspectRatios[0])};
    return list;
}

const CodeList &audioTypeList()
{
    // Eight audio rows; the three codes that carry supplemental tracks take values 6 to 8.
    static const CodeList list = {"(No Sound)", kAudioTypes, int(sizeof kAudioTypes / sizeof kAudioTypes[0])};
    return list;
}

const CodeList &resolutionList()
{
    static const CodeList list = {"(No Resolution Information)", kResolutions,
                                  int(sizeof kResolutions / sizeof kResolutions[0])};
    return list;
}

const CodeList &packageTypeList()
{
    // Ten rows built the same way as the other lists, so VF1 is value 3 and each later revision
    // adds one.
    static const CodeList list = {"(No Package Type Information)", kPackageTypes,
                                  int(sizeof kPackageTypes / sizeof kPackageTypes[0])};
    return list;
}

const CodeList &packageStandardList()
{
    // Four standards, with the 3D variants after the plain ones, so IOP-3D is value 3 and SMPTE-3D
    // is value 4.
    static const CodeList list = {"(No Package Standard)", kPackageStandards,
                                  int(sizeof kPackageStandards / sizeof kPackageStandards[0])};
    return list;
}

} // namespace naming
