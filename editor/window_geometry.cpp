#include "editor/window_geometry.h"

#include "app/base/window_fit.h"

#include <QDataStream>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

// What QWidget::saveGeometry writes: a magic number and a version, the
// frame's rectangle, the window's normal rectangle, the screen's number,
// the maximized and full-screen flags, from version 2 on the screen's width
// and from version 3 on the window's own rectangle at the time.
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
constexpr quint16 kNewestMajor = 3;
// No window manager's border or title bar is larger.
constexpr int kMaxFrameMargin = 200;
// No screen reaches further, and no window is larger (Qt's own
// bound on a widget's size): within it, sums of places and sizes cannot
// overflow.
constexpr int kMaxCoordinate = QWIDGETSIZE_MAX;

bool withinReach(const QRect &rect)
{
    for (int edge : {rect.left(), rect.top(), rect.right(), rect.bottom()}) {
        if (edge < -kMaxCoordinate || edge > kMaxCoordinate)
            return false;
    }
    return true;
}

struct SavedGeometry {
    QRect normal;
    QMargins frame;
    bool frameKnown = false;
    bool maximized = false;
    bool fullScreen = false;
};

bool readSavedGeometry(const QByteArray &saved, SavedGeometry &geometry)
{
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    in >> magic >> major >> minor >> frame >> geometry.normal >> screen >> maximized >> fullScreen;
    // Read past only: a width alone does not tell one screen from another.
    qint32 screenWidth = 0;
    QRect current = geometry.normal;
    if (major > 1)
        in >> screenWidth;
    if (major > 2)
        in >> current;
    if (in.status() != QDataStream::Ok || magic != kGeometryMagic || major > kNewestMajor || !geometry.normal.isValid()
        || !withinReach(frame) || !withinReach(geometry.normal) || !withinReach(current))
        return false;
    geometry.maximized = maximized != 0;
    geometry.fullScreen = fullScreen != 0;
    // The frame of a normal window; a maximized or full-screen one has
    // another, or none.
    geometry.frame = QMargins(current.left() - frame.left(), current.top() - frame.top(),
                              frame.right() - current.right(), frame.bottom() - current.bottom());
    const auto plausible = [](int margin) { return margin >= 0 && margin <= kMaxFrameMargin; };
    geometry.frameKnown = !geometry.maximized && !geometry.fullScreen && plausible(geometry.frame.left())
                          && plausible(geometry.frame.top()) && plausible(geometry.frame.right())
                          && plausible(geometry.frame.bottom());
    return true;
}

} // namespace

bool restoreWindowPlace(QWidget &window, const QByteArray &saved, const QSize &savedSize, const QRect &savedScreen)
{
    SavedGeometry geometry;
    const bool known = readSavedGeometry(saved, geometry);
    const bool normal = !geometry.maximized && !geometry.fullScreen;
    QRect wanted = known ? geometry.normal : QRect(QPoint(), window.size());
    // A maximized or full-screen window's own size is no normal size: only
    // the normal rectangle inside the geometry is.
    if (normal && savedSize.isValid())
        wanted.setSize(savedSize.boundedTo(QSize(kMaxCoordinate, kMaxCoordinate)));
    const QMargins frame = geometry.frameKnown ? geometry.frame : expectedFrame(window);
    const QScreen *screen = openingScreen(window, wanted);
    // A place is kept as the user left it only on the screen it was left on,
    // told by all its available area: on a screen of another width, height
    // or scaling, or one a panel takes more or less of, the window opens
    // whole. Without the screen saved (a state file of an older version),
    // nothing tells the screen, and the window opens whole too.
    const bool sameScreen = !known || (screen && savedScreen.isValid() && screen->availableGeometry() == savedScreen);
    const Placement placement = sameScreen ? Placement::AsLeft : Placement::Whole;
    QRect fitted = screen ? fitOnScreen(wanted, frame, screen->availableGeometry(), placement) : wanted;
    // A window saved maximized or full screen kept no frame of its normal
    // state, and the window manager tells it only once the window is shown:
    // a guessed title bar would move a place at the top of the screen. On
    // the screen it was left on, the normal place the window manager gave
    // comes back as it was, while its size fits and it lies on the screen.
    if (known && !geometry.frameKnown && !normal && sameScreen && screen) {
        const QMargins noTitleBar(frame.left(), 0, frame.right(), frame.bottom());
        const QRect asGiven = fitOnScreen(wanted, noTitleBar, screen->availableGeometry(), Placement::AsLeft);
        if (asGiven.size() == fitted.size())
            fitted = asGiven;
    }
    if (!known) {
        window.resize(fitted.size());
        return false;
    }
    window.setGeometry(fitted);
    if (geometry.fullScreen)
        window.setWindowState(Qt::WindowFullScreen);
    else if (geometry.maximized)
        window.setWindowState(Qt::WindowMaximized);
    return true;
}

QSize normalWindowSize(const QWidget &window)
{
    const QRect normal = window.normalGeometry();
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen) && normal.isValid())
        return normal.size();
    return window.size();
}
