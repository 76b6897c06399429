/*
 * Writes and reads the leader and trailer record as a "Lead_Trail" element. toXml runs writeXml
 * with a budget of its own; writeXml emits four leaves and, only for a user frame, the frame
 * file's embedded data. readXml takes children in any order, skipping non-element nodes and
 * unknown names.
 */
#include "filters/filter_lead_trail.h"

#include "filters/embedded_file.h"
#include "app/base/xml_text.h"

// enabled is set here, but writeXml never writes it and readXml never reads it.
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
    QByteArray utf8;
    EmbeddedFileBudget budget;
    writeXml(utf8, budget);
    return QString::fromUtf8(utf8);
}

void s_filter_lead_trail::writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const
{
    const QString element = QStringLiteral("Lead_Trail");
    QString xml = xmlOpenTag(element);
    xml += xmlLeaf("DURATION", QString::number(duration));
    xml += xmlLeaf("POS", QString::number(pos));
    xml += xmlLeaf("TYPE", QString::number(type));
    xml += xmlLeaf("USERFRAME", userframe);
    utf8 += xml.toUtf8();
    // The extra-data leaf follows USERFRAME, so a reader going in document order already holds the
    // path when the data arrives.
    if (type == TYPE_USER_FRAME)
        appendEmbeddedFileLeaf(utf8, "USERFRAME_EXTRA_DATA", userframe, budget);
    utf8 += xmlCloseTag(element).toUtf8();
}

void s_filter_lead_trail::readXml(const QDomNode &element, const QString &folder, int reextract)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("DURATION"))
            duration = domLeafInt(n);
        else if (name == QLatin1String("POS"))
            pos = domLeafInt(n);
        else if (name == QLatin1String("TYPE"))
            type = domLeafInt(n);
        else if (name == QLatin1String("USERFRAME"))
            userframe = domLeafValue(n);
        else if (name == QLatin1String("USERFRAME_EXTRA_DATA"))
            extractEmbeddedFile(userframe, domLeafValue(n), folder, reextract);
    }
}
