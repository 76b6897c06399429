#include "certificates/kdm_records.h"

#include <QLocale>

namespace {
const char *const kDateFormat = "dd/MM/yyyy hh:mm:ss";
const char *const kDayFormat = "dd/MM/yyyy";
const char *const kTimeFormat = "hh:mm:ss";
} // namespace

// Digits as the format shows them, whatever the user's locale writes.
QString kdmDateText(const QDateTime &date)
{
    return date.isValid() ? QLocale::c().toString(date, QLatin1String(kDateFormat)) : QString();
}

// The day and the time are read apart: a clock time that the machine's own
// zone skips is still a clock time of the record's zone.
QDateTime readKdmDate(const QString &text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return QDateTime();
    const QDate day = QLocale::c().toDate(text.left(space), QLatin1String(kDayFormat));
    const QTime time = QLocale::c().toTime(text.mid(space + 1), QLatin1String(kTimeFormat));
    return day.isValid() && time.isValid() ? QDateTime(day, time, Qt::UTC) : QDateTime();
}

qint32 readKdmInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Now as the clock of a record without a zone, which reads as UTC, shows it.
void kdmDefaultSettings(s_kdm_prop_struct &props)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    props.startValidity = now;
    props.endValidity = now.addMonths(1);
    props.pictureWatermark = true;
    props.audioWatermark = 16;
    props.standard = 0;
    props.smpteCertSelection = 0;
}

void s_kdm_srv_struct::init()
{
    kdmName.clear();
    serverName.clear();
    certName.clear();
    certLocation.clear();
    cplName.clear();
    cplContentTitle.clear();
    dkdmName.clear();
    renamingTo.clear();
    props.label.clear();
    props.annotation.clear();
    props.timeZone.clear();
    props.kdmDir.clear();
    props.cplDir.clear();
    props.kdmUuid.clear();
    props.dkdmDir.clear();
    kdmDefaultSettings(props);
    serverCerts.clear();
}
