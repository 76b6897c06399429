// The device media-info file: one encoded media item described as big-endian
// tag-length-value records with codes 0x12340000 + n.
#ifndef PROFILES_MEDIA_INFO_H
#define PROFILES_MEDIA_INFO_H

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct s_subresource {
    QString id;
    QString path;
};

struct s_submedia {
    QString id;
    QString path;
    QString language;
    QStringList files;
    QList<s_subresource> resources;
};

struct s_main_marker {
    QString label;
    int64_t frame = 0;
};

struct s_media_key {
    unsigned char key[16];
    bool present;
};

// One member per record number (in comments); members marked "not carried"
// never travel in the file.
struct s_media_info {
    s_media_info(); // reset values

    QString video_path;                 // 0
    QString audio_path;                 // 1
    unsigned char id83[9];              // 3
    int loop_mode;                      // 4
    int stream_type;                    // 5
    int video_id;                       // 6
    int audio_id;                       // 7
    int audio_type;                     // 8
    int audio_subid;                    // 9
    int32_t video_standard;             // 10: video-format index
    int32_t video_width;                // 11
    int32_t video_height;               // 12
    int32_t video_bitrate;              // 13
    int video_chroma;                   // 14
    int video_fps;                      // 15
    int32_t frame_rate_num;             // 16
    int32_t frame_rate_den;             // 16
    int32_t audio_sample_rate;          // 17
    int32_t audio_sample_width;         // 18
    int32_t audio_frames;               // 19: audio length
    int32_t video_frames;               // 20: video length
    int audio_tracks;                   // 21
    int64_t video_offset;               // 23
    int64_t audio_offset;               // 24
    QString video_index_path;           // 25
    QString audio_index_path;           // 26
    int32_t audio_delay;                // 27
    char subtitle_path[256];            // 28
    char font_path[128];                // 29
    int64_t video_index_offset;         // 30
    int64_t audio_index_offset;         // 31
    s_media_key video_key;              // 32
    s_media_key audio_key;              // 33
    int32_t frame_offset;               // 36
    unsigned char cpl_id[16];           // 37
    unsigned char video_key_id[16];     // 38
    unsigned char audio_key_id[16];     // 39
    int32_t timecode_offset;            // 42
    int timecode_drop;                  // 43
    int32_t audio_packing_width;        // 44
    unsigned char uuid[16];             // 45
    QString title;                      // 46
    QString comment;                    // 47
    int gop_struct;                     // 48
    unsigned char authoring_version[4]; // 49
    QString authoring_software;         // 50
    int32_t authoring_date;             // 51
    uint32_t total_size;                // 52
    int32_t brn_version;                // 53
    unsigned char video_uuid[16];       // 58
    unsigned char audio_uuid[16];       // 59
    unsigned char sub_uuid[16];         // 60
    int closed_gop;                     // 61
    QString private_data[5];            // 62..66
    int32_t audio_frame_rate;           // 67
    unsigned char video_hash[32];       // 68
    unsigned char audio_hash[32];       // 69
    int32_t dual3d;                     // 70
    int32_t bit_precision;              // 71
    int32_t hvn_extended_line;          // 72
    int32_t int_73;                     // 73
    int32_t par_num;                    // 74
    int32_t par_den;                    // 75
    int32_t dual3d_mode;                // 76
    unsigned char cpl_uuid[16];         // 77
    unsigned char pkl_uuid[16];         // 78
    int32_t priority;                   // 79
    QString text_80;                    // 80
    QString text_81;                    // 81
    QString text_82;                    // 82
    int32_t video_frames_intrinsic;     // 83
    int32_t audio_frames_intrinsic;     // 84
    char text_85[256];                  // 85
    char text_86[256];                  // 86

    unsigned char label[16];      // not carried: SMPTE label
    unsigned char extra_id[16];   // not carried
    int32_t frame_limit;          // not carried
    QList<s_submedia> submedia;   // not carried
    QList<s_main_marker> markers; // not carried
};

enum { MEDIA_INFO_CODE_BASE = 0x12340000 };

void resetMediaInfo(s_media_info &info);
// Reset plus fresh UUIDs, authoring version 1.0.0.0 and format version 1.
void initMediaInfo(s_media_info &info);
void resetMediaAudio(s_media_info &info);
// A random RFC 4122 version 4 UUID in byte order.
void newRandomUuid(unsigned char out[16]);
void newMediaUuid(s_media_info &info);

// Writes the file; false (with a line on standard output) when it cannot be
// created or a write fails, in which case no partial file is left.
bool brn_media_save(const QString &path, s_media_info &info);
// initMediaInfo, then the file's records; true when read without error.
bool brn_media_load(const QString &path, s_media_info &info);
// Reads records from the descriptor's position until the end record, the
// end of the file or an error. `count` (may be null) receives the bytes read.
bool parseMediaInfo(int fd, s_media_info &info, int64_t *count = nullptr);

#endif
