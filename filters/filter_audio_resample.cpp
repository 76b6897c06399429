/*
 * Gives the audio resample record its defaults, writes it as an Audio_resample element of five
 * leaves, and reads such an element back. Reading changes only the fields whose leaves it finds,
 * so a record read after init keeps init's values for the rest.
 */
#include "filters/filter_audio_resample.h"

#include "app/base/xml_text.h"

namespace {

// The default rates are source 24000/1001 and destination 24/1; init uses them, and so does a TYPE
// leaf.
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
    QString xml = xmlOpenTag(element);
    xml += xmlLeaf("SRC_FRAME_RATE", QString::number(src_frame_rate));
    xml += xmlLeaf("SRC_FRAME_RATE_BASE", QString::number(src_frame_rate_base));
    xml += xmlLeaf("DST_FRAME_RATE", QString::number(dst_frame_rate));
    xml += xmlLeaf("DST_FRAME_RATE_BASE", QString::number(dst_frame_rate_base));
    xml += xmlLeaf("TRACK_UUID", track_uuid);
    xml += xmlCloseTag(element);
    return xml;
}

void s_filter_audio_resample::readXml(const QDomNode &element)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        // A TYPE leaf carries no value of its own: it resets all four rates, and any rate leaves
        // after it override them again, so leaf order decides.
        if (name == QLatin1String("TYPE"))
            setDefaultRates(*this);
        else if (name == QLatin1String("SRC_FRAME_RATE"))
            src_frame_rate = domLeafInt(n);
        else if (name == QLatin1String("SRC_FRAME_RATE_BASE"))
            src_frame_rate_base = domLeafInt(n);
        else if (name == QLatin1String("DST_FRAME_RATE"))
            dst_frame_rate = domLeafInt(n);
        else if (name == QLatin1String("DST_FRAME_RATE_BASE"))
            dst_frame_rate_base = domLeafInt(n);
        else if (name == QLatin1String("TRACK_UUID"))
            track_uuid = domLeafValue(n);
    }
}
