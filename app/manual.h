#pragma once

#include <QString>

class QWidget;

// The user manual's path: on macOS the PDF in the folder that holds the
// program's bundle; elsewhere the PDF in the documentation folder of the
// install (or build folder) that holds the program, as the build names it
// from the program's folder ("../share/doc/LumoraEditor" by default). Needs
// a QCoreApplication.
QString userManualPath();

// Opens the user manual at `path` in the desktop's viewer. When the file is
// not there, or the desktop has no viewer for it, says so in a box over
// `parent`.
void openUserManual(QWidget *parent, const QString &path = userManualPath());
