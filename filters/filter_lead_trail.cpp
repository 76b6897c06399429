#include "filters/filter_lead_trail.h"

#include "app/base/file_utils.h"
#include "filters/embedded_file.h"
#include "filters/filter_xml.h"

using namespace filterxml;

void s_filter_lead_trail::init()
{
    enabled = true;
    duration = 1;
    pos = 0;
    type = 0;
    userframe.clear();
}

QString s_filter_lead_trail::toXml() const
{
    const QString element = QStringLiteral("Lead_Trail");
    QString xml = openTag(element);
    xml += leaf("DURATION", QString::number(duration));
    xml += leaf("POS", QString::number(pos));
    xml += leaf("TYPE", QString::number(type));
    xml += leaf("USERFRAME", escapeXml(userframe));
    if (type == TYPE_USER_FRAME)
        xml += embeddedFileLeaf("USERFRAME_EXTRA_DATA", userframe);
    xml += closeTag(element);
    return xml;
}

void s_filter_lead_trail::readXml(const QDomNode &element, const QString &folder, int reextract)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("DURATION"))
            duration = toInt(n);
        else if (name == QLatin1String("POS"))
            pos = toInt(n);
        else if (name == QLatin1String("TYPE"))
            type = toInt(n);
        else if (name == QLatin1String("USERFRAME"))
            userframe = text(n);
        else if (name == QLatin1String("USERFRAME_EXTRA_DATA"))
            extractEmbeddedFile(userframe, text(n), folder, reextract);
    }
}
