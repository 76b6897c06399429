/*
 * Builds an encoding profile from a device type and codec, writes it as PROFILE_V2 XML and reads
 * it back from a DOM. The constructor picks one row of defaults by device type and codec.
 * appendXml writes the fixed elements as a QString and converts it to UTF-8 once; each enabled
 * filter record then appends its own XML into the same buffer under a shared embedded-file budget.
 * readXml walks sibling elements and sets only the fields whose elements are present. Many
 * elements are written only when a switch is set or a value is positive, so reading into a new
 * profile leaves those fields at the constructor's values.
 */
#include "profiles/profile.h"
#include "profiles/codec_names.h"

#include "app/base/file_utils.h"
#include "app/base/xml_text.h"
#include "filters/embedded_file.h"

#include <QDomNode>

#include <algorithm>
#include <climits>

namespace {

// The GOP text used for single-pass rows and for a read "Long GOP".
const char *const kSinglePassGop = "Single Pass Closed GOP";
// Room for the filter elements' own lines beside their embedded files.
constexpr qint64 kFilterTextReserve = 16 * 1024;

// Both overloads compare exactly and case-sensitively; the second takes the kCodec names directly.
bool is(const QString &text, const char *literal)
{
    return text == QLatin1String(literal);
}

bool is(const QString &text, QLatin1String name)
{
    return text == name;
}

// Writes a flag leaf as "1" or "0", the form that leafFlag reads back.
QString flag(const char *name, bool value)
{
    return xmlLeaf(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Each opening and closing tag sits on its own line.
QString open(const char *name)
{
    return QStringLiteral("<%1>\n").arg(QLatin1String(name));
}

QString close(const char *name)
{
    return QStringLiteral("</%1>\n").arg(QLatin1String(name));
}

// A flag is set only by the exact text "1".
bool leafFlag(const QDomNode &node)
{
    return domLeafValue(node) == QLatin1String("1");
}

// Passes every child node, element or not, with its local name; callers match on the name only.
template <typename Fn>
void forEachChild(const QDomNode &parent, Fn fn)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        fn(n, n.localName());
}

} // namespace

// Sets every field to a default, then copies one row of codec, bit rates, frame rate, single-pass
// GOP, chroma, rule, MXF packaging and brondo_mode. The row decides video_codec, so the codec
// argument only chooses among rows for DCP/ZEP and KT210/KR310/KT5200. It is ignored for the HVN
// device types, and an unknown device type gets the kCodecMpeg2Brondo row.
CProfile::CProfile(QString deviceType, QString codec)
{
    burn.init();
    overlay.init();
    lead_trail.init();
    color.init(s_filter_color::CONV_RGB_TO_XYZ);

    // Either argument empty falls to DCP/ZEP with kCodecJp2kDcinema, which takes that branch's
    // last row: 250/250, "24", chroma 3, packaging 0.
    if (deviceType.isEmpty() || codec.isEmpty()) {
        deviceType = QStringLiteral("DCP/ZEP");
        codec = kCodecJp2kDcinema;
    }

    version = 1;
    mxf_default_category = QStringLiteral("feature");
    gop = QStringLiteral("I only");
    chroma = 1;
    drop_frame_timecode = true;
    left_identifier = QStringLiteral("LEFT");
    right_identifier = QStringLiteral("RIGHT");
    is_default = false;
    ten_bits_support = false;
    interlaced = false;
    convert_prog_to_interlaced = false;
    adaptive_encoding = false;
    import_24_30_60_at_2398_2997_5994 = false;
    import_25_at_24 = false;
    import_2398_at_24 = false;
    burn_subtitle_into_video = false;
    quad_video_mode = false;
    annotationtext_same_as_cpl_title = false;
    color_enabled = false;
    overlay_enabled = false;
    burn_enabled = false;
    lead_trail_enabled = false;
    preserve_alpha_channel = false;
    mxf_encrypt_content = false;
    stereoscopic = false;
    mxf_default_audio_config = 0;
    default_nb_audio_tracks = 0;
    dual3d_method = 0;
    audio_side = 0;
    user_defined_crop_left = 0;
    user_defined_crop_top = 0;
    user_defined_pad_left = 0;
    user_defined_pad_top = 0;
    leading_trailing_frame_type = 0;
    leading_trailing_duration = 0;
    leading_trailing_frame_pos = 0;
    force_resolution = 0;

    // Field order of each row below: codec, HD and SD bit rate, frame rate text, single-pass GOP,
    // chroma, rule, MXF packaging format, brondo_mode.
    struct Defaults {
        QLatin1String codec;
        int hd;
        int sd;
        const char *rate;
        bool singlePass;
        int chroma;
        int rule;
        int packaging;
        int brondoMode;
    };
    Defaults d = {kCodecMpeg2Brondo, 50, 25, "29.97", false, 1, 0, 2, 0};
    // HVN_HD, for example, gives kCodecJpeg2000Hvn with both bit rates 125, "29.97", rule 1,
    // packaging 0 and brondo_mode 2.
    if (is(deviceType, "HVN_UNCOMPRESSED")) {
        d = {kCodecUncompHvn, 50, 25, "29.97", false, 1, 1, 2, 0};
    } else if (is(deviceType, "HVN_HD")) {
        d = {kCodecJpeg2000Hvn, 125, 125, "29.97", false, 1, 1, 0, 2};
    } else if (is(deviceType, "DCP/ZEP")) {
        if (is(codec, kCodecMpeg2Dcinema))
            d = {kCodecMpeg2Dcinema, 80, 80, "24", false, 1, 0, 0, 0};
        else if (is(codec, kCodecH264Dcinema))
            d = {kCodecH264Dcinema, 40, 40, "24", true, 1, 0, 0, 0};
        else if (is(codec, kCodecVc1Dcinema))
            d = {kCodecVc1Dcinema, 80, 40, "24", false, 1, 0, 0, 2};
        else
            d = {kCodecJp2kDcinema, 250, 250, "24", false, 3, 0, 0, 2};
    } else if (is(deviceType, "KT210/KR310/KT5200")) {
        // Within this device type, a codec that matches none of the first three tests takes the
        // kCodecH264Dcinema row with a single-pass GOP.
        if (is(codec, kCodecMpeg2Dcinema))
            d = {kCodecMpeg2Dcinema, 50, 25, "29.97", false, 1, 0, 0, 2};
        else if (is(codec, kCodecVc1Dcinema))
            d = {kCodecVc1Dcinema, 50, 25, "29.97", false, 1, 0, 0, 2};
        else if (is(codec, kCodecJp2kDcinema))
            d = {kCodecJp2kDcinema, 250, 250, "24", false, 3, 0, 0, 2};
        else
            d = {kCodecH264Dcinema, 50, 25, "29.97", true, 1, 0, 0, 2};
    }
    video_codec = d.codec;
    hd_bitrate = d.hd;
    sd_bitrate = d.sd;
    frame_rate = QLatin1String(d.rate);
    if (d.singlePass)
        gop = QLatin1String(kSinglePassGop);
    chroma = d.chroma;
    rule = d.rule;
    mxf_packaging_format = d.packaging;
    brondo_mode = d.brondoMode;

    // Scaling defaults to a user-defined 2048x1080 with zero crop and pad, and audio is resampled
    // to two tracks.
    scaling = QStringLiteral("User defined");
    user_defined_resize_width = 2048;
    user_defined_resize_height = 1080;
    resample_to_nb_tracks = 2;
}

CProfile::~CProfile() = default;

bool CProfile::isNotVc1() const
{
    return !is(video_codec, kCodecVc1Dcinema);
}

// Each call starts with its own local budget, so the embedded-file limit is not carried from one
// call to the next.
QString CProfile::toXml(bool withFilters)
{
    QByteArray utf8;
    EmbeddedFileBudget budget;
    appendXml(utf8, withFilters, budget);
    return QString::fromUtf8(utf8);
}

// Builds the fixed elements as one QString, reserves the byte buffer once from an estimate and
// converts the string to UTF-8. Each enabled filter then appends directly into utf8, in the order
// color, overlay, burn, lead/trail. Burn is appended from its own toXml text without the budget.
void CProfile::appendXml(QByteArray &utf8, bool withFilters, EmbeddedFileBudget &budget)
{
    QString xml = QStringLiteral("<PROFILE_V2>\n");
    xml += xmlLeaf("NAME", name);
    xml += xmlLeaf("VERSION", version);
    xml += flag("IS_DEFAULT", is_default);

    xml += open("ENCODING_PREF");
    xml += xmlLeaf("VIDEO_CODEC", video_codec);
    if (burn_subtitle_into_video)
        xml += flag("BURN_SUBTITLE_INTO_VIDEO", true);
    if (annotationtext_same_as_cpl_title)
        xml += flag("ANNOTATIONTEXT_SAME_AS_CPL_TITLE", true);
    if (quad_video_mode)
        xml += flag("QUAD_VIDEO_MODE", true);
    if (default_nb_audio_tracks > 0)
        xml += xmlLeaf("DEFAULT_NB_AUDIO_TRACKS", default_nb_audio_tracks);
    // Changes the stored bit rates, not just the written ones, so the object changes even when
    // only text is wanted.
    if (is(video_codec, kCodecMpeg2Dcinema)) {
        hd_bitrate = 80;
        sd_bitrate = 80;
    }
    if (convert_prog_to_interlaced)
        xml += flag("CONVERT_PROG_TO_INTERLACED", true);
    if (adaptive_encoding)
        xml += flag("ADAPTIVE_ENCODING", true);
    // For these three codecs, SD_BITRATE repeats the HD rate, so a later read sets sd_bitrate to
    // it as well.
    const bool sdFromHd =
        is(video_codec, kCodecJp2kDcinema) || is(video_codec, kCodecMpeg2Dcinema) || is(video_codec, kCodecH264Dcinema);
    xml += xmlLeaf("SD_BITRATE", sdFromHd ? hd_bitrate : sd_bitrate);
    xml += xmlLeaf("HD_BITRATE", hd_bitrate);
    // CODEC_PREF is written only for these five codecs, so the HVN codecs keep GOP, chroma and
    // rule out of the text. readXml also accepts this group under MPEG2_PREF.
    if (is(video_codec, kCodecMpeg2Brondo) || is(video_codec, kCodecMpeg2Dcinema) || is(video_codec, kCodecJp2kDcinema)
        || is(video_codec, kCodecH264Dcinema) || is(video_codec, kCodecVc1Dcinema)) {
        xml += open("CODEC_PREF");
        xml += xmlLeaf("GOP", gop);
        xml += xmlLeaf("CHROMA", chroma);
        xml += xmlLeaf("RULE", rule);
        xml += close("CODEC_PREF");
    }
    xml += open("AUDIO_CODEC_PREF");
    xml += xmlLeaf("RESAMPLE_TO_NB_TRACKS", resample_to_nb_tracks);
    xml += close("AUDIO_CODEC_PREF");
    // The group appears only when at least one of its three switches is set, and each switch is
    // written as a flag of 1.
    if (import_2398_at_24 || import_24_30_60_at_2398_2997_5994 || import_25_at_24) {
        xml += open("FRAME_RATE_PREF");
        if (import_2398_at_24)
            xml += flag("IMPORT_2398_AT_24", true);
        if (import_24_30_60_at_2398_2997_5994)
            xml += flag("IMPORT_24_30_60_AT_2398_2997_5994", true);
        if (import_25_at_24)
            xml += flag("IMPORT_25_AT_24", true);
        xml += close("FRAME_RATE_PREF");
    }
    xml += open("IMAGE_SEQUENCE_PREF");
    xml += xmlLeaf("FRAME_RATE", frame_rate);
    if (interlaced)
        xml += flag("INTERLACED", true);
    if (preserve_alpha_channel)
        xml += flag("PRESERVE_ALPHA_CHANNEL", true);
    xml += close("IMAGE_SEQUENCE_PREF");
    // Unlike the switches above, the HVN group always writes both flags as 0 or 1.
    if (is(video_codec, kCodecUncompHvn) || is(video_codec, kCodecJpeg2000Hvn)) {
        xml += open("HVN_SPECIFIC_PREF");
        xml += flag("TEN_BITS_SUPPORT", ten_bits_support);
        xml += flag("DROP_FRAME_TIMECODE", drop_frame_timecode);
        xml += close("HVN_SPECIFIC_PREF");
    }
    xml += close("ENCODING_PREF");

    // Packaging format 2 omits the whole MXF group, including category, audio config and
    // encryption. A later read then leaves those fields as the reading object had them.
    if (mxf_packaging_format != 2) {
        xml += open("MXF_PREF");
        xml += xmlLeaf("MXF_PACKAGING_FORMAT", mxf_packaging_format);
        xml += xmlLeaf("MXF_DEFAULT_CATEGORY", mxf_default_category);
        xml += xmlLeaf("MXF_DEFAULT_AUDIO_CONFIG", mxf_default_audio_config);
        xml += flag("MXF_ENCRYPT_CONTENT", mxf_encrypt_content);
        xml += close("MXF_PREF");
    }

    xml += open("SCALING_RESOLUTION_PREF");
    xml += xmlLeaf("FORCE_RESOLUTION", force_resolution);
    xml += xmlLeaf("SCALING", scaling);
    // Resize, crop and pad are written only for "User defined" scaling; any other scaling text
    // keeps them out of the file.
    if (scaling == QLatin1String("User defined")) {
        xml += xmlLeaf("USER_DEFINED_RESIZE_WIDTH", user_defined_resize_width);
        xml += xmlLeaf("USER_DEFINED_RESIZE_HEIGHT", user_defined_resize_height);
        xml += xmlLeaf("USER_DEFINED_CROP_TOP", user_defined_crop_top);
        xml += xmlLeaf("USER_DEFINED_CROP_LEFT", user_defined_crop_left);
        xml += xmlLeaf("USER_DEFINED_PAD_TOP", user_defined_pad_top);
        xml += xmlLeaf("USER_DEFINED_PAD_LEFT", user_defined_pad_left);
    }
    xml += close("SCALING_RESOLUTION_PREF");

    // The leader/trailer group needs a positive duration, and the frame file is written only when
    // it is named.
    if (leading_trailing_duration > 0) {
        xml += open("LEADING_TRAILING_PREF");
        xml += xmlLeaf("LEADING_TRAILING_DURATION", leading_trailing_duration);
        xml += xmlLeaf("LEADING_TRAILING_FRAME_TYPE", leading_trailing_frame_type);
        xml += xmlLeaf("LEADING_TRAILING_FRAME_POS", leading_trailing_frame_pos);
        if (!leading_trailing_frame_file.isEmpty())
            xml += xmlLeaf("LEADING_TRAILING_FRAME_FILE", leading_trailing_frame_file);
        xml += close("LEADING_TRAILING_PREF");
    }

    // Written only for stereoscopic profiles, always with USE_IDENTIFIERS 1, which is what sets
    // stereoscopic on reading. BRONDO_MODE appears only for kCodecMpeg2Brondo.
    if (stereoscopic) {
        xml += open("DUAL_OPTIONS");
        xml += flag("USE_IDENTIFIERS", true);
        xml += xmlLeaf("DUAL3D_METHOD", dual3d_method);
        xml += xmlLeaf("LEFT_IDENTIFIER", left_identifier);
        xml += xmlLeaf("RIGHT_IDENTIFIER", right_identifier);
        xml += xmlLeaf("AUDIO_SIDE", audio_side);
        if (is(video_codec, kCodecMpeg2Brondo))
            xml += xmlLeaf("BRONDO_MODE", brondo_mode);
        xml += close("DUAL_OPTIONS");
    }

    // Estimates the bytes the enabled filters will embed, used only to size the buffer. Every
    // color LUT counts while color is enabled.
    qint64 embedded = 0;
    if (withFilters) {
        // At most these files are embedded, and no more than the budget
        // holds; their text is most of the profile.
        for (const s_filter_color_lut &l : color.lut)
            embedded += color_enabled ? embeddedTextSize(l.csv_file) : 0;
        embedded += overlay_enabled ? embeddedTextSize(overlay.overlayfile) : 0;
        embedded += lead_trail_enabled ? embeddedTextSize(lead_trail.userframe) : 0;
        // Caps the estimate at the remaining budget scaled by 4/3 in whole groups of four, so 10
        // bytes left gives (10 + 2) / 3 * 4 = 16. A negative remainder counts as 0.
        embedded = std::min(embedded, (std::max(budget.remaining(), 0LL) + 2) / 3 * 4);
    }
    // Each UTF-16 unit of xml becomes at most three UTF-8 bytes, hence the factor 3 * xml.size().
    const qint64 capacity = qint64(utf8.size()) + 3 * qint64(xml.size()) + embedded + kFilterTextReserve;
    // reserve takes an int, so an estimate of INT_MAX or more skips the reserve and the buffer
    // grows as text is appended.
    if (capacity < qint64(INT_MAX))
        utf8.reserve(int(capacity));
    utf8 += xml.toUtf8();
    if (withFilters) {
        utf8 += open("DEFAULT_FILTERS").toUtf8();
        if (color_enabled)
            color.writeXml(utf8, budget);
        if (overlay_enabled)
            overlay.writeXml(utf8, budget);
        if (burn_enabled)
            utf8 += burn.toXml().toUtf8();
        if (lead_trail_enabled)
            lead_trail.writeXml(utf8, budget);
        utf8 += close("DEFAULT_FILTERS").toUtf8();
    }
    utf8 += "</PROFILE_V2>\n";
}

// Walks node and its following siblings, skips non-elements and dispatches on the local name;
// nested groups go through forEachChild. Only version and the four filter switches are reset
// first. version becomes 0 when no VERSION element exists, and a filter is enabled only when its
// element appears under DEFAULT_FILTERS. Every other field keeps its prior value when its element
// is absent, and unknown elements are ignored.
bool CProfile::readXml(QDomNode *node)
{
    if (!node)
        return false;
    version = 0;
    color_enabled = false;
    overlay_enabled = false;
    burn_enabled = false;
    lead_trail_enabled = false;

    const QString noFolder;
    for (QDomNode n = *node; !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString tag = n.localName();
        if (tag == QLatin1String("NAME")) {
            name = domLeafValue(n);
        } else if (tag == QLatin1String("VERSION")) {
            version = domLeafInt(n);
        } else if (tag == QLatin1String("IS_DEFAULT")) {
            is_default = leafFlag(n);
        } else if (tag == QLatin1String("ENCODING_PREF")) {
            // A flag read through leafFlag is true only for the exact text "1", so a present but
            // empty flag element switches the field off.
            forEachChild(n, [this](const QDomNode &c, const QString &t) {
                if (t == QLatin1String("CONVERT_PROG_TO_INTERLACED"))
                    convert_prog_to_interlaced = leafFlag(c);
                else if (t == QLatin1String("ADAPTIVE_ENCODING"))
                    adaptive_encoding = leafFlag(c);
                else if (t == QLatin1String("ANNOTATIONTEXT_SAME_AS_CPL_TITLE"))
                    annotationtext_same_as_cpl_title = leafFlag(c);
                else if (t == QLatin1String("BURN_SUBTITLE_INTO_VIDEO"))
                    burn_subtitle_into_video = leafFlag(c);
                else if (t == QLatin1String("QUAD_VIDEO_MODE"))
                    quad_video_mode = leafFlag(c);
                else if (t == QLatin1String("DEFAULT_NB_AUDIO_TRACKS"))
                    default_nb_audio_tracks = domLeafInt(c);
                else if (t == QLatin1String("SD_BITRATE"))
                    sd_bitrate = domLeafInt(c);
                else if (t == QLatin1String("HD_BITRATE"))
                    hd_bitrate = domLeafInt(c);
                else if (t == QLatin1String("VIDEO_CODEC"))
                    video_codec = domLeafValue(c);
                else if (t == QLatin1String("AUDIO_CODEC_PREF"))
                    forEachChild(c, [this](const QDomNode &g, const QString &gt) {
                        if (gt == QLatin1String("RESAMPLE_TO_NB_TRACKS"))
                            resample_to_nb_tracks = domLeafInt(g);
                    });
                else if (t == QLatin1String("CODEC_PREF") || t == QLatin1String("MPEG2_PREF"))
                    forEachChild(c, [this](const QDomNode &g, const QString &gt) {
                        if (gt == QLatin1String("GOP")) {
                            gop = domLeafValue(g);
                            // A read "Long GOP" is stored as the single-pass GOP text, so the next
                            // save writes that text instead.
                            if (gop == QLatin1String("Long GOP"))
                                gop = QLatin1String(kSinglePassGop);
                        } else if (gt == QLatin1String("CHROMA")) {
                            chroma = domLeafInt(g);
                        } else if (gt == QLatin1String("RULE")) {
                            rule = domLeafInt(g);
                        }
                    });
                else if (t == QLatin1String("FRAME_RATE_PREF"))
                    forEachChild(c, [this](const QDomNode &g, const QString &gt) {
                        if (gt == QLatin1String("IMPORT_2398_AT_24"))
                            import_2398_at_24 = leafFlag(g);
                        else if (gt == QLatin1String("IMPORT_24_30_60_AT_2398_2997_5994"))
                            import_24_30_60_at_2398_2997_5994 = leafFlag(g);
                        else if (gt == QLatin1String("IMPORT_25_AT_24"))
                            import_25_at_24 = leafFlag(g);
                    });
                else if (t == QLatin1String("IMAGE_SEQUENCE_PREF"))
                    forEachChild(c, [this](const QDomNode &g, const QString &gt) {
                        if (gt == QLatin1String("INTERLACED"))
                            interlaced = leafFlag(g);
                        else if (gt == QLatin1String("FRAME_RATE"))
                            frame_rate = domLeafValue(g);
                        else if (gt == QLatin1String("PRESERVE_ALPHA_CHANNEL"))
                            preserve_alpha_channel = leafFlag(g);
                    });
                else if (t == QLatin1String("HVN_SPECIFIC_PREF"))
                    forEachChild(c, [this](const QDomNode &g, const QString &gt) {
                        if (gt == QLatin1String("TEN_BITS_SUPPORT"))
                            ten_bits_support = leafFlag(g);
                        else if (gt == QLatin1String("DROP_FRAME_TIMECODE"))
                            drop_frame_timecode = leafFlag(g);
                    });
            });
        } else if (tag == QLatin1String("MXF_PREF")) {
            forEachChild(n, [this](const QDomNode &c, const QString &t) {
                // MXF_ENCRYPT_CONTENT is read as an integer equal to 1, while the other flags
                // compare the text.
                if (t == QLatin1String("MXF_PACKAGING_FORMAT"))
                    mxf_packaging_format = domLeafInt(c);
                else if (t == QLatin1String("MXF_DEFAULT_CATEGORY"))
                    mxf_default_category = domLeafValue(c);
                else if (t == QLatin1String("MXF_ENCRYPT_CONTENT"))
                    mxf_encrypt_content = domLeafInt(c) == 1;
                else if (t == QLatin1String("MXF_DEFAULT_AUDIO_CONFIG"))
                    mxf_default_audio_config = domLeafInt(c);
            });
        } else if (tag == QLatin1String("SCALING_RESOLUTION_PREF")) {
            forEachChild(n, [this](const QDomNode &c, const QString &t) {
                if (t == QLatin1String("FORCE_RESOLUTION"))
                    force_resolution = domLeafInt(c);
                else if (t == QLatin1String("SCALING"))
                    scaling = domLeafValue(c);
                else if (t == QLatin1String("USER_DEFINED_RESIZE_WIDTH"))
                    user_defined_resize_width = domLeafInt(c);
                else if (t == QLatin1String("USER_DEFINED_RESIZE_HEIGHT"))
                    user_defined_resize_height = domLeafInt(c);
                else if (t == QLatin1String("USER_DEFINED_CROP_TOP"))
                    user_defined_crop_top = domLeafInt(c);
                else if (t == QLatin1String("USER_DEFINED_CROP_LEFT"))
                    user_defined_crop_left = domLeafInt(c);
                else if (t == QLatin1String("USER_DEFINED_PAD_TOP"))
                    user_defined_pad_top = domLeafInt(c);
                else if (t == QLatin1String("USER_DEFINED_PAD_LEFT"))
                    user_defined_pad_left = domLeafInt(c);
            });
        } else if (tag == QLatin1String("LEADING_TRAILING_PREF")) {
            forEachChild(n, [this](const QDomNode &c, const QString &t) {
                if (t == QLatin1String("LEADING_TRAILING_DURATION"))
                    leading_trailing_duration = domLeafInt(c);
                else if (t == QLatin1String("LEADING_TRAILING_FRAME_TYPE"))
                    leading_trailing_frame_type = domLeafInt(c);
                else if (t == QLatin1String("LEADING_TRAILING_FRAME_POS"))
                    leading_trailing_frame_pos = domLeafInt(c);
                else if (t == QLatin1String("LEADING_TRAILING_FRAME_FILE"))
                    leading_trailing_frame_file = domLeafValue(c);
            });
        } else if (tag == QLatin1String("DUAL_OPTIONS")) {
            forEachChild(n, [this](const QDomNode &c, const QString &t) {
                // This element is the only source of stereoscopic on reading, which matches how
                // appendXml writes it.
                if (t == QLatin1String("USE_IDENTIFIERS"))
                    stereoscopic = leafFlag(c);
                else if (t == QLatin1String("DUAL3D_METHOD"))
                    dual3d_method = domLeafInt(c);
                else if (t == QLatin1String("AUDIO_SIDE"))
                    audio_side = domLeafInt(c);
                else if (t == QLatin1String("BRONDO_MODE"))
                    brondo_mode = domLeafInt(c);
                else if (t == QLatin1String("LEFT_IDENTIFIER"))
                    left_identifier = domLeafValue(c);
                else if (t == QLatin1String("RIGHT_IDENTIFIER"))
                    right_identifier = domLeafValue(c);
            });
        } else if (tag == QLatin1String("DEFAULT_FILTERS")) {
            // Each filter element found turns its switch on before it is read. Repeated elements
            // of the same name are read into the one record in turn, each with an empty folder and
            // 0.
            forEachChild(n, [this, &noFolder](const QDomNode &c, const QString &t) {
                if (t == QLatin1String("Lead_Trail")) {
                    lead_trail_enabled = true;
                    lead_trail.readXml(c, noFolder, 0);
                } else if (t == QLatin1String("Overlay")) {
                    overlay_enabled = true;
                    overlay.readXml(c, noFolder, 0);
                } else if (t == QLatin1String("Burn")) {
                    burn_enabled = true;
                    burn.readXml(c);
                } else if (t == QLatin1String("Color")) {
                    color_enabled = true;
                    color.readXml(c, noFolder, 0);
                }
            });
        }
    }
    // Returns true once node is non-null, whatever the elements held.
    return true;
}
