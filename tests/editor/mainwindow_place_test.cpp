// The real program under a window manager (openbox on a virtual X server):
// jobs in a row, each ended with OK, open the window where the last one left
// it, a place the user moved it to, a maximized or full-screen state and a
// screen of another size included; nothing opens larger than its screen, and
// no message box is taller than it.
#include "desktop_job.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QHash>
#include <QImage>

#include <cmath>

namespace {

const char *const kNamingTitle = "Digital Cinema Naming Convention v9";
// The least contrast between text and its background that reads well.
const double kReadable = 4.5;

// The relative luminance of a colour on the screen (sRGB).
double luminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The colours a text is drawn in: its background, the colour most of its
// pixels have, and its ink, the colour that stands out most from it.
struct Inked {
    QColor background;
    QColor ink;
};

Inked inkOf(const QImage &pixels)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[pixels.pixel(x, y)];
    }
    Inked drawn;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            drawn.background = QColor(it.key());
        }
    }
    drawn.ink = drawn.background;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (contrast(QColor(it.key()), drawn.background) > contrast(drawn.ink, drawn.background))
            drawn.ink = QColor(it.key());
    }
    return drawn;
}

} // namespace

// The first job opens where the window manager puts it; each later one where
// the job before it left the window, never a title bar's height lower.
TEST(MainWindowPlace, EachJobOpensWhereTheLastOneLeftTheWindow)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;

    // The second job is moved (as a user drags the title bar) before OK.
    const QPoint moves[] = {QPoint(), QPoint(300, 200), QPoint(), QPoint()};
    QPoint left;
    for (size_t i = 0; i < sizeof moves / sizeof moves[0]; ++i) {
        SCOPED_TRACE("job " + std::to_string(i + 1));
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty()) << "the window was not shown and framed in time";
        Seen leaving = opened;
        if (!moves[i].isNull()) {
            desktop.move(opened, moves[i]);
            leaving = job.window([&](const Seen &s) { return s.frame() != opened.frame(); });
            ASSERT_FALSE(leaving.id.isEmpty()) << "the moved window did not settle in time";
            EXPECT_NE(leaving.frame().topLeft(), opened.frame().topLeft()) << "the window did not move";
        }
        ASSERT_EQ(job.ok(), 0);
        if (i > 0) {
            EXPECT_EQ(opened.frame().x(), left.x());
            EXPECT_EQ(opened.frame().y(), left.y());
        }
        left = leaving.frame().topLeft();
    }
}

// A job ended maximized or full screen opens so again; leaving that state
// gives back the normal place and size the window had before.
TEST(MainWindowPlace, MaximizedAndFullScreenJobsOpenSoAndKeepTheNormalPlace)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;

    QRect normal;
    {
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, QSize(900, 700));
        desktop.move(opened, QPoint(200, 150));
        normal =
            job.window([&](const Seen &s) { return s.window.size() == QSize(900, 700) && s.frame() != opened.frame(); })
                .window;
        ASSERT_FALSE(normal.isNull()) << "the window was not resized and moved";
        ASSERT_EQ(job.ok(), 0);
    }
    // Each job opens in the state the last one ended in, leaves it, shows the
    // normal place and size, and ends in the next state.
    const struct Step {
        const char *opensIn;
        bool (*inState)(const Seen &);
        const char *leave;
        const char *enter;
    } steps[] = {
        {"normal", [](const Seen &s) { return !s.maximized && !s.fullScreen; }, nullptr, kMaximize},
        {"maximized", [](const Seen &s) { return s.maximized; }, kUnmaximize, kFullScreen},
        {"full screen", [](const Seen &s) { return s.fullScreen; }, kLeaveFullScreen, nullptr},
    };
    const auto isNormal = [](const Seen &s) { return !s.maximized && !s.fullScreen; };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string("opens ") + step.opensIn);
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_TRUE(step.inState(seen)) << "opened " << shown(seen.window);
        if (step.leave) {
            desktop.setState(seen, step.leave);
            seen = job.window(isNormal);
            ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        }
        EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
        if (step.enter) {
            desktop.setState(seen, step.enter);
            ASSERT_FALSE(job.window([&](const Seen &s) { return !isNormal(s); }).id.isEmpty())
                << "the window manager did not change the state";
        }
        ASSERT_EQ(job.ok(), 0);
    }
}

