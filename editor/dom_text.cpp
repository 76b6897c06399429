/*
 * Reads a node's name, local name first, and the text of its first child, which is empty when that
 * child is not text.
 */
#include "editor/dom_text.h"

#include <QDomNode>

QString domLocalName(const QDomNode &node)
{
    const QString name = node.localName();
    return name.isEmpty() ? node.nodeName() : name;
}

QString domLeafValue(const QDomNode &node)
{
    const QDomNode child = node.firstChild();
    if (child.isNull() || !child.isText())
        return QString();
    return child.toText().data();
}
