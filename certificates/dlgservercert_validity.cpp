// The certificate manager page's judgement of the ticked certificates
// against the KDM validity window.
#include "certificates/dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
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

namespace {

// A date as the KDM page shows it: in the zone of `zone`, in the page's
// format, and the zone as the page names it ("GMT+01:00").
QString shownDate(const QDateTime &date, const QDateTime &zone, const QString &format)
{
    const int offset = zone.offsetFromUtc();
    return date.toOffsetFromUtc(offset).toString(format) + QStringLiteral(" GMT") + utcOffsetText(offset);
}

} // namespace

// Every finding of the certificate in one warning: it may start after the
// KDM window's start and also expire before its end.
QString DlgServerCert::validity_warning(const s_server_cert_prop_struct &cert, const QString &entryName,
                                        const QDateTime &start, const QDateTime &end, const QString &dateFormat)
{
    const QDateTime validTo = certificateDate(cert.validTo);
    const QDateTime validFrom = certificateDate(cert.validFrom);
    // A finding with the certificate's date, and the window's as the page
    // shows it when a format is given.
    const auto finding = [&dateFormat](const QString &text, const QString &date, const QDateTime &certificate,
                                       const QDateTime &window) {
        if (dateFormat.isEmpty())
            return text.arg(date);
        return text.arg(shownDate(certificate, window, dateFormat))
               + QStringLiteral(" (%1)").arg(shownDate(window, window, dateFormat));
    };
    QStringList findings;
    if (start.isValid() && validFrom.isValid() && validFrom > start)
        findings << finding(QStringLiteral("is not valid before %1, after the start of the KDM validity"),
                            cert.validFrom, validFrom, start);
    if (end.isValid() && validTo.isValid() && validTo < end)
        findings << finding(QStringLiteral("expires on %1, before the end of the KDM validity"), cert.validTo, validTo,
                            end);
    if (findings.isEmpty())
        return QString();
    return QStringLiteral("Warning: Certificate %1 of %2 %3.")
        .arg(shownText(cert.name), shownText(entryName), findings.join(", and "));
}

// The finding for the certificate of a row, as shown and as identified
// (empty for none, also for a row the working list does not hold).
DlgServerCert::Finding DlgServerCert::certificate_finding(QTreeWidgetItem *row) const
{
    int server = -1;
    int cert = -1;
    if (!db_content || find_server_cert(db_content->entries, row, server, cert) != 2)
        return Finding();
    const s_server_cert_prop_struct &certificate = db_content->entries.at(server).serverCerts.at(cert);
    const QString entry = row->parent()->text(0);
    Finding finding;
    finding.key = validity_warning(certificate, entry, m_kdmStart, m_kdmEnd);
    if (!finding.key.isEmpty())
        finding.text = m_dateFormat.isEmpty()
                           ? finding.key
                           : validity_warning(certificate, entry, m_kdmStart, m_kdmEnd, m_dateFormat);
    return finding;
}

// A certificate the user ticks is judged against the KDM window.
void DlgServerCert::checkedItemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0 || !item || !item->parent() || !isChecked(item))
        return;
    const Finding finding = certificate_finding(item);
    if (finding.key.isEmpty())
        return;
    m_warned.insert(finding.key);
    Dialogs::warning(this, QLatin1String(kApplicationName), finding.text);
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
        const Finding finding = certificate_finding(row);
        if (finding.key.isEmpty() || findings.contains(finding.key))
            continue;
        findings.insert(finding.key);
        if (!m_warned.contains(finding.key))
            untold.append(finding.text);
    }
    m_warned = findings;
    return untold;
}
