// The XML text of the program's own files: one leaf writer, which always
// escapes, and one set of DOM readers (local names, leaf values, child
// elements). Documents from outside are parsed through xml_guard.h.
#pragma once

#include <QDomElement>
#include <QDomNode>
#include <QString>

// "<name>value</name>\n" with the value escaped (escapeXml).
QString xmlLeaf(const char *name, const QString &value);
QString xmlLeaf(const char *name, int value);

// "<name>\n" and "</name>\n", the name escaped.
QString xmlOpenTag(const QString &name);
QString xmlCloseTag(const QString &name);

// A real number as the files carry it: 'g' format, at most six significant digits.
QString xmlReal(double value);

// The node's local name; its node name when it has none.
QString domLocalName(const QDomNode &node);

// The text of the element's first child when that child is text (or
// CDATA); empty otherwise.
QString domLeafValue(const QDomNode &node);

// The leaf value as a decimal integer; 0 when it is no number.
int domLeafInt(const QDomNode &node);

// A flag is set exactly when its integer is 1.
bool domLeafFlag(const QDomNode &node);

// The child elements of a node, in document order:
//     for (const QDomElement &child : DomChildElements(node)) ...
class DomChildElements
{
public:
    class Iterator
    {
    public:
        explicit Iterator(const QDomElement &element) : m_element(element) {}
        const QDomElement &operator*() const { return m_element; }
        Iterator &operator++()
        {
            m_element = m_element.nextSiblingElement();
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_element != other.m_element; }

    private:
        QDomElement m_element;
    };

    explicit DomChildElements(const QDomNode &parent) : m_first(parent.firstChildElement()) {}
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(QDomElement()); }

private:
    QDomElement m_first;
};
