#pragma once

#include <QString>

// The user manual's path: the PDF in the folder that holds the program's
// bundle.
QString userManualPath();

// Opens the user manual in the desktop's viewer. A missing manual or viewer
// is not reported.
void openUserManual();
