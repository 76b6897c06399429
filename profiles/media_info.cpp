/*
 * Sets up s_media_info values without touching any file. resetMediaInfo returns every field,
 * carried in the file or not, to its default: mostly zero, with a few nonzero starting values. The
 * constructor uses it, so a fresh object carries no identifiers. initMediaInfo adds four random
 * identifiers and version numbers on top of a reset. brn_media_load calls it before parsing, so
 * any record missing from a file leaves these values in place. resetMediaAudio clears only the
 * audio side and leaves the video fields alone.
 */
#include "profiles/media_info.h"

#include <zovadu/dci_uuid.h>

#include <cstring>

namespace {

// Only resetMediaInfo reads it, to fill label, which the file never carries.
const unsigned char kLabelPrefix[12] = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x05, 0x0E, 0x09, 0x06, 0x04};

} // namespace

s_media_info::s_media_info()
{
    // Only a reset, so a new object has all-zero identifiers until initMediaInfo or newMediaUuid
    // runs.
    resetMediaInfo(*this);
}

void newRandomUuid(unsigned char out[16])
{
    dci_uuid_generate(out);
}

void newMediaUuid(s_media_info &info)
{
    // Replaces uuid alone; cpl_uuid, pkl_uuid and the other identifiers keep their values.
    newRandomUuid(info.uuid);
}

void resetMediaAudio(s_media_info &info)
{
    info.audio_path.clear();
    info.audio_index_path.clear();
    info.audio_id = 0;
    info.audio_subid = 0;
    info.audio_type = 0;
    info.audio_tracks = 0;
    info.audio_sample_rate = 0;
    info.audio_sample_width = 0;
    info.audio_packing_width = 0;
    info.audio_frames = 0;
    info.audio_frames_intrinsic = 0;
    info.audio_frame_rate = 0;
    info.audio_offset = 0;
    info.audio_index_offset = 0;
    info.audio_delay = 0;
    std::memset(info.audio_uuid, 0, sizeof info.audio_uuid);
    std::memset(info.audio_hash, 0, sizeof info.audio_hash);
    // Only the first key byte is cleared and present is left as it was, so a key marked present is
    // still saved as record 33.
    info.audio_key.key[0] = 0;
}

void resetMediaInfo(s_media_info &info)
{
    info.video_path.clear();
    info.audio_path.clear();
    std::memset(info.id83, 0, sizeof info.id83);
    info.loop_mode = 0;
    info.stream_type = 0;
    info.video_id = 0;
    info.audio_id = 0;
    info.audio_type = 0;
    info.audio_subid = 0;
    info.video_standard = -1;
    info.video_width = 0;
    info.video_height = 0;
    info.video_bitrate = 0;
    info.video_chroma = 0;
    info.video_fps = 0;
    info.frame_rate_num = 0;
    // Denominators start at 1, and records 16, 74 and 75 are always written, so an unset frame
    // rate or pixel aspect ratio is saved as 0/1.
    info.frame_rate_den = 1;
    info.audio_sample_rate = 0;
    info.audio_sample_width = 16;
    info.audio_frames = 0;
    info.video_frames = 0;
    info.audio_tracks = 0;
    info.video_offset = 0;
    info.audio_offset = 0;
    info.video_index_path.clear();
    info.audio_index_path.clear();
    info.audio_delay = 0;
    std::memset(info.subtitle_path, 0, sizeof info.subtitle_path);
    std::memset(info.font_path, 0, sizeof info.font_path);
    info.video_index_offset = 0;
    info.audio_index_offset = 0;
    std::memset(&info.video_key, 0, sizeof info.video_key);
    std::memset(&info.audio_key, 0, sizeof info.audio_key);
    info.frame_offset = 0;
    std::memset(info.cpl_id, 0, 16);
    std::memset(info.video_key_id, 0, 16);
    std::memset(info.audio_key_id, 0, 16);
    info.timecode_offset = 0;
    info.timecode_drop = 0;
    info.audio_packing_width = 16;
    std::memset(info.uuid, 0, 16);
    info.title.clear();
    info.comment.clear();
    info.gop_struct = 0;
    std::memset(info.authoring_version, 0, 4);
    info.authoring_software.clear();
    info.authoring_date = 0;
    info.total_size = 0;
    info.brn_version = 0;
    std::memset(info.video_uuid, 0, 16);
    std::memset(info.audio_uuid, 0, 16);
    std::memset(info.sub_uuid, 0, 16);
    info.closed_gop = 0;
    for (QString &t : info.private_data)
        t.clear();
    info.audio_frame_rate = 0;
    std::memset(info.video_hash, 0, 32);
    std::memset(info.audio_hash, 0, 32);
    info.dual3d = 0;
    info.bit_precision = 8;
    info.hvn_extended_line = 0;
    info.int_73 = 2;
    info.par_num = 0;
    info.par_den = 1;
    // parseMediaInfo turns a 2 still here into 0 when stream_type is 5.
    info.dual3d_mode = 2;
    std::memset(info.cpl_uuid, 0, 16);
    std::memset(info.pkl_uuid, 0, 16);
    info.priority = 100;
    info.text_80.clear();
    info.text_81.clear();
    info.text_82.clear();
    info.video_frames_intrinsic = 0;
    info.audio_frames_intrinsic = 0;
    std::memset(info.text_85, 0, sizeof info.text_85);
    std::memset(info.text_86, 0, sizeof info.text_86);
    std::memset(info.label, 0, 16);
    // Zeroing all 16 bytes first leaves the last four zero after the 12-byte copy.
    std::memcpy(info.label, kLabelPrefix, sizeof kLabelPrefix);
    std::memset(info.extra_id, 0, 16);
    info.frame_limit = 0;
    info.submedia.clear();
    info.markers.clear();
}

void initMediaInfo(s_media_info &info)
{
    resetMediaInfo(info);
    // video_uuid, audio_uuid, sub_uuid and cpl_id stay zero, and brn_media_save leaves all-zero
    // identifiers out.
    newRandomUuid(info.uuid);
    newRandomUuid(info.cpl_uuid);
    newRandomUuid(info.pkl_uuid);
    newRandomUuid(info.extra_id);
    info.authoring_version[0] = 1;
    info.brn_version = 1;
    info.authoring_date = 0;
}
