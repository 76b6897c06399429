/*
 * exec blocks until closed; the stack dialog is then destroyed.
 */
#include "app/aboutbox.h"

#include "app/dlgabout.h"

void showAboutDialog(QWidget *parent)
{
    DlgAbout dialog(parent);
    dialog.setModal(true);
    dialog.exec();
}
