/*
 * Tests how filter records are written to XML, read back and described. Each case sets up a filter
 * with init, changes some fields, writes it with toXml, and parses that text through element. It
 * then reads the text into a second initialized record and compares the fields. The color filter
 * is covered most closely: its default matrices by conversion type, the reader's rules for LUT
 * type, flags and surplus children, and its HTML description. The burn, lead-trail, overlay, scale
 * and audio records are checked for escaping and field round trips.
 */
#include "filters/filter_audio_delay.h"
#include "filters/filter_audio_resample.h"
#include "filters/filter_user_scale.h"
#include "filters/filters.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

// Parses an element's text and returns the element itself.
QDomElement element(const QString &xml, QDomDocument &doc)
{
    // Namespace processing is on. A failed parse is reported with the text, and the test goes on
    // with the document's null element.
    EXPECT_TRUE(doc.setContent(xml, true)) << qPrintable(xml);
    return doc.documentElement();
}

// Type 0 is the conversion whose matrix the default element below lists.
s_filter_color freshColor()
{
    s_filter_color c;
    c.init(0);
    return c;
}

} // namespace

TEST(ColorFilter, DefaultElementAndMatrices)
{
    s_filter_color c = freshColor();
    // The nine matrix values are written row by row after CUSTOM_MATRIX 0, and the default writes
    // no LUT elements.
    EXPECT_EQ(c.toXml(), QStringLiteral("<Color>\n<COLOR_CONV_TYPE>0</COLOR_CONV_TYPE>\n<MATRIX>\n"
                                        "<CUSTOM_MATRIX>0</CUSTOM_MATRIX>\n"
                                        "<VALUE>0.412453</VALUE>\n<VALUE>0.35758</VALUE>\n<VALUE>0.180423</VALUE>\n"
                                        "<VALUE>0.212671</VALUE>\n<VALUE>0.71516</VALUE>\n<VALUE>0.072169</VALUE>\n"
                                        "<VALUE>0.019334</VALUE>\n<VALUE>0.119193</VALUE>\n<VALUE>0.950227</VALUE>\n"
                                        "</MATRIX>\n</Color>\n"));
    c.init(2);
    const QString p3 = c.toXml();
    // The values of type 2 are checked as substrings, including one entry that is exactly zero.
    for (const char *v : {"0.44517", "0.277134", "0.172283", "0.209492", "0.721595", "0.0689131", "<VALUE>0</VALUE>",
                          "0.0470606", "0.907355"})
        EXPECT_TRUE(p3.contains(QLatin1String(v))) << v;
    c.init(5);
    EXPECT_FLOAT_EQ(c.matrix[0][0], 3.2405f);
    // The description of type 5 has no Type line, and a null record describes as an empty string.
    EXPECT_FALSE(s_filter_color::description(&c).contains(QLatin1String("Type:")));
    EXPECT_EQ(s_filter_color::description(nullptr), QString());
}

