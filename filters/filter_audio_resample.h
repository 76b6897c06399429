// Audio frame-rate conversion filter record and its "Audio_resample" element.
#ifndef FILTERS_FILTER_AUDIO_RESAMPLE_H
#define FILTERS_FILTER_AUDIO_RESAMPLE_H

#include <QDomNode>
#include <QString>

struct s_filter_audio_resample {
    bool enabled;
    int src_frame_rate;      // SRC_FRAME_RATE
    int src_frame_rate_base; // SRC_FRAME_RATE_BASE
    int dst_frame_rate;      // DST_FRAME_RATE
    int dst_frame_rate_base; // DST_FRAME_RATE_BASE
    int reserved1;
    int reserved2;
    QString track_uuid; // TRACK_UUID

    void init();
    QString toXml() const;
    void readXml(const QDomNode &element);
};

#endif
