/*
 * Derives macOS bundle locations from the running program's folder.
 */
#include "app/platform/bundle_paths.h"

#include <QCoreApplication>
#include <QDir>

QString bundleBaseFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    // At the root, cdUp fails and leaves the folder as it is.
    dir.cdUp();
    dir.cdUp();
    dir.cdUp();
    return dir.path() + QLatin1Char('/');
}

QString bundleExecutablePath(const QString &baseFolder, const QString &name)
{
    return baseFolder + name + QStringLiteral(".app/Contents/MacOS/") + name;
}
