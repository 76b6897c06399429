// The two KDM pages inside the window: certificates imported into a fresh
// database and ticked become the task's recipients on OK (under the names a
// rename on the page gives them, and in whatever form their files hold
// them), a reloaded task ticks them again, OK refuses bad dates before an
// empty selection (and a task's dates that are no dates), numbers beyond the
// lists are written back, recipients the database lacks are named and those
// ticked are judged against the window when the task is shown and when an
// edit of the window ends, Escape leaves the pages alone, and the
// certificate folder written and remembered is the one that holds "DB".
#include "cert_db_fixture.h"
#include "mainwindow_fixture.h"
#include "scoped_time_zone.h"

#include "cert_maker.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/dlgservercert.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <QWindow>

namespace {

const char *const kDates = "dd/MM/yyyy hh:mm:ss";

// Certificate validity dates as the database keeps them; empty for none.
struct CertValidity {
    QString from;
    QString to;
};

// What the user does to end an edit: Return in a date field, a pick from
// the time-zone list.
void editDate(QDateTimeEdit *edit, const QDateTime &value)
{
    edit->setDateTime(value);
    QTest::keyClick(edit, Qt::Key_Return);
}

void chooseZone(QComboBox *zone, const char *gmtText)
{
    const int index = zone->findText(gmtText, Qt::MatchStartsWith);
    zone->setCurrentIndex(index);
    emit zone->activated(index);
}

// OK's refusal of SRV1's ticked certificate whose file `file` holds another
// certificate now.
QString replacedCertificateError(const QString &file)
{
    return "Error: These KDM recipients' certificates are no longer in the certificate database as the job ticked "
           "them:\nSRV1 (cert_smpte_SM.pem): "
           + file + " holds another certificate now\nRefresh the Certificate Manager and tick the recipients again.";
}

class KdmPages : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QDir().mkpath(dir.file("out"));
        QDir(g_settings.getCertsFolder() + "/DB").removeRecursively();
    }

    DlgServerCert *certPage() { return window->findChild<DlgServerCert *>(); }
    DlgKdmMngrProperties *settingsPage() { return window->findChild<DlgKdmMngrProperties *>(); }

    // The texts OK insists on, and encryption on.
    void fillJob()
    {
        child<QAbstractButton>(window.get(), "cbDefaultCplTitle")->setChecked(false);
        child<QLineEdit>(window.get(), "leCplTitle")->setText("Tides_FTR");
        child<QLineEdit>(window.get(), "leCreator")->setText("Korvel");
        child<QLineEdit>(window.get(), "leIssuer")->setText("Korvel");
        child<QLineEdit>(window.get(), "leAnnotationText")->setText("Tides");
        // Clicked, so that the KDM pages come alive.
        if (!child<QAbstractButton>(window.get(), "cbEncryp")->isChecked())
            child<QAbstractButton>(window.get(), "cbEncryp")->click();
    }

    void importCertificates()
    {
        auto *tabs = child<QTabWidget>(certPage(), "mainSerProTabWidget");
        auto *add = child<QAbstractButton>(certPage(), "pbAdd");
        tabs->setCurrentIndex(0);
        Dialogs::queueText(certmaker::make("server.pem", {"SM.SRV1"}));
        add->click();
        tabs->setCurrentIndex(1);
        Dialogs::queueText(certmaker::make("projector.pem", {"PR.PROJ"}));
        add->click();
    }

    QTreeWidget *tree(const char *name) { return child<QTreeWidget>(certPage(), name); }

    // A task whose one recipient, SRV1's certificate c.pem, stands in the
    // certificate database (with the validity dates given); `settings` are
    // further KDM_SETTINGS children.
    QString recipientTask(const QString &start, const QString &end, const QString &settings = QString(),
                          const CertValidity &validity = CertValidity())
    {
        s_kdm_srv_struct entry = certificateEntry("SRV1", "c.pem", "SRV1/c.pem", kServerEntry);
        entry.serverCerts[0].validFrom = validity.from;
        entry.serverCerts[0].validTo = validity.to;
        EXPECT_TRUE(writeCertificateIndex(g_settings.getCertsFolder(), {entry}));
        return dir.write("task.xml", QStringLiteral("<PLUGINS_GUI_TASK>\n<KDM_SETTINGS>\n"
                                                    "<KDM_START_VALIDITY>%1</KDM_START_VALIDITY>\n"
                                                    "<KDM_END_VALIDITY>%2</KDM_END_VALIDITY>\n%3"
                                                    "<KDM_SRV_NAME>SRV1</KDM_SRV_NAME>\n"
                                                    "<KDM_CRT_NAME>c.pem</KDM_CRT_NAME>\n"
                                                    "<KDM_CRT_LOCATION>SRV1/c.pem</KDM_CRT_LOCATION>\n"
                                                    "</KDM_SETTINGS>\n</PLUGINS_GUI_TASK>\n")
                                         .arg(start, end, settings)
                                         .toUtf8());
    }

    static QTreeWidgetItem *firstCertificate(QTreeWidget *tree)
    {
        return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0)->child(0) : nullptr;
    }

    // A fresh job whose imported server and projector certificates are
    // ticked.
    void startWithTickedRecipients()
    {
        ASSERT_TRUE(start(QString(), outputPath()));
        fillJob();
        importCertificates();
        QTreeWidgetItem *server = firstCertificate(tree("tw_server_cert_mngmt"));
        QTreeWidgetItem *projector = firstCertificate(tree("tw_projector_cert_mngmt"));
        ASSERT_TRUE(server && projector) << dialogTexts().join('|').toStdString();
        server->setCheckState(0, Qt::Checked);
        projector->setCheckState(0, Qt::Checked);
    }
};

