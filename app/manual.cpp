#include "app/manual.h"

#include "app/base/dialogs.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "app/platform/bundle_paths.h"
#include "app/platform/open_document.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const char *const kManualName = "Vantor_User_Manual_002692_v1_1.pdf";

} // namespace

QString userManualPath()
{
#ifdef Q_OS_MACOS
    return bundleBaseFolder() + QLatin1String(kManualName);
#else
    // The build names the folder, relative to the program's: that of an
    // install's documentation, which the build folder lays out alike.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" LUMORA_MANUAL_FOLDER "/")
                           + QLatin1String(kManualName));
#endif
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
