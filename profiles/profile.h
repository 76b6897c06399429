// The encoding profile of one export job: codec, rates, sizes, packaging,
// stereoscopy, leader/trailer, switches and the four filter records.
#ifndef PROFILES_PROFILE_H
#define PROFILES_PROFILE_H

#include "filters/filters.h"

#include <QString>

class EmbeddedFileBudget;
class QDomNode;

class CProfile
{
public:
    CProfile(QString deviceType, QString codec);
    CProfile(const CProfile &other) = default;
    CProfile &operator=(const CProfile &other) = default;
    virtual ~CProfile();

    // False only for "VC1 FOR DCINEMA".
    bool isNotVc1() const;

    // Reads the children of a PROFILE_V2 element; `node` is its first child.
    // False only for a null pointer.
    bool readXml(QDomNode *node);
    // The PROFILE_V2 element as text. Not const: "MPEG2 FOR DCINEMA" forces
    // both bit rates of the profile to 80 first.
    QString toXml(bool withFilters);
    // The same text appended as UTF-8 in one buffer, sized up front for the
    // files the filters embed; the filters' files share the budget (files
    // that do not fit it are named by their path only and noted there).
    void appendXml(QByteArray &utf8, bool withFilters, EmbeddedFileBudget &budget);

    // HTML lines, each ending in "<br>".
    QString description() const;
    static QString descriptionOf(const CProfile *profile);

    // Profile files "<folder>/<name>.pro".
    // The file name of a profile name: ".pro" appended unless it is there.
    static QString fileNameFor(const QString &name);
    bool save(const QString &folder);
    // Never throws: a file larger than kMaxTaskFileBytes is refused before it
    // is read, and a load that runs out of memory gives false.
    bool load(const QString &folder, const QString &fileName);
    bool readV1(const QString &fileName);

    QString folder;
    QString name;
    QString mxf_default_category;
    QString video_codec;
    int sd_bitrate;
    int hd_bitrate;
    QString frame_rate;
    QString gop;
    int chroma;
    int rule;
    int mxf_default_audio_config;
    bool is_default;
    bool ten_bits_support;
    bool drop_frame_timecode;
    bool interlaced;
    bool convert_prog_to_interlaced;
    bool adaptive_encoding;
    bool import_24_30_60_at_2398_2997_5994;
    bool import_25_at_24;
    bool import_2398_at_24;
    bool burn_subtitle_into_video;
    bool quad_video_mode;
    bool annotationtext_same_as_cpl_title;
    bool color_enabled;
    bool overlay_enabled;
    bool burn_enabled;
    bool lead_trail_enabled;
    bool preserve_alpha_channel;
    QString scaling;
    bool mxf_encrypt_content;
    int default_nb_audio_tracks;
    s_filter_color color;
    s_filter_overlay overlay;
    s_filter_burn burn;
    s_filter_lead_trail lead_trail;
    int user_defined_resize_width;
    int user_defined_resize_height;
    int user_defined_crop_left;
    int user_defined_crop_top;
    int user_defined_pad_left;
    int user_defined_pad_top;
    bool stereoscopic;
    int dual3d_method;
    int audio_side;
    int brondo_mode;
    QString left_identifier;
    QString right_identifier;
    int leading_trailing_frame_type;
    int leading_trailing_duration;
    int leading_trailing_frame_pos;
    QString leading_trailing_frame_file;
    int mxf_packaging_format;
    int force_resolution;
    int resample_to_nb_tracks;
    int version;

private:
    bool loadFile(const QString &folder, const QString &fileName);
};

#endif
