// The main window's place between jobs: what OK saves and how the next job's
// window is put back there.
#pragma once

#include <QByteArray>

class QWidget;

// Puts a window that is not shown yet where `saved` (its saveGeometry of an
// earlier job) left it: the same size, its frame at the same place on the
// screen. The toolkit's own restore hands the window's saved place to the
// window manager, which takes it as the place of the frame and puts the
// window a frame's border and title bar further in, so that each job opened
// lower than the last. The restore's other work stays: a place off every
// screen is brought back, a maximized or full-screen window stays so.
// False, with nothing changed, when `saved` is no saved geometry.
bool restoreWindowPlace(QWidget &window, const QByteArray &saved);
