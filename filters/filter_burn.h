// Text burn-in filter record and its "Burn" XML element.
#ifndef FILTERS_FILTER_BURN_H
#define FILTERS_FILTER_BURN_H

#include <QColor>
#include <QDomNode>
#include <QString>

struct s_filter_burn {
    bool enabled;
    bool reserved;
    QString font_desc;   // FONT_DESC, QFont::toString form
    QColor font_color;   // FONT_COLOR
    QColor back_color;   // BACK_COLOR
    int burn_pos;        // BURN_POS
    int burn_type;       // BURN_TYPE
    QString user_text;   // USER_TEXT
    int frame_rate;      // FRAME_RATE
    int frame_rate_base; // FRAME_RATE_BASE

    void init();
    QString toXml() const;
    void readXml(const QDomNode &element);
};

#endif
