#include "filters/filter_audio_resample.h"

#include "app/base/file_utils.h"
#include "filters/filter_xml.h"

using namespace filterxml;

namespace {

void setDefaultRates(s_filter_audio_resample &r)
{
    r.src_frame_rate = 24000;
    r.src_frame_rate_base = 1001;
    r.dst_frame_rate = 24;
    r.dst_frame_rate_base = 1;
}

} // namespace

void s_filter_audio_resample::init()
{
    enabled = true;
    setDefaultRates(*this);
    reserved1 = 0;
    reserved2 = 0;
    track_uuid.clear();
}

QString s_filter_audio_resample::toXml() const
{
    const QString element = QStringLiteral("Audio_resample");
    QString xml = openTag(element);
    xml += leaf("SRC_FRAME_RATE", QString::number(src_frame_rate));
    xml += leaf("SRC_FRAME_RATE_BASE", QString::number(src_frame_rate_base));
    xml += leaf("DST_FRAME_RATE", QString::number(dst_frame_rate));
    xml += leaf("DST_FRAME_RATE_BASE", QString::number(dst_frame_rate_base));
    xml += leaf("TRACK_UUID", escapeXml(track_uuid));
    xml += closeTag(element);
    return xml;
}

void s_filter_audio_resample::readXml(const QDomNode &element)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("TYPE"))
            setDefaultRates(*this);
        else if (name == QLatin1String("SRC_FRAME_RATE"))
            src_frame_rate = toInt(n);
        else if (name == QLatin1String("SRC_FRAME_RATE_BASE"))
            src_frame_rate_base = toInt(n);
        else if (name == QLatin1String("DST_FRAME_RATE"))
            dst_frame_rate = toInt(n);
        else if (name == QLatin1String("DST_FRAME_RATE_BASE"))
            dst_frame_rate_base = toInt(n);
        else if (name == QLatin1String("TRACK_UUID"))
            track_uuid = text(n);
    }
}
