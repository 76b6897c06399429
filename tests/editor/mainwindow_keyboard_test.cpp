// The real program under a window manager, used with the keyboard alone:
// Tab reaches the tool box's page buttons and Space opens a page, Ctrl+Tab
// and Ctrl+PgDown open the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one
// before, and Tab reaches the fields of the page shown. A whole job is done
// so, a field changed on every page, and OK pressed with Space.
#include "colour_job.h"
#include "desktop_job.h"

#include "editor/task.h"
#include "profiles/profile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <memory>

namespace {

// More Tab stops than the window has on any page, the colour page's
// included.
const int kMostStops = 120;
// The step of a matrix cell.
const double kStep = 0.01;
// Rounds of keys a walk round the window is given (a date field takes Tab
// from one of its parts to the next before it hands it on).
const int kWalkRounds = 8;

QString pageButton(const char *text)
{
    return QStringLiteral("qt_toolbox_toolboxbutton:") + QLatin1String(text);
}

// A job with every page alive: encryption on (the KDM pages) and the
// colour filter on with a curve for each channel and a matrix of its own.
class MainWindowKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        START_DESKTOP(m_desktop);
        CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
        useEveryPage(profile);
        m_cell = profile.color.matrix[2][2];
        m_home.setJob(profile.toXml(true).toUtf8());
        m_job = std::make_unique<Job>(m_desktop, m_home);
        const Seen window = m_job->window();
        ASSERT_FALSE(window.id.isEmpty()) << "the window was not shown";
        ASSERT_EQ(m_desktop.activeWindow(), window.id) << "the window has not the keyboard";
    }

    // Presses `key` until the widget of that name has the focus; false when
    // the focus went round the window without coming to it.
    bool reach(const QString &name, const QString &key = QStringLiteral("Tab"))
    {
        for (int i = 0; i < kMostStops; ++i) {
            if (m_job->look(name).focus)
                return true;
            m_desktop.key(key);
        }
        return false;
    }

    // Presses `key` until the focus is back on `start`: the widgets that
    // took the focus on the way, `start` last; the way so far when it did
    // not come back. A key moves the focus one stop at most, so the keys
    // go a round at a time, as many as stops are left.
    QStringList walk(const QString &start, const char *key, int stops)
    {
        QStringList way;
        m_job->focuses();
        for (int round = 0; round < kWalkRounds && way.size() < stops && (way.isEmpty() || way.last() != start);
             ++round) {
            m_desktop.key(QLatin1String(key), qMax(1, stops - int(way.size())));
            way += m_job->focuses();
        }
        return way;
    }

    // Walks the window from the control in focus round with Tab and round
    // with Shift+Tab: each time every control once, in the order the screen
    // shows them, and back.
    void walkBothWays(const char *where)
    {
        SCOPED_TRACE(where);
        const QStringList stops = m_job->stops();
        ASSERT_GE(stops.size(), 2);
        // The test's own order has them last: they are at the window's foot.
        ASSERT_EQ(stops.mid(stops.size() - 2).join(' ').toStdString(), "pbOk pbCancel");
        const QString start = m_job->focus();
        const int at = stops.indexOf(start);
        ASSERT_GE(at, 0) << start.toStdString() << " has the focus, no control";
        const QStringList forward = stops.mid(at + 1) + stops.mid(0, at + 1);
        QStringList reversed = stops;
        std::reverse(reversed.begin(), reversed.end());
        const int back = int(stops.size()) - at;
        const QStringList backward = reversed.mid(back) + reversed.mid(0, back);
        EXPECT_EQ(walk(start, "Tab", stops.size()).join(" > ").toStdString(), forward.join(" > ").toStdString());
        EXPECT_EQ(walk(start, "shift+Tab", stops.size()).join(" > ").toStdString(), backward.join(" > ").toStdString());
    }

    // Whether the tool box shows the page of that title, once the keys sent
    // are taken.
    bool shown(const char *title)
    {
        const QString page = QLatin1String(title);
        return m_job->look("toolBox", [&page](const Look &l) { return l.value == page; }).value == page;
    }

    Desktop m_desktop;
    Home m_home;
    // The job's last matrix cell.
    float m_cell = 0;
    std::unique_ptr<Job> m_job;
};

} // namespace