// A new job's window is in the machine's zone (Tokyo's here).
TEST_F(KdmPages, TickedCertificatesAreWrittenAndTickedAgainOnReload)
{
    ScopedTimeZone tokyo("Asia/Tokyo");
    ASSERT_NO_FATAL_FAILURE(startWithTickedRecipients());
    const QDate day = QDate::currentDate().addDays(2);
    const QDateTime from(day, QTime(9, 0), Qt::UTC), until(day.addDays(30), QTime(23, 59), Qt::UTC);
    settingsPage()->dte_start_validity->setDateTime(from);
    settingsPage()->dte_end_validity->setDateTime(until);
    Dialogs::clearRequests();
    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();

    const QString written = QString::fromUtf8(readBytes(outputPath()));
    const QString block = QStringLiteral("<KDM_SETTINGS>\n"
                                         "<KDM_STANDARD>1</KDM_STANDARD>\n"
                                         "<KDM_TIMEZONE>+09:00</KDM_TIMEZONE>\n"
                                         "<KDM_LABEL></KDM_LABEL>\n"
                                         "<KDM_START_VALIDITY>%1</KDM_START_VALIDITY>\n"
                                         "<KDM_END_VALIDITY>%2</KDM_END_VALIDITY>\n"
                                         "<KDM_PICTURE_WATERMARK>1</KDM_PICTURE_WATERMARK>\n"
                                         "<KDM_AUDIO_WATERMARK>16</KDM_AUDIO_WATERMARK>\n"
                                         "<KDM_SRV_NAME>SRV1</KDM_SRV_NAME>\n"
                                         "<KDM_SMPTE_CERT_SELECTION>0</KDM_SMPTE_CERT_SELECTION>\n"
                                         "<KDM_DIR_LOCATION></KDM_DIR_LOCATION>\n"
                                         "<DKDM_DIR_LOCATION></DKDM_DIR_LOCATION>\n"
                                         "<CPL_DIR_LOCATION></CPL_DIR_LOCATION>\n"
                                         "<CPL_NAME></CPL_NAME>\n"
                                         "<DKDM_NAME></DKDM_NAME>\n"
                                         "<CPL_CONTENT_TITLE></CPL_CONTENT_TITLE>\n"
                                         "<KDM_ANNOTATION_LABEL></KDM_ANNOTATION_LABEL>\n"
                                         "<KDM_CRT_NAME>cert_smpte_SM.pem</KDM_CRT_NAME>\n"
                                         "<KDM_CRT_LOCATION>SRV1/cert_smpte_SM.pem</KDM_CRT_LOCATION>\n"
                                         "<KDM_PROJ_NAME>PROJ_1234</KDM_PROJ_NAME>\n"
                                         "<KDM_PROJ_CRT_NAME>projo_PR.pem</KDM_PROJ_CRT_NAME>\n"
                                         "<KDM_PROJ_CRT_LOCATION>PROJ_1234/projo_PR.pem</KDM_PROJ_CRT_LOCATION>\n"
                                         "</KDM_SETTINGS>\n")
                              .arg(from.toString(kDates), until.toString(kDates));
    EXPECT_TRUE(written.contains(block)) << written.toStdString();
    EXPECT_EQ(written.count("<KDM_SETTINGS>"), 1);
    EXPECT_TRUE(written.contains("<SERVER_CERT_DIR>" + g_settings.getCertsFolder() + "</SERVER_CERT_DIR>"));

    window.reset();
    ASSERT_TRUE(start(outputPath(), dir.file("out/again.xml")));
    EXPECT_EQ(firstCertificate(tree("tw_server_cert_mngmt"))->checkState(0), Qt::Checked);
    EXPECT_EQ(firstCertificate(tree("tw_projector_cert_mngmt"))->checkState(0), Qt::Checked);
    EXPECT_EQ(settingsPage()->dte_end_validity->dateTime(), until);
    EXPECT_TRUE(certPage()->is_any_cert_checked());
}

