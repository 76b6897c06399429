// Editing a job in the form: which controls follow the codec, packaging,
// encryption and timed-text choices, the device-dependent lists, the
// timed-text rows and the job description.
#include "cert_db_fixture.h"
#include "mainwindow_fixture.h"

#include "certificates/dlgservercert.h"

#include "profiles/profile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBox>

namespace {

// Fixture for the form tests. Each test gets a window started with no source and with task.xml in
// the test folder as its task file. The helpers drive the form's widgets by object name, the way a
// user's actions would.
class Editing : public MainWindowTest
{
protected:
    // Runs the base fixture's setup first. If start() fails, the ASSERT ends SetUp and gtest skips
    // the test body.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    }

    // Short form of child<T> on the window, used by every test below. The lookup is by object
    // name.
    template <class T>
    T *w(const char *name)
    {
        return child<T>(window.get(), name);
    }

    // What the user's choice in a list does: select, then the activated signals.
    void choose(const char *list, const QString &text)
    {
        QComboBox *combo = w<QComboBox>(list);
        // findText gives -1 when the list has no such item. The ASSERT then returns from choose
        // only, so the calling test carries on with a failure already recorded.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // setCurrentIndex does not emit activated, which Qt sends only for user interaction. Both
        // overloads are therefore raised by hand so that every slot the form binds runs.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        // The text form of the signal, as the form's slots are bound to it.
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(QString, text));
    }

    // setChecked emits toggled but not clicked. Slots bound to clicked would never run without the
    // explicit emit.
    void tick(const char *box, bool on)
    {
        w<QAbstractButton>(box)->setChecked(on);
        emit w<QAbstractButton>(box)->clicked(on);
    }

    // Uses isHidden rather than isVisible. The window is never shown here, so isVisible would be
    // false for every child whatever the form decided.
    bool shown(const char *name) { return !w<QWidget>(name)->isHidden(); }

    // Hands a new entry to the task's timed-text slot, replacing whatever that slot held. No
    // widget is refreshed until showTask runs.
    void putEntry(int slot, const char *type, const QString &file)
    {
        auto *entry = new s_timed_text_struct;
        entry->type = type;
        entry->file = file;
        window->task->timedText[slot].reset(entry);
    }
};

// Checks the defaults of a fresh job: ten MXF categories, 24 fps, the HD bit rate and resolution
// controls, and seven pages. Ticking encryption then hides cbPleaseCheck and enables the KDM tab.
TEST_F(Editing, DefaultJobShowsOutputFolderTitleAndJpeg2000Controls)
{
    EXPECT_TRUE(w<QAbstractButton>("cbDefaultCplTitle")->isChecked());
    EXPECT_FALSE(w<QLineEdit>("leCplTitle")->isEnabled());
    EXPECT_FALSE(w<QWidget>("pbEditWithDcnc")->isEnabled());
    EXPECT_EQ(w<QComboBox>("cbDefaultMxfCategory")->count(), 10);
    EXPECT_EQ(w<QComboBox>("cbFps")->currentText(), "24");
    EXPECT_TRUE(shown("cbForceResolutionMode"));
    EXPECT_TRUE(shown("sbBitRateHD"));
    EXPECT_FALSE(shown("sbBitRateSD"));
    EXPECT_FALSE(shown("cbGop"));
    EXPECT_TRUE(shown("cbPleaseCheck"));
    EXPECT_FALSE(w<QWidget>("tabWidget_kdm_generate")->isEnabled());
    EXPECT_EQ(w<QToolBox>("toolBox")->count(), 7);

    tick("cbEncryp", true);
    EXPECT_FALSE(shown("cbPleaseCheck"));
    EXPECT_TRUE(w<QWidget>("tabWidget_kdm_generate")->isEnabled());
}

