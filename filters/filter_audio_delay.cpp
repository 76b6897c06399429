/*
 * Gives the audio delay record its defaults (enabled, no offset), and writes and reads it as an
 * Audio_delay element holding one OFFSET leaf.
 */
#include "filters/filter_audio_delay.h"

#include "app/base/xml_text.h"

void s_filter_audio_delay::init()
{
    enabled = true;
    offset = 0;
}

QString s_filter_audio_delay::toXml() const
{
    const QString element = QStringLiteral("Audio_delay");
    return xmlOpenTag(element) + xmlLeaf("OFFSET", QString::number(offset)) + xmlCloseTag(element);
}

void s_filter_audio_delay::readXml(const QDomNode &element)
{
    // A missing OFFSET leaf keeps the current offset.
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isElement() && n.localName() == QLatin1String("OFFSET"))
            offset = domLeafInt(n);
    }
}
