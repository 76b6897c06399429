// The main window's place between jobs: what OK saves and how the next job's
// window is put back there.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

class QWidget;

// Puts a window that is not shown yet where the last job left it: `saved` is
// that job's saveGeometry, `savedSize` the size saved beside it (invalid when
// there is none), `savedScreen` the available area of the screen it was left
// on (invalid when there is none). A window left maximized or full screen opens so again and
// keeps its normal place and size for when it leaves that state; a normal one
// opens at its place with `savedSize`, which wins over the size inside
// `saved`. Without a saved geometry the window keeps no place of its own and
// takes `savedSize`. Every place and size is fitted on the screen the window
// opens on (fitOnScreen): no window opens larger than that screen, one made
// smaller opens whole on it, one off it is brought onto it. A place on the
// screen it was left on (the same available area) stays as the user left
// it; on any other screen, or when the screen is not known, the window opens
// whole, at its place wherever it is whole there. The place is the window's
// own, inside its frame. False when `saved` is no saved geometry.
bool restoreWindowPlace(QWidget &window, const QByteArray &saved, const QSize &savedSize, const QRect &savedScreen);

// The size to save beside the geometry: the window's normal size, also while
// it is maximized or full screen.
QSize normalWindowSize(const QWidget &window);
