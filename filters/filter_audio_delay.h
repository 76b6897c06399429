// Audio delay filter record and its "Audio_delay" XML element.
#ifndef FILTERS_FILTER_AUDIO_DELAY_H
#define FILTERS_FILTER_AUDIO_DELAY_H

#include <QDomNode>
#include <QString>

struct s_filter_audio_delay {
    bool enabled;
    int offset; // OFFSET

    void init();
    QString toXml() const;
    void readXml(const QDomNode &element);
};

#endif
