#pragma once

#include <QString>

class QDomNode;

// Small readers shared by the task file's element readers.

// The node's local name; its node name when it has none.
QString domLocalName(const QDomNode &node);

// The node value of the element's first child, when that child is text;
// empty otherwise.
QString domLeafValue(const QDomNode &node);