// H264 fixes the GOP and the chroma. It moves the HD bit rate to 10..50 in steps of 5, set at 50,
// and hides both bit-rate fields and the resolution presets.
TEST_F(Editing, ChoosingH264SetsItsGopChromaAndBitRates)
{
    choose("cbFormat", "H264 FOR DCINEMA");
    EXPECT_EQ(w<QComboBox>("cbGop")->currentText(), "Single Pass Closed GOP");
    EXPECT_EQ(w<QComboBox>("cbChroma")->currentIndex(), 0);
    EXPECT_FALSE(w<QWidget>("cbChroma")->isEnabled());
    QSpinBox *hd = w<QSpinBox>("sbBitRateHD");
    EXPECT_EQ(hd->minimum(), 10);
    EXPECT_EQ(hd->maximum(), 50);
    EXPECT_EQ(hd->singleStep(), 5);
    EXPECT_EQ(hd->value(), 50);
    EXPECT_EQ(w<QSpinBox>("sbBitRateSD")->value(), 10);
    EXPECT_FALSE(shown("sbBitRateHD"));
    EXPECT_FALSE(shown("sbBitRateSD"));
    EXPECT_FALSE(shown("cbForceResolutionMode"));

    // Smpte is not offered with this codec: back to Interop and its one item.
    choose("cbMXFpackaging", "Smpte");
    // Choosing Smpte with H264 falls back to index 0, and the audio configuration list shrinks to
    // the single ISDCF item.
    EXPECT_EQ(w<QComboBox>("cbMXFpackaging")->currentIndex(), 0);
    EXPECT_EQ(w<QComboBox>("cbMXFAudioConfig")->count(), 1);
    EXPECT_EQ(w<QComboBox>("cbMXFAudioConfig")->itemText(0), "ISDCF");
}

// Smpte offers nine audio configurations, each with a channel list as its tooltip. Switching to
// MPEG2 resets packaging to index 0 and brings back the GOP and chroma controls.
TEST_F(Editing, SmptePackagingOffersNineAudioConfigurationsAndMpeg2SwitchesBack)
{
    choose("cbMXFpackaging", "Smpte");
    QComboBox *configs = w<QComboBox>("cbMXFAudioConfig");
    ASSERT_EQ(configs->count(), 9);
    EXPECT_EQ(configs->itemText(8), "Config D5");
    EXPECT_EQ(configs->itemData(4, Qt::ToolTipRole).toString(), "L, R, C, LFE, Ls, Rs, Rls, Rrs, HI, VI-N");

    choose("cbFormat", "MPEG2 FOR DCINEMA");
    EXPECT_EQ(w<QComboBox>("cbMXFpackaging")->currentIndex(), 0);
    EXPECT_TRUE(shown("cbGop"));
    EXPECT_TRUE(w<QWidget>("cbChroma")->isEnabled());
}

TEST_F(Editing, ResolutionPresetsAndTypedSizes)
{
    // A preset fills both sizes and locks the width field. Editing the width afterwards puts the
    // list back at index 0 and unlocks the field.
    choose("cbForceResolutionMode", "2048x858 2K Scope");
    EXPECT_EQ(w<QSpinBox>("sbWidth")->value(), 2048);
    EXPECT_EQ(w<QSpinBox>("sbHeight")->value(), 858);
    EXPECT_EQ(w<QComboBox>("cbForceResolutionMode")->currentIndex(), 3);
    EXPECT_FALSE(w<QWidget>("sbWidth")->isEnabled());

    w<QSpinBox>("sbWidth")->setValue(1990); // typed by the user
    EXPECT_EQ(w<QComboBox>("cbForceResolutionMode")->currentIndex(), 0);
    EXPECT_TRUE(w<QWidget>("sbWidth")->isEnabled());
}

// collectSettings copies the widgets into the profile. At 24 fps stereoscopic, a typed 400 is
// stored as 250. At 48 fps the same 400 is kept, and it is also kept when stereoscopy is off at 24
// fps.
TEST_F(Editing, StereoscopyCapsTheHdBitRateAtLowFrameRates)
{
    w<QSpinBox>("sbBitRateHD")->setValue(400);
    tick("cbStereoscopic", true);
    window->collectSettings();
    EXPECT_EQ(window->task->profile->hd_bitrate, 250);

    w<QSpinBox>("sbBitRateHD")->setValue(400);
    choose("cbFps", "48");
    window->collectSettings();
    EXPECT_EQ(window->task->profile->hd_bitrate, 400);

    choose("cbFps", "24");
    tick("cbStereoscopic", false);
    window->collectSettings();
    EXPECT_EQ(window->task->profile->hd_bitrate, 400);
}