// A ticked server renamed on the certificate page (Rename...), and a ticked
// projector certificate renamed through its properties, stay ticked: OK
// writes the job's recipients under their new names.
TEST_F(KdmPages, RecipientsRenamedOnTheCertificatePageAreWrittenUnderTheirNewNames)
{
    ASSERT_NO_FATAL_FAILURE(startWithTickedRecipients());

    // Selects the row on its tab, presses the button and types the new name
    // into the field of the dialog it opens; "&Continue" to the question.
    const auto rename = [this](int tab, const char *treeName, QTreeWidgetItem *row, const char *button,
                               const char *field, const QString &newName) {
        child<QTabWidget>(certPage(), "mainSerProTabWidget")->setCurrentIndex(tab);
        tree(treeName)->setCurrentItem(row);
        QTimer::singleShot(0, [field, newName] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            child<QLineEdit>(dialog, field)->setText(newName);
            dialog->accept();
        });
        Dialogs::queueIndex(0);
        child<QAbstractButton>(certPage(), button)->click();
        Dialogs::clearQueue();
    };
    rename(0, "tw_server_cert_mngmt", tree("tw_server_cert_mngmt")->topLevelItem(0), "pbRename",
           "le_certificate_manager", "HALL1");
    rename(1, "tw_projector_cert_mngmt", firstCertificate(tree("tw_projector_cert_mngmt")), "pbProperties",
           "le_cert_name", "booth");
    const QDate day = QDate::currentDate().addDays(2);
    settingsPage()->dte_start_validity->setDateTime(QDateTime(day, QTime(9, 0)));
    settingsPage()->dte_end_validity->setDateTime(QDateTime(day.addDays(30), QTime(23, 59)));
    Dialogs::clearRequests();
    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();

    const QString written = QString::fromUtf8(readBytes(outputPath()));
    EXPECT_EQ(written.count("<KDM_SETTINGS>"), 1) << written.toStdString();
    for (const char *line :
         {"<KDM_SRV_NAME>HALL1</KDM_SRV_NAME>", "<KDM_CRT_NAME>cert_smpte_SM.pem</KDM_CRT_NAME>",
          "<KDM_CRT_LOCATION>HALL1/cert_smpte_SM.pem</KDM_CRT_LOCATION>", "<KDM_PROJ_NAME>PROJ_1234</KDM_PROJ_NAME>",
          "<KDM_PROJ_CRT_NAME>booth.pem</KDM_PROJ_CRT_NAME>",
          "<KDM_PROJ_CRT_LOCATION>PROJ_1234/booth.pem</KDM_PROJ_CRT_LOCATION>"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
}

// A ticked certificate that another user of the database replaced since
// (removed, and added again renewed for another key: the same names) is
// judged by what its file holds: OK refuses it, naming it, and writes
// nothing. Refreshed, the page lists the renewed certificate, and OK writes
// the job for it.
TEST_F(KdmPages, OkRefusesACertificateReplacedSinceItWasTicked)
{
    ASSERT_NO_FATAL_FAILURE(startWithTickedRecipients());
    const QDate day = QDate::currentDate().addDays(2);
    settingsPage()->dte_start_validity->setDateTime(QDateTime(day, QTime(9, 0)));
    settingsPage()->dte_end_validity->setDateTime(QDateTime(day.addDays(30), QTime(23, 59)));
    const QString db = g_settings.getCertsFolder() + "/DB";
    {
        CDbContent other(false, db, true);
        ASSERT_TRUE(other.read_index());
        other.append_index_entries();
        ASSERT_TRUE(other.remove_server("SRV1")) << other.last_error.toStdString();
        certmaker::CertTemplate renewed{"SM.SRV1"};
        renewed.twin = certmaker::CertTemplate::Twin::OwnKey;
        ASSERT_TRUE(other.add_certificate_file(certmaker::make("renewed.pem", renewed), false))
            << other.last_error.toStdString();
    }
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    EXPECT_EQ(dialogTexts(), QStringList(replacedCertificateError(db + "/SRV1/cert_smpte_SM.pem")));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));

    Dialogs::queueButton(QMessageBox::Ok);
    child<QAbstractButton>(certPage(), "pbRefresh")->click();
    Dialogs::clearQueue();
    firstCertificate(tree("tw_server_cert_mngmt"))->setCheckState(0, Qt::Checked);
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    EXPECT_TRUE(QString::fromUtf8(readBytes(outputPath()))
                    .contains("<KDM_CRT_LOCATION>SRV1/cert_smpte_SM.pem</KDM_CRT_LOCATION>"));
}

