/*
 * Keeps a window on the screen when it is shown. keepOnScreenWhenShown gives the window a
 * ShowFitter child. On each Show the program itself sends to a window that is neither maximized
 * nor full screen, the fitter estimates the frame and picks a screen. fitOnScreen then shrinks and
 * moves the rectangle, frame included, into that screen's available area. The window is resized or
 * moved only where the result differs.
 */
#include "app/base/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Room for the border and title bar of a window manager whose frame is not
// known yet: no smaller than the common ones.
const QMargins kUsualFrame(8, 40, 8, 8);

QMargins frameOf(const QWidget &window)
{
    // Margins are the gaps between the outer and inner rectangles. A frame of (0,0,820,640) around
    // an inner (8,30,800,600) gives left 8, top 30, right 12, bottom 10.
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

bool isFramed(const QMargins &frame)
{
    // Null or negative margins mean the window manager has not framed the window yet.
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

// Moves [start, start + length) the least that puts it inside
// [low, low + room); the low end wins when it cannot fit.
int placedInside(int start, int length, int low, int room)
{
    // Example: start 900, length 300, low 0, room 1000 moves to 700. With length 1200 it gives
    // -200, and qMax brings it back to 0.
    if (start + length > low + room)
        start = low + room - length;
    return qMax(start, low);
}

class ShowFitter : public QObject
{
public:
    explicit ShowFitter(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous Shows, such as a restore from the task bar, leave the window where the user
        // has it.
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous() && m_window->isWindow()
            && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            fit();
        return false;
    }

private:
    void fit()
    {
        const QMargins frame = expectedFrame(*m_window);
        const QPoint inset(frame.left(), frame.top());
        // pos() is the frame's place, known or not.
        const QRect wanted(m_window->pos() + inset, m_window->size());
        const QScreen *screen = openingScreen(*m_window, wanted);
        if (!screen)
            return;
        const QRect fitted = fitOnScreen(wanted, frame, screen->availableGeometry(), Placement::Whole);
        if (fitted.size() != wanted.size())
            m_window->resize(fitted.size());
        if (fitted.topLeft() != wanted.topLeft())
            m_window->move(fitted.topLeft() - inset);
    }

    QWidget *m_window;
};

} // namespace

QRect fitOnScreen(const QRect &wanted, const QMargins &frame, const QRect &available, Placement placement)
{
    const int horizontal = frame.left() + frame.right();
    const int vertical = frame.top() + frame.bottom();
    // Each side is clamped to the available room less the frame, never below 1. Example: available
    // width 1920, frame 8+8, wanted 2000 gives 1904.
    const QSize size(qBound(1, wanted.width(), qMax(1, available.width() - horizontal)),
                     qBound(1, wanted.height(), qMax(1, available.height() - vertical)));
    QRect outer(wanted.topLeft() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    // The other placement only pulls the top down to the available top, and only while the size is
    // kept and the frame still overlaps the available area. Otherwise the whole frame is moved
    // inside: an outer width of 1920 at left 92 moves to 0, putting the client at 8.
    const bool whole = placement == Placement::Whole || size != wanted.size() || !outer.intersects(available);
    if (whole) {
        outer.moveLeft(placedInside(outer.left(), outer.width(), available.left(), available.width()));
        outer.moveTop(placedInside(outer.top(), outer.height(), available.top(), available.height()));
    } else {
        outer.moveTop(qMax(outer.top(), available.top()));
    }
    return outer.marginsRemoved(frame);
}

QMargins expectedFrame(const QWidget &window)
{
    const QMargins own = frameOf(window);
    if (isFramed(own))
        return own;
    // Without its own frame, the frame of the parent's window is the next guess.
    if (const QWidget *parent = window.parentWidget()) {
        const QMargins parents = frameOf(*parent->window());
        if (isFramed(parents))
            return parents;
    }
    return kUsualFrame;
}

QScreen *openingScreen(const QWidget &window, const QRect &place)
{
    // A child window opens on its parent's screen first, then on the screen under its centre, then
    // on the primary screen.
    if (const QWidget *parent = window.parentWidget()) {
        if (QScreen *screen = parent->window()->screen())
            return screen;
    }
    if (QScreen *screen = QGuiApplication::screenAt(place.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void keepOnScreenWhenShown(QWidget *window)
{
    // The filter is the window's child and goes with it.
    window->installEventFilter(new ShowFitter(window));
}
