#pragma once

#include <QString>

// The folder expected to hold the application bundles of the program family:
// the folder of the running executable taken three levels up (from a
// bundle's "Contents/MacOS" folder to the folder that holds the bundle),
// ending with "/". Needs a QCoreApplication.
QString bundleBaseFolder();

// Path of a sibling program's executable inside its bundle in the base
// folder: base + name + ".app/Contents/MacOS/" + name.
QString bundleExecutablePath(const QString &baseFolder, const QString &name);
