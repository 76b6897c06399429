/*
 * Writes the program's own XML text a line at a time and reads leaf values back from a parsed DOM.
 * The writers pass every name and value through escapeXml. The readers chain domLeafValue into
 * domLeafInt into domLeafFlag, so text that is no number reads as 0 and as an unset flag.
 */
#include "app/base/xml_text.h"

#include "app/base/file_utils.h"

QString xmlLeaf(const char *name, const QString &value)
{
    const QLatin1String tag(name);
    const QString escaped = escapeXml(value);
    QString line;
    // Covers the six fixed characters plus two copies of the tag: for tag "id" and value "7", 1 +
    // 2*2 + 6 = 11, the length of "<id>7</id>\n".
    line.reserve(escaped.size() + 2 * tag.size() + 6);
    line += QLatin1Char('<');
    line += tag;
    line += QLatin1Char('>');
    line += escaped;
    line += QLatin1String("</");
    line += tag;
    line += QLatin1String(">\n");
    return line;
}

QString xmlLeaf(const char *name, int value)
{
    return xmlLeaf(name, QString::number(value));
}

QString xmlOpenTag(const QString &name)
{
    return QLatin1Char('<') + escapeXml(name) + QLatin1String(">\n");
}

QString xmlCloseTag(const QString &name)
{
    return QLatin1String("</") + escapeXml(name) + QLatin1String(">\n");
}

QString xmlReal(double value)
{
    // The 'g' format keeps six significant digits, so 1234567.0 gives "1.23457e+06".
    return QStringLiteral("%1").arg(value);
}

QString domLocalName(const QDomNode &node)
{
    const QString name = node.localName();
    // A node parsed without namespace processing has an empty local name.
    return name.isEmpty() ? node.nodeName() : name;
}

QString domLeafValue(const QDomNode &node)
{
    const QDomNode child = node.firstChild();
    // A first child that is an element or a comment reads as empty, even when text follows it.
    if (child.isNull() || !child.isText())
        return QString();
    return child.toText().data();
}

int domLeafInt(const QDomNode &node)
{
    // Failure gives 0, so "12a" reads as 0 and "007" as 7.
    return domLeafValue(node).toInt(nullptr, 10);
}

bool domLeafFlag(const QDomNode &node)
{
    return domLeafInt(node) == 1;
}
