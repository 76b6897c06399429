// Shows one certificate of the database; only its name can be edited, and
// the caller applies an accepted new name.
#pragma once

#include "certificates/kdm_records.h"
#include "ui_dlgservercertproperties.h"

#include <QDialog>

class DlgServerCertProperties : public QDialog, public Ui::DlgServerCertProperties
{
    Q_OBJECT

public:
    DlgServerCertProperties(QWidget *parent, s_server_cert_prop_struct *entry, QString qsServer_name,
                            QString qsAbsoluteSerPath);
    ~DlgServerCertProperties() override;

    // The certificate's name as the name field shows it: without a trailing
    // ".pem".
    static QString shown_name(const QString &name);

private slots:
    void on_pbClose_clicked();
    void on_pbApply_clicked();
    void FillEntry(QString qsServer_name, QString qsAbsoluteSerPath);

private:
    s_server_cert_prop_struct *pServerCertProp;
};
