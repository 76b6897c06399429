/*
 * Writes and reads the overlay record as an "Overlay" element: five numeric leaves, the file path,
 * then its embedded data. toXml gives writeXml a fresh budget of its own, so nothing is shared
 * with other elements. readXml matches children by local name, skips non-elements, and leaves a
 * field untouched when its leaf is absent.
 */
#include "filters/filter_overlay.h"

#include "filters/embedded_file.h"
#include "app/base/xml_text.h"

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
    QByteArray utf8;
    EmbeddedFileBudget budget;
    writeXml(utf8, budget);
    return QString::fromUtf8(utf8);
}

void s_filter_overlay::writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const
{
    const QString element = QStringLiteral("Overlay");
    QString xml = xmlOpenTag(element);
    xml += xmlLeaf("WIDTH", QString::number(width));
    xml += xmlLeaf("HEIGHT", QString::number(height));
    xml += xmlLeaf("XOFF", QString::number(xoff));
    xml += xmlLeaf("YOFF", QString::number(yoff));
    xml += xmlLeaf("FADE", QString::number(fade));
    xml += xmlLeaf("OVERLAYFILE", overlayfile);
    utf8 += xml.toUtf8();
    // Unlike the leader and trailer element, the file is offered for embedding whatever the other
    // fields hold, right after the OVERLAYFILE leaf that names it.
    appendEmbeddedFileLeaf(utf8, "OVERLAY_EXTRA_DATA", overlayfile, budget);
    utf8 += xmlCloseTag(element).toUtf8();
}

void s_filter_overlay::readXml(const QDomNode &element, const QString &folder, int reextract)
{
    // Leaves are applied in document order, so a repeated leaf overwrites the earlier one.
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("WIDTH"))
            width = domLeafInt(n);
        else if (name == QLatin1String("HEIGHT"))
            height = domLeafInt(n);
        else if (name == QLatin1String("XOFF"))
            xoff = domLeafInt(n);
        else if (name == QLatin1String("YOFF"))
            yoff = domLeafInt(n);
        else if (name == QLatin1String("FADE"))
            fade = domLeafInt(n);
        else if (name == QLatin1String("OVERLAYFILE"))
            overlayfile = domLeafValue(n);
        else if (name == QLatin1String("OVERLAY_EXTRA_DATA"))
            extractEmbeddedFile(overlayfile, domLeafValue(n), folder, reextract);
    }
}
