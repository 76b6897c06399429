// The window's saved place read back: what Qt wrote, in each of its
// versions, and whatever else the state file may hold.
#include "editor/window_geometry.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <climits>

namespace {

struct Saved {
    quint32 magic = 0x1D9D0CB;
    quint16 major = 3;
    QRect frame{92, 60, 716, 548};
    QRect normal{100, 100, 700, 500};
    bool maximized = false;
    QRect current{100, 100, 700, 500};
    qint32 screenWidth = 800;
    // Saved beside the geometry: the available area of the screen.
    QRect screen{0, 0, 800, 600};
};

// The bytes a window's saveGeometry gives, in the layout of `major`.
QByteArray bytesOf(const Saved &s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << s.magic << s.major << quint16(0) << s.frame << s.normal << qint32(0) << quint8(s.maximized) << quint8(0);
    if (s.major > 1)
        out << s.screenWidth;
    if (s.major > 2)
        out << s.current;
    return bytes;
}

// A place from a saved geometry is restored in every version of the layout
// and, whatever the bytes hold, the window lies within the screen; bytes
// that are no saved geometry restore nothing.
TEST(WindowGeometry, AnySavedBytesGiveAPlaceOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Saved farAway;
    farAway.frame = farAway.normal = farAway.current = QRect(QPoint(INT_MAX - 10, INT_MAX - 10), QSize(5, 5));
    Saved offScreen;
    offScreen.frame = offScreen.normal = offScreen.current = QRect(QPoint(5000000, -5000000), QSize(700, 500));
    Saved wide;
    wide.frame = wide.normal = wide.current = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    Saved framed;
    framed.frame = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    Saved maximized;
    maximized.maximized = true;
    maximized.normal = huge;
    Saved v1;
    v1.major = 1;
    Saved v2;
    v2.major = 2;
    Saved v4;
    v4.major = 4;
    Saved otherMagic;
    otherMagic.magic = 7;
    const QByteArray whole = bytesOf(Saved());

    const struct Case {
        const char *name;
        QByteArray bytes;
        QSize size;
        bool restored;
    } cases[] = {
        {"version 3", whole, QSize(600, 400), true},
        {"version 1", bytesOf(v1), QSize(600, 400), true},
        {"version 2", bytesOf(v2), QSize(600, 400), true},
        {"a later version", bytesOf(v4), QSize(600, 400), false},
        {"another magic number", bytesOf(otherMagic), QSize(600, 400), false},
        {"empty", QByteArray(), QSize(600, 400), false},
        {"garbage", QByteArray(200, '\xff'), QSize(600, 400), false},
        {"off every screen", bytesOf(offScreen), QSize(600, 400), true},
        {"where no screen can be", bytesOf(farAway), QSize(600, 400), false},
        {"as wide as the numbers go", bytesOf(wide), QSize(-1, -1), false},
        {"an impossible frame", bytesOf(framed), QSize(600, 400), false},
        {"maximized, an impossible normal place", bytesOf(maximized), QSize(600, 400), false},
        {"the largest saved size", whole, QSize(INT_MAX, INT_MAX), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        EXPECT_EQ(restoreWindowPlace(window, c.bytes, c.size, Saved().screen), c.restored);
        EXPECT_TRUE(screen.contains(window.geometry()))
            << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
        if (c.restored && c.size.width() < screen.width()) {
            EXPECT_EQ(window.size(), c.size);
        }
    }
    for (int length = 0; length < whole.size(); ++length) {
        QWidget window;
        EXPECT_FALSE(restoreWindowPlace(window, whole.left(length), QSize(600, 400), Saved().screen))
            << "cut at " << length;
    }
}

// A place left wholly on a screen opens whole on a screen of another size
// (another width, or only another height), moved the least; a place the user
// left partly off this same screen stays, and so does a maximized window's
// normal place at the top of this screen. Where the screen was not saved (a
// state file of an older version) the window opens whole.
TEST(WindowGeometry, APlaceStaysAsLeftOnlyOnTheScreenItWasLeftOn)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(800, 600));
    const QRect wide(0, 0, 1920, 1080);
    const QRect tall(0, 0, 800, 900);
    const QRect here(0, 0, 800, 600);
    const QMargins frame(8, 32, 8, 8);
    const auto left = [&frame](const QRect &window, const QRect &screen) {
        Saved s;
        s.frame = window.marginsAdded(frame);
        s.normal = s.current = window;
        s.screenWidth = screen.width();
        s.screen = screen;
        return s;
    };
    // Maximized with a 20-pixel title bar, its normal place kept.
    const auto maximizedAt = [](const QRect &normal, const QRect &screen) {
        Saved s;
        s.maximized = true;
        s.frame = QRect(0, 0, 800, 600);
        s.current = QRect(0, 20, 800, 580);
        s.normal = normal;
        s.screenWidth = screen.width();
        s.screen = screen;
        return s;
    };
    const struct Case {
        const char *name;
        Saved saved;
        QRect opens;
    } cases[] = {
        {"wholly on a larger screen", left(QRect(900, 500, 500, 300), wide), QRect(292, 292, 500, 300)},
        {"wholly on a larger screen, made smaller", left(QRect(100, 100, 1000, 560), wide), QRect(8, 32, 784, 560)},
        {"wholly on a larger screen, whole here", left(QRect(100, 100, 500, 300), wide), QRect(100, 100, 500, 300)},
        {"wholly on a taller screen of the same width", left(QRect(100, 400, 500, 400), tall),
         QRect(100, 192, 500, 400)},
        {"wholly on this screen before a panel took its bottom", left(QRect(100, 300, 500, 300), QRect(0, 0, 800, 640)),
         QRect(100, 292, 500, 300)},
        {"partly off this screen", left(QRect(600, 400, 500, 300), here), QRect(600, 400, 500, 300)},
        {"partly off a screen not saved", left(QRect(600, 400, 500, 300), QRect()), QRect(292, 292, 500, 300)},
        {"maximized, its normal place at the top of this screen", maximizedAt(QRect(100, 20, 500, 300), here),
         QRect(100, 20, 500, 300)},
        {"maximized, its normal place on a larger screen", maximizedAt(QRect(900, 500, 500, 300), wide),
         QRect(292, 292, 500, 300)},
        {"maximized, its normal place on a taller screen of the same width",
         maximizedAt(QRect(100, 400, 500, 400), tall), QRect(100, 192, 500, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        ASSERT_TRUE(restoreWindowPlace(window, bytesOf(c.saved), c.saved.normal.size(), c.saved.screen));
        EXPECT_EQ(window.normalGeometry(), c.opens) << window.normalGeometry().x() << "," << window.normalGeometry().y()
                                                    << " " << window.width() << "x" << window.height();
        EXPECT_EQ(window.isMaximized(), c.saved.maximized);
    }
}

} // namespace
