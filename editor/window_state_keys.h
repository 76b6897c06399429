// The keys of the main window's INI file ("Lumora Editor.ini" in the
// Settings folder), read when a job starts and written on OK and on close.
#pragma once

#include <QLatin1String>

namespace windowstate {

constexpr QLatin1String kGeometry("MainWindow_geometry");
constexpr QLatin1String kWindowSize("MainWindow_windowSize");
constexpr QLatin1String kLastSubtitleFile("MainWindow_qsLastSubtitleFile");
constexpr QLatin1String kServerCertDir("MainWindow_serverCertDir");
constexpr QLatin1String kSignerCertDir("MainWindow_signerCertDir");

} // namespace windowstate
