// The KDM settings page: the panel's defaults (a window from now in the
// machine's zone), the validity window (dates a record lacks included), the
// standard rule, filling and collecting the settings (time zones and numbers
// beyond the lists included) and the read-only view's rename question.
#include "certificates/dlgkdmmngrproperties.h"
#include "scoped_time_zone.h"

#include "app/base/dialogs.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class KdmSettingsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
    }
};

// The panel as the main window builds it.
std::unique_ptr<DlgKdmMngrProperties> panel()
{
    auto page = std::make_unique<DlgKdmMngrProperties>(nullptr, nullptr, QString(), QString(), QString());
    EXPECT_TRUE(page->tl_cert_smpte_selection->isHidden());
    page->set_standard_choices(false, false, false);
    return page;
}

TEST_F(KdmSettingsPage, PanelStartsWithAMonthOfSmpteValidity)
{
    const QDateTime before = QDateTime::currentDateTime();
    auto page = panel();
    EXPECT_TRUE(page->validity_ok);
    EXPECT_EQ(page->cb_cert_standard->currentText(), "Smpte");
    EXPECT_FALSE(page->tl_cert_smpte_selection->isHidden());
    EXPECT_FALSE(page->cb_cert_smpte_selection->isHidden());
    EXPECT_EQ(page->cb_audio_watermark_combo->currentText(), "Enable All Channels");
    EXPECT_TRUE(page->cb_audio_watermark_combo->isEnabled());
    EXPECT_TRUE(page->cb_video_watermark->isChecked());
    EXPECT_FALSE(page->le_annotation_text->isReadOnly());
    // The fields hold clock times, in Qt::UTC.
    const QDateTime start = page->dte_start_validity->dateTime();
    EXPECT_LE(qAbs(start.secsTo(QDateTime(before.date(), before.time(), Qt::UTC))), 60);
    EXPECT_EQ(page->dte_end_validity->dateTime().date(), start.date().addMonths(1));
    EXPECT_EQ(page->cb_timezone->count(), 38);
}

// A new window starts now, as a clock time of the zone the page shows: the
// list's item for the machine's UTC offset, an item of its own for an
// offset the list lacks, and UTC (with UTC's clock) for an offset that no
// item can name.
TEST_F(KdmSettingsPage, ANewWindowStartsNowInTheZoneOfTheMachine)
{
    const struct {
        const char *zone; // TZ
        const char *item;
        int offset; // seconds east of UTC the page's clock times are in
    } cases[] = {
        {"UTC", "GMT+00:00 London/Dublin", 0},
        {"Asia/Tokyo", "GMT+09:00 Tokyo, Seoul", 9 * 3600},
        {"Asia/Kathmandu", "GMT+05:45", (5 * 60 + 45) * 60},
        {"Etc/GMT-14", "GMT+14:00 Kiritimati Christmas Island", 14 * 3600},
        {"Etc/GMT+12", "GMT-12:00", -12 * 3600},
        {"XXX-14:30", "GMT+00:00 London/Dublin", 0},    // beyond fourteen hours
        {"XXX-05:30:15", "GMT+00:00 London/Dublin", 0}, // seconds past the minute
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        auto page = panel();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(page->cb_timezone->currentText().toStdString(), c.item);
        s_kdm_srv_struct collected;
        page->get_kdm_properties(&collected);
        const auto instant = [&c](const QDateTime &clock) {
            return QDateTime(clock.date(), clock.time(), Qt::OffsetFromUTC, c.offset);
        };
        const QDateTime start = instant(collected.props.startValidity);
        // The field keeps whole seconds.
        EXPECT_GE(start.secsTo(before), -1);
        EXPECT_LE(start.secsTo(after), 1);
        EXPECT_EQ(instant(collected.props.endValidity), start.addMonths(1));
        EXPECT_TRUE(page->validity_ok);
    }
}

