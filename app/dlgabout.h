#pragma once

#include "ui_dlgabout.h"

#include <QDialog>

class QEvent;
class QWidget;

// The about box: logo, product name and version, end-user agreement.
// Used inside the app library only (see aboutbox.h).
class DlgAbout : public QDialog, public Ui::DlgAbout
{
    Q_OBJECT

public:
    explicit DlgAbout(QWidget *parent = nullptr);
    ~DlgAbout() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_buttonBox_accepted();
};
