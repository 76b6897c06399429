// Leader and trailer filter record and its "Lead_Trail" XML element.
#ifndef FILTERS_FILTER_LEAD_TRAIL_H
#define FILTERS_FILTER_LEAD_TRAIL_H

#include <QDomNode>
#include <QString>

class EmbeddedFileBudget;

struct s_filter_lead_trail {
    enum { TYPE_USER_FRAME = 1 };

    bool enabled;
    int duration;      // DURATION
    int pos;           // POS
    int type;          // TYPE; 1 = the user's image file `userframe`
    QString userframe; // USERFRAME

    void init();
    // The user frame is embedded only for TYPE 1.
    QString toXml() const;
    // The same text appended as UTF-8, embedded files encoded in place as far
    // as the budget shared with the rest of the document allows.
    void writeXml(QByteArray &utf8, EmbeddedFileBudget &budget) const;
    void readXml(const QDomNode &element, const QString &folder, int reextract);
};

#endif
