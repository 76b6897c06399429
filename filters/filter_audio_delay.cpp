#include "filters/filter_audio_delay.h"

#include "filters/filter_xml.h"

using namespace filterxml;

void s_filter_audio_delay::init()
{
    enabled = true;
    offset = 0;
}

QString s_filter_audio_delay::toXml() const
{
    const QString element = QStringLiteral("Audio_delay");
    return openTag(element) + leaf("OFFSET", QString::number(offset)) + closeTag(element);
}

void s_filter_audio_delay::readXml(const QDomNode &element)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.localName() == QLatin1String("OFFSET"))
            offset = toInt(n);
    }
}
