// The certificate manager page's judgement of the ticked certificates
// against the KDM validity window.
#include "certificates/dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "certificates/cert_tree_rows.h"
#include "certificates/dbcontent.h"
#include "certificates/utc_offset.h"
#include "ui_dlgservercert.h"

namespace {

QDateTime certificateDate(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

// The instant of a clock time in the zone of an offset.
QDateTime atOffset(const QDateTime &clock, int seconds)
{
    return clock.isValid() ? QDateTime(clock.date(), clock.time(), Qt::OffsetFromUTC, seconds) : QDateTime();
}
} // namespace

void DlgServerCert::set_kdm_window(const QDateTime &start, const QDateTime &end, const QString &utcOffset)
{
    const int seconds = utcOffsetSeconds(utcOffset);
    m_kdmStart = atOffset(start, seconds);
    m_kdmEnd = atOffset(end, seconds);
}

QString DlgServerCert::validity_warning(const s_server_cert_prop_struct &cert, const QString &entryName,
                                        const QDateTime &start, const QDateTime &end)
{
    const QDateTime validTo = certificateDate(cert.validTo);
    const QDateTime validFrom = certificateDate(cert.validFrom);
    if (end.isValid() && validTo.isValid() && validTo < end) {
        return QStringLiteral("Warning: Certificate %1 of %2 expires on %3, before the end of the KDM validity.")
            .arg(cert.name, entryName, cert.validTo);
    }
    if (start.isValid() && validFrom.isValid() && validFrom > start) {
        return QStringLiteral("Warning: Certificate %1 of %2 is not valid before %3, after the start of the KDM "
                              "validity.")
            .arg(cert.name, entryName, cert.validFrom);
    }
    return QString();
}

// The warning for the certificate of a row, or empty (also for a row the
// working list does not hold).
QString DlgServerCert::certificate_warning(QTreeWidgetItem *row) const
{
    int server = -1;
    int cert = -1;
    if (!db_content || find_server_cert(db_content->entries, row, server, cert) != 2)
        return QString();
    return validity_warning(db_content->entries.at(server).serverCerts.at(cert), row->parent()->text(0), m_kdmStart,
                            m_kdmEnd);
}

// A certificate the user ticks is judged against the KDM window.
void DlgServerCert::checkedItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0 || !item || !item->parent() || !isChecked(item))
        return;
    const QString warning = certificate_warning(item);
    if (warning.isEmpty())
        return;
    m_warned.insert(warning);
    Dialogs::warning(this, QLatin1String(kApplicationName), warning);
}

bool DlgServerCert::recheck_ticked_certificates()
{
    const QStringList untold = take_untold_warnings();
    if (untold.isEmpty())
        return false;
    Dialogs::warning(this, QLatin1String(kApplicationName), untold.join(QLatin1Char('\n')));
    return true;
}

// A window the settings page does not accept judges nothing and forgets
// nothing: the findings come back only when a valid window changes them.
QStringList DlgServerCert::take_untold_warnings()
{
    if (!m_kdmStart.isValid() || !m_kdmEnd.isValid())
        return QStringList();
    QSet<QString> findings;
    QStringList untold;
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt)) {
        if (!isChecked(row))
            continue;
        const QString warning = certificate_warning(row);
        if (warning.isEmpty() || findings.contains(warning))
            continue;
        findings.insert(warning);
        if (!m_warned.contains(warning))
            untold.append(warning);
    }
    m_warned = findings;
    return untold;
}
