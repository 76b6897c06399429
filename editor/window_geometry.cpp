#include "editor/window_geometry.h"

#include <QDataStream>
#include <QRect>
#include <QWidget>

namespace {

// The start of what QWidget::saveGeometry writes: a magic number, a version,
// then the frame's rectangle and the window's own (normal) rectangle.
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
// No window manager's border or title bar is larger.
constexpr int kMaxFrameMargin = 200;

// How far the window lay inside its frame when the geometry was saved:
// (0, 0) for a window without a frame, or a saved frame that makes no sense.
QPoint savedFrameOffset(const QByteArray &saved)
{
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    in >> magic >> major >> minor >> frame >> normal;
    const QPoint offset = normal.topLeft() - frame.topLeft();
    if (in.status() != QDataStream::Ok || magic != kGeometryMagic || offset.x() < 0 || offset.y() < 0
        || offset.x() > kMaxFrameMargin || offset.y() > kMaxFrameMargin)
        return QPoint();
    return offset;
}

} // namespace

bool restoreWindowPlace(QWidget &window, const QByteArray &saved)
{
    if (!window.restoreGeometry(saved))
        return false;
    if (window.isMaximized() || window.isFullScreen())
        return true;
    // The restore gives the window its saved place, brought onto a screen if
    // need be. A window not shown yet hands its place to the window manager
    // as the place of its frame (north-west gravity), not knowing the frame
    // yet: the place handed over is the frame's, and the window lands inside
    // the frame where it was.
    const QRect restored = window.geometry();
    window.setGeometry(QRect(restored.topLeft() - savedFrameOffset(saved), restored.size()));
    return true;
}
