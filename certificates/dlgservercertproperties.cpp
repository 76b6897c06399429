/*
 * Fills the certificate properties dialog from the record it is given and decides, on close,
 * whether an edited name is to be applied. The constructor builds the form and fills every field
 * from the record at once. The record is only read here. The dialog's result, accepted or
 * rejected, tells the caller whether to apply the name field. Names are compared with their ".pem"
 * ending, which the name field hides.
 */
#include "certificates/dlgservercertproperties.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"

namespace {

const char *const kPem = ".pem";

} // namespace

DlgServerCertProperties::DlgServerCertProperties(QWidget *parent, s_server_cert_prop_struct *entry,
                                                 QString qsServer_name, QString qsAbsoluteSerPath)
    : QDialog(parent),
      pServerCertProp(entry)
{
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    FillEntry(qsServer_name, qsAbsoluteSerPath);
}

DlgServerCertProperties::~DlgServerCertProperties() = default;

QString DlgServerCertProperties::shown_name(const QString &name)
{
    // chopped(4) drops exactly the four characters of kPem: "srv1.pem" shows as "srv1". The match
    // is case-sensitive, so "srv1.PEM" stays whole.
    return name.endsWith(QLatin1String(kPem)) ? name.chopped(4) : name;
}

void DlgServerCertProperties::FillEntry(QString qsServer_name, QString qsAbsoluteSerPath)
{
    const s_server_cert_prop_struct &cert = *pServerCertProp;
    const QString shown = shown_name(cert.name);
    const QString title = cert.isProjector != 0 ? QStringLiteral("%1 properties of projector %2")
                                                : QStringLiteral("%1 properties of server %2");
    setWindowTitle(title.arg(shown, qsServer_name));
    le_cert_name->setText(shown);
    // The two paths are joined with no separator added, so the absolute path has to end with one
    // for the location to read right.
    le_location->setText(qsAbsoluteSerPath + cert.relativePath);
    le_algo->setText(cert.algorithm);
    le_common_name->setText(cert.commonName);
    le_subject_name->setText(cert.subjectName);
    le_key_usage->setText(cert.keyUsage);
    le_valid_from->setText(cert.validFrom);
    le_valid_to->setText(cert.validTo);
    le_issuer_name->setText(cert.issuerName);
    le_issuer_common_name->setText(cert.issuerCommonName);
    le_serial->setText(cert.serialNumber);
}

void DlgServerCertProperties::on_pbApply_clicked()
{
    // Apply accepts whatever the name field holds, changed or not.
    accept();
}

void DlgServerCertProperties::on_pbClose_clicked()
{
    // The field shows the name without ".pem", so the ending is put back before comparing. "srv1"
    // then equals a stored "srv1.pem", and the dialog closes rejected without a question.
    QString name = le_cert_name->text();
    if (!name.endsWith(QLatin1String(kPem)))
        name += QLatin1String(kPem);
    if (name == pServerCertProp->name) {
        reject();
        return;
    }
    const int answer = Dialogs::ask(this, QMessageBox::Question, QLatin1String(kApplicationName),
                                    QStringLiteral("Certificate name %1 has been changed to %2. Do you wish to apply ?")
                                        .arg(shownText(pServerCertProp->name), shownText(name)),
                                    {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1);
    // The buttons are numbered in order, so "&Yes" is 0. The default, 1, is "&No".
    if (answer == 0)
        accept();
    else
        reject();
}
