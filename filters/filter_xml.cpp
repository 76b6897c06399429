/*
 * Builds the tag and leaf strings the filter writers emit, and reads a leaf's text back as a
 * string, an integer or a flag.
 */
#include "filters/filter_xml.h"

#include "app/base/file_utils.h"

namespace filterxml {

QString openTag(const QString &name)
{
    return QStringLiteral("<%1>\n").arg(escapeXml(name));
}

QString closeTag(const QString &name)
{
    return QStringLiteral("</%1>\n").arg(escapeXml(name));
}

QString leaf(const char *name, const QString &value)
{
    const QString tag = QLatin1String(name);
    // Neither the name nor the value is escaped here, unlike in openTag and closeTag.
    return QLatin1Char('<') + tag + QLatin1Char('>') + value + QLatin1String("</") + tag
           + QLatin1String(">\n");
}

QString real(double value)
{
    return QStringLiteral("%1").arg(value);
}

QString text(const QDomNode &element)
{
    const QDomNode first = element.firstChild();
    if (first.isNull())
        return QString();
    return first.toText().nodeValue();
}

int toInt(const QDomNode &element)
{
    return text(element).toInt(nullptr, 10);
}

bool toFlag(const QDomNode &element)
{
    // Example: "01" gives 1 and so true; "2", "" or "yes" give false.
    return toInt(element) == 1;
}

} // namespace filterxml