TEST(ColorFilter, RoundTripAndReaderRules)
{
    s_filter_color c = freshColor();
    c.lut_type = s_filter_color::LUT_CUSTOM;
    c.common_rgb_lut = false;
    c.lut[0].use_file = true;
    c.lut[0].csv_file = QStringLiteral("/no/such/r & g.csv");
    c.lut[0].bit_depth = 12;
    c.lut[1].gamma = 2.2222222;
    c.lut[2].offset = -0.00001;
    c.custom_matrix = true;
    c.matrix[2][2] = 1.5f;
    QDomDocument doc;
    s_filter_color back = freshColor();
    // An empty folder and zero as the last argument are passed to every readXml call here.
    back.readXml(element(c.toXml(), doc), QString(), 0);
    EXPECT_EQ(back.lut_type, 1);
    EXPECT_FALSE(back.common_rgb_lut);
    EXPECT_EQ(back.lut[0].csv_file, c.lut[0].csv_file);
    EXPECT_TRUE(back.lut[0].use_file);
    // Only lut[0] was given a file, so the flag of lut[1] keeps its default.
    EXPECT_FALSE(back.lut[1].use_file);
    EXPECT_EQ(back.lut[0].bit_depth, 12);
    // Numbers are written with six significant digits: gamma 2.2222222 reads back as 2.22222, and
    // offset -0.00001 reads back as -1e-05.
    EXPECT_DOUBLE_EQ(back.lut[1].gamma, 2.22222);
    EXPECT_DOUBLE_EQ(back.lut[2].offset, -1e-05);
    EXPECT_TRUE(back.custom_matrix);
    EXPECT_FLOAT_EQ(back.matrix[2][2], 1.5f);

    // Reader rules: LUT type resets, CUSTOM_LUT, flag "2", MATRIX before LUTs,
    // and surplus LUT and VALUE children are ignored.
    QString surplus = QStringLiteral("<Color><LUT_TYPE>2</LUT_TYPE></Color>");
    s_filter_color r = freshColor();
    r.readXml(element(surplus, doc), QString(), 0);
    EXPECT_EQ(r.lut_type, 2);
    // A record without LUT_TYPE reads as type 0 instead of keeping the 2 read before.
    r.readXml(element(QStringLiteral("<Color/>"), doc), QString(), 0);
    EXPECT_EQ(r.lut_type, 0);
    r.readXml(element(QStringLiteral("<Color><LUT_TYPE>2</LUT_TYPE><CUSTOM_LUT>1</CUSTOM_LUT>"
                                     "<COMMON_RGB_LUT>2</COMMON_RGB_LUT></Color>"),
                      doc),
              QString(), 0);
    // CUSTOM_LUT 1 wins over LUT_TYPE 2, and a COMMON_RGB_LUT of "2" reads as false.
    EXPECT_EQ(r.lut_type, 1);
    EXPECT_FALSE(r.common_rgb_lut);
    QString many = QStringLiteral("<Color><MATRIX><VALUE>9</VALUE></MATRIX>");
    for (int i = 0; i < 5; ++i)
        many += QStringLiteral("<LUT><GAMMA>%1</GAMMA></LUT>").arg(i + 1);
    many += QStringLiteral("<MATRIX>");
    for (int i = 0; i < 12; ++i)
        many += QStringLiteral("<VALUE>%1</VALUE>").arg(i);
    many += QStringLiteral("</MATRIX></Color>");
    r = freshColor();
    r.readXml(element(many, doc), QString(), 0);
    // Of the five LUT children only the first three are taken, so lut[0] gets gamma 1 and lut[2]
    // gets 3.
    EXPECT_DOUBLE_EQ(r.lut[0].gamma, 1);
    EXPECT_DOUBLE_EQ(r.lut[2].gamma, 3);
    // The second MATRIX replaces the first one's 9, and its values 9, 10 and 11 beyond the nine
    // places are dropped, leaving 0 first and 8 last.
    EXPECT_FLOAT_EQ(r.matrix[0][0], 0);
    EXPECT_FLOAT_EQ(r.matrix[2][2], 8);
}

TEST(ColorFilter, Description)
{
    s_filter_color c = freshColor();
    c.lut_type = s_filter_color::LUT_CUSTOM;
    c.lut[1].use_file = true;
    c.lut[1].csv_file = QStringLiteral("<g>.csv");
    c.custom_matrix = true;
    const QString d = s_filter_color::description(&c);
    // The default gamma shows as 2.22, and the file name is put into the HTML unescaped.
    EXPECT_TRUE(
        d.startsWith(QLatin1String("<b>Type:</b> RGB to XYZ' (YCxCz' for 3D)<br><b>Custom input LUT:</b> Yes<br>"
                                   "<br><b>LUT R:</b><br><b>|\tOffset:</b> 0<br><b>|\tGamma:</b> 2.22<br>"
                                   "<b>|\tGain:</b> 1<br><br><b>LUT G:</b><br><b>|\tLut file:</b> <g>.csv<br>")));
    EXPECT_TRUE(d.contains(QLatin1String("<b>Custom matrix:</b> Yes<br>|\t[0.412453][0.35758][0.180423]<br>")));
    c.lut_type = s_filter_color::LUT_3D;
    c.lut[0].csv_file = QStringLiteral("cube.3dl");
    // For a 3D LUT the file of lut[0] is shown under its own heading.
    EXPECT_TRUE(s_filter_color::description(&c).contains(
        QLatin1String("<b>Custom 3D LUT:</b> Yes<br><b>|\tLut file:</b> cube.3dl<br>")));
}