// A ticked certificate's file that now holds the certificate re-issued for
// another key, with the same subject, issuer, serial and validity: only the
// key, and so the thumbprint, tells them apart. OK refuses it.
TEST_F(KdmPages, OkRefusesACertificateReissuedForAnotherKeyUnderTheSameNames)
{
    ASSERT_NO_FATAL_FAILURE(startWithTickedRecipients());
    const QDate day = QDate::currentDate().addDays(2);
    settingsPage()->dte_start_validity->setDateTime(QDateTime(day, QTime(9, 0)));
    settingsPage()->dte_end_validity->setDateTime(QDateTime(day.addDays(30), QTime(23, 59)));
    certmaker::CertTemplate reissued{"SM.SRV1"};
    reissued.twin = certmaker::CertTemplate::Twin::KeyOnly;
    const QString file = g_settings.getCertsFolder() + "/DB/SRV1/cert_smpte_SM.pem";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(certmaker::make("reissued.pem", reissued), file));
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    EXPECT_EQ(dialogTexts(), QStringList(replacedCertificateError(file)));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));
}

// OK holds a ticked certificate's file by what it holds, not by its bytes:
// the file written again in another form an add reads (DER, a chain with
// the ticked certificate second, PEM with CRLF line ends), or replaced by
// a link to such a file, is the certificate ticked, and OK writes the job.
TEST_F(KdmPages, OkWritesATickedCertificateWhoseFileHoldsItInAnotherForm)
{
    const QString server = certmaker::make("server.pem", {"SM.SRV1"});
    const QByteArray pem = readBytes(server);
    const QByteArray other = readBytes(certmaker::make("other.pem", {"SM.OTHER"}));
    const struct {
        const char *what;
        QByteArray bytes;
        bool linked;
    } forms[] = {
        {"DER", certmaker::derOf(server), false},
        {"a chain, the certificate second", other + pem, false},
        {"CRLF line ends", QByteArray(pem).replace("\n", "\r\n"), false},
        {"a link to it", pem, true},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(QDir(g_settings.getCertsFolder() + "/DB").removeRecursively());
        QFile::remove(outputPath());
        ASSERT_NO_FATAL_FAILURE(startWithTickedRecipients());
        const QDate day = QDate::currentDate().addDays(2);
        settingsPage()->dte_start_validity->setDateTime(QDateTime(day, QTime(9, 0)));
        settingsPage()->dte_end_validity->setDateTime(QDateTime(day.addDays(30), QTime(23, 59)));
        const QString file = g_settings.getCertsFolder() + "/DB/SRV1/cert_smpte_SM.pem";
        const QString written = dir.write(f.linked ? "elsewhere.pem" : "written.pem", f.bytes);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(f.linked ? QFile::link(written, file) : QFile::copy(written, file));
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
        EXPECT_TRUE(QString::fromUtf8(readBytes(outputPath()))
                        .contains("<KDM_CRT_LOCATION>SRV1/cert_smpte_SM.pem</KDM_CRT_LOCATION>"));
    }
}

TEST_F(KdmPages, OkRefusesBadDatesBeforeAnEmptySelection)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    fillJob();
    importCertificates();
    const QDateTime from = QDateTime::currentDateTime().addDays(3);
    settingsPage()->dte_start_validity->setDateTime(from);
    settingsPage()->dte_end_validity->setDateTime(from.addDays(-1));
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    settingsPage()->dte_end_validity->setDateTime(from.addDays(5));
    EXPECT_EQ(press("pbOk"), kStillOpen);
    EXPECT_EQ(dialogTexts(),
              QStringList({"Error: Please check kdm validity dates.", "Error: Kdm server selection is empty."}));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));
}