TEST_F(KdmSettingsPage, ValidityFollowsBothDates)
{
    auto page = panel();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime clockNow(now.date(), now.time(), Qt::UTC); // the machine's clock, in its zone's item
    const QDateTime start = clockNow.addDays(1);
    page->dte_start_validity->setDateTime(start);
    struct Case {
        const char *what;
        QDateTime end;
        bool ok;
    } cases[] = {
        {"equal to the start", start, false},
        {"before the start", start.addDays(-1).addSecs(3600), false},
        {"before now", clockNow.addSecs(-60), false},
        {"after the start", start.addDays(7), true},
    };
    for (const Case &c : cases) {
        page->dte_end_validity->setDateTime(c.end);
        EXPECT_EQ(page->validity_ok, c.ok) << c.what;
    }
    // The start moved past the end fails as an end before the start does.
    page->dte_start_validity->setDateTime(start.addDays(8));
    EXPECT_FALSE(page->validity_ok);
    page->dte_start_validity->setDateTime(start);
    EXPECT_TRUE(page->validity_ok);
}

// The window's clock times are instants of the zone the page shows: the same
// end is past in a zone east of UTC and still to come west of it.
TEST_F(KdmSettingsPage, TheWindowIsJudgedInTheZoneThePageShows)
{
    auto page = panel();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto clock = [&now](int minutes) {
        const QDateTime t = now.addSecs(minutes * 60);
        return QDateTime(t.date(), t.time(), Qt::UTC);
    };
    page->cb_timezone->setCurrentIndex(page->timezone_item("+00:00"));
    page->dte_start_validity->setDateTime(clock(-60));
    page->dte_end_validity->setDateTime(clock(45)); // UTC's clock 45 minutes from now
    const struct {
        const char *zone;
        bool ok;
    } cases[] = {{"+01:00", false}, {"-01:00", true}, {"+09:00", false}, {"-08:00", true}, {"+00:00", true}};
    for (const auto &c : cases) {
        page->cb_timezone->setCurrentIndex(page->timezone_item(c.zone));
        EXPECT_EQ(page->validity_ok, c.ok) << c.zone;
    }
}

// A date the record lacks (empty or malformed in a task) is shown as the
// page's own window would have it, in the record's zone, to be edited from;
// the window stays refused until the user sets that date.
TEST_F(KdmSettingsPage, DateTheRecordLacksKeepsTheWindowRefused)
{
    const QDateTime start(QDate(2031, 3, 9), QTime(2, 30, 32), Qt::UTC); // clock times of "-05:00"
    const QDateTime end = start.addDays(7);
    for (const bool startLacking : {true, false}) {
        s_kdm_srv_struct record;
        record.props.timeZone = "-05:00";
        record.props.startValidity = startLacking ? QDateTime() : start;
        record.props.endValidity = startLacking ? end : QDateTime();
        auto page = panel();
        page->set_kdm_properties(&record);
        EXPECT_FALSE(page->validity_ok) << startLacking;
        bool startSaid = false;
        bool endSaid = false;
        EXPECT_TRUE(page->lackingDates(&startSaid, &endSaid));
        EXPECT_EQ(startSaid, startLacking);
        EXPECT_EQ(endSaid, !startLacking);
        // The start as a window made now in that zone, the end a month after
        // the start.
        const QDateTime nowThere = QDateTime::currentDateTimeUtc().addSecs(-5 * 3600);
        const QDateTime shownStart = page->dte_start_validity->dateTime();
        if (startLacking)
            EXPECT_LE(qAbs(shownStart.secsTo(QDateTime(nowThere.date(), nowThere.time(), Qt::UTC))), 60);
        else
            EXPECT_EQ(page->dte_end_validity->dateTime(), shownStart.addMonths(1));
        QDateTimeEdit *lacking = startLacking ? page->dte_start_validity : page->dte_end_validity;
        QDateTimeEdit *other = startLacking ? page->dte_end_validity : page->dte_start_validity;
        other->setDateTime(other->dateTime().addSecs(60)); // the other date does not mend it
        EXPECT_FALSE(page->validity_ok);
        lacking->setDateTime(startLacking ? start : end);
        EXPECT_TRUE(page->validity_ok) << startLacking;
        EXPECT_FALSE(page->lackingDates(nullptr, nullptr));
    }
}

