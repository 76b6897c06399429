#include "filters/filter_overlay.h"

#include "app/base/file_utils.h"
#include "filters/embedded_file.h"
#include "filters/filter_xml.h"

using namespace filterxml;

void s_filter_overlay::init()
{
    enabled = true;
    reserved = false;
    overlayfile.clear();
    reserved1 = 0;
    width = 0;
    height = 0;
    xoff = 0;
    yoff = 0;
    reserved2 = 0;
    reserved3 = 0;
    fade = 255;
}

QString s_filter_overlay::toXml() const
{
    const QString element = QStringLiteral("Overlay");
    QString xml = openTag(element);
    xml += leaf("WIDTH", QString::number(width));
    xml += leaf("HEIGHT", QString::number(height));
    xml += leaf("XOFF", QString::number(xoff));
    xml += leaf("YOFF", QString::number(yoff));
    xml += leaf("FADE", QString::number(fade));
    xml += leaf("OVERLAYFILE", escapeXml(overlayfile));
    xml += embeddedFileLeaf("OVERLAY_EXTRA_DATA", overlayfile);
    xml += closeTag(element);
    return xml;
}

void s_filter_overlay::readXml(const QDomNode &element, const QString &folder, int reextract)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("WIDTH"))
            width = toInt(n);
        else if (name == QLatin1String("HEIGHT"))
            height = toInt(n);
        else if (name == QLatin1String("XOFF"))
            xoff = toInt(n);
        else if (name == QLatin1String("YOFF"))
            yoff = toInt(n);
        else if (name == QLatin1String("FADE"))
            fade = toInt(n);
        else if (name == QLatin1String("OVERLAYFILE"))
            overlayfile = text(n);
        else if (name == QLatin1String("OVERLAY_EXTRA_DATA"))
            extractEmbeddedFile(overlayfile, text(n), folder, reextract);
    }
}