// The window is judged again at OK: one whose end passed while the job was
// open, after its last change, is refused.
TEST_F(KdmPages, OkRefusesAWindowThatEndedWhileTheJobWasOpen)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    fillJob();
    importCertificates();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime clock = QDateTime(now.date(), now.time(), Qt::UTC); // a clock time, as the fields hold
    settingsPage()->dte_start_validity->setDateTime(clock.addDays(-1));
    settingsPage()->dte_end_validity->setDateTime(clock.addSecs(2));
    ASSERT_TRUE(settingsPage()->validity_ok);
    QTest::qWait(3000);
    Dialogs::clearRequests();
    EXPECT_EQ(press("pbOk"), kStillOpen);
    EXPECT_EQ(dialogTexts(), QStringList("Error: Please check kdm validity dates."));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));
}

// A task's KDM date that is empty or no date is not replaced by one the user
// never set: OK refuses until the user sets the dates.
TEST_F(KdmPages, OkRefusesTaskDatesThatAreNoDatesUntilTheUserSetsThem)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime from = QDateTime(now.date(), now.time(), Qt::UTC).addDays(2); // a clock time, as the fields hold
    const QString first = from.toString(kDates), last = from.addDays(9).toString(kDates);
    struct Case {
        QString start, end;
        const char *unread;
    } cases[] = {{"", last, "start"},
                 {first, "", "end"},
                 {"2031-01-01 10:00:00", last, "start"},
                 {first, "31/02/2031 10:00:00", "end"}};
    for (const Case &c : cases) {
        const std::string what = (c.start + " .. " + c.end).toStdString();
        Dialogs::clearRequests();
        ASSERT_TRUE(start(recipientTask(c.start, c.end), outputPath())) << what;
        EXPECT_EQ(dialogTexts().join('|').toStdString(),
                  std::string("Warning: The KDM ") + c.unread
                      + " of validity of the task cannot be read; the Kdm Settings page shows a date of its own in "
                        "its place, and an encrypted job is refused until that date is set.")
            << what;
        fillJob();
        ASSERT_TRUE(certPage()->is_any_cert_checked()) << what;
        Dialogs::clearRequests();
        EXPECT_EQ(press("pbOk"), kStillOpen) << what;
        EXPECT_EQ(dialogTexts().join('|').toStdString(), "Error: Please check kdm validity dates.") << what;
        EXPECT_FALSE(QFileInfo::exists(outputPath())) << what;

        settingsPage()->dte_start_validity->setDateTime(from);
        settingsPage()->dte_end_validity->setDateTime(from.addDays(5));
        ASSERT_EQ(press("pbOk"), 0) << what << dialogTexts().join('|').toStdString();
        EXPECT_TRUE(QString::fromUtf8(readBytes(outputPath()))
                        .contains("<KDM_END_VALIDITY>" + from.addDays(5).toString(kDates) + "</KDM_END_VALIDITY>"))
            << what;
        QFile::remove(outputPath());
        window.reset();
    }
}

