/*
 * Builds the about box from its generated form. It titles the window with the product name and
 * puts that name in place of the placeholder in the agreement text.
 */
#include "app/dlgabout.h"

#include "app/base/settings.h"
#include "resources/lumora_resources.h"

#include <QEvent>
#include <QIcon>

namespace {
const char *const kProductName = "Vantor";
const char *const kNamePlaceholder = "APP_NAME";
} // namespace

DlgAbout::DlgAbout(QWidget *parent) : QDialog(parent)
{
    // Registered before the window icon below is loaded from the compiled-in images.
    initLumoraResources();
    setupUi(this);
    setAttribute(Qt::WA_MacSmallSize);
    setWindowIcon(QIcon(QStringLiteral(":/images/LumoraSchedule.png")));
    setWindowTitle(QString::fromLatin1(kProductName));
    edVersion->setText(QString::asprintf("%s, Release version %s", kProductName, kApplicationVersion));
    // Round-tripping through HTML keeps the form's formatting. The case-sensitive replace changes
    // only the exact placeholder.
    QString html = textEdit1_2->toHtml();
    html.replace(QLatin1String(kNamePlaceholder), QLatin1String(kProductName), Qt::CaseSensitive);
    textEdit1_2->setHtml(html);
}

DlgAbout::~DlgAbout() = default;

void DlgAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The base handler runs first, then the form's texts are set again in the new language.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
}

void DlgAbout::on_buttonBox_accepted()
{
    accept();
}
