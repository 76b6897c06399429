/*
 * Exercises CProfile from construction through XML and back: the defaults the constructor picks
 * for each device and codec string, the exact text toXml writes, which element groups appear for
 * which profile, escaping, how the reader treats unusual input, and the HTML description text.
 * readBack parses a written string with namespace processing and feeds the root's first child to
 * readXml on a copy of a freshly constructed profile. firstDifference compares the profiles member
 * by member and names the first mismatch, so a failing round trip reports one field instead of a
 * bare inequality. The round-trip test also saves and reloads each profile as a file in a
 * temporary directory.
 */
#include "profiles/profile.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

// Device strings iterated by the round-trip test; with the seven codec strings below they give the
// 35 pairs counted there.
const char *const kDevices[] = {"DCP/ZEP", "KT210/KR310/KT5200", "HVN_HD", "HVN_UNCOMPRESSED", "Brondo"};
const char *const kCodecs[] = {"JP2K FOR DCINEMA", "MPEG2 FOR DCINEMA", "H264 FOR DCINEMA", "VC1 FOR DCINEMA",
                               "MPEG2 FOR BRONDO", "UNCOMP FOR HVN",    "JPEG 2000 FOR HVN"};

// Starting from a copy of fresh matters: fields the XML does not carry can keep fresh's values,
// and the round-trip expectations take several fields from fresh for that reason. Parse and read
// failures are non-fatal expectations that print the XML, and the partly read profile is still
// returned.
CProfile readBack(const QString &xml, const CProfile &fresh)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(xml, true)) << qPrintable(xml);
    CProfile p = fresh;
    // The reader is given the root's first child, not the root itself; with an empty root this is
    // a null node, which ReaderRules shows still reads successfully.
    QDomNode first = doc.documentElement().firstChild();
    EXPECT_TRUE(p.readXml(&first));
    return p;
}

// Compares every member that travels in PROFILE_V2; returns the first that differs.
QString firstDifference(const CProfile &a, const CProfile &b)
{
// Each use returns the member expression as text, for example color.lut[i].gamma, as soon as
// operator== fails. The do-while(0) makes the macro a single statement, which the brace-less inner
// for loop further down relies on.
#define CMP(m)                                                                                                         \
    do {                                                                                                               \
        if (!(a.m == b.m))                                                                                             \
            return QStringLiteral(#m);                                                                                 \
    } while (0)
    CMP(name);
    CMP(mxf_default_category);
    CMP(video_codec);
    CMP(sd_bitrate);
    CMP(hd_bitrate);
    CMP(frame_rate);
    CMP(gop);
    CMP(chroma);
    CMP(rule);
    CMP(mxf_default_audio_config);
    CMP(is_default);
    CMP(ten_bits_support);
    CMP(drop_frame_timecode);
    CMP(interlaced);
    CMP(convert_prog_to_interlaced);
    CMP(adaptive_encoding);
    CMP(import_24_30_60_at_2398_2997_5994);
    CMP(import_25_at_24);
    CMP(import_2398_at_24);
    CMP(burn_subtitle_into_video);
    CMP(quad_video_mode);
    CMP(annotationtext_same_as_cpl_title);
    CMP(color_enabled);
    CMP(overlay_enabled);
    CMP(burn_enabled);
    CMP(lead_trail_enabled);
    CMP(preserve_alpha_channel);
    CMP(scaling);
    CMP(mxf_encrypt_content);
    CMP(default_nb_audio_tracks);
    CMP(user_defined_resize_width);
    CMP(user_defined_resize_height);
    CMP(user_defined_crop_left);
    CMP(user_defined_crop_top);
    CMP(user_defined_pad_left);
    CMP(user_defined_pad_top);
    CMP(stereoscopic);
    CMP(dual3d_method);
    CMP(audio_side);
    CMP(brondo_mode);
    CMP(left_identifier);
    CMP(right_identifier);
    CMP(leading_trailing_frame_type);
    CMP(leading_trailing_duration);
    CMP(leading_trailing_frame_pos);
    CMP(leading_trailing_frame_file);
    CMP(mxf_packaging_format);
    CMP(force_resolution);
    CMP(resample_to_nb_tracks);
    CMP(version);
    CMP(color.lut_type);
    CMP(color.common_rgb_lut);
    CMP(color.color_conv_type);
    CMP(color.custom_matrix);
    // Three LUT channels and a 3x3 matrix are compared; the returned text is the expression with a
    // literal i or j, so it does not say which index differed.
    for (int i = 0; i < 3; ++i) {
        CMP(color.lut[i].csv_file);
        CMP(color.lut[i].bit_depth);
        CMP(color.lut[i].use_file);
        CMP(color.lut[i].offset);
        CMP(color.lut[i].gamma);
        CMP(color.lut[i].gain);
        for (int j = 0; j < 3; ++j)
            CMP(color.matrix[i][j]);
    }
    CMP(burn.font_desc);
    CMP(burn.font_color);
    CMP(burn.back_color);
    CMP(burn.burn_pos);
    CMP(burn.burn_type);
    CMP(burn.user_text);
    CMP(burn.frame_rate);
    CMP(burn.frame_rate_base);
    CMP(lead_trail.duration);
    CMP(lead_trail.pos);
    CMP(lead_trail.type);
    CMP(lead_trail.userframe);
    CMP(overlay.overlayfile);
    CMP(overlay.width);
    CMP(overlay.height);
    CMP(overlay.xoff);
    CMP(overlay.yoff);
    CMP(overlay.fade);
#undef CMP
    // An empty string means no member differed; callers compare its std::string form with "".
    return QString();
}

} // namespace