// KDM numbers of a task that no list item stands for are written back as
// they came; a list the user changes gives its own.
TEST_F(KdmPages, TaskNumbersBeyondTheListsAreWrittenBackAsTheyCame)
{
    const QDateTime from = QDateTime::currentDateTime().addDays(2);
    const QString task =
        recipientTask(from.toString(kDates), from.addDays(9).toString(kDates),
                      "<KDM_STANDARD>99</KDM_STANDARD>\n<KDM_AUDIO_WATERMARK>99</KDM_AUDIO_WATERMARK>\n");
    ASSERT_TRUE(start(task, outputPath()));
    fillJob();
    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    QString written = QString::fromUtf8(readBytes(outputPath()));
    EXPECT_TRUE(written.contains("<KDM_STANDARD>99</KDM_STANDARD>\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("<KDM_AUDIO_WATERMARK>99</KDM_AUDIO_WATERMARK>\n")) << written.toStdString();

    window.reset();
    ASSERT_TRUE(start(task, outputPath()));
    fillJob();
    settingsPage()->cb_audio_watermark_combo->setCurrentIndex(3);
    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    written = QString::fromUtf8(readBytes(outputPath()));
    EXPECT_TRUE(written.contains("<KDM_STANDARD>99</KDM_STANDARD>\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("<KDM_AUDIO_WATERMARK>3</KDM_AUDIO_WATERMARK>\n")) << written.toStdString();
}

// A recipient whose certificate expires before the KDM ends is told when the
// task is shown, and again when a change of the dates or of the time zone
// makes it miss the window anew; OK still writes it, as the user chose. The
// warning shows both dates as the page shows its own, in its time zone.
TEST_F(KdmPages, RecipientsAreJudgedWhenShownAndWhenTheWindowChanges)
{
    const QDateTime expiry = QDateTime::currentDateTime().addDays(20);
    const QDateTime from = expiry.addDays(-10);
    const QString validTo = expiry.date().toString(Qt::ISODate) + "T12:00:00+00:00";
    ASSERT_TRUE(start(recipientTask(from.toString(kDates), expiry.addDays(5).toString(kDates),
                                    "<KDM_TIMEZONE>+00:00</KDM_TIMEZONE>\n", {QString(), validTo}),
                      outputPath()));
    QDateTimeEdit *end = settingsPage()->dte_end_validity;
    QComboBox *zone = settingsPage()->cb_timezone;
    const QDateTime expiresAt(expiry.date(), QTime(12, 0), Qt::UTC);
    // The warning for the page's end date and time zone at this moment.
    const auto warning = [&](int offset, const QString &zoneName) {
        const QString format = end->displayFormat();
        return ("Warning: Certificate c.pem of SRV1 expires on " + expiresAt.toOffsetFromUtc(offset).toString(format)
                + " " + zoneName + ", before the end of the KDM validity (" + end->dateTime().toString(format) + " "
                + zoneName + ").")
            .toStdString();
    };
    EXPECT_EQ(dialogTexts().join('|').toStdString(), warning(0, "GMT+00:00"));
    EXPECT_FALSE(dialogTexts().join('|').contains(validTo)) << "the certificate's own ISO date";
    fillJob(); // the pages take input only with encryption on

    const auto told = [this](const std::function<void()> &change) {
        Dialogs::clearRequests();
        change();
        return dialogTexts().join('|').toStdString();
    };
    EXPECT_EQ(told([&] { editDate(end, QDateTime(expiry.date(), QTime(11, 30), Qt::UTC)); }), "");
    const std::string westward = told([&] { chooseZone(zone, "GMT-01:00"); });
    EXPECT_EQ(westward, warning(-3600, "GMT-01:00"));
    EXPECT_EQ(told([&] { editDate(end, end->dateTime().addDays(1)); }), "");
    EXPECT_EQ(told([&] { chooseZone(zone, "GMT+00:00"); }), "");
    EXPECT_EQ(told([&] { editDate(end, QDateTime(expiry.date(), QTime(11, 30), Qt::UTC)); }), "");
    const std::string later = told([&] { editDate(end, QDateTime(expiry.date(), QTime(12, 30), Qt::UTC)); });
    EXPECT_EQ(later, warning(0, "GMT+00:00"));

    ASSERT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
    EXPECT_TRUE(QString::fromUtf8(readBytes(outputPath())).contains("<KDM_CRT_NAME>c.pem</KDM_CRT_NAME>"));
}

// The user ends an edit of the KDM end date by clicking OK or Cancel, once,
// with real boxes and the mouse going down and up on the button: a ticked
// certificate that now expires before the end is asked about as part of OK,
// and the click is never lost to a box shown while the button is down.
TEST_F(KdmPages, AClickThatEndsADateEditIsNotLost)
{
    struct Case {
        const char *button;
        const char *answer; // the button of any box that shows
        int result;         // the event loop's
        bool asked;
    } const cases[] = {
        {"pbOk", "C&ontinue", 0, true},
        {"pbOk", "&Cancel", kStillOpen, true},
        {"pbCancel", "", -1, false},
    };
    const QDateTime expiry = QDateTime::currentDateTime().addDays(20);
    const QString validTo = expiry.date().toString(Qt::ISODate) + "T12:00:00+00:00";
    const QDateTime endsAt(expiry.date().addDays(3), QTime(12, 0), Qt::UTC);
    // The question, with the dates as the page shows them.
    const auto question = [&](const QString &format) {
        return "Warning: Certificate c.pem of SRV1 expires on "
               + QDateTime(expiry.date(), QTime(12, 0)).toString(format)
               + " GMT+00:00, before the end of the KDM validity (" + endsAt.toString(format)
               + " GMT+00:00).\n\nContinue writes the job with these certificates; Cancel goes back to the window.";
    };
    struct RealBoxes {
        RealBoxes() { Dialogs::setAutomatic(false); }
        ~RealBoxes() { Dialogs::setAutomatic(true); }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.answer);
        QFile::remove(outputPath());
        ASSERT_TRUE(start(recipientTask(expiry.addDays(-10).toString(kDates), expiry.addDays(-5).toString(kDates),
                                        "<KDM_TIMEZONE>+00:00</KDM_TIMEZONE>\n", {QString(), validTo}),
                          outputPath()));
        ASSERT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
        fillJob();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto *pages = child<QToolBox>(window.get(), "toolBox");
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i)->isAncestorOf(settingsPage()))
                pages->setCurrentIndex(i);
        }
        child<QTabWidget>(window.get(), "tabWidget_kdm_generate")->setCurrentWidget(settingsPage());
        QDateTimeEdit *end = settingsPage()->dte_end_validity;
        end->setFocus();
        ASSERT_TRUE(end->hasFocus());
        end->setDateTime(endsAt);

        RealBoxes real;
        auto *button = child<QAbstractButton>(window.get(), c.button);
        QWindow *handle = window->windowHandle();
        const QPoint at = button->mapTo(window.get(), button->rect().center());
        bool released = false;
        const auto release = [&] {
            if (!released)
                QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);
            released = true;
        };
        QStringList shown;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->text();
            release(); // the button goes up while the box shows
            QAbstractButton *answer = box->buttons().first();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == QLatin1String(c.answer))
                    answer = b;
            }
            answer->click();
        });
        user.start(10);
        const int result = run([&] {
            QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
            release();
        });
        user.stop();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(shown.join('|').toStdString(), c.asked ? question(end->displayFormat()).toStdString() : "");
        EXPECT_EQ(QFileInfo::exists(outputPath()), c.result == 0);
        if (c.result == 0) {
            EXPECT_TRUE(QString::fromUtf8(readBytes(outputPath())).contains("<KDM_CRT_NAME>c.pem</KDM_CRT_NAME>"));
        }
        window.reset();
    }
}