TEST(OtherFilters, RoundTripWithEscaping)
{
    QDomDocument doc;
    s_filter_burn burn;
    burn.init();
    EXPECT_EQ(burn.user_text, QStringLiteral("KorvelLabs"));
    burn.user_text = QStringLiteral("a & <b>");
    burn.font_color = QColor(1, 2, 3, 100);
    burn.burn_pos = -3;
    const QString bx = burn.toXml();
    // Markup characters in the text are escaped when written and come back unchanged.
    EXPECT_TRUE(bx.contains(QLatin1String("<USER_TEXT>a &amp; &lt;b&gt;</USER_TEXT>\n")));
    EXPECT_TRUE(bx.contains(QLatin1String("<FONT_COLOR>#010203</FONT_COLOR>\n")));
    s_filter_burn burnBack;
    burnBack.init();
    burnBack.readXml(element(bx, doc));
    EXPECT_EQ(burnBack.user_text, burn.user_text);
    // FONT_COLOR is written as #rrggbb, so an alpha of 100 reads back as an opaque color.
    EXPECT_EQ(burnBack.font_color, QColor(1, 2, 3));
    EXPECT_EQ(burnBack.burn_pos, -3);
    EXPECT_EQ(burnBack.font_desc, burn.font_desc);

    s_filter_lead_trail lt;
    lt.init();
    lt.userframe = QStringLiteral("x<y>.png");
    lt.duration = 7;
    s_filter_lead_trail ltBack;
    ltBack.init();
    ltBack.readXml(element(lt.toXml(), doc), QString(), 0);
    EXPECT_EQ(ltBack.userframe, lt.userframe);
    EXPECT_EQ(ltBack.duration, 7);

    s_filter_overlay ov;
    ov.init();
    // The overlay's fade starts at 255.
    EXPECT_EQ(ov.fade, 255);
    ov.width = 640;
    ov.yoff = -5;
    s_filter_overlay ovBack;
    ovBack.init();
    ovBack.readXml(element(ov.toXml(), doc), QString(), 0);
    EXPECT_EQ(ovBack.width, 640);
    EXPECT_EQ(ovBack.yoff, -5);
}

TEST(OtherFilters, ScaleAndAudioRecords)
{
    QDomDocument doc;
    s_filter_user_scale s;
    s.init();
    s.width = 1920;
    s.height = 1080;
    s.crop_top = 10;
    s.crop_left = 20;
    s.pad_left = -4;
    EXPECT_EQ(s.description(), QStringLiteral("<br><b>[Filter] Scale:</b><br><b>Width:</b> 1920<br>"
                                              "<b>Height:</b> 1080<br><b>Crop:</b> top 10 left 20<br>"
                                              "<b>Pad:</b> top 0 left -4<br>"));
    s_filter_user_scale back;
    back.readXml(element(s.toXml(), doc));
    // This second record was not initialized, and it reads back as disabled. Copying its values
    // gives the same description as the record that was written.
    EXPECT_FALSE(back.enabled);
    s_filter_user_scale copy;
    copy.copyValuesFrom(back);
    EXPECT_EQ(copy.description(), s.description());

    s_filter_audio_delay delay;
    delay.init();
    delay.offset = -12;
    s_filter_audio_delay delayBack;
    delayBack.init();
    delayBack.readXml(element(delay.toXml(), doc));
    EXPECT_EQ(delayBack.offset, -12);

    s_filter_audio_resample r;
    r.init();
    r.readXml(
        element(QStringLiteral("<Audio_resample><TYPE/><SRC_FRAME_RATE>25</SRC_FRAME_RATE></Audio_resample>"), doc));
    EXPECT_EQ(r.src_frame_rate, 25);
    // With an empty TYPE the rate of 25 is kept, and the base reads as 1001.
    EXPECT_EQ(r.src_frame_rate_base, 1001);
    r.readXml(element(
        QStringLiteral("<Audio_resample><SRC_FRAME_RATE>25</SRC_FRAME_RATE><TYPE>x</TYPE></Audio_resample>"), doc));
    // A TYPE with text, placed here after the rate, turns the rate into 24000.
    EXPECT_EQ(r.src_frame_rate, 24000);
    r.track_uuid = QStringLiteral("abc");
    s_filter_audio_resample rBack;
    rBack.init();
    rBack.readXml(element(r.toXml(), doc));
    EXPECT_EQ(rBack.track_uuid, QStringLiteral("abc"));
    // The record that is written carries no TYPE element.
    EXPECT_FALSE(r.toXml().contains(QLatin1String("TYPE>")));
}
