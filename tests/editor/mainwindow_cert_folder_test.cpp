// The real program under a window manager, its boxes shown to the user: the
// certificate page's database folder changed with Change... and back in a
// job whose KDM recipients are ticked.
#include "cert_db_fixture.h"
#include "desktop_job.h"

#include "editor/task.h"
#include "profiles/profile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace {

const char *const kBoxTitle = "Vantor";
const char *const kServerCert = "cert_smpte_SM.pem";
const char *const kProjectorCert = "projo_PR.pem";
// How long a box the program did not show is looked for, and how often.
const int kNoBoxMs = 2000;
const int kLookEveryMs = 100;

// A KDM recipient of the task: the server's certificate with the projectors',
// for a window from an hour ago to a month from now in UTC.
s_kdm_srv_struct recipient(const QString &server, const QStringList &projectors)
{
    s_kdm_srv_struct r;
    r.serverName = server;
    r.certName = kServerCert;
    r.certLocation = server + "/" + kServerCert;
    r.props.standard = 1;
    r.props.timeZone = "+00:00";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    r.props.startValidity = now.addSecs(-3600);
    r.props.endValidity = now.addMonths(1);
    for (const QString &name : projectors)
        r.projectors.append({name, kProjectorCert, name + "/" + kProjectorCert});
    return r;
}

// The recipients of a task, each as "server/certificate location with
// projector/location, ...", the projectors and the recipients sorted.
QStringList recipientsOf(const QList<s_kdm_srv_struct> &recipients)
{
    QStringList lines;
    for (const s_kdm_srv_struct &r : recipients) {
        QStringList projectors;
        for (const s_projector_setting &p : r.projectors)
            projectors << p.projectorName + "/" + p.certLocation;
        projectors.sort();
        lines << r.serverName + "/" + r.certLocation + " with " + projectors.join(", ");
    }
    lines.sort();
    return lines;
}

// Whether a window of that title is shown within `ms`.
bool boxShown(const Desktop &desktop, const QString &title, int ms)
{
    QElapsedTimer clock;
    clock.start();
    Seen seen;
    while (clock.elapsed() < ms) {
        if (desktop.look(title, seen))
            return true;
        QThread::msleep(kLookEveryMs);
    }
    return false;
}

// Whether no window of that title is shown within `ms`.
bool boxGone(const Desktop &desktop, const QString &title, int ms)
{
    QElapsedTimer clock;
    clock.start();
    Seen seen;
    while (desktop.look(title, seen)) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(kLookEveryMs);
    }
    return true;
}

} // namespace

// Two servers and two projectors ticked; Change... to the user's own Certs
// folder, which lists none of them: a box names each, as the trees show it.
// Change... back: all four are ticked again without a word, and OK writes
// the job for them.
TEST(MainWindowCertFolder, TicksDroppedByAFolderChangeAreNamedAndComeBackWithTheFolder)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;
    const QString cinema = home.dir().file("cinema certificates");
    const QStringList servers = {"Salle 1", "Salle 2"};
    const QStringList projectors = {"Projo A", "Projo B"};
    QList<s_kdm_srv_struct> entries;
    for (const QString &name : servers)
        entries << certificateEntry(name, kServerCert, name + "/" + kServerCert, kServerEntry);
    for (const QString &name : projectors)
        entries << certificateEntry(name, kProjectorCert, name + "/" + kProjectorCert, kProjectorEntry);
    ASSERT_TRUE(writeCertificateIndex(cinema, entries));
    // The user's own Certs folder (where the settings put it) lists another
    // cinema.
    const QString own = home.dir().file("Korvel Vantor/Certs");
    ASSERT_TRUE(writeCertificateIndex(
        own, {certificateEntry("Elsewhere", kServerCert, QStringLiteral("Elsewhere/") + kServerCert, kServerEntry)}));

    CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    profile.mxf_encrypt_content = true;
    QByteArray job = "<PREFERENCES>\n<SERVER_CERT_DIR>" + QFile::encodeName(cinema)
                     + "</SERVER_CERT_DIR>\n</PREFERENCES>\n" + profile.toXml(true).toUtf8();
    for (const QString &server : servers)
        job += "<KDM_SETTINGS>\n" + recipient(server, projectors).toXml().toUtf8() + "</KDM_SETTINGS>\n";
    home.setJob(job);

    Job program(desktop, home, Boxes::Shown);
    ASSERT_FALSE(program.window().id.isEmpty()) << "the window was not shown";
    ASSERT_FALSE(boxShown(desktop, kBoxTitle, kNoBoxMs)) << "the job opened with a box";
    ASSERT_TRUE(program.bringForward("pbChangeDbLocation"));
    const auto changeTo = [&program](const QString &folder) {
        ASSERT_TRUE(program.pressNow("pbChangeDbLocation"));
        ASSERT_TRUE(program.choose(folder));
        ASSERT_EQ(program.look("leDbLocation", [&folder](const Look &l) { return l.value == folder; }).value, folder);
    };

    ASSERT_NO_FATAL_FAILURE(changeTo(own));
    ASSERT_FALSE(program.window(nullptr, kBoxTitle).id.isEmpty()) << "the change named no recipient";
    QStringList lines = program.look("qt_msgbox_label").value.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.takeFirst().toStdString(),
              "Warning: These KDM recipients ticked for the job are not in the certificate database of "
                  + own.toStdString() + " as they were ticked and are not selected:");
    EXPECT_EQ(lines.takeLast().toStdString(),
              "Each is ticked again when a database folder that lists it as it was ticked is chosen.");
    lines.sort();
    EXPECT_EQ(lines,
              QStringList({"Projo A (projo_PR.pem): not listed", "Projo B (projo_PR.pem): not listed",
                           "Salle 1 (cert_smpte_SM.pem): not listed", "Salle 2 (cert_smpte_SM.pem): not listed"}));
    desktop.key("Return");
    ASSERT_TRUE(boxGone(desktop, kBoxTitle, kNoBoxMs)) << "Enter did not close the box";

    ASSERT_NO_FATAL_FAILURE(changeTo(cinema));
    EXPECT_FALSE(boxShown(desktop, kBoxTitle, kNoBoxMs)) << "the change back showed a box";
    ASSERT_EQ(program.ok(), 0);
    CTask written(QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    ASSERT_TRUE(written.load(home.dir().file("task.xml"), true));
    EXPECT_EQ(written.serverCertDir, cinema);
    const QString withProjectors = " with Projo A/Projo A/projo_PR.pem, Projo B/Projo B/projo_PR.pem";
    EXPECT_EQ(recipientsOf(written.kdmServers), QStringList({"Salle 1/Salle 1/cert_smpte_SM.pem" + withProjectors,
                                                             "Salle 2/Salle 2/cert_smpte_SM.pem" + withProjectors}));
}
