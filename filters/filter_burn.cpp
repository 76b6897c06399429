/*
 * Gives the text burn-in record its defaults, writes it as a Burn element of eight leaves, and
 * reads such an element back, changing only the fields whose leaves it finds. Colours are written
 * as QColor::name text and parsed back with setNamedColor.
 */
#include "filters/filter_burn.h"

#include "app/base/xml_text.h"

#include <QFont>
#include <QGuiApplication>

void s_filter_burn::init()
{
    enabled = true;
    reserved = false;
    // Starts from the application font, so family and style follow it; only the size is set, to 72
    // points.
    QFont font = QGuiApplication::font();
    font.setPointSize(72);
    font_desc = font.toString();
    font_color = QColor(255, 255, 255);
    back_color = QColor(0, 0, 0);
    burn_pos = 7;
    burn_type = 0;
    user_text = QStringLiteral("KorvelLabs");
    frame_rate = 30000;
    frame_rate_base = 1001;
}

QString s_filter_burn::toXml() const
{
    const QString element = QStringLiteral("Burn");
    QString xml = xmlOpenTag(element);
    xml += xmlLeaf("FONT_DESC", font_desc);
    // name() gives the #rrggbb form, so a colour's alpha is not written and reads back opaque.
    xml += xmlLeaf("FONT_COLOR", font_color.name());
    xml += xmlLeaf("BACK_COLOR", back_color.name());
    xml += xmlLeaf("BURN_POS", QString::number(burn_pos));
    xml += xmlLeaf("BURN_TYPE", QString::number(burn_type));
    xml += xmlLeaf("USER_TEXT", user_text);
    xml += xmlLeaf("FRAME_RATE", QString::number(frame_rate));
    xml += xmlLeaf("FRAME_RATE_BASE", QString::number(frame_rate_base));
    xml += xmlCloseTag(element);
    return xml;
}

void s_filter_burn::readXml(const QDomNode &element)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("FONT_DESC"))
            font_desc = domLeafValue(n);
        else if (name == QLatin1String("USER_TEXT"))
            user_text = domLeafValue(n);
        else if (name == QLatin1String("FONT_COLOR"))
            font_color.setNamedColor(domLeafValue(n));
        else if (name == QLatin1String("BACK_COLOR"))
            back_color.setNamedColor(domLeafValue(n));
        else if (name == QLatin1String("BURN_POS"))
            burn_pos = domLeafInt(n);
        else if (name == QLatin1String("BURN_TYPE"))
            burn_type = domLeafInt(n);
        else if (name == QLatin1String("FRAME_RATE"))
            frame_rate = domLeafInt(n);
        else if (name == QLatin1String("FRAME_RATE_BASE"))
            frame_rate_base = domLeafInt(n);
    }
}
