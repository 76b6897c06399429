// The window's saved geometry and size come from the state file, which a
// user or another program may have changed: any bytes restore a place that
// fits the screen, or nothing, and the same bytes always the same place.
// The first eight bytes are the saved size (width, height), the rest the
// saved geometry.
#include "editor/window_geometry.h"

#include <QApplication>
#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "window_geometry";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

QRect restored(const QByteArray &saved, const QSize &size)
{
    QWidget window;
    restoreWindowPlace(window, saved, size);
    return window.geometry();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QDataStream in(bytes);
    qint32 width = -1;
    qint32 height = -1;
    in >> width >> height;
    const QSize saved(width, height);
    const QByteArray geometry = bytes.mid(8);
    const QRect place = restored(geometry, saved);
    // No larger than the screen, its title bar not above it, and its frame
    // (no window manager's is wider than this) reaching into it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int kWidestFrame = 200;
    if (place.width() > screen.width() || place.height() > screen.height() || place.top() < screen.top()
        || !place.marginsAdded(QMargins(kWidestFrame, kWidestFrame, kWidestFrame, kWidestFrame)).intersects(screen))
        std::abort();
    if (restored(geometry, saved) != place)
        std::abort();
    return 0;
}
