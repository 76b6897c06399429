// The window's saved geometry, size and screen come from the state file,
// which a user or another program may have changed: any bytes restore a
// place that fits the screen, or nothing, and the same bytes always the same
// place; a place left on another screen is wholly on this one.
// The first eight bytes are the saved size (width, height), the next sixteen
// the saved screen's available area (its left, top, right and bottom edges:
// any rectangle the state file's reader may give), the rest the saved
// geometry.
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

QRect restored(const QByteArray &saved, const QSize &size, const QRect &screen)
{
    QWidget window;
    restoreWindowPlace(window, saved, size, screen);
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
    qint32 screenLeft = 0;
    qint32 screenTop = 0;
    qint32 screenRight = -1;
    qint32 screenBottom = -1;
    in >> width >> height >> screenLeft >> screenTop >> screenRight >> screenBottom;
    const QSize saved(width, height);
    const QRect savedScreen(QPoint(screenLeft, screenTop), QPoint(screenRight, screenBottom));
    const QByteArray geometry = bytes.mid(24);
    const QRect place = restored(geometry, saved, savedScreen);
    // No larger than the screen, its title bar not above it, and its frame
    // (no window manager's is wider than this) reaching into it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int kWidestFrame = 200;
    if (place.width() > screen.width() || place.height() > screen.height() || place.top() < screen.top()
        || !place.marginsAdded(QMargins(kWidestFrame, kWidestFrame, kWidestFrame, kWidestFrame)).intersects(screen))
        std::abort();
    // Left on another screen, or on one not told: wholly on this one.
    if (savedScreen != screen && !screen.contains(place))
        std::abort();
    if (restored(geometry, saved, savedScreen) != place)
        std::abort();
    return 0;
}
