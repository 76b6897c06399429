/*
 * Converts between offset text of the form "+HH:MM" or "-HH:MM" and signed seconds east of UTC, so
 * a whole-minute offset survives a round trip.
 */
#include "certificates/utc_offset.h"

#include <QRegularExpression>

int utcOffsetSeconds(const QString &offset)
{
    static const QRegularExpression form(QStringLiteral("^([+-])([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(offset);
    if (!m.hasMatch())
        return 0;
    // For "-05:30": 5*3600 + 30*60 = 19800, which the sign then turns into -19800.
    const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

QString utcOffsetText(int seconds)
{
    // Leftover seconds are dropped by integer division: -19800 gives 330 minutes, written as
    // "-05:30".
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
