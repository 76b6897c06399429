// Small helpers shared by the filter element writers and readers.
#ifndef FILTERS_FILTER_XML_H
#define FILTERS_FILTER_XML_H

#include <QDomNode>
#include <QString>

namespace filterxml {

// "<name>\n" and "</name>\n", the name escaped.
QString openTag(const QString &name);
QString closeTag(const QString &name);
// "<name>value</name>\n"; the value is inserted as given.
QString leaf(const char *name, const QString &value);
// Real numbers: 'g' format, at most six significant digits.
QString real(double value);
// Value of a leaf: the node value of its first child, "" when it has none.
QString text(const QDomNode &element);
// Decimal integer of a leaf, 0 when not a number.
int toInt(const QDomNode &element);
// A flag is true exactly when its integer is 1.
bool toFlag(const QDomNode &element);

} // namespace filterxml

#endif