// A record with the defaults, as a task's KDM settings without dates or zone
// give it, starts now: on UTC's clock, in UTC's item, whatever the
// machine's zone.
TEST_F(KdmSettingsPage, DefaultRecordStartsNowInUtc)
{
    const ScopedTimeZone tokyo("Asia/Tokyo");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1); // the field keeps whole seconds
    s_kdm_srv_struct record;
    record.init();
    auto page = panel();
    page->set_kdm_properties(&record);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(page->cb_timezone->currentText(), "GMT+00:00 London/Dublin");
    const QDateTime shown = page->dte_start_validity->dateTime();
    EXPECT_TRUE(shown >= before && shown <= after)
        << shown.toString(Qt::ISODate).toStdString() << " shown at " << after.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(page->dte_end_validity->dateTime(), shown.addMonths(1));
}

TEST_F(KdmSettingsPage, StandardRuleAndChoices)
{
    auto page = panel();
    page->cb_cert_standard->setCurrentIndex(0);
    EXPECT_FALSE(page->cb_audio_watermark_combo->isEnabled());
    EXPECT_EQ(page->cb_audio_watermark_combo->currentIndex(), 0);
    EXPECT_TRUE(page->cb_cert_smpte_selection->isHidden());
    page->cb_cert_standard->setCurrentIndex(1);
    EXPECT_TRUE(page->cb_audio_watermark_combo->isEnabled());
    EXPECT_EQ(page->cb_audio_watermark_combo->currentIndex(), 16);

    page->set_standard_choices(true, true, false);
    page->cb_cert_standard->setCurrentIndex(0);
    EXPECT_EQ(page->cb_cert_standard->currentIndex(), 1);

    auto interop = panel();
    interop->set_standard_choices(false, false, true);
    ASSERT_EQ(interop->cb_cert_standard->count(), 1);
    EXPECT_EQ(interop->cb_cert_standard->itemText(0), "Interop");

    // The form's own lists survive a second translation pass unchanged.
    interop->retranslateUi(interop.get());
    EXPECT_EQ(interop->cb_timezone->count(), 38);
    EXPECT_EQ(interop->cb_audio_watermark_combo->count(), 17);
}

TEST_F(KdmSettingsPage, SettingsRoundTripWithTimeZones)
{
    s_kdm_srv_struct record;
    record.kdmName = "feature.xml";
    record.props.label = "label";
    record.props.annotation = "note";
    record.props.startValidity = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);
    record.props.endValidity = QDateTime(QDate(2030, 2, 2), QTime(3, 4, 5), Qt::UTC);
    record.props.pictureWatermark = true;
    record.props.audioWatermark = 8;
    record.props.standard = 1;
    record.props.smpteCertSelection = 1;

    struct Case {
        const char *given;
        const char *collected;
    } cases[] = {
        {"+01:00", "+01:00"}, {"-09:30", "-09:30"}, {"+05:45", "+05:45"}, // not listed: kept as an item of its own
        {"-14:00", "-14:00"}, {"+13:59", "+13:59"}, {"", "+00:00"},       {"Europe/Paris", "+00:00"},
        {"+99:00", "+00:00"}, {"+14:59", "+00:00"}, {"+14:01", "+00:00"}, {"-15:00", "+00:00"},
        {"+05:60", "+00:00"},
    };
    for (const Case &c : cases) {
        auto page = panel();
        record.props.timeZone = c.given;
        page->set_kdm_properties(&record);
        s_kdm_srv_struct out;
        page->get_kdm_properties(&out);
        EXPECT_EQ(out.props.timeZone, c.collected) << c.given;
        EXPECT_EQ(out.props.label, "label");
        EXPECT_EQ(out.props.annotation, "note");
        EXPECT_EQ(out.props.startValidity, record.props.startValidity);
        EXPECT_EQ(out.props.endValidity, record.props.endValidity);
        EXPECT_TRUE(out.props.pictureWatermark);
        EXPECT_EQ(out.props.audioWatermark, 8);
        EXPECT_EQ(out.props.standard, 1);
        EXPECT_EQ(out.props.smpteCertSelection, 1);
        EXPECT_EQ(page->windowTitle(), "Properties of kdm feature");
    }
}

