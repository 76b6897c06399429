// Overlay filter record and its "Overlay" XML element.
#ifndef FILTERS_FILTER_OVERLAY_H
#define FILTERS_FILTER_OVERLAY_H

#include <QDomNode>
#include <QString>

class EmbeddedFileBudget;

struct s_filter_overlay {
    bool enabled;
    bool reserved;
    QString overlayfile; // OVERLAYFILE
    int reserved1;
    int width;  // WIDTH
    int height; // HEIGHT
    int xoff;   // XOFF
    int yoff;   // YOFF
    int reserved2;
    int reserved3;
    int fade; // FADE

    void init();
    QString toXml() const;
    // The same text appended as UTF-8, embedded files encoded in place as far
    // as the budget shared with the rest of the document allows.
    void writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const;
    void readXml(const QDomNode &element, const QString &folder, int reextract);
};

#endif
