#pragma once

#include <QString>

class QWidget;

// The user manual's path: the PDF in the folder that holds the program's
// bundle.
QString userManualPath();

// Opens the user manual at `path` in the desktop's viewer. When the file is
// not there, or the desktop has no viewer for it, says so in a box over
// `parent`.
void openUserManual(QWidget *parent, const QString &path = userManualPath());
