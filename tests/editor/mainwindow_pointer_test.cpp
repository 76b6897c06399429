// The real program under a window manager, in its own theme, on a window
// too low for its pages: the mouse acts where it lands and the page stays
// where the user scrolled it; only the keyboard scrolls a page to the control
// it brings focus to. The wheel scrolls the pages and edits only the field
// the user put in focus; a control the program hides or disables leaves the
// focus on its page, never on OK or on another button.
#include "colour_job.h"
#include "desktop_job.h"

#include "profiles/profile.h"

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

// The tool box's page buttons, top to bottom, and the name of each page.
const struct {
    const char *button;
    const char *page;
} kPages[] = {{"Dcp", "page_3"},
              {"Frame rate && dimensions", "page_2"},
              {"Video and audio codecs", "page"},
              {"Stereoscopic", "page_4"},
              {"Filters", "page_7"},
              {"Timed text", "page_5"},
              {"Kdm", "page_6"}};

QString pageButton(const char *text)
{
    return QStringLiteral("qt_toolbox_toolboxbutton:") + QLatin1String(text);
}

// A job on a screen of 1024x768, its window made low enough for the Dcp page
// to scroll.
class MainWindowPointer : public ::testing::Test
{
protected:
    // More of the job than its texts.
    virtual QByteArray jobMore() const { return QByteArray(); }
    virtual Boxes boxes() const { return Boxes::Answered; }

