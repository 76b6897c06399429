/*
 * Holds the six integers of a user scale. They are copied between records, written as a
 * "User_scale" element of six leaves, read back from one, and shown as HTML lines. enabled is
 * neither copied nor written, so each record keeps its own flag.
 */
#include "filters/filter_user_scale.h"

#include "app/base/xml_text.h"

void s_filter_user_scale::init()
{
    enabled = true;
}

void s_filter_user_scale::copyValuesFrom(const s_filter_user_scale &other)
{
    width = other.width;
    height = other.height;
    crop_top = other.crop_top;
    crop_left = other.crop_left;
    pad_top = other.pad_top;
    pad_left = other.pad_left;
}

void s_filter_user_scale::copyValuesTo(s_filter_user_scale &other) const
{
    // Goes through the other record's copyValuesFrom, so both directions copy the same six fields.
    other.copyValuesFrom(*this);
}

QString s_filter_user_scale::toXml() const
{
    const QString element = QStringLiteral("User_scale");
    QString xml = xmlOpenTag(element);
    xml += xmlLeaf("WIDTH", QString::number(width));
    xml += xmlLeaf("HEIGHT", QString::number(height));
    xml += xmlLeaf("CROP_TOP", QString::number(crop_top));
    xml += xmlLeaf("CROP_LEFT", QString::number(crop_left));
    xml += xmlLeaf("PAD_TOP", QString::number(pad_top));
    xml += xmlLeaf("PAD_LEFT", QString::number(pad_left));
    xml += xmlCloseTag(element);
    return xml;
}

void s_filter_user_scale::readXml(const QDomNode &element)
{
    // A leaf absent from the element keeps its field as it was: an element without PAD_LEFT leaves
    // the earlier pad_left.
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("WIDTH"))
            width = domLeafInt(n);
        else if (name == QLatin1String("HEIGHT"))
            height = domLeafInt(n);
        else if (name == QLatin1String("CROP_TOP"))
            crop_top = domLeafInt(n);
        else if (name == QLatin1String("CROP_LEFT"))
            crop_left = domLeafInt(n);
        else if (name == QLatin1String("PAD_TOP"))
            pad_top = domLeafInt(n);
        else if (name == QLatin1String("PAD_LEFT"))
            pad_left = domLeafInt(n);
    }
}

QString s_filter_user_scale::description() const
{
    // descriptionBody gives the same lines without this heading.
    return QStringLiteral("<br><b>[Filter] Scale:</b><br>") + descriptionBody();
}

QString s_filter_user_scale::descriptionBody() const
{
    // Example: width 1920, height 1080, crop 8 and 0, pad 0 and 4 give four lines, the last
    // "<b>Pad:</b> top 0 left 4<br>".
    return QStringLiteral("<b>Width:</b> %1<br>").arg(width) + QStringLiteral("<b>Height:</b> %1<br>").arg(height)
           + QStringLiteral("<b>Crop:</b> top %1 left %2<br>").arg(crop_top).arg(crop_left)
           + QStringLiteral("<b>Pad:</b> top %1 left %2<br>").arg(pad_top).arg(pad_left);
}
