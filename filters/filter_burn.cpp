#include "filters/filter_burn.h"

#include "app/base/file_utils.h"
#include "filters/filter_xml.h"

#include <QFont>
#include <QGuiApplication>

using namespace filterxml;

void s_filter_burn::init()
{
    enabled = true;
    reserved = false;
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
    QString xml = openTag(element);
    xml += leaf("FONT_DESC", escapeXml(font_desc));
    xml += leaf("FONT_COLOR", escapeXml(font_color.name()));
    xml += leaf("BACK_COLOR", escapeXml(back_color.name()));
    xml += leaf("BURN_POS", QString::number(burn_pos));
    xml += leaf("BURN_TYPE", QString::number(burn_type));
    xml += leaf("USER_TEXT", escapeXml(user_text));
    xml += leaf("FRAME_RATE", QString::number(frame_rate));
    xml += leaf("FRAME_RATE_BASE", QString::number(frame_rate_base));
    xml += closeTag(element);
    return xml;
}

void s_filter_burn::readXml(const QDomNode &element)
{
    for (QDomNode n = element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QString name = n.localName();
        if (name == QLatin1String("FONT_DESC"))
            font_desc = text(n);
        else if (name == QLatin1String("USER_TEXT"))
            user_text = text(n);
        else if (name == QLatin1String("FONT_COLOR"))
            font_color.setNamedColor(text(n));
        else if (name == QLatin1String("BACK_COLOR"))
            back_color.setNamedColor(text(n));
        else if (name == QLatin1String("BURN_POS"))
            burn_pos = toInt(n);
        else if (name == QLatin1String("BURN_TYPE"))
            burn_type = toInt(n);
        else if (name == QLatin1String("FRAME_RATE"))
            frame_rate = toInt(n);
        else if (name == QLatin1String("FRAME_RATE_BASE"))
            frame_rate_base = toInt(n);
    }
}
