// Two users with one certificate database, each with a job of the real
// program open: what the one changes in the database while the other's job
// is open reaches that job's OK.
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "program_run.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char *const kDates = "dd/MM/yyyy hh:mm:ss";

// An encrypted job whose one recipient is the server `server` of the
// database in `location`, ticked when the job opens.
QByteArray recipientJob(const QString &location, const QString &server)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(2);
    return QStringLiteral("<PLUGINS_GUI_TASK>\n<PREFERENCES>\n<SERVER_CERT_DIR>%1</SERVER_CERT_DIR>\n</PREFERENCES>\n"
                          "<CPL_TITLE>Harbour</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n<ISSUER>Issuer</ISSUER>\n"
                          "<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                          "<PROFILE_V2>\n<MXF_PREF>\n<MXF_ENCRYPT_CONTENT>1</MXF_ENCRYPT_CONTENT>\n</MXF_PREF>\n"
                          "</PROFILE_V2>\n<KDM_SETTINGS>\n<KDM_TIMEZONE>+00:00</KDM_TIMEZONE>\n"
                          "<KDM_START_VALIDITY>%2</KDM_START_VALIDITY>\n<KDM_END_VALIDITY>%3</KDM_END_VALIDITY>\n"
                          "<KDM_SRV_NAME>%4</KDM_SRV_NAME>\n<KDM_CRT_NAME>cert_smpte_SM.pem</KDM_CRT_NAME>\n"
                          "<KDM_CRT_LOCATION>%4/cert_smpte_SM.pem</KDM_CRT_LOCATION>\n</KDM_SETTINGS>\n"
                          "</PLUGINS_GUI_TASK>\n")
        .arg(location, start.toString(kDates), start.addDays(30).toString(kDates), server)
        .toUtf8();
}

// The same job with the servers `servers` of the database as its recipients.
QByteArray recipientsJob(const QString &location, const QStringList &servers)
{
    QByteArray job = recipientJob(location, servers.first());
    const QByteArray end = "</KDM_SETTINGS>\n";
    const int from = job.indexOf("<KDM_SETTINGS>");
    const int to = job.indexOf(end) + end.size();
    QByteArray more;
    for (const QString &server : servers.mid(1))
        more += job.mid(from, to - from).replace(servers.first().toUtf8(), server.toUtf8());
    return job.insert(to, more);
}

// A certificate database in `db` of the servers HALLA and HALLB, each with
// one certificate.
void makeHallsDb(const QString &db)
{
    CDbContent made(false, db, true);
    ASSERT_TRUE(made.add_certificate_files(
        {certmaker::make("hall_a.pem", {"SM.HALLA"}), certmaker::make("hall_b.pem", {"SM.HALLB"})}, false))
        << made.last_error.toStdString();
}

// One user's job: the program in a home of its own, whose OK is pressed
// when the test says so.
struct UsersJob {
    explicit UsersJob(const QByteArray &job)
    {
        program.pressWhenAsked();
        program.start({"Compressor", program.home().write("job.xml", job), output()});
    }
    QString output() const { return program.home().file("task.xml"); }
    // True once the window is shown with the job in it: it answers a look.
    bool shown() const { return program.ask("look pbOk") && QFile::exists(program.pressFile() + ".seen"); }

    mutable Program program{"pbOk"};
};

// One database, two users, a job open each with its recipient ticked. The
// other user renames the first job's server and removes the second's. OK in
// each job then refuses, naming the recipient and why, and writes nothing;
// the database stays as the other user left it.
TEST(SharedDatabase, OkRefusesARecipientAnotherUserRenamedOrRemoved)
{
    TempDir shared;
    const QString db = shared.path() + "/DB";
    ASSERT_NO_FATAL_FAILURE(makeHallsDb(db));
    UsersJob renamed(recipientJob(shared.path(), "HALLA"));
    UsersJob removed(recipientJob(shared.path(), "HALLB"));
    ASSERT_TRUE(renamed.shown()) << renamed.program.err().toStdString();
    ASSERT_TRUE(removed.shown()) << removed.program.err().toStdString();

    // The other user, on the certificate manager page of a job of theirs.
    CDbContent other(false, db, false);
    ASSERT_TRUE(other.read_index());
    other.append_index_entries();
    ASSERT_TRUE(other.rename_server("HALLA", "HALLC")) << other.last_error.toStdString();
    ASSERT_TRUE(other.remove_server("HALLB")) << other.last_error.toStdString();

    const struct {
        UsersJob &job;
        const char *server;
    } jobs[] = {{renamed, "HALLA"}, {removed, "HALLB"}};
    for (const auto &j : jobs) {
        SCOPED_TRACE(j.server);
        const QString told =
            QStringLiteral("[dialog critical] Vantor: Error: These KDM recipients' certificates are no longer "
                           "in the certificate database as the job ticked them:\n%1 (cert_smpte_SM.pem): "
                           "%2/%1/cert_smpte_SM.pem is gone\nRefresh the Certificate Manager and tick the "
                           "recipients again.")
                .arg(j.server, db);
        j.job.program.home().write("press", "");
        EXPECT_TRUE(j.job.program.waitForError(told.toUtf8())) << j.job.program.err().toStdString();
        EXPECT_TRUE(j.job.program.running());
        j.job.program.finishNow();
        EXPECT_FALSE(QFileInfo::exists(j.job.output()));
    }
    EXPECT_EQ(QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList("HALLC"));
}

// Two recipients are ticked in one user's job; the other user, in a home
// of their own, renames one of them. When the first user's page lists the
// database afresh (here the refresh an add without a file makes), the
// recipient that is gone is named in a box, as OK would name it; OK then
// writes the job for the recipient still ticked, as the page shows it.
TEST(SharedDatabase, ARefreshNamesATickedRecipientAnotherUserRenamed)
{
    TempDir shared;
    const QString db = shared.path() + "/DB";
    ASSERT_NO_FATAL_FAILURE(makeHallsDb(db));
    UsersJob job(recipientsJob(shared.path(), {"HALLA", "HALLB"}));
    ASSERT_TRUE(job.shown()) << job.program.err().toStdString();

    CDbContent other(false, db, false);
    ASSERT_TRUE(other.read_index());
    other.append_index_entries();
    ASSERT_TRUE(other.rename_server("HALLA", "HALLC")) << other.last_error.toStdString();

    ASSERT_TRUE(job.program.ask("show pbAdd"));
    ASSERT_TRUE(job.program.ask("pbAdd"));
    const QByteArray told = "[dialog warning] Vantor: Warning: These KDM recipients ticked for the job are no longer "
                            "in the certificate database as the job ticked them and are not selected:\n"
                            "HALLA (cert_smpte_SM.pem): the database no longer lists it\nTick the recipients again.";
    EXPECT_TRUE(job.program.waitForError(told)) << job.program.err().toStdString();
    job.program.home().write("press", "");
    EXPECT_EQ(job.program.finish(), 0) << job.program.err().toStdString();
    const QByteArray task = contentOf(job.output());
    EXPECT_TRUE(task.contains("<KDM_SRV_NAME>HALLB</KDM_SRV_NAME>")) << task.constData();
    EXPECT_FALSE(task.contains("HALLA")) << task.constData();
}

} // namespace
