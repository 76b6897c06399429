/*
 * Sets up the generated form for the name prompt and gives it the small macOS widget size.
 */
#include "certificates/dlgcertificatenamechange.h"

dlgCertificateNameChange::dlgCertificateNameChange(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
}

dlgCertificateNameChange::~dlgCertificateNameChange() = default;
