/*
 * Defines the colour-conversion record: its defaults for a conversion type, its Color XML element
 * with per-channel LUT children and a 3x3 matrix, the reading of that element, and an HTML
 * summary. writeXml streams into a UTF-8 buffer so that CSV LUT files can be embedded as base64
 * under an EmbeddedFileBudget shared across a document; toXml wraps it with a budget of its own.
 * readXml takes LUT children in order as R, G and B, and it can extract embedded CSV files into a
 * folder and point the record at the copy.
 */
#include "filters/filter_color.h"

#include "filters/embedded_file.h"
#include "app/base/xml_text.h"

#include <QDomElement>

namespace {

const char *const kElement = "Color";

// RGB to XYZ' (ITU-R BT.709, D65).
const float kRgbToXyz[3][3] = {
    {0.412453f, 0.35758f, 0.180423f}, {0.212671f, 0.71516f, 0.072169f}, {0.019334f, 0.119193f, 0.950227f}};
// DCI-P3 to XYZ' (SMPTE RP 431-2).
const float kP3ToXyz[3][3] = {
    {0.4451698f, 0.27713442f, 0.17228267f}, {0.20949169f, 0.7215952f, 0.068913065f}, {0.0f, 0.04706056f, 0.90735537f}};
// XYZ' to RGB (ITU-R BT.709, D65).
const float kXyzToRgb[3][3] = {{3.2405f, -1.5371f, -0.4985f}, {-0.9693f, 1.876f, 0.0416f}, {0.0556f, -0.204f, 1.0572f}};

// Reads one LUT child into a channel, changing only the fields it finds. A CSV_FILE leaf also
// turns file use on, and nothing here turns it off. CSV_EXTRA_DATA must come after CSV_FILE, as
// the writer puts it: extraction takes both the suffix and the existence check from csv_file, and
// it replaces that path only when a new file was written.
void readLut(s_filter_color_lut &lut, const QDomNode &element, const QString &folder, int reextract)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("CSV_FILE")) {
            lut.csv_file = domLeafValue(n);
            lut.use_file = true;
        } else if (name == QLatin1String("CSV_EXTRA_DATA")) {
            extractEmbeddedFile(lut.csv_file, domLeafValue(n), folder, reextract);
        } else if (name == QLatin1String("BIT_DEPTH")) {
            lut.bit_depth = domLeafInt(n);
        } else if (name == QLatin1String("OFFSET")) {
            // A malformed number reads as 0.
            lut.offset = domLeafValue(n).toDouble();
        } else if (name == QLatin1String("GAMMA")) {
            lut.gamma = domLeafValue(n).toDouble();
        } else if (name == QLatin1String("GAIN")) {
            lut.gain = domLeafValue(n).toDouble();
        }
    }
}

} // namespace

void s_filter_color::init(int convType)
{
    enabled = true;
    reserved = false;
    lut_type = LUT_DEFAULT;
    common_rgb_lut = true;
    color_conv_type = convType;
    for (s_filter_color_lut &l : lut) {
        l.csv_file.clear();
        l.bit_depth = 16;
        l.use_file = false;
        l.offset = 0.0;
        l.gamma = 2.22;
        l.gain = 1.0;
    }
    custom_matrix = false;
    // Any convType other than the two conversions to XYZ', including out-of-range values, starts
    // from the XYZ-to-RGB table.
    const float(*source)[3] = convType == CONV_RGB_TO_XYZ  ? kRgbToXyz
                              : convType == CONV_P3_TO_XYZ ? kP3ToXyz
                                                           : kXyzToRgb;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            matrix[r][c] = source[r][c];
    for (int &v : reserved_int)
        v = 0;
}

QString s_filter_color::toXml() const
{
    QByteArray utf8;
    // A budget of its own: files embedded in other records are not counted against it.
    EmbeddedFileBudget budget;
    writeXml(utf8, budget);
    return QString::fromUtf8(utf8);
}

