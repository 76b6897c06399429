// Timecode and duration texts, audio samples per frame, identifier texts and
// two values derived from a media-info record.
#ifndef PROFILES_MEDIA_TIMING_H
#define PROFILES_MEDIA_TIMING_H

#include "profiles/media_info.h"

#include <QString>
#include <cstdint>

int roundUp(float value);
// 1 (16:9) or 2 (4:3); a null record gives 1.
int sdAspectCode(const s_media_info *info);
int mediaFrameLimit(const s_media_info &info);
// "hh:mm:ss:ff" (";" before the frames with drop frame); "Nd hh:mm:ss:ff"
// beyond 98 hours; "00:00:00:00" for a rate below 1 or no frames.
QString framesToTimecode(int64_t frames, double rate, bool drop);
QString msToText(int64_t ms);
int64_t textToMs(const QString &text);
QString durationText(int64_t count, int64_t bytesPerUnit, int64_t bitRate);
int64_t timecodeToFrames(const QString &text, int rate, bool drop);
// Audio samples at 48 kHz of video frame `index`; 0 for an unknown rate or
// a negative index.
int audioSamplesPerFrame(const QString &codec, const QString &rateText, int64_t index);
// Removes braces from `text`, skips "urn:uuid:", reads up to 16 hex pairs.
void uuidTextToBytes(unsigned char out[16], QString &text);
int brn_uuid_to_text(char *out, const unsigned char id[16], int omitPrefix);
int brn_ul_to_text(char *out, const unsigned char label[16], int omitPrefix);
QString uuidToQString(const unsigned char id[16], bool omitPrefix);

#endif
