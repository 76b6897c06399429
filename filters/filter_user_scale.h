// User-defined scale filter record and its "User_scale" XML element.
#ifndef FILTERS_FILTER_USER_SCALE_H
#define FILTERS_FILTER_USER_SCALE_H

#include <QDomNode>
#include <QString>

struct s_filter_user_scale {
    bool enabled = false;
    int width = 0;     // WIDTH
    int height = 0;    // HEIGHT
    int crop_top = 0;  // CROP_TOP
    int crop_left = 0; // CROP_LEFT
    int pad_top = 0;   // PAD_TOP
    int pad_left = 0;  // PAD_LEFT

    // Sets the enabled flag; the six numbers stay as they are.
    void init();
    void copyValuesFrom(const s_filter_user_scale &other);
    void copyValuesTo(s_filter_user_scale &other) const;
    QString toXml() const;
    void readXml(const QDomNode &element);
    QString description() const;
    QString descriptionBody() const;
};

#endif