TEST_F(MainWindowKeyboard, AJobIsDoneOnEveryPageWithTheKeyboardAlone)
{
    // From the first page back to the last and on again to the first.
    ASSERT_TRUE(shown("Dcp"));
    m_desktop.key("ctrl+Prior");
    ASSERT_TRUE(shown("Kdm")) << "Ctrl+PgUp did not open the last page";
    m_desktop.key("ctrl+Tab");
    ASSERT_TRUE(shown("Dcp")) << "Ctrl+Tab did not open the first page";

    // Dcp: the issuer typed anew.
    ASSERT_TRUE(reach("leIssuer"));
    m_desktop.key("ctrl+a");
    m_desktop.type("Keys");

    // Frame rate and dimensions: the rate chosen by its first digits.
    m_desktop.key("ctrl+Next");
    ASSERT_TRUE(shown("Frame rate && dimensions")) << "Ctrl+PgDown did not open the next page";
    ASSERT_TRUE(reach("cbFps"));
    m_desktop.type("24");
    EXPECT_EQ(m_job->look("cbFps", [](const Look &l) { return l.value == "24"; }).value.toStdString(), "24");

    // Codecs: the bit rate a step down. (Ctrl+PgDown would page the list of
    // rates, as in any field that pages.)
    m_desktop.key("ctrl+Tab");
    ASSERT_TRUE(shown("Video and audio codecs")) << "Ctrl+Tab did not open the next page";
    ASSERT_TRUE(reach("sbBitRateHD"));
    const int bitRate = m_job->look("sbBitRateHD").value.toInt();
    m_desktop.key("Down");
    EXPECT_EQ(m_job->look("sbBitRateHD", [bitRate](const Look &l) { return l.value.toInt() != bitRate; }).value,
              QString::number(bitRate - 1));

    // Stereoscopic, by its page button: the box ticked.
    ASSERT_TRUE(reach(pageButton("Stereoscopic"))) << "Tab does not reach the page buttons";
    m_desktop.key("space");
    ASSERT_TRUE(shown("Stereoscopic")) << "Space on a page button did not open its page";
    EXPECT_TRUE(m_job->look(pageButton("Stereoscopic")).focus) << "the page button lost the focus";
    ASSERT_TRUE(reach("cbStereoscopic"));
    m_desktop.key("space");
    EXPECT_TRUE(m_job->look("cbStereoscopic", [](const Look &l) { return l.checked; }).checked);

    // Filters: the colour page's last matrix cell a step up, then the
    // colour page's channel tabs, a tab widget within the page, with
    // Ctrl+Tab of their own.
    m_desktop.key("ctrl+Tab");
    ASSERT_TRUE(shown("Filters"));
    ASSERT_TRUE(reach("dsb22"));
    const QString cell = m_job->look("dsb22").value;
    m_desktop.key("Up");
    const QString stepped = m_job->look("dsb22", [&cell](const Look &l) { return l.value != cell; }).value;
    EXPECT_NE(stepped.toStdString(), cell.toStdString());

    // Timed text, the page before the last, from the last: captions
    // chosen.
    m_desktop.key("ctrl+Tab");
    m_desktop.key("ctrl+Tab");
    ASSERT_TRUE(shown("Kdm"));
    m_desktop.key("ctrl+shift+Tab");
    ASSERT_TRUE(shown("Timed text")) << "Ctrl+Shift+Tab did not open the page before";
    ASSERT_TRUE(reach("cbTimedText"));
    const QString timedText = m_job->look("cbTimedText").value;
    m_desktop.key("Down");
    EXPECT_NE(
        m_job->look("cbTimedText", [&timedText](const Look &l) { return l.value != timedText; }).value.toStdString(),
        timedText.toStdString());

    // Kdm: the next zone, then the certificate manager, its tab reached
    // with Ctrl+Tab within the page's tabs.
    m_desktop.key("ctrl+Tab");
    ASSERT_TRUE(shown("Kdm"));
    ASSERT_TRUE(reach("cb_timezone"));
    const QString zone = m_job->look("cb_timezone").value;
    m_desktop.key("Down");
    const QString nextZone = m_job->look("cb_timezone", [&zone](const Look &l) { return l.value != zone; }).value;
    EXPECT_NE(nextZone.toStdString(), zone.toStdString());
    m_desktop.key("ctrl+Tab");
    EXPECT_TRUE(m_job->look("pbRefresh").found) << "the certificate manager was not shown";

    // Back on the first page, by its button: the content not encrypted
    // after all (no recipient is chosen), and OK, with Space.
    ASSERT_TRUE(reach(pageButton("Dcp")));
    m_desktop.key("space");
    ASSERT_TRUE(shown("Dcp"));
    ASSERT_TRUE(reach("cbEncryp"));
    m_desktop.key("space");
    EXPECT_FALSE(m_job->look("cbEncryp", [](const Look &l) { return !l.checked; }).checked);
    ASSERT_TRUE(reach("pbOk"));
    m_desktop.key("space");
    ASSERT_EQ(m_job->ended(), 0);

    QFile file(m_home.dir().file("task.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray task = file.readAll();
    CTask written("DCP/ZEP", "Compressor");
    ASSERT_TRUE(written.load(m_home.dir().file("task.xml"), true)) << task.toStdString();
    EXPECT_EQ(written.issuer.toStdString(), "Keys");
    EXPECT_EQ(written.profile->frame_rate.toStdString(), "24");
    EXPECT_EQ(written.profile->hd_bitrate, bitRate - 1);
    EXPECT_TRUE(written.profile->stereoscopic);
    EXPECT_NEAR(written.profile->color.matrix[2][2] - m_cell, kStep, kStep / 100);
    EXPECT_FALSE(written.profile->mxf_encrypt_content);
}

// Tab goes through the window as the screen shows it, on every page and
// tab: a page's controls after its button and before the next page's
// button, OK and Cancel last, Shift+Tab the other way. A page opened by its
// keys from a control inside the page left has the focus on a control the
// screen shows: its button, or the tab bar of the tabs switched.
TEST_F(MainWindowKeyboard, TabGoesThroughTheWindowAsTheScreenShowsIt)
{
    ASSERT_TRUE(shown("Dcp"));
    // The window opens with no control in focus: Tab goes to the first.
    const QStringList stops = m_job->stops();
    ASSERT_FALSE(stops.isEmpty());
    m_desktop.key("Tab");
    ASSERT_EQ(m_job->focus().toStdString(), stops.first().toStdString());

    ASSERT_TRUE(reach("leIssuer"));
    m_desktop.key("ctrl+Next");
    ASSERT_TRUE(shown("Frame rate && dimensions"));
    EXPECT_TRUE(m_job->look(pageButton("Frame rate && dimensions"), [](const Look &l) { return l.focus; }).focus)
        << m_job->focus().toStdString() << " has the focus";
    m_desktop.key("ctrl+Prior");
    ASSERT_TRUE(shown("Dcp"));
    ASSERT_TRUE(reach(pageButton("Dcp")));

    walkBothWays("Dcp");
    for (const char *page :
         {"Frame rate && dimensions", "Video and audio codecs", "Stereoscopic", "Filters", "Timed text", "Kdm"}) {
        m_desktop.key("ctrl+Next");
        ASSERT_TRUE(shown(page));
        ASSERT_TRUE(m_job->look(pageButton(page), [](const Look &l) { return l.focus; }).focus) << page;
        walkBothWays(page);
    }

    // The KDM settings, then the certificate manager, opened from a field of
    // the settings.
    ASSERT_TRUE(reach("cb_timezone"));
    m_desktop.key("ctrl+Next");
    ASSERT_TRUE(m_job->look("pbRefresh").found) << "the certificate manager was not shown";
    EXPECT_TRUE(m_job->look("tabWidget_kdm_generate/qt_tabwidget_tabbar", [](const Look &l) { return l.focus; }).focus)
        << m_job->focus().toStdString() << " has the focus";
    walkBothWays("Certificate Manager");
}
