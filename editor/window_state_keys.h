// The keys of the main window's INI file ("Lumora Editor.ini" in the
// Settings folder), read when a job starts and written on OK and on close.
#pragma once

#include <QLatin1String>

namespace windowstate {

constexpr QLatin1String kGeometry("MainWindow_geometry", 19);
constexpr QLatin1String kWindowSize("MainWindow_windowSize", 21);
// The available area of the screen the window was left on (a rectangle).
constexpr QLatin1String kScreenGeometry("MainWindow_screenGeometry", 25);
constexpr QLatin1String kLastSubtitleFile("MainWindow_qsLastSubtitleFile", 29);
constexpr QLatin1String kServerCertDir("MainWindow_serverCertDir", 24);
constexpr QLatin1String kSignerCertDir("MainWindow_signerCertDir", 24);

} // namespace windowstate
