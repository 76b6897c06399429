// Every question of the job's window and of the family's programs, with the
// real boxes: it answers to Escape and to its title bar's close button with
// the choice that goes back, which is also Enter's default, and nothing is
// written then. (The certificate and KDM pages' questions: the certificates'
// tests.)
#include "cert_db_fixture.h"
#include "mainwindow_fixture.h"

#include "app/sibling_launch.h"
#include "box_answerer.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "filters/embedded_file.h"
#include "profiles/profile.h"

#include <QDateTimeEdit>
#include <QLineEdit>

#include <functional>

namespace {

// Real boxes for the life of the object.
struct RealBoxes {
    RealBoxes() { Dialogs::setAutomatic(false); }
    ~RealBoxes() { Dialogs::setAutomatic(true); }
};

class JobQuestions : public MainWindowTest
{
protected:
    // A job encrypted for SRV1's certificate, which expires in 20 days, with
    // a KDM window that ends before: nothing to ask yet.
    void startEncryptedJob()
    {
        const QDateTime expiry = QDateTime::currentDateTime().addDays(20);
        s_kdm_srv_struct entry = certificateEntry("SRV1", "c.pem", "SRV1/c.pem", kServerEntry);
        entry.serverCerts[0].validTo = expiry.date().toString(Qt::ISODate) + "T12:00:00+00:00";
        QDir(g_settings.getCertsFolder() + "/DB").removeRecursively();
        ASSERT_TRUE(writeCertificateIndex(g_settings.getCertsFolder(), {entry}));
        const char *const dates = "dd/MM/yyyy hh:mm:ss";
        const QString task =
            dir.write("task.xml", QStringLiteral("<PLUGINS_GUI_TASK>\n<CPL_TITLE>Tides_FTR</CPL_TITLE>\n"
                                                 "<CREATOR>Korvel</CREATOR>\n<ISSUER>Korvel</ISSUER>\n"
                                                 "<ANNOTATION_TEXT>Tides</ANNOTATION_TEXT>\n<KDM_SETTINGS>\n"
                                                 "<KDM_START_VALIDITY>%1</KDM_START_VALIDITY>\n"
                                                 "<KDM_END_VALIDITY>%2</KDM_END_VALIDITY>\n"
                                                 "<KDM_TIMEZONE>+00:00</KDM_TIMEZONE>\n"
                                                 "<KDM_SRV_NAME>SRV1</KDM_SRV_NAME>\n"
                                                 "<KDM_CRT_NAME>c.pem</KDM_CRT_NAME>\n"
                                                 "<KDM_CRT_LOCATION>SRV1/c.pem</KDM_CRT_LOCATION>\n"
                                                 "</KDM_SETTINGS>\n</PLUGINS_GUI_TASK>\n")
                                      .arg(expiry.addDays(-10).toString(dates), expiry.addDays(-5).toString(dates))
                                      .toUtf8());
        ASSERT_TRUE(start(task, outputPath()));
        ASSERT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
        child<QAbstractButton>(window.get(), "cbEncryp")->click();
        // The KDM now ends after the certificate, found only by OK.
        auto *settings = window->findChild<DlgKdmMngrProperties *>();
        settings->dte_end_validity->setDateTime(expiry.addDays(3));
        // Shown, as the program shows it: a box closed over no window would
        // end the event loop.
        window->show();
    }
};

TEST_F(JobQuestions, EveryQuestionGoesBackOnEscapeAndOnItsCloseButton)
{
    const QString target = dir.write("to/chain.pem", "old\n");
    dir.write("from/chain.pem", "new\n");
    const QString huge = dir.file("huge.png");
    {
        QFile file(huge); // sparse: never read
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxEmbeddedFileBytes + 1));
    }
    int result = 0;

    struct Case {
        const char *question;
        std::function<void()> prepare; // in automatic mode, before the real boxes
        std::function<void()> ask;
        std::function<bool()> wentBack;
    } const cases[] = {
        {"Warning: Certificate c.pem of SRV1 expires on", [&] { startEncryptedJob(); }, [&] { result = press("pbOk"); },
         [&] { return result == kStillOpen && !QFile::exists(outputPath()); }},
        {"Warning: A task file carries at most 256 MiB",
         [&] {
             ASSERT_TRUE(start(QString(), outputPath()));
             window->task->profile->overlay_enabled = true;
             window->task->profile->overlay.overlayfile = huge;
             window->show();
         },
         [&] { result = press("pbOk"); }, [&] { return result == kStillOpen && !QFile::exists(outputPath()); }},
        {"Please make sure that there is no encryption or KDM generation in process.", nullptr,
         [&] { result = exportCertificates(); }, [&] { return result == 0; }},
        {"Certificate /chain.pem exists in destination", nullptr,
         [&] { copyCertificateFile(dir.file("to"), "/chain.pem", dir.file("from")); },
         [&] { return readBytes(target) == "old\n"; }},
    };
    for (BoxAnswerer::Way way : {BoxAnswerer::Way::Escape, BoxAnswerer::Way::CloseButton}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.question) + " (" + wayName(way) + ")");
            QDir().mkpath(dir.file("out"));
            QFile::remove(outputPath());
            if (c.prepare)
                c.prepare();
            RealBoxes real;
            BoxAnswerer user(way);
            c.ask();
            expectOneBoxThatWentBack(user, QLatin1String(c.question));
            EXPECT_TRUE(c.wentBack());
            window.reset();
        }
    }
}

} // namespace