TEST_F(Editing, ShownTaskFollowsPackagingTwoAndTheLastTimedTextSlot)
{
    choose("cbMXFpackaging", "Smpte");
    // Set after choosing Smpte: a profile value of 2 is shown as list index 1 when the task is
    // shown again.
    window->task->profile->mxf_packaging_format = 2;
    putEntry(0, "Subtitle", "/subs/main.xml");
    putEntry(3, "Caption", "/subs/cap3.xml");
    window->showTask();
    EXPECT_EQ(w<QComboBox>("cbMXFpackaging")->currentIndex(), 1); // kept
    EXPECT_EQ(w<QComboBox>("cbMXFAudioConfig")->count(), 9);
    // With a subtitle in slot 0 and a caption in slot 3, the list shows the caption kind. The
    // subtitle field stays filled though hidden.
    EXPECT_EQ(w<QComboBox>("cbTimedText")->currentIndex(), 1);
    EXPECT_FALSE(shown("leSubtitle"));
    EXPECT_TRUE(shown("leCaption_3"));
    EXPECT_EQ(w<QLineEdit>("leSubtitle")->text(), "/subs/main.xml");
    EXPECT_EQ(w<QLineEdit>("leCaption_3")->text(), "/subs/cap3.xml");
}

TEST_F(Editing, TimedTextRowsLoadRefuseAndClear)
{
    // A well-formed DCSubtitle document whose Language element, French, is read into the entry the
    // browse creates.
    const QString good =
        dir.write("subs/good.xml", "<DCSubtitle Version=\"1.0\"><SubtitleID>4a8e2b1c-0d3f-4e5a-9b6c-7d8e9f0a1b2c"
                                   "</SubtitleID><MovieTitle>Good</MovieTitle><Language>French</Language>"
                                   "<Font><Subtitle SpotNumber=\"1\" TimeIn=\"00:00:01:000\" "
                                   "TimeOut=\"00:00:02:000\"><Text>Bonjour</Text></Subtitle></Font></DCSubtitle>");
    const QString bad = dir.write("subs/bad.xml", "<DCSubtitle><Unclosed></DCSubtitle>");
    // Selecting Caption first makes the loaded entry's type Caption.
    choose("cbTimedText", "Caption");

    // The queued path answers the next file dialog the window opens.
    Dialogs::queueText(good);
    window->browseTimedTextFile(w<QLineEdit>("leCaption_4"), 4);
    ASSERT_NE(window->task->timedText[4], nullptr);
    EXPECT_EQ(window->task->timedText[4]->type, "Caption");
    EXPECT_EQ(window->task->timedText[4]->language, "French");
    EXPECT_EQ(w<QLineEdit>("leCaption_4")->text(), good);
    EXPECT_EQ(window->lastSubtitleFile(), good);

    Dialogs::clearRequests();
    Dialogs::queueText(bad);
    window->browseTimedTextFile(w<QLineEdit>("leCaption_4"), 4);
    // The second browse's dialog starts at the previously loaded file. The parse failure then
    // leaves slot 4 holding the good file.
    ASSERT_EQ(Dialogs::requests().size(), 2); // the file dialog (starting at the last file), then the refusal
    EXPECT_EQ(Dialogs::requests()[0].text, good);
    EXPECT_EQ(Dialogs::requests()[1].kind, Dialogs::Critical);
    EXPECT_EQ(Dialogs::requests()[1].title, "Vantor");
    EXPECT_TRUE(Dialogs::requests()[1].text.startsWith("Error: Unable to parse xml file " + bad));
    EXPECT_EQ(window->task->timedText[4]->file, good);

    // With no answer queued the dialog counts as cancelled, and the entry is left unchanged.
    window->browseTimedTextFile(w<QLineEdit>("leCaption_4"), 4); // cancelled: no answer queued
    EXPECT_EQ(window->task->timedText[4]->file, good);

    // Clearing empties slot 4 and its field but keeps the remembered last file.
    w<QAbstractButton>("pbClearCaption_4")->click();
    EXPECT_EQ(window->task->timedText[4], nullptr);
    EXPECT_TRUE(w<QLineEdit>("leCaption_4")->text().isEmpty());
    EXPECT_EQ(window->lastSubtitleFile(), good);
}