    void SetUp() override
    {
        START_DESKTOP(m_desktop);
        m_home.setJob(jobMore());
        m_job = std::make_unique<Job>(m_desktop, m_home, boxes());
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

    // Shows the page of that button, as a click on it does.
    void openPage(const char *button, const char *page)
    {
        const Look shown = m_job->look(pageButton(button));
        ASSERT_TRUE(shown.found) << "no page button " << button;
        m_desktop.click(shown.whole.center());
        ASSERT_TRUE(m_job->look(page).found) << "the page " << page << " was not shown";
    }

    // The widget of that name brought into view by the wheel beside the
    // controls of its page `page`, or of the area within the page that holds
    // it (the colour page's), as little as that takes: whole, or at least
    // half of its height where the steps of the wheel show no more of it.
    Look inView(const QString &name, const QString &page)
    {
        Look look = m_job->look(name);
        for (int i = 0; look.found && i < kWholePage && look.shown.height() < look.whole.height(); ++i) {
            if (i > 0 && look.shown.height() >= look.whole.height() / 2)
                break;
            const Look outer = m_job->look(page);
            const QRect seen = outer.view.intersected(look.view);
            const int notch = look.whole.top() < seen.top() ? -1 : 1;
            // The widget's own area, where the page shows it, scrolls first
            // while it hides the widget.
            const bool ownArea =
                look.view != outer.view && !seen.isEmpty()
                && (notch < 0 ? look.whole.top() < look.view.top() && look.scroll > 0
                              : look.whole.bottom() > look.view.bottom() && look.scroll < look.scrollMax);
            const QRect before = look.whole;
            m_desktop.wheel(ownArea ? QPoint(look.view.left() + 3, seen.center().y()) : besideTheControls(outer),
                            notch);
            look = m_job->look(name, [&before](const Look &l) { return l.whole != before; });
            if (look.whole == before)
                break;
        }
        return look;
    }

    // The certificate manager shown, the last tab of the Kdm page.
    void showCertificateManager()
    {
        ASSERT_NO_FATAL_FAILURE(openPage("Kdm", "page_6"));
        const Look tabs = inView("qt_tabwidget_tabbar", "page_6");
        ASSERT_EQ(tabs.shown, tabs.whole) << "the tabs cannot be brought into view";
        m_desktop.click(QPoint(tabs.whole.right() - tabs.whole.height() / 2, tabs.whole.center().y()));
        ASSERT_TRUE(m_job->look("pbRefresh").found) << "the certificate manager was not shown";
    }

    // The same, and its Refresh brought into view.
    void showRefresh(Look &refresh)
    {
        ASSERT_NO_FATAL_FAILURE(showCertificateManager());
        refresh = inView("pbRefresh", "page_6");
        ASSERT_EQ(refresh.shown, refresh.whole) << "Refresh cannot be brought into view";
    }

    Desktop m_desktop{kScreen};
    Home m_home;
    std::unique_ptr<Job> m_job;
    Seen m_window;
};

// The same with every page alive: encryption on (the KDM pages) and the
// colour filter on with a curve of its own for each channel and a matrix of
// its own (the colour page among the filters shows their fields, and a tab
// for each channel).
class MainWindowEveryPage : public MainWindowPointer
{
protected:
    QByteArray jobMore() const override
    {
        CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
        useEveryPage(profile);
        return profile.toXml(true).toUtf8();
    }
};

// The same with the program's message boxes shown to the user.
class MainWindowBoxesShown : public MainWindowEveryPage
{
protected:
    Boxes boxes() const override { return Boxes::Shown; }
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

// On every page, the wheel turned over each field the user has not chosen
// (combo boxes, spin boxes, date fields, sliders, tab bars; on the colour
// page within the filters as well, and on the certificate manager) scrolls
// the page under the pointer and leaves the field as it was. A field the
// user clicked takes the wheel.
TEST_F(MainWindowEveryPage, TheWheelScrollsEveryPageAndEditsOnlyTheFieldInFocus)
{
    // As wide as shows every field across, as low as makes the pages scroll.
    ASSERT_NO_FATAL_FAILURE(resize(QSize(kScreen.width() - 24, kLowWindow.height())));
    QStringList tried;
    // The fields of the page shown.
    const auto wheelOverFields = [this, &tried](const char *page) {
        for (const QString &name : m_job->fields(page)) {
            SCOPED_TRACE(name.toStdString());
            const Look before = inView(name, page);
            ASSERT_GE(before.shown.height(), before.whole.height() / 2) << "the field cannot be brought into view";
            ASSERT_EQ(before.shown.width(), before.whole.width()) << "the field is cut across";
            // A notch towards the end the page can still scroll to, if it
            // scrolls, and one back while the field is in view: a field at
            // one end of its values (a tab bar on its first tab) would not
            // change the one way.
            const Look outer = m_job->look(page);
            const bool scrolls = outer.scrollMax > 0;
            const int towards = outer.scroll < outer.scrollMax ? 1 : -1;
            Look last = before;
            for (const int notch : {towards, -towards}) {
                if (last.shown.isEmpty())
                    break;
                m_desktop.wheel(last.shown.center(), notch);
                const Look after =
                    m_job->look(name, [&last, scrolls](const Look &l) { return !scrolls || l.whole != last.whole; });
                if (scrolls) {
                    EXPECT_NE(after.whole, last.whole) << "the page did not scroll";
                }
                ASSERT_EQ(after.value.toStdString(), before.value.toStdString()) << "the wheel changed the field";
                EXPECT_FALSE(after.focus) << "the wheel gave the field focus";
                last = after;
            }
            tried << name;
        }
    };
    for (const auto &page : kPages) {
        SCOPED_TRACE(page.button);
        ASSERT_NO_FATAL_FAILURE(openPage(page.button, page.page));
        ASSERT_NO_FATAL_FAILURE(wheelOverFields(page.page));
    }

    // "End of Validity", clicked on its day, takes the wheel.
    Look end = inView("dte_end_validity", "page_6");
    ASSERT_GE(end.shown.height(), end.whole.height() / 2) << "the field cannot be brought into view";
    m_desktop.click(QPoint(end.shown.left() + end.shown.height() / 2, end.shown.center().y()));
    end = m_job->look("dte_end_validity", [](const Look &l) { return l.focus; });
    ASSERT_TRUE(end.focus) << "the click gave the date field no focus";
    const QString chosen = end.value;
    m_desktop.wheel(end.shown.center(), 1);
    end = m_job->look("dte_end_validity", [&chosen](const Look &l) { return l.value != chosen; });
    EXPECT_NE(end.value.toStdString(), chosen.toStdString()) << "the focused field did not take the wheel";

    {
        SCOPED_TRACE("Certificate Manager");
        ASSERT_NO_FATAL_FAILURE(showCertificateManager());
        ASSERT_NO_FATAL_FAILURE(wheelOverFields("page_6"));
    }
    // Fields of each kind on the pages, the colour page's and the KDM
    // settings' among them, and the tab bars: the filters', the Kdm page's.
    for (const char *name :
         {"cbMXFpackaging", "cbFps", "sbWidth", "sbBitRateHD", "comboBox", "dsb22", "slider_gamma", "dsbGain",
          "cbTimedText", "dte_start_validity", "dte_end_validity", "cb_timezone",
          "gbDefaultFilter/tabWidget/qt_tabwidget_tabbar", "tabWidget_kdm_generate/qt_tabwidget_tabbar"})
        EXPECT_TRUE(tried.contains(name)) << name << " was not tried: " << tried.join(' ').toStdString();
    // The tab bar first shown of each page by its own name: the colour
    // page's LUT tabs, the Kdm page's tabs and the certificate manager's
    // Servers and Projectors.
    EXPECT_EQ(tried.count("qt_tabwidget_tabbar"), 3) << tried.join(' ').toStdString();
}

// A click on another page's button hides the page that held the focus; a
// refresh of the certificate database disables its own button while it
// runs. The focus stays on the page the user works on (the page shown, the
// certificate manager) and nothing scrolls: neither OK nor a button further
// on has it.
TEST_F(MainWindowEveryPage, AControlTheProgramTakesAwayLeavesTheFocusOnItsPage)
{
    const Look issuer = inView("leIssuer", "page_3");
    ASSERT_EQ(issuer.shown, issuer.whole) << "the field cannot be brought into view";
    m_desktop.click(issuer.shown.center());
    ASSERT_TRUE(m_job->look("leIssuer", [](const Look &l) { return l.focus; }).focus);
    ASSERT_NO_FATAL_FAILURE(openPage("Frame rate && dimensions", "page_2"));
    const Look shown = m_job->look("page_2", [](const Look &l) { return l.holds; });
    EXPECT_TRUE(shown.holds) << "the page shown has not the focus";
    EXPECT_EQ(shown.scroll, 0) << "the page shown was scrolled";
    EXPECT_FALSE(m_job->look("pbOk").focus) << "OK took the focus";

    // Refresh brought into view, the window then made as narrow as cuts Add,
    // the next button, at the right edge of the page's view: Qt would
    // scroll the page to a control it gives the focus to.
    Look refresh;
    ASSERT_NO_FATAL_FAILURE(showRefresh(refresh));
    const Look add = m_job->look("pbAdd");
    ASSERT_NO_FATAL_FAILURE(
        resize(QSize(m_window.window.width() - (add.view.right() - add.whole.center().x()), kLowWindow.height())));
    refresh = m_job->look("pbRefresh");
    ASSERT_EQ(refresh.shown, refresh.whole) << "Refresh is not in view";
    ASSERT_LT(m_job->look("pbAdd").shown.width(), add.whole.width()) << "Add is not cut";
    m_desktop.click(refresh.shown.center());
    const Look page = m_job->look("DlgServerCert", [](const Look &l) { return l.holds; });
    EXPECT_TRUE(page.holds) << "the certificate manager has not the focus";
    EXPECT_EQ(m_job->look("pbRefresh").whole, refresh.whole) << "the page scrolled";
    for (const char *other : {"pbAdd", "pbRemove", "pbRename", "pbProperties", "pbOk"})
        EXPECT_FALSE(m_job->look(other).focus) << other << " took the focus";
    // Its work done, Refresh has the focus back.
    EXPECT_TRUE(m_job->look("pbRefresh", [](const Look &l) { return l.focus; }).focus)
        << "Refresh did not have the focus back";
}

// Refresh asks first, in a box of its own, whether the database is at rest.
// Asked by a click or by Space on Refresh, and answered with the keyboard,
// the work leaves the focus on Refresh, where the user left it, and the
// page where it was.
TEST_F(MainWindowBoxesShown, ARefreshAnsweredWithTheKeyboardGivesTheFocusBackToRefresh)
{
    Look refresh;
    ASSERT_NO_FATAL_FAILURE(showRefresh(refresh));
    // The box answered with Escape (its default is Cancel).
    const auto answered = [this, &refresh] {
        ASSERT_FALSE(m_job->window(nullptr, QStringLiteral("Vantor")).id.isEmpty()) << "Refresh asked nothing";
        m_desktop.key(QStringLiteral("Escape"));
        const Look back = m_job->look("pbRefresh", [](const Look &l) { return l.focus; });
        EXPECT_TRUE(back.focus) << "Refresh did not have the focus back";
        EXPECT_EQ(back.whole, refresh.whole) << "the page scrolled";
    };
    {
        SCOPED_TRACE("a click on Refresh");
        m_desktop.click(refresh.shown.center());
        ASSERT_NO_FATAL_FAILURE(answered());
    }
    SCOPED_TRACE("Space on Refresh");
    m_desktop.key(QStringLiteral("space"));
    ASSERT_NO_FATAL_FAILURE(answered());
}
