// Colour-conversion filter record carried by every encoding profile, with its
// "Color" XML element and its HTML description.
#ifndef FILTERS_FILTER_COLOR_H
#define FILTERS_FILTER_COLOR_H

#include <QDomNode>
#include <QString>

class EmbeddedFileBudget;

// One channel (R, G or B) of the colour filter.
struct s_filter_color_lut {
    QString csv_file; // LUT file of the channel (3D LUT path with LUT type 2)
    int bit_depth;    // bits per LUT entry, 16 or 12
    bool use_file;    // curve from the LUT file instead of offset/gamma/gain
    double offset;
    double gamma;
    double gain;
};

struct s_filter_color {
    enum { CHANNELS = 3 };
    enum LutType { LUT_DEFAULT = 0, LUT_CUSTOM = 1, LUT_3D = 2 };
    enum ConvType { CONV_RGB_TO_XYZ = 0, CONV_XYZ_TO_RGB = 1, CONV_P3_TO_XYZ = 2 };

    bool enabled; // editor's verdict; not carried in XML
    bool reserved;
    int lut_type;                     // LUT_TYPE
    bool common_rgb_lut;              // COMMON_RGB_LUT
    int color_conv_type;              // COLOR_CONV_TYPE
    s_filter_color_lut lut[CHANNELS]; // R, G, B
    bool custom_matrix;               // CUSTOM_MATRIX
    float matrix[3][3];               // row by row
    int reserved_int[6];

    // Defaults of the given conversion type (matrix included).
    void init(int convType);
    // The complete "Color" element, one line per tag, LUT files embedded.
    QString toXml() const;
    // The same text appended as UTF-8, embedded files encoded in place as far
    // as the budget shared with the rest of the document allows.
    void writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const;
    // Fills the record from a "Color" element. Embedded LUT files are written
    // into `folder` only when it is not empty (see embedded_file.h).
    void readXml(const QDomNode &element, const QString &folder, int reextract);
    // HTML lines of the filter; "" for a null record.
    static QString description(const s_filter_color *filter);
};

#endif
