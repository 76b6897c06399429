#include "app/manual.h"

#include "app/base/dialogs.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "app/platform/bundle_paths.h"
#include "app/platform/open_document.h"

QString userManualPath()
{
    return bundleBaseFolder() + QStringLiteral("Vantor_User_Manual_002692_v1_1.pdf");
}

void openUserManual(QWidget *parent, const QString &path)
{
    // A viewer handed a missing file fails where the user cannot see it.
    QString reason;
    if (!isRegularFile(path)) {
        reason = QStringLiteral("no such file");
    } else if (!openDocument(path)) {
        reason = QStringLiteral("this desktop has no program set up to show it, or it could not be started");
    }
    if (!reason.isEmpty())
        Dialogs::critical(parent, QLatin1String(kApplicationName),
                          QStringLiteral("Error: Cannot open the user manual %1 (%2).").arg(shownPath(path), reason));
}