// Numbers no list item stands for are written back as they came until the
// user changes their list; a changed list gives its own index.
TEST_F(KdmSettingsPage, NumbersBeyondTheListsAreCarriedUntilChanged)
{
    s_kdm_srv_struct record;
    record.props.startValidity = QDateTime::currentDateTime().addDays(1);
    record.props.endValidity = QDateTime::currentDateTime().addDays(9);
    record.props.standard = 99;
    record.props.audioWatermark = 99;
    record.props.smpteCertSelection = -3;
    const auto collected = [](DlgKdmMngrProperties &page) {
        s_kdm_srv_struct out;
        page.get_kdm_properties(&out);
        return QList<qint32>{out.props.standard, out.props.audioWatermark, out.props.smpteCertSelection};
    };
    auto page = panel();
    page->set_kdm_properties(&record);
    EXPECT_EQ(collected(*page), QList<qint32>({99, 99, -3}));

    // A record within the lists leaves nothing behind of the one before.
    s_kdm_srv_struct plain = record;
    plain.props.standard = 1;
    plain.props.audioWatermark = 4;
    plain.props.smpteCertSelection = 0;
    page->set_kdm_properties(&plain);
    EXPECT_EQ(collected(*page), QList<qint32>({1, 4, 0}));

    page->set_kdm_properties(&record);
    page->cb_audio_watermark_combo->setCurrentIndex(5);
    page->cb_cert_smpte_selection->setCurrentIndex(0);
    EXPECT_EQ(collected(*page), QList<qint32>({99, 5, 0}));
    page->cb_cert_standard->setCurrentIndex(0); // Interop turns the audio mark off
    EXPECT_EQ(collected(*page), QList<qint32>({0, 0, 0}));
}

TEST_F(KdmSettingsPage, ReadOnlyViewAsksBeforeARename)
{
    s_kdm_srv_struct record;
    record.kdmName = "a.xml";
    record.props.standard = 0;
    record.props.pictureWatermark = false;
    DlgKdmMngrProperties view(nullptr, &record, "/kdms", "/certs", "/cpls");
    EXPECT_TRUE(view.le_annotation_text->isReadOnly());
    EXPECT_FALSE(view.cb_timezone->isEnabled());
    EXPECT_TRUE(view.cb_video_watermark->isHidden());
    EXPECT_TRUE(view.cb_cert_smpte_selection->isHidden());
    bool markShown = false;
    for (const QLabel *label : view.findChildren<QLabel *>())
        markShown = markShown || label->text() == "Video Disabled";
    EXPECT_TRUE(markShown);
    EXPECT_EQ(view.le_kdm_name->text(), "a");

    view.pbClose->click();
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_TRUE(Dialogs::requests().isEmpty());

    view.le_kdm_name->setText("b");
    Dialogs::queueIndex(0);
    view.pbClose->click();
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].text, "Kdm name a.xml has been changed to b.xml. Do you wish to apply ?");
    EXPECT_EQ(view.result(), QDialog::Accepted);

    // As a dialog of its own the view closes on Escape.
    view.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view.le_annotation_text, &escape);
    EXPECT_TRUE(view.isHidden());
}

} // namespace