// A window left large, or maximized, on a large screen opens whole on a
// smaller one, and leaving the maximized state keeps it whole.
TEST(MainWindowPlace, AJobFromALargerScreenOpensWithinTheSmallerOne)
{
    Home home;
    const QSize large(3840, 2160);
    const QSize small(1280, 1024);
    for (bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "resized");
        {
            Desktop desktop(large);
            START_DESKTOP(desktop);
            Job job(desktop, home);
            const Seen opened = job.window();
            ASSERT_FALSE(opened.id.isEmpty());
            desktop.resize(opened, QSize(2400, 1500));
            desktop.move(opened, QPoint(1000, 500));
            const Seen seen = job.window(
                [&](const Seen &s) { return s.window.size() == QSize(2400, 1500) && s.frame() != opened.frame(); });
            ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
            if (maximized) {
                desktop.setState(seen, kMaximize);
                ASSERT_FALSE(job.window([](const Seen &s) { return s.maximized; }).id.isEmpty());
            }
            ASSERT_EQ(job.ok(), 0);
        }
        Desktop desktop(small);
        START_DESKTOP(desktop);
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_EQ(seen.maximized, maximized);
        if (maximized) {
            desktop.setState(seen, kUnmaximize);
            seen = job.window([](const Seen &s) { return !s.maximized; });
            ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        }
        EXPECT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
        ASSERT_EQ(job.ok(), 0);
    }
}

// On a 1024x768 screen the window of a first job and the naming dialog open
// whole (OK and Cancel on the screen), the dialog at its own size, also when
// the window lies partly off the screen.
TEST(MainWindowPlace, OnASmallScreenTheWindowAndTheNamingDialogFit)
{
    Desktop desktop(QSize(1024, 768));
    START_DESKTOP(desktop);
    Home home;
    Job job(desktop, home);
    const Seen window = job.window();
    ASSERT_FALSE(window.id.isEmpty());
    EXPECT_TRUE(desktop.screen().contains(window.frame())) << "frame " << shown(window.frame());

    desktop.move(window, QPoint(-300, 200));
    ASSERT_FALSE(job.window([](const Seen &s) { return s.frame().left() < 0; }).id.isEmpty());
    job.press("pbEditWithDcnc");
    const Seen dialog = job.window(nullptr, kNamingTitle);
    ASSERT_FALSE(dialog.id.isEmpty()) << "the naming dialog was not shown";
    EXPECT_TRUE(desktop.screen().contains(dialog.frame())) << "frame " << shown(dialog.frame());
    EXPECT_EQ(dialog.window.size(), QSize(1016, 661));
    job.press("pb_cancel");
    EXPECT_EQ(job.ok(), 0);
}

// A window left wholly on one screen, at `place` with `size`, by a job on
// `from`: the next job, on `to` at `scale`, opens it wholly on that screen at
// its size, though its place would show some of it there.
struct ScreenChange {
    const char *name;
    QSize from;
    QSize to;
    int scale;
    QSize size;
    QPoint place;
};

void expectOpensWhole(const ScreenChange &change)
{
    SCOPED_TRACE(change.name);
    Home home;
    {
        Desktop desktop(change.from);
        START_DESKTOP(desktop);
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, change.size);
        desktop.move(opened, change.place);
        const Seen seen =
            job.window([&](const Seen &s) { return s.window.size() == change.size && s.frame() != opened.frame(); });
        ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
        ASSERT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
        ASSERT_EQ(job.ok(), 0);
    }
    Desktop desktop(change.to);
    START_DESKTOP(desktop);
    Job job(desktop, home, Boxes::Answered, {{"QT_SCALE_FACTOR", QString::number(change.scale)}});
    const Seen seen = job.window();
    ASSERT_FALSE(seen.id.isEmpty());
    EXPECT_TRUE(desktop.screen().contains(seen.frame())) << "frame " << shown(seen.frame());
    EXPECT_EQ(seen.window.size(), change.size * change.scale);
    ASSERT_EQ(job.ok(), 0);
}

// A window left wholly on a large screen opens wholly on a smaller one at
// the size it had, though its place would still show a corner of it there.
TEST(MainWindowPlace, AWindowLeftWhollyOnALargerScreenOpensWholeOnASmallerOne)
{
    expectOpensWhole(
        {"1920x1080 to 1024x768", QSize(1920, 1080), QSize(1024, 768), 1, QSize(1000, 560), QPoint(900, 500)});
}

// The same on a screen of the same width and less height, and on one of
// twice the pixels at twice the scale: OK and Cancel are on the screen.
TEST(MainWindowPlace, AWindowLeftWhollyOnATallerScreenOpensWholeOnALowerOne)
{
    for (const ScreenChange &change : {
             ScreenChange{"1920x1200 to 1920x1080", QSize(1920, 1200), QSize(1920, 1080), 1, QSize(1024, 768),
                          QPoint(400, 400)},
             ScreenChange{"1920x1200 to 3840x2160 at scale 2", QSize(1920, 1200), QSize(3840, 2160), 2,
                          QSize(1024, 768), QPoint(400, 400)},
         })
        expectOpensWhole(change);
}

