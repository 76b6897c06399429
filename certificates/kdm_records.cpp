#include "certificates/kdm_records.h"

#include <QLocale>

namespace {
const char *const kDateFormat = "dd/MM/yyyy hh:mm:ss";
} // namespace

// Digits as the format shows them, whatever the user's locale writes.
QString kdmDateText(const QDateTime &date)
{
    return date.isValid() ? QLocale::c().toString(date, QLatin1String(kDateFormat)) : QString();
}

QDateTime readKdmDate(const QString &text)
{
    QDateTime date = QLocale::c().toDateTime(text, QLatin1String(kDateFormat));
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

qint32 readKdmInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void kdmDefaultSettings(s_kdm_prop_struct &props)
{
    const QDateTime now = QDateTime::currentDateTime();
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
