// The prompt in which the user types a new name for a server or projector.
#pragma once

#include "ui_dlgcertificatenamechange.h"

#include <QDialog>

class dlgCertificateNameChange : public QDialog, public Ui::DlgCertificateNameChange
{
    Q_OBJECT

public:
    explicit dlgCertificateNameChange(QWidget *parent = nullptr);
    ~dlgCertificateNameChange() override;
};
