// The real program under a window manager, in its own theme, on a window
// too low for its pages: the mouse acts where it lands and the page stays
// where the user scrolled it; only the keyboard scrolls a page to the control
// it brings focus to.
#include "desktop_job.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>

namespace {

const QSize kScreen(1024, 768);
const QSize kLowWindow(760, 410);
// Enough notches of the wheel to scroll a page from one end to the other.
const int kWholePage = 20;
// Room below a field brought to the top of a page.
const int kRoom = 10;

// Where the wheel scrolls the page of `control`: at the page's left edge,
// beside the controls (over a list or a number, the wheel would change it).
QPoint besideTheControls(const Look &control)
{
    const int kIn = 3;
    return QPoint(control.view.left() + kIn, control.view.center().y());
}

// A job on a screen of 1024x768, its window made low enough for the Dcp page
// to scroll.
class MainWindowPointer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        START_DESKTOP(m_desktop);
        m_job = std::make_unique<Job>(m_desktop, m_home);
        m_window = m_job->window();
        ASSERT_FALSE(m_window.id.isEmpty()) << "the window was not shown";
        resize(kLowWindow);
    }

    // Makes the main window `size`, as a user drags its corner.
    void resize(const QSize &size)
    {
        m_desktop.resize(m_window, size);
        m_window = m_job->window([&size](const Seen &s) { return s.window.size() == size; });
        ASSERT_FALSE(m_window.id.isEmpty()) << "the window was not made " << shown(QRect(QPoint(), size));
    }

    Desktop m_desktop{kScreen};
    Home m_home;
    std::unique_ptr<Job> m_job;
    Seen m_window;
};

} // namespace

// The check box "Use the same name as the output folder." half hidden at the
// top of the Dcp page: a click on its part in view toggles it, and the page
// does not move under the mouse.
TEST_F(MainWindowPointer, AClickOnAControlHalfInViewActsOnIt)
{
    Look box = m_job->look("cbDefaultCplTitle");
    ASSERT_TRUE(box.found);
    ASSERT_GT(box.scrollMax, 0) << "the page does not scroll";
    // The window is made as much taller as leaves the page scrolling just
    // far enough to hide the upper half of the check box.
    const int inPage = box.whole.top() - box.view.top() + box.scroll;
    const int furthest = inPage + box.whole.height() / 2;
    ASSERT_NO_FATAL_FAILURE(resize(QSize(kLowWindow.width(), kLowWindow.height() + box.scrollMax - furthest)));
    m_desktop.wheel(besideTheControls(box), kWholePage);
    box = m_job->look("cbDefaultCplTitle", [](const Look &l) { return l.scroll > 0 && l.scroll == l.scrollMax; });
    ASSERT_EQ(box.scroll, furthest) << "the page did not scroll to its end";
    ASSERT_GT(box.shown.height(), 0);
    ASSERT_LT(box.shown.height(), box.whole.height()) << "the check box is not partly hidden";

    const bool wasChecked = box.checked;
    // On its text, in the part in view.
    m_desktop.click(QPoint(box.whole.left() + box.whole.height(), box.shown.center().y()));
    box = m_job->look("cbDefaultCplTitle", [wasChecked](const Look &l) { return l.checked != wasChecked; });
    EXPECT_NE(box.checked, wasChecked) << "the click did not toggle the check box";
    EXPECT_TRUE(box.focus);
    EXPECT_EQ(box.scroll, furthest) << "the page moved under the mouse";
    EXPECT_EQ(m_job->ok(), 0);
}

// A page scrolled away from its focused control stays so when another window
// takes the keyboard and gives it back; Tab then brings the next control into
// view.
TEST_F(MainWindowPointer, AReturnToTheWindowLeavesThePageWhereTheUserScrolledIt)
{
    Look issuer = m_job->look("leIssuer");
    ASSERT_TRUE(issuer.found);
    // The window is made as much taller as shows the field whole at the top
    // of the page, which still scrolls past it.
    const int bottomInPage = issuer.whole.bottom() - issuer.view.top() + issuer.scroll + 1;
    ASSERT_NO_FATAL_FAILURE(
        resize(QSize(kLowWindow.width(), kLowWindow.height() + bottomInPage + kRoom - issuer.view.height())));
    issuer = m_job->look("leIssuer");
    ASSERT_EQ(issuer.shown, issuer.whole) << "the field is not in view";
    ASSERT_GE(issuer.scrollMax, bottomInPage) << "the page does not scroll past the field";
    m_desktop.click(issuer.whole.center());
    issuer = m_job->look("leIssuer", [](const Look &l) { return l.focus; });
    ASSERT_TRUE(issuer.focus) << "the click gave the field no focus";
    m_desktop.wheel(besideTheControls(issuer), kWholePage);
    issuer = m_job->look("leIssuer", [](const Look &l) { return l.scroll > 0 && l.scroll == l.scrollMax; });
    ASSERT_GT(issuer.scroll, 0) << "the page did not scroll";
    ASSERT_TRUE(issuer.shown.isEmpty()) << "the field is still in view at " << shown(issuer.shown);
    const int scrolled = issuer.scroll;

    QProcess other;
    other.start("xmessage", {"-display", m_desktop.display(), "-center", "Another window"});
    ASSERT_TRUE(other.waitForStarted()) << "xmessage cannot be started (scripts/install-deps installs it)";
    const Seen another = m_job->window(nullptr, "xmessage");
    ASSERT_FALSE(another.id.isEmpty()) << "the other window was not shown";
    m_desktop.activate(another);
    issuer = m_job->look("leIssuer", [](const Look &l) { return !l.focus; });
    EXPECT_FALSE(issuer.focus) << "the other window did not take the keyboard";
    m_desktop.activate(m_window);
    issuer = m_job->look("leIssuer", [](const Look &l) { return l.focus; });
    EXPECT_TRUE(issuer.focus) << "the window did not get the keyboard back";
    EXPECT_EQ(issuer.scroll, scrolled) << "the page scrolled back";

    m_desktop.key("Tab");
    const Look creator = m_job->look("leCreator", [](const Look &l) { return l.focus; });
    EXPECT_TRUE(creator.focus) << "Tab did not go on to the next field";
    EXPECT_EQ(creator.shown, creator.whole) << "the field Tab reached is not in view";
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(m_job->ok(), 0);
}