// A maximized job's normal place at the top of the screen comes back where
// it was, and a job that went full screen from maximized leaves full screen
// for that normal place.
TEST(MainWindowPlace, TheNormalPlaceAtTheTopComesBackExactly)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;
    QRect normal;
    {
        Job job(desktop, home);
        const Seen opened = job.window();
        ASSERT_FALSE(opened.id.isEmpty());
        desktop.resize(opened, QSize(900, 700));
        // The window goes where its frame's top is the screen's.
        desktop.move(opened, QPoint(300, opened.border.top()));
        const Seen seen = job.window(
            [&](const Seen &s) { return s.window.size() == QSize(900, 700) && s.frame() != opened.frame(); });
        ASSERT_FALSE(seen.id.isEmpty()) << "the window was not resized and moved";
        ASSERT_EQ(seen.frame().top(), 0) << "frame " << shown(seen.frame());
        normal = seen.window;
        desktop.setState(seen, kMaximize);
        ASSERT_FALSE(job.window([](const Seen &s) { return s.maximized; }).id.isEmpty());
        ASSERT_EQ(job.ok(), 0);
    }
    const auto isNormal = [](const Seen &s) { return !s.maximized && !s.fullScreen; };
    {
        Job job(desktop, home);
        Seen seen = job.window();
        ASSERT_FALSE(seen.id.isEmpty());
        EXPECT_TRUE(seen.maximized);
        desktop.setState(seen, kUnmaximize);
        seen = job.window(isNormal);
        ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
        EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
        desktop.setState(seen, kMaximize);
        seen = job.window([](const Seen &s) { return s.maximized; });
        ASSERT_FALSE(seen.id.isEmpty());
        desktop.setState(seen, kFullScreen);
        ASSERT_FALSE(job.window([](const Seen &s) { return s.fullScreen; }).id.isEmpty());
        ASSERT_EQ(job.ok(), 0);
    }
    Job job(desktop, home);
    Seen seen = job.window();
    ASSERT_FALSE(seen.id.isEmpty());
    EXPECT_TRUE(seen.fullScreen);
    desktop.setState(seen, kLeaveFullScreen);
    seen = job.window([](const Seen &s) { return !s.fullScreen; });
    ASSERT_FALSE(seen.id.isEmpty()) << "the window manager did not change the state";
    EXPECT_FALSE(seen.maximized);
    EXPECT_EQ(seen.window, normal) << "normal place and size " << shown(seen.window);
    ASSERT_EQ(job.ok(), 0);
}

// The start warning naming seven left-out timed-text files under a deep
// folder fits a small screen: its list, shown at once, scrolls and reads in
// the program's theme, its buttons are on the screen, and closing it lets the
// job go on.
TEST(MainWindowPlace, TheStartWarningFitsASmallScreen)
{
    Home home;
    QString deep = home.dir().path();
    for (const char *folder :
         {"timed-text-of-the-feature", "reels-delivered-by-the-subtitle-house", "second-delivery-after-the-review",
          "english-for-the-hearing-impaired", "closed-captions-and-open-subtitles",
          "version-three-approved-by-the-distributor", "checked-again-after-the-conform-of-the-last-reel",
          "kept-for-the-archive-of-the-release", "copied-from-the-delivery-drive-of-the-laboratory",
          "to-be-packaged-with-the-original-version", "second-territory-of-the-release-with-its-own-ratings",
          "burned-in-for-the-festival-screening-copies", "corrected-spelling-of-the-names-in-the-end-credits",
          "matched-to-the-final-picture-lock-of-the-editor", "exported-from-the-subtitle-authoring-tool-again"})
        deep += QLatin1Char('/') + QLatin1String(folder);
    QByteArray subs;
    for (int reel = 1; reel <= 7; ++reel) {
        subs += "<SUB>\n<FILE>" + QStringLiteral("%1/feature-reel-%2-subtitles.xml").arg(deep).arg(reel).toUtf8()
                + "</FILE>\n<POS>0</POS>\n<TYPE>Subtitle</TYPE>\n</SUB>\n";
    }
    home.setJob("<SUBS>\n" + subs + "</SUBS>\n");
    for (const QSize screen : {QSize(1024, 768), QSize(800, 600)}) {
        SCOPED_TRACE(shown(QRect(QPoint(), screen)));
        Desktop desktop(screen);
        START_DESKTOP(desktop);
        Job job(desktop, home, Boxes::Shown);
        const Seen box = job.window(nullptr, "Vantor");
        ASSERT_FALSE(box.id.isEmpty()) << "the warning was not shown";
        EXPECT_TRUE(desktop.screen().contains(box.frame())) << "frame " << shown(box.frame());
        // The list is shown at once, and reads: its text stands out from its
        // background as the box's own text does.
        const Look list = job.look("messageList");
        ASSERT_TRUE(list.found) << "the box shows no list";
        ASSERT_FALSE(list.pixels.isNull()) << "the list is not shown";
        const Inked drawn = inkOf(list.pixels);
        EXPECT_GE(contrast(drawn.ink, drawn.background), kReadable)
            << "text " << drawn.ink.name().toStdString() << " on " << drawn.background.name().toStdString();
        desktop.close(box);
        ASSERT_FALSE(job.window().id.isEmpty()) << "the window did not come after the warning";
        EXPECT_EQ(job.ok(), 0);
    }
}