// A typed date passes through other dates ("20" over the day is the 2nd
// after its first digit): the recipients are judged once the editing ends,
// not on the way, and the whole date is kept.
TEST_F(KdmPages, RecipientsAreJudgedWhenTheEditingOfADateEnds)
{
    const QDate month = QDate::currentDate().addMonths(2);
    const QDate first(month.year(), month.month(), 21);
    const QDate later(month.year(), month.month(), 25);
    const QString validFrom = first.toString(Qt::ISODate) + "T00:00:00+00:00";
    ASSERT_TRUE(start(recipientTask(QDateTime(later, QTime(9, 0)).toString(kDates),
                                    QDateTime(later.addMonths(1), QTime(9, 0)).toString(kDates),
                                    "<KDM_TIMEZONE>+00:00</KDM_TIMEZONE>\n", {validFrom, QString()}),
                      outputPath()));
    ASSERT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
    fillJob();

    QDateTimeEdit *from = settingsPage()->dte_start_validity;
    from->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(from, "20");
    EXPECT_EQ(from->date(), QDate(month.year(), month.month(), 20));
    EXPECT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
    QTest::keyClick(from, Qt::Key_Return);
    const QString format = from->displayFormat();
    EXPECT_EQ(dialogTexts().join('|').toStdString(),
              ("Warning: Certificate c.pem of SRV1 is not valid before "
               + QDateTime(first, QTime(0, 0)).toString(format) + " GMT+00:00, after the start of the KDM validity ("
               + from->dateTime().toString(format) + " GMT+00:00).")
                  .toStdString());
}