TEST(ProfileRecord, ConstructorDefaults)
{
    // Each row gives the device and codec passed to the constructor and the values it must choose.
    // The rows show that an empty device yields the JP2K DCINEMA defaults whatever the codec, that
    // a codec not offered for the device is replaced by one that is, and that a lower-case device
    // string is not taken as its upper-case form: it gets the same values as the row just above
    // it.
    const struct {
        const char *device;
        const char *codec;
        const char *resultCodec;
        int hd, sd;
        const char *rate;
        const char *gop;
        int chroma, rule, packaging, brondoMode;
    } cases[] = {
        {"", "", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"DCP/ZEP", "", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"", "MPEG2 FOR DCINEMA", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"KT210/KR310/KT5200", "", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"DCP/ZEP", "JP2K FOR ZEP", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"DCP/ZEP", "MPEG2 FOR DCINEMA", "MPEG2 FOR DCINEMA", 80, 80, "24", "I only", 1, 0, 0, 0},
        {"DCP/ZEP", "H264 FOR DCINEMA", "H264 FOR DCINEMA", 40, 40, "24", "Single Pass Closed GOP", 1, 0, 0, 0},
        {"DCP/ZEP", "VC1 FOR DCINEMA", "VC1 FOR DCINEMA", 80, 40, "24", "I only", 1, 0, 0, 2},
        {"KT210/KR310/KT5200", "JP2K FOR ZEP", "H264 FOR DCINEMA", 50, 25, "29.97", "Single Pass Closed GOP", 1, 0, 0,
         2},
        {"KT210/KR310/KT5200", "MPEG2 FOR DCINEMA", "MPEG2 FOR DCINEMA", 50, 25, "29.97", "I only", 1, 0, 0, 2},
        {"KT210/KR310/KT5200", "JP2K FOR DCINEMA", "JP2K FOR DCINEMA", 250, 250, "24", "I only", 3, 0, 0, 2},
        {"HVN_HD", "MPEG2 FOR DCINEMA", "JPEG 2000 FOR HVN", 125, 125, "29.97", "I only", 1, 1, 0, 2},
        {"HVN_UNCOMPRESSED", "X", "UNCOMP FOR HVN", 50, 25, "29.97", "I only", 1, 1, 2, 0},
        {"Brondo", "JP2K FOR DCINEMA", "MPEG2 FOR BRONDO", 50, 25, "29.97", "I only", 1, 0, 2, 0},
        {"dcp/zep", "JP2K FOR DCINEMA", "MPEG2 FOR BRONDO", 50, 25, "29.97", "I only", 1, 0, 2, 0},
    };
    for (const auto &c : cases) {
        const CProfile p{QString::fromLatin1(c.device), QString::fromLatin1(c.codec)};
        const std::string label = std::string(c.device) + "/" + c.codec;
        EXPECT_EQ(p.video_codec, QLatin1String(c.resultCodec)) << label;
        EXPECT_EQ(p.hd_bitrate, c.hd) << label;
        EXPECT_EQ(p.sd_bitrate, c.sd) << label;
        EXPECT_EQ(p.frame_rate, QLatin1String(c.rate)) << label;
        EXPECT_EQ(p.gop, QLatin1String(c.gop)) << label;
        EXPECT_EQ(p.chroma, c.chroma) << label;
        EXPECT_EQ(p.rule, c.rule) << label;
        EXPECT_EQ(p.mxf_packaging_format, c.packaging) << label;
        EXPECT_EQ(p.brondo_mode, c.brondoMode) << label;
        // These values are expected for every row, whatever the device and codec.
        EXPECT_EQ(p.scaling, QStringLiteral("User defined"));
        EXPECT_EQ(p.user_defined_resize_width, 2048);
        EXPECT_EQ(p.resample_to_nb_tracks, 2);
        EXPECT_EQ(p.version, 1);
        EXPECT_FALSE(p.is_default || p.color_enabled || p.stereoscopic);
    }
    // Copies are independent: renaming b leaves a's name empty, and a copy of a compares equal
    // field by field.
    CProfile a(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    CProfile b = a;
    b.name = QStringLiteral("changed");
    EXPECT_TRUE(a.name.isEmpty());
    EXPECT_TRUE(firstDifference(a, CProfile(a)).isEmpty());
    // isNotVc1 is false only for the VC1 codec string; an empty codec counts as not VC1.
    a.video_codec = QStringLiteral("VC1 FOR DCINEMA");
    EXPECT_FALSE(a.isNotVc1());
    a.video_codec.clear();
    EXPECT_TRUE(a.isNotVc1());
}

// Pins the complete writer output for a new profile: element order, the newline after every tag,
// and the empty DEFAULT_FILTERS group that appears when the argument is true. Any change in order
// or whitespace fails here.
TEST(ProfileXml, NewDigitalCinemaProfileIsWrittenExactly)
{
    CProfile p(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    const QString expected = QStringLiteral(
        "<PROFILE_V2>\n<NAME></NAME>\n<VERSION>1</VERSION>\n<IS_DEFAULT>0</IS_DEFAULT>\n"
        "<ENCODING_PREF>\n<VIDEO_CODEC>JP2K FOR DCINEMA</VIDEO_CODEC>\n<SD_BITRATE>250</SD_BITRATE>\n"
        "<HD_BITRATE>250</HD_BITRATE>\n<CODEC_PREF>\n<GOP>I only</GOP>\n<CHROMA>3</CHROMA>\n<RULE>0</RULE>\n"
        "</CODEC_PREF>\n<AUDIO_CODEC_PREF>\n<RESAMPLE_TO_NB_TRACKS>2</RESAMPLE_TO_NB_TRACKS>\n"
        "</AUDIO_CODEC_PREF>\n<IMAGE_SEQUENCE_PREF>\n<FRAME_RATE>24</FRAME_RATE>\n</IMAGE_SEQUENCE_PREF>\n"
        "</ENCODING_PREF>\n<MXF_PREF>\n<MXF_PACKAGING_FORMAT>0</MXF_PACKAGING_FORMAT>\n"
        "<MXF_DEFAULT_CATEGORY>feature</MXF_DEFAULT_CATEGORY>\n"
        "<MXF_DEFAULT_AUDIO_CONFIG>0</MXF_DEFAULT_AUDIO_CONFIG>\n<MXF_ENCRYPT_CONTENT>0</MXF_ENCRYPT_CONTENT>\n"
        "</MXF_PREF>\n<SCALING_RESOLUTION_PREF>\n<FORCE_RESOLUTION>0</FORCE_RESOLUTION>\n"
        "<SCALING>User defined</SCALING>\n<USER_DEFINED_RESIZE_WIDTH>2048</USER_DEFINED_RESIZE_WIDTH>\n"
        "<USER_DEFINED_RESIZE_HEIGHT>1080</USER_DEFINED_RESIZE_HEIGHT>\n"
        "<USER_DEFINED_CROP_TOP>0</USER_DEFINED_CROP_TOP>\n<USER_DEFINED_CROP_LEFT>0</USER_DEFINED_CROP_LEFT>\n"
        "<USER_DEFINED_PAD_TOP>0</USER_DEFINED_PAD_TOP>\n<USER_DEFINED_PAD_LEFT>0</USER_DEFINED_PAD_LEFT>\n"
        "</SCALING_RESOLUTION_PREF>\n<DEFAULT_FILTERS>\n</DEFAULT_FILTERS>\n</PROFILE_V2>\n");
    EXPECT_EQ(p.toXml(true), expected);
}

// Shows which optional groups the writer emits depending on device, codec and flags.
TEST(ProfileXml, WriterGroupsFollowTheProfile)
{
    CProfile brondo(QStringLiteral("Brondo"), QStringLiteral("MPEG2 FOR BRONDO"));
    brondo.stereoscopic = true;
    const QString x = brondo.toXml(true);
    // The brondo profile, packaging format 2 in the defaults table, writes no MXF group at all.
    EXPECT_FALSE(x.contains(QLatin1String("<MXF_PREF>")));
    // With stereoscopic set, the dual options group is written and BRONDO_MODE is its last
    // element.
    EXPECT_TRUE(x.contains(QLatin1String("<BRONDO_MODE>0</BRONDO_MODE>\n</DUAL_OPTIONS>")));

    CProfile kt(QStringLiteral("KT210/KR310/KT5200"), QStringLiteral("MPEG2 FOR DCINEMA"));
    const QString k = kt.toXml(false);
    EXPECT_TRUE(k.contains(QLatin1String("<SD_BITRATE>80</SD_BITRATE>\n<HD_BITRATE>80</HD_BITRATE>")));
    EXPECT_EQ(kt.sd_bitrate, 80);
    EXPECT_EQ(kt.hd_bitrate, 80);
    // Passing false leaves out the DEFAULT_FILTERS group entirely.
    EXPECT_FALSE(k.contains(QLatin1String("DEFAULT_FILTERS")));

    CProfile hvn(QStringLiteral("HVN_HD"), QStringLiteral("any"));
    hvn.import_25_at_24 = true;
    hvn.leading_trailing_duration = 3;
    const QString h = hvn.toXml(true);
    // This device gets its own specific group, with drop-frame timecode on and ten-bit support off
    // by default.
    EXPECT_TRUE(h.contains(QLatin1String("<HVN_SPECIFIC_PREF>\n<TEN_BITS_SUPPORT>0</TEN_BITS_SUPPORT>\n"
                                         "<DROP_FRAME_TIMECODE>1</DROP_FRAME_TIMECODE>")));
    // Only the import flag set here appears in FRAME_RATE_PREF; the other import flags, left at
    // their constructor values, are not written in this group.
    EXPECT_TRUE(
        h.contains(QLatin1String("<FRAME_RATE_PREF>\n<IMPORT_25_AT_24>1</IMPORT_25_AT_24>\n</FRAME_RATE_PREF>")));
    // There is no CODEC_PREF group for this profile, and no leading/trailing frame file element
    // even though a duration is set.
    EXPECT_FALSE(h.contains(QLatin1String("<CODEC_PREF>")));
    EXPECT_FALSE(h.contains(QLatin1String("LEADING_TRAILING_FRAME_FILE")));
}

// Puts markup characters, both quote kinds and a control character into every string field the
// reader is checked on. The video codec value tries to close its own element; the writer must
// escape it so no stray X element appears, and the reader must return it unchanged.
TEST(ProfileXml, EveryValueIsEscapedAndReadsBack)
{
    CProfile p(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    const QString hostile = QStringLiteral("a&b<c>d\"e'f\x01g");
    p.name = hostile;
    p.video_codec = QStringLiteral("</VIDEO_CODEC><X>");
    p.gop = hostile;
    p.frame_rate = hostile;
    p.scaling = QStringLiteral("User defined");
    p.mxf_default_category = hostile;
    p.leading_trailing_duration = 1;
    p.leading_trailing_frame_file = hostile;
    p.stereoscopic = true;
    p.left_identifier = hostile;
    p.right_identifier = hostile;
    const QString xml = p.toXml(true);
    EXPECT_FALSE(xml.contains(QLatin1String("<X>")));
    // The constructor gives an empty codec the JP2K DCINEMA default, which differs from the
    // written codec, so matching video_codec proves it was read from the XML.
    const CProfile back = readBack(xml, CProfile(QStringLiteral("DCP/ZEP"), QString()));
    const QString clean = QStringLiteral("a&b<c>d\"e'fg"); // the control character is dropped
    EXPECT_EQ(back.name, clean);
    EXPECT_EQ(back.video_codec, QStringLiteral("</VIDEO_CODEC><X>"));
    EXPECT_EQ(back.frame_rate, clean);
    EXPECT_EQ(back.mxf_default_category, clean);
    EXPECT_EQ(back.leading_trailing_frame_file, clean);
    EXPECT_EQ(back.left_identifier, clean);
}

// For each of the 35 device and codec pairs, enables every filter, points the color LUTs,
// lead/trail frame and overlay at real files, sets many flags to non-default values, and checks
// that writing and reading back reproduces the profile member by member, first from the string and
// then from a saved profile file.
TEST(ProfileXml, RoundTripsEveryDefaultWithAllFiltersAndFiles)
{
    TempDir dir;
    // Real files are needed because their contents are embedded in the XML; the overlay name holds
    // an ampersand and spaces, so file paths are escaped too.
    const QString lut = dir.write(QStringLiteral("curve.day.csv"), QByteArray("0\n4095\n"));
    const QString frame = dir.write(QStringLiteral("frame.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QString image = dir.write(QStringLiteral("logo & co.png"), QByteArray(1000, '\x7f'));
    int checked = 0;
    for (const char *device : kDevices) {
        for (const char *codec : kCodecs) {
            CProfile p{QString::fromLatin1(device), QString::fromLatin1(codec)};
            p.name = QStringLiteral("Profile <%1>").arg(checked);
            p.color_enabled = p.overlay_enabled = p.burn_enabled = p.lead_trail_enabled = true;
            // common_rgb_lut is false so each channel's LUT settings are written and compared
            // separately.
            p.color.lut_type = s_filter_color::LUT_CUSTOM;
            p.color.common_rgb_lut = false;
            for (auto &l : p.color.lut) {
                l.use_file = true;
                l.csv_file = lut;
                l.bit_depth = 12;
            }
            p.color.lut[2].use_file = false; // no file: only offset, gamma and gain travel
            p.color.lut[2].csv_file.clear();
            p.color.lut[2].bit_depth = 16;
            p.color.lut[2].gamma = 2.4;
            p.color.custom_matrix = true;
            p.color.matrix[1][1] = 0.5f;
            p.lead_trail.type = 1;
            p.lead_trail.userframe = frame;
            p.overlay.overlayfile = image;
            p.overlay.fade = 10;
            p.burn.user_text = QStringLiteral("Reel & <1>");
            p.burn.font_color = QColor(10, 20, 30);
            p.is_default = true;
            p.interlaced = p.adaptive_encoding = p.quad_video_mode = true;
            p.import_2398_at_24 = p.import_25_at_24 = p.import_24_30_60_at_2398_2997_5994 = true;
            p.default_nb_audio_tracks = 6;
            p.mxf_encrypt_content = true;
            p.stereoscopic = true;
            p.dual3d_method = 2;
            p.leading_trailing_duration = 4;
            p.leading_trailing_frame_file = frame;
            p.user_defined_crop_left = 8;
            p.user_defined_pad_top = -2;

            const QString xml = p.toXml(true);
            // Exactly two CSV elements: one per LUT channel that uses a file, none for the third
            // channel.
            EXPECT_EQ(xml.count(QLatin1String("<CSV_EXTRA_DATA>")), 2);
            // The user frame file's bytes are expected inline as exactly this text.
            EXPECT_TRUE(xml.contains(QLatin1String("<USERFRAME_EXTRA_DATA>iVBORw0KGgo=</USERFRAME_EXTRA_DATA>")));
            EXPECT_TRUE(xml.contains(QLatin1String("<OVERLAY_EXTRA_DATA>")));

            // fresh is a new profile for the same pair; the expectation takes some fields from it
            // because they do not survive the trip for some codecs.
            const CProfile fresh{QString::fromLatin1(device), QString::fromLatin1(codec)};
            const CProfile back = readBack(xml, fresh);
            CProfile expected = p;
            const QString c = p.video_codec;
            // For these three codecs only one bitrate survives: after reading, sd_bitrate equals
            // hd_bitrate.
            if (c == QLatin1String("JP2K FOR DCINEMA") || c == QLatin1String("MPEG2 FOR DCINEMA")
                || c == QLatin1String("H264 FOR DCINEMA"))
                expected.sd_bitrate = expected.hd_bitrate;
            // ten_bits_support survives only for the two codecs named here; for any other it keeps
            // fresh's value.
            if (c != QLatin1String("UNCOMP FOR HVN") && c != QLatin1String("JPEG 2000 FOR HVN"))
                expected.ten_bits_support = fresh.ten_bits_support;
            // brondo_mode survives only for this one codec.
            if (c != QLatin1String("MPEG2 FOR BRONDO"))
                expected.brondo_mode = fresh.brondo_mode;
            // With packaging format 2 the encryption flag does not survive and keeps fresh's
            // value.
            if (p.mxf_packaging_format == 2) {
                expected.mxf_encrypt_content = fresh.mxf_encrypt_content;
            }
            EXPECT_EQ(firstDifference(expected, back).toStdString(), "") << device << " " << codec;

            // The same through a profile file.
            ASSERT_TRUE(p.save(dir.path())) << device << " " << codec;
            CProfile fromFile = fresh;
            // load is given the profile name with a .pro suffix, the name the saved file is
            // expected to have.
            ASSERT_TRUE(fromFile.load(dir.path(), p.name + QStringLiteral(".pro")));
            EXPECT_EQ(firstDifference(expected, fromFile).toStdString(), "") << device << " " << codec;
            ++checked;
        }
    }
    // Five devices times seven codecs; a lower count means an ASSERT stopped the loop early.
    EXPECT_EQ(checked, 35);
}

// Shows how the reader treats input the writer never produces.
TEST(ProfileXml, ReaderRules)
{
    const CProfile fresh(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    CProfile p =
        readBack(QStringLiteral("<PROFILE_V2 xmlns:k='urn:k'><k:IS_DEFAULT>true</k:IS_DEFAULT><GOP>x</GOP>"
                                "<ENCODING_PREF><MPEG2_PREF><GOP>Long GOP</GOP><CHROMA>2</CHROMA></MPEG2_PREF>"
                                "<SD_BITRATE>abc</SD_BITRATE></ENCODING_PREF>"
                                "<MXF_PREF><MXF_ENCRYPT_CONTENT>01</MXF_ENCRYPT_CONTENT></MXF_PREF>"
                                "<!-- note --><DEFAULT_FILTERS><Burn><USER_TEXT>hi</USER_TEXT></Burn></DEFAULT_FILTERS>"
                                "</PROFILE_V2>"),
                 fresh);
    // IS_DEFAULT with a namespace prefix is ignored, so is_default keeps fresh's false.
    EXPECT_FALSE(p.is_default);
    // A GOP of Long GOP inside MPEG2_PREF is read as Single Pass Closed GOP, and CHROMA from the
    // same group is taken; the top-level GOP x does not decide the result.
    EXPECT_EQ(p.gop, QStringLiteral("Single Pass Closed GOP"));
    EXPECT_EQ(p.chroma, 2);
    // Non-numeric text gives 0 rather than keeping the previous 250, while 01 counts as true.
    EXPECT_EQ(p.sd_bitrate, 0);
    EXPECT_TRUE(p.mxf_encrypt_content);
    // With no VERSION element the version is 0, not the constructor's 1.
    EXPECT_EQ(p.version, 0);
    // A filter element under DEFAULT_FILTERS enables that filter, Burn here, and reads its fields;
    // the comment node does not stop the reading.
    EXPECT_TRUE(p.burn_enabled);
    EXPECT_FALSE(p.color_enabled);
    EXPECT_EQ(p.burn.user_text, QStringLiteral("hi"));

    CProfile q = fresh;
    q.color_enabled = q.burn_enabled = true;
    QDomDocument doc;
    doc.setContent(QStringLiteral("<PROFILE_V2/>"), true);
    QDomNode none = doc.documentElement().firstChild();
    // An empty root gives a null first child: reading succeeds, resets version to 0 and clears the
    // filter flags set just before. A null pointer makes readXml return false.
    EXPECT_TRUE(q.readXml(&none));
    EXPECT_EQ(q.version, 0);
    EXPECT_FALSE(q.color_enabled || q.burn_enabled);
    EXPECT_FALSE(q.readXml(nullptr));
}

TEST(ProfileDescription, DefaultsAndVariants)
{
    CProfile p(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    // Worked example for a new profile: an empty name reads as the destination-folder line,
    // packaging format 0 reads Interop, and the 2048x1080 user-defined size reads Custom
    // 2048x1080.
    EXPECT_EQ(p.description(),
              QStringLiteral("<b>Korvel PLugin Description:</b><br>"
                             "<b>CPL title:</b> Same name than the destination folder<br>"
                             "<b>Audio codec:</b> Uncompressed<br><b>Sample rate:</b> 48000<br>"
                             "<b>Bits per sample:</b> 24<br><b>Resample audio tracks to:</b> 2 channels<br>"
                             "<b>Video codec:</b> JP2K FOR DCINEMA<br><b>Encrypt content:</b> No<br>"
                             "<b>Mxf packaging format:</b> Interop<br><b>Mxf audio configuration:</b> ISDCF<br>"
                             "<b>Mxf default category:</b> feature<br><b>Mxf stereoscopic content:</b> No<br>"
                             "<b>Frame rate: </b>24<br><b>Dimensions:</b> Custom 2048x1080<br>"
                             "<b>Misc: </b>Default number of audio track(s): Automatic<br>"));
    // descriptionOf with null yields an empty string.
    EXPECT_EQ(CProfile::descriptionOf(nullptr), QString());

    CProfile hvn(QStringLiteral("HVN_HD"), QStringLiteral("any"));
    // hvn's description has neither a rule line nor an encryption line; brondo's has rule, gop and
    // chroma lines but still no encryption line.
    EXPECT_FALSE(hvn.description().contains(QLatin1String("Rule:")));
    EXPECT_FALSE(hvn.description().contains(QLatin1String("Encrypt")));
    CProfile brondo(QStringLiteral("Brondo"), QStringLiteral("any"));
    EXPECT_TRUE(brondo.description().contains(
        QLatin1String("<b>Rule:</b>Encode if necessary<br><b>Gop:</b> I only<br><b>Chroma:</b> 420<br>")));
    EXPECT_FALSE(brondo.description().contains(QLatin1String("Encrypt")));

    // A resample count of -1 removes the audio lines, resolution 9 reads Unknown, packaging 1
    // reads Smpte, and the name appears as the CPL title without HTML escaping. Enabling color
    // adds a color filter section.
    p.resample_to_nb_tracks = -1;
    p.force_resolution = 9;
    p.mxf_packaging_format = 1;
    p.mxf_default_audio_config = 9;
    p.name = QStringLiteral("<T>");
    p.color_enabled = true;
    const QString d = p.description();
    EXPECT_FALSE(d.contains(QLatin1String("Audio codec")));
    EXPECT_TRUE(d.contains(QLatin1String("<b>Dimensions:</b> Unknown<br>")));
    EXPECT_TRUE(d.contains(QLatin1String("<b>Mxf packaging format:</b> Smpte<br><b>Mxf default")));
    EXPECT_TRUE(d.contains(QLatin1String("<b>CPL title:</b> <T><br>")));
    EXPECT_TRUE(d.contains(QLatin1String("Color filter<br><b>Type:</b> RGB to XYZ'")));
    // Resolution 3 reads 2048x858 and audio config 8 reads Config D5.
    p.force_resolution = 3;
    p.mxf_default_audio_config = 8;
    EXPECT_TRUE(p.description().contains(QLatin1String("<b>Dimensions:</b> 2048x858<br>")));
    EXPECT_TRUE(p.description().contains(QLatin1String("Config D5")));
}