TEST_F(Editing, DescriptionListsTimedTextAndRecipientsAsPlainText)
{
    putEntry(0, "Subtitle", "/subs/main.xml");
    putEntry(1, "Caption", "/subs/cap1.xml");
    putEntry(2, "Caption", "/subs/cap2.xml");
    // Writes a certificate index with two servers and one projector. The server-certificate dialog
    // is then pointed at it, so that showTask can tick the task's recipients in its tree.
    ASSERT_TRUE(
        writeCertificateIndex(g_settings.getCertsFolder(),
                              {certificateEntry("Aurora 1", "a1.pem", "Aurora 1/a1.pem", kServerEntry),
                               certificateEntry("Aurora 2", "a2.pem", "Aurora 2/a2.pem", kServerEntry),
                               certificateEntry("Projector A", "proj-a", "Projector A/proj-a", kProjectorEntry)}));
    QString error;
    window->findChild<DlgServerCert *>()->set_db_location(g_settings.getCertsFolder(), error);
    s_kdm_srv_struct first, second;
    // init() is called before the fields are filled.
    first.init();
    first.serverName = "Aurora 1";
    first.certName = "a1.pem";
    // The projector is attached to the first server only.
    first.projectors.append({"Projector A", "proj-a", "a.pem"});
    second.init();
    second.serverName = "Aurora 2";
    second.certName = "a2.pem";
    window->task->kdmServers = {first, second};
    window->task->profile->mxf_encrypt_content = true;
    window->showTask(); // the recipients are ticked on the certificate page

    // With Subtitle shown, the slot-0 subtitle is listed under the label "Caption 1".
    choose("cbTimedText", "Subtitle");
    const QString text = window->buildDescription();
    EXPECT_TRUE(text.contains("Caption 1: /subs/main.xml\n")) << text.toStdString();
    // The recipients follow the certificate tree's order.
    for (const char *line :
         {"Projector name: Projector A\nServer name: ", "Server name: Aurora 1\n", "Server name: Aurora 2\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    // Exactly one KDM section appears, and none of the listed HTML tags appear, so the description
    // is plain text.
    EXPECT_EQ(text.count("KDM information:"), 1);
    for (const char *marker : {"<b>", "</b>", "<u>", "<br>"})
        EXPECT_FALSE(text.contains(marker)) << marker;
}

// The description lists the timed text the task file carries: that of the
// kind shown. The entries of the hidden kind stay in the task, unlisted,
// whichever way the kind was switched.
TEST_F(Editing, DescriptionListsTheTimedTextTheTaskFileCarries)
{
    putEntry(0, "Subtitle", "/subs/main.xml");
    putEntry(1, "Caption", "/subs/cap1.xml");
    putEntry(2, "Caption", "/subs/cap2.xml");
    // Kind switched Caption, then Subtitle, then back, so both directions of the switch are
    // checked.
    struct Case {
        const char *kind;
        const char *listed;
    } const cases[] = {
        {"Caption", "Caption 1: /subs/cap1.xml\nCaption 2: /subs/cap2.xml\n"},
        {"Subtitle", "Caption 1: /subs/main.xml\n"},
        {"Caption", "Caption 1: /subs/cap1.xml\nCaption 2: /subs/cap2.xml\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        choose("cbTimedText", c.kind);
        const QString description = window->buildDescription();
        EXPECT_EQ(description.count("Caption "), QString(c.listed).count("Caption ")) << description.toStdString();
        EXPECT_TRUE(description.contains(c.listed)) << description.toStdString();
        // Every file the description lists is one the task file carries, and
        // the other way round.
        const QString xml = window->taskXml();
        // Collects the text between each <FILE> and its </FILE>; 6 is the length of "<FILE>". For
        // "<FILE>/a</FILE>" at offset 0, mid(6, 8-0-6) gives "/a".
        QStringList carried;
        for (int at = xml.indexOf("<FILE>"); at >= 0; at = xml.indexOf("<FILE>", at + 1))
            carried.append(xml.mid(at + 6, xml.indexOf("</FILE>", at) - at - 6));
        QStringList listed;
        // Keeps what follows the first ": ", so "Caption 2: /subs/cap2.xml" gives
        // "/subs/cap2.xml".
        for (const QString &line : QString(c.listed).split('\n', Qt::SkipEmptyParts))
            listed.append(line.section(": ", 1));
        EXPECT_EQ(carried, listed);
    }
    // Hiding a kind never drops its entries from the task's slots.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_NE(window->task->timedText[slot], nullptr) << slot;
}

TEST_F(Editing, LanguageChangeKeepsListsTitleAndChoices)
{
    choose("cbFps", "25");
    choose("cbMXFpackaging", "Smpte");
    choose("cbResampleAudioTracks", "16 channels");
    // Sends the LanguageChange event straight to the window, as a translator switch would. The
    // title is retranslated while the lists keep their item counts and selections.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(window->windowTitle(), "Korvel Digital Cinema Package Export Settings:");
    EXPECT_EQ(w<QComboBox>("cbDefaultMxfCategory")->count(), 10);
    EXPECT_EQ(w<QComboBox>("cbForceResolutionMode")->count(), 9);
    EXPECT_EQ(w<QComboBox>("cbFps")->currentText(), "25");
    EXPECT_EQ(w<QComboBox>("cbMXFpackaging")->currentText(), "Smpte");
    EXPECT_EQ(w<QComboBox>("cbMXFAudioConfig")->count(), 9);
    EXPECT_EQ(w<QComboBox>("cbResampleAudioTracks")->currentIndex(), 3);
}

TEST_F(Editing, NamingConventionDialogTakesOverTheTitleOnlyWhenAccepted)
{
    tick("cbDefaultCplTitle", false);
    QLineEdit *title = w<QLineEdit>("leCplTitle");
    title->setText("my title");
    // The zero timer fires inside the modal dialog's own event loop once the click opens it. That
    // is why it must be queued before each click, which blocks until the dialog closes.
    auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    answer(false);
    w<QAbstractButton>("pbEditWithDcnc")->click();
    EXPECT_EQ(title->text(), "my title");

    answer(true);
    w<QAbstractButton>("pbEditWithDcnc")->click();
    EXPECT_NE(title->text(), "my title");
    // The dialog's result replaces the title and starts with the typed title with its space
    // removed.
    EXPECT_TRUE(title->text().startsWith("mytitle")) << title->text().toStdString(); // the refused title, cleaned
}

TEST(MainWindowDevices, DeviceTypeDecidesPagesAndCodecs)
{
    // Settings defaults are set before any window is built, as each constructor below reads them.
    g_settings.setDefaults("Vantor");
    struct Case {
        const char *device;
        int pages;
        const char *firstPage;
        const char *codecs;
        int maxBitrate;
    } const cases[] = {
        {"DCP/ZEP", 7, "Dcp", "JP2K FOR DCINEMA|MPEG2 FOR DCINEMA|H264 FOR DCINEMA", 500},
        {"HVN_UNCOMPRESSED", 5, "Frame rate && dimensions", "UNCOMP FOR HVN", 250},
        {"KT210/KR310/KT5200", 6, "Frame rate && dimensions", "MPEG2 FOR DCINEMA|H264 FOR DCINEMA|VC1 FOR DCINEMA", 80},
        {"Something else", 6, "Frame rate && dimensions", "MPEG2 FOR BRONDO", 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        MainWindow window(nullptr, c.device, "Compressor");
        QToolBox *pages = child<QToolBox>(&window, "toolBox");
        EXPECT_EQ(pages->count(), c.pages);
        EXPECT_EQ(pages->itemText(0), c.firstPage);
        QComboBox *codecs = child<QComboBox>(&window, "cbFormat");
        QStringList items;
        for (int i = 0; i < codecs->count(); ++i)
            items << codecs->itemText(i);
        EXPECT_EQ(items.join('|'), c.codecs);
        // The HD maximum is checked for every device except DCP/ZEP.
        if (QLatin1String(c.device) != QLatin1String("DCP/ZEP")) { // the JPEG 2000 range comes with the codec
            EXPECT_EQ(child<QSpinBox>(&window, "sbBitRateHD")->maximum(), c.maxBitrate);
        }
    }
}

} // namespace
