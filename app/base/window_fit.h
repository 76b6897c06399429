// Windows and dialogs open on their screen: never larger than its available
// area, their frame inside it. One rule for every window, whatever size or
// place it was asked for (a saved one, a form's, a larger screen's).
#pragma once

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

// How a window's place is judged once its size fits.
enum class Placement {
    // A window the program places (a dialog): its whole frame on the area.
    Whole,
    // A place the user left a window at: it stays while the frame still
    // reaches into the area and its title bar is not above it; a window that
    // had to be made smaller than it was is put whole on the area.
    AsLeft,
};

// Where a window of frame `frame` (the window manager's border and title bar)
// may lie on a screen whose available area is `available`: `wanted` (the
// window's own rectangle, without the frame), made no larger than the area
// less the frame, then moved the least that `placement` asks for.
QRect fitOnScreen(const QRect &wanted, const QMargins &frame, const QRect &available, Placement placement);

// The frame the window manager gives `window`: its own once it has been
// framed, else that of its parent window, else a usual one.
QMargins expectedFrame(const QWidget &window);

// The screen a window opens on: its parent window's, else the one that holds
// the middle of `place`, else the primary screen.
QScreen *openingScreen(const QWidget &window, const QRect &place);

// Each time `window` is about to be shown, it is fitted whole on its opening
// screen (fitOnScreen), its place and size given the way a window not shown
// yet is given them: the place is its frame's.
void keepOnScreenWhenShown(QWidget *window);