// Recipients of a task that the certificate database lacks are named in one
// warning when the task is shown; those it holds are ticked.
TEST_F(KdmPages, RecipientsTheDatabaseLacksAreNamedWhenTheTaskIsShown)
{
    ASSERT_TRUE(writeCertificateIndex(g_settings.getCertsFolder(),
                                      {certificateEntry("SRV1", "c.pem", "SRV1/c.pem", kServerEntry),
                                       certificateEntry("PROJ1", "p.pem", "PROJ1/p.pem", kProjectorEntry)}));
    const auto recipient = [](const char *server, const char *cert) {
        return QStringLiteral("<KDM_SETTINGS>\n<KDM_SRV_NAME>%1</KDM_SRV_NAME>\n<KDM_CRT_NAME>%2</KDM_CRT_NAME>\n"
                              "<KDM_PROJ_NAME>PROJ1</KDM_PROJ_NAME>\n<KDM_PROJ_CRT_NAME>p.pem</KDM_PROJ_CRT_NAME>\n"
                              "<KDM_PROJ_CRT_LOCATION>PROJ1/p.pem</KDM_PROJ_CRT_LOCATION>\n"
                              "<KDM_PROJ_NAME>Aurora Projector 1</KDM_PROJ_NAME>\n"
                              "<KDM_PROJ_CRT_NAME>aurora-proj-01</KDM_PROJ_CRT_NAME>\n"
                              "<KDM_PROJ_CRT_LOCATION>x</KDM_PROJ_CRT_LOCATION>\n</KDM_SETTINGS>\n")
            .arg(server, cert);
    };
    const QString task =
        dir.write("task.xml", ("<PLUGINS_GUI_TASK>\n" + recipient("Cinema Aurora Screen 1", "aurora-imb-01")
                               + recipient("SRV1", "c.pem") + recipient("SRV1", "other.pem")
                               + recipient("Cinema Aurora Screen 1", "aurora-imb-01") + "</PLUGINS_GUI_TASK>\n")
                                  .toUtf8());
    ASSERT_TRUE(start(task, outputPath()));
    ASSERT_EQ(Dialogs::requests().size(), 1) << dialogTexts().join('|').toStdString();
    EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Warning);
    EXPECT_EQ(dialogTexts()[0].toStdString(),
              ("Warning: These KDM recipients of the task are not in the certificate database of "
               + g_settings.getCertsFolder()
               + " and are not selected:\nCinema Aurora Screen 1 (aurora-imb-01)\nSRV1 (other.pem)\n"
                 "Aurora Projector 1 (aurora-proj-01)")
                  .toStdString());
    EXPECT_EQ(firstCertificate(tree("tw_server_cert_mngmt"))->checkState(0), Qt::Checked);
    EXPECT_EQ(firstCertificate(tree("tw_projector_cert_mngmt"))->checkState(0), Qt::Checked);

    // A task whose recipients all stand in the database raises nothing.
    window.reset();
    Dialogs::clearRequests();
    ASSERT_TRUE(
        start(dir.write("task.xml", ("<PLUGINS_GUI_TASK>\n" + recipient("SRV1", "c.pem") + "</PLUGINS_GUI_TASK>\n")
                                        .toUtf8()
                                        .replace("Aurora Projector 1", "PROJ1")
                                        .replace("aurora-proj-01", "p.pem")),
              outputPath()));
    EXPECT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
}

// Escape inside a KDM tab leaves the page in its tab: the window's Cancel is
// the way out.
TEST_F(KdmPages, EscapeLeavesThePagesInTheirTabs)
{
    ASSERT_TRUE(start(QString(), outputPath()));
    fillJob();
    auto *tabs = child<QTabWidget>(window.get(), "tabWidget_kdm_generate");
    const QPair<QWidget *, QWidget *> pages[] = {{settingsPage(), settingsPage()->le_annotation_text},
                                                 {certPage(), child<QLineEdit>(certPage(), "leSearch")}};
    for (const auto &page : pages) {
        tabs->setCurrentWidget(page.first);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(page.second, &escape);
        EXPECT_FALSE(page.first->isHidden()) << page.first->objectName().toStdString();
    }
}

// A task's folder switches the page only when it holds a database; the
// folder written and remembered is the one that holds "DB", never "DB".
TEST_F(KdmPages, CertificateFolderOfTheTaskAndOfTheStateFile)
{
    const QString other = dir.file("other certs");
    ASSERT_TRUE(writeCertificateIndex(other, {certificateEntry("SRV9", "c.pem", "SRV9/c.pem", kServerEntry)}));
    const auto task = [this](const QString &folder) {
        return dir.write("task.xml", QStringLiteral("<PLUGINS_GUI_TASK>\n<PREFERENCES>\n<SERVER_CERT_DIR>%1"
                                                    "</SERVER_CERT_DIR>\n</PREFERENCES>\n</PLUGINS_GUI_TASK>\n")
                                         .arg(folder)
                                         .toUtf8());
    };
    struct Case {
        QString named;
        QString used;
    } cases[] = {
        {testHome(), g_settings.getCertsFolder()}, // exists, holds no database
        {other + "/DB", other},
        {other, other},
    };
    for (const Case &c : cases) {
        QFile::remove(mainWindowStateFile());
        ASSERT_TRUE(start(task(c.named), outputPath()));
        EXPECT_EQ(certPage()->db_location(), c.used) << c.named.toStdString();
        EXPECT_FALSE(QFileInfo::exists(testHome() + "/DB"));
        EXPECT_EQ(press("pbOk"), 0);
        EXPECT_TRUE(
            QString::fromUtf8(readBytes(outputPath())).contains("<SERVER_CERT_DIR>" + c.used + "</SERVER_CERT_DIR>"));
        window.reset();
        EXPECT_EQ(QSettings(mainWindowStateFile(), QSettings::IniFormat).value("MainWindow_serverCertDir").toString(),
                  c.used);
    }
}

} // namespace
