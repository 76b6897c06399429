// HTML description of a profile for the job description.
#include "profiles/profile.h"
#include "profiles/codec_names.h"

namespace {

// Exact, case-sensitive match of codec against each listed codec.
bool isAny(const QString &codec, std::initializer_list<QLatin1String> codecs)
{
    for (QLatin1String c : codecs)
        if (codec == c)
            return true;
    return false;
}

// Nine labels indexed by mxf_default_audio_config; the 0..8 check in description() matches this
// size.
const char *const kAudioConfigs[] = {"Config 1",  "Config 2",  "Config 3",  "Config 4", "Config 5",
                                     "Config D1", "Config D2", "Config D3", "Config D5"};

struct Size {
    int width;
    int height;
};
// Indexed by force_resolution minus one, for values 1..8; the value 0 means the custom size.
const Size kForcedSizes[] = {{1920, 1080}, {1998, 1080}, {2048, 858},  {2048, 1080},
                             {3840, 2160}, {3996, 2160}, {4096, 1716}, {4096, 2160}};

} // namespace

// Builds the HTML block one labelled line at a time, each ending in <br>. Sections appear only for
// the codecs or flags they concern.
QString CProfile::description() const
{
    QString html = QStringLiteral("<b>Korvel PLugin Description:</b><br>");
    if (name.isEmpty())
        html += QLatin1String("<b>CPL title:</b> Same name than the destination folder");
    else
        html += QLatin1String("<b>CPL title:</b> ") + name;
    html += QLatin1String("<br>");

    // A negative track count leaves out the whole audio section.
    if (resample_to_nb_tracks >= 0) {
        html += QLatin1String("<b>Audio codec:</b> Uncompressed<br>");
        html += QLatin1String("<b>Sample rate:</b> 48000<br>");
        // The audio is written as the audio page offers it: 24 bits.
        html += QLatin1String("<b>Bits per sample:</b> 24<br>");
        html += QStringLiteral("<b>Resample audio tracks to:</b> %1 channels<br>").arg(resample_to_nb_tracks);
    }
    html += QLatin1String("<b>Video codec:</b> ") + video_codec + QLatin1String("<br>");

    // Rule, GOP and chroma are shown only for these four codecs. A rule of 1 or 0 has its own
    // text, and any other value, such as the 2 written for Brondo post-production defaults, gets
    // the third text.
    if (isAny(video_codec, {kCodecMpeg2Brondo, kCodecMpeg2Dcinema, kCodecH264Dcinema, kCodecVc1Dcinema})) {
        if (rule == 1)
            html += QLatin1String("<b>Rule:</b>Encode all files<br>");
        else if (rule == 0)
            html += QLatin1String("<b>Rule:</b>Encode if necessary<br>");
        else
            html += QLatin1String("<b>Rule:</b>Encode all files except I-Only<br>");
        html += QLatin1String("<b>Gop:</b> ") + gop + QLatin1String("<br>");
        // Only chroma 1 and 2 are printed; any other value adds no line.
        if (chroma == 2)
            html += QLatin1String("<b>Chroma:</b> 422<br>");
        else if (chroma == 1)
            html += QLatin1String("<b>Chroma:</b> 420<br>");
    }

    if (isDigitalCinemaCodec(video_codec)) {
        html += mxf_encrypt_content ? QLatin1String("<b>Encrypt content:</b> Yes<br>")
                                    : QLatin1String("<b>Encrypt content:</b> No<br>");
        // Packaging 1 (SMPTE) shows the audio configuration only for an index from 0 to 8.
        // Packaging 0 always shows ISDCF, and any other value prints "Unknown".
        if (mxf_packaging_format == 1) {
            html += QLatin1String("<b>Mxf packaging format:</b> Smpte<br>");
            if (mxf_default_audio_config >= 0 && mxf_default_audio_config <= 8)
                html += QStringLiteral("<b>Mxf audio configuration:</b> %1<br>")
                            .arg(QLatin1String(kAudioConfigs[mxf_default_audio_config]));
        } else if (mxf_packaging_format == 0) {
            html += QLatin1String("<b>Mxf packaging format:</b> Interop<br>");
            html += QLatin1String("<b>Mxf audio configuration:</b> ISDCF<br>");
        } else {
            html += QLatin1String("<b>Mxf packaging format:</b> Unknown<br>");
        }
        html += QLatin1String("<b>Mxf default category:</b> ") + mxf_default_category + QLatin1String("<br>");
    }

    html += stereoscopic ? QLatin1String("<b>Mxf stereoscopic content:</b> Yes<br>")
                         : QLatin1String("<b>Mxf stereoscopic content:</b> No<br>");
    html += QLatin1String("<b>Frame rate: </b>") + frame_rate + QLatin1String("<br>");

    // Example: force_resolution 3 reads kForcedSizes[2] and prints 2048x858. Values outside 0..8
    // print "Unknown".
    if (force_resolution == 0) {
        html += QStringLiteral("<b>Dimensions:</b> Custom %1x%2<br>")
                    .arg(user_defined_resize_width)
                    .arg(user_defined_resize_height);
    } else if (force_resolution >= 1 && force_resolution <= 8) {
        const Size &s = kForcedSizes[force_resolution - 1];
        html += QStringLiteral("<b>Dimensions:</b> %1x%2<br>").arg(s.width).arg(s.height);
    } else {
        html += QStringLiteral("<b>Dimensions:</b> %1<br>").arg(QStringLiteral("Unknown"));
    }

    if (color_enabled) {
        html += QLatin1String("<b>Default filter: </b>Color filter<br>");
        // The colour filter appends its own description after its heading line.
        html += s_filter_color::description(&color);
    }
    if (overlay_enabled)
        html += QLatin1String("<b>Default filter: </b>Overlay filter<br>");
    if (burn_enabled)
        html += QLatin1String("<b>Default filter: </b>Burn filter<br>");
    if (lead_trail_enabled)
        html += QLatin1String("<b>Default filter: </b>Lead/Trail filter<br>");

    if (import_2398_at_24)
        html += QLatin1String("<b>Misc: </b>Import 23.98/29.97 fps files as 24/30 fps files<br>");
    if (import_25_at_24)
        html += QLatin1String("<b>Misc: </b>Import 25 fps files as 24 fps files<br>");
    if (burn_subtitle_into_video)
        html += QLatin1String("<b>Misc: </b>Burn subtitles into the video<br>");
    if (quad_video_mode)
        html += QLatin1String("<b>Misc: </b>Quad video mode<br>");
    if (annotationtext_same_as_cpl_title)
        html += QLatin1String("<b>Misc: </b>Annotation text forced to be the same than the cpl title<br>");

    // Zero means the track count is chosen automatically.
    if (default_nb_audio_tracks != 0)
        html += QStringLiteral("<b>Misc: </b>Default number of audio track(s): %1 track(s)<br>")
                    .arg(default_nb_audio_tracks);
    else
        html += QLatin1String("<b>Misc: </b>Default number of audio track(s): Automatic<br>");
    return html;
}

QString CProfile::descriptionOf(const CProfile *profile)
{
    // A null profile gives an empty string.
    return profile ? profile->description() : QString();
}