void s_filter_color::writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const
{
    QString xml = xmlOpenTag(QLatin1String(kElement));
    xml += xmlLeaf("COLOR_CONV_TYPE", QString::number(color_conv_type));
    // With the default LUT no LUT leaves are written; reading such an element back resets lut_type
    // and leaves the channels' fields as they were.
    if (lut_type != LUT_DEFAULT) {
        xml += xmlLeaf("LUT_TYPE", QString::number(lut_type));
        xml += xmlLeaf("COMMON_RGB_LUT", common_rgb_lut ? QStringLiteral("1") : QStringLiteral("0"));
        for (const s_filter_color_lut &l : lut) {
            xml += QLatin1String("<LUT>\n");
            // A file channel saves its path and bit depth, and a curve channel saves its offset,
            // gamma and gain; the other set is not written.
            if (l.use_file) {
                xml += xmlLeaf("CSV_FILE", l.csv_file);
                // The text so far is flushed first, so the embedded leaf lands between CSV_FILE
                // and BIT_DEPTH without the file's text being built up in a QString; when nothing
                // is embedded, only the path is written.
                utf8 += xml.toUtf8();
                xml.clear();
                appendEmbeddedFileLeaf(utf8, "CSV_EXTRA_DATA", l.csv_file, budget);
                xml += xmlLeaf("BIT_DEPTH", QString::number(l.bit_depth));
            } else {
                xml += xmlLeaf("OFFSET", xmlReal(l.offset));
                xml += xmlLeaf("GAMMA", xmlReal(l.gamma));
                xml += xmlLeaf("GAIN", xmlReal(l.gain));
            }
            xml += QLatin1String("</LUT>\n");
        }
    }
    // The matrix is written even when custom_matrix is off, so its nine values survive a round
    // trip.
    xml += QLatin1String("<MATRIX>\n");
    xml += xmlLeaf("CUSTOM_MATRIX", custom_matrix ? QStringLiteral("1") : QStringLiteral("0"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            xml += xmlLeaf("VALUE", xmlReal(double(matrix[r][c])));
    xml += QLatin1String("</MATRIX>\n");
    xml += xmlCloseTag(QLatin1String(kElement));
    utf8 += xml.toUtf8();
}

void s_filter_color::readXml(const QDomNode &element, const QString &folder, int reextract)
{
    // Without a CUSTOM_LUT or LUT_TYPE leaf, the element means the default LUT, whatever the
    // record held before.
    lut_type = LUT_DEFAULT;
    int channel = 0;
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("COLOR_CONV_TYPE")) {
            color_conv_type = domLeafInt(n);
        } else if (name == QLatin1String("CUSTOM_LUT")) {
            lut_type = domLeafInt(n) == 1 ? LUT_CUSTOM : LUT_DEFAULT;
        } else if (name == QLatin1String("LUT_TYPE")) {
            // The value is not range-checked here; the editor brings unknown values to the default
            // LUT.
            lut_type = domLeafInt(n);
        } else if (name == QLatin1String("COMMON_RGB_LUT")) {
            common_rgb_lut = domLeafFlag(n);
        } else if (name == QLatin1String("LUT")) {
            // A fourth or later LUT has no channel to go to and is ignored.
            if (channel < CHANNELS)
                readLut(lut[channel], n, folder, reextract);
            ++channel;
        } else if (name == QLatin1String("MATRIX")) {
            int cell = 0;
            // Cells fill row by row, so the fifth VALUE (cell 4) goes to matrix[1][1]; with fewer
            // than nine values, the remaining cells keep what they held.
            for (QDomNode m = n.firstChild(); !m.isNull(); m = m.nextSibling()) {
                if (!m.isElement())
                    continue;
                const QString mname = m.localName();
                if (mname == QLatin1String("CUSTOM_MATRIX")) {
                    custom_matrix = domLeafFlag(m);
                } else if (mname == QLatin1String("VALUE")) {
                    // Surplus cells beyond the ninth are ignored.
                    if (cell < 9)
                        matrix[cell / 3][cell % 3] = domLeafValue(m).toFloat();
                    ++cell;
                }
            }
        }
    }
}

// A null record gives an empty string; an unknown conversion type adds no Type line, and a default
// LUT adds no LUT lines.
QString s_filter_color::description(const s_filter_color *filter)
{
    if (!filter)
        return QString();
    QString html;
    switch (filter->color_conv_type) {
    case CONV_RGB_TO_XYZ: html += QLatin1String("<b>Type:</b> RGB to XYZ' (YCxCz' for 3D)<br>"); break;
    case CONV_XYZ_TO_RGB: html += QLatin1String("<b>Type:</b> XYZ' (YCxCz' for 3D) to RGB<br>"); break;
    case CONV_P3_TO_XYZ: html += QLatin1String("<b>Type:</b> P3 to XYZ' (YCxCz' for 3D)<br>"); break;
    default: break;
    }
    // A 3D LUT shows only channel 0's file.
    if (filter->lut_type == LUT_3D) {
        html += QLatin1String("<b>Custom 3D LUT:</b> Yes<br>");
        html += QStringLiteral("<b>|\tLut file:</b> %1<br>").arg(filter->lut[0].csv_file);
    } else if (filter->lut_type == LUT_CUSTOM) {
        html += QLatin1String("<b>Custom input LUT:</b> Yes<br>");
        const char *const headings[CHANNELS] = {"<br><b>LUT R:</b><br>", "<br><b>LUT G:</b><br>",
                                                "<br><b>LUT B:</b><br>"};
        // All three channels are listed, even when common_rgb_lut is set.
        for (int i = 0; i < CHANNELS; ++i) {
            const s_filter_color_lut &l = filter->lut[i];
            html += QLatin1String(headings[i]);
            if (l.use_file) {
                html += QStringLiteral("<b>|\tLut file:</b> %1<br>").arg(l.csv_file);
            } else {
                html += QStringLiteral("<b>|\tOffset:</b> %1<br>").arg(xmlReal(l.offset));
                html += QStringLiteral("<b>|\tGamma:</b> %1<br>").arg(xmlReal(l.gamma));
                html += QStringLiteral("<b>|\tGain:</b> %1<br>").arg(xmlReal(l.gain));
            }
        }
    }
    if (filter->custom_matrix) {
        html += QLatin1String("<b>Custom matrix:</b> Yes<br>");
        for (int r = 0; r < 3; ++r)
            html += QStringLiteral("|\t[%1][%2][%3]<br>")
                        .arg(xmlReal(double(filter->matrix[r][0])), xmlReal(double(filter->matrix[r][1])),
                             xmlReal(double(filter->matrix[r][2])));
    }
    return html;
}
