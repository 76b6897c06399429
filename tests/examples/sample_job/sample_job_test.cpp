// The sample job of `make run`: the run folder that scripts/run-sample
// prepares (demo certificates, their database, the task copy) opened in the
// main window, where OK writes an encrypted job with its KDM recipient; and
// the task copy written whole or not at all.
#include "examples/sample_job/sample_task.h"
#include "file_size_limit.h"
#include "mainwindow_fixture.h"
#include "profiles/profile.h"
#include "scoped_time_zone.h"

#include "dbcert.h"
#include "dbcert_check.h"
#include "dbcheck.h"

#include <QFileInfo>
#include <QProcess>

namespace {

const int kScriptTimeoutMs = 120000;
const bool kKeepOwnUuid = true;

// The preparation part of scripts/run-sample, into `folder`, with `now` as
// the current time.
bool prepareRun(const QString &folder, const QDateTime &now, QByteArray &log)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(LUMORA_SOURCE_DIR "/scripts/run-sample"), QStringLiteral("--prepare"), folder,
                  QStringLiteral(LUMORA_SAMPLE_JOB_BIN), now.toString(Qt::ISODate)});
    const bool finished = script.waitForFinished(kScriptTimeoutMs);
    log = script.readAll();
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// What the security library's SMPTE certificate rules find in a demo
// certificate and its chain up to the demo root.
QStringList smpteFindings(const QString &leaf, const QString &root)
{
    dbcert_list *pool = dbcert_list_new(nullptr);
    dbcheck_list *results = dbcheck_list_new();
    QStringList found;
    const dbcert *issuer = dbcert_add_file(pool, QFile::encodeName(root).constData());
    const dbcert *node = dbcert_add_file(pool, QFile::encodeName(leaf).constData());
    if (issuer == nullptr || node == nullptr) {
        found << QStringLiteral("unreadable");
    } else {
        dbcert_check_chain_now(pool, node, DBCERT_FLAVOUR_SMPTE, DBCERT_USE_ENCIPHERMENT, results);
        for (uint32_t i = 0; i < dbcheck_count(results); ++i)
            found << QString::fromLatin1(dbcheck_code_name(dbcheck_get_code(results, i)));
    }
    dbcheck_list_free(results);
    dbcert_list_free(pool);
    return found;
}

} // namespace

class SampleJobTest : public MainWindowTest
{};

// Whatever the time of day and the zone: at half past midnight in UTC, and
// in the evening in New York, when the day in UTC is already the next one,
// the KDM window starts when the certificates are valid.
TEST_F(SampleJobTest, OkWritesTheSampleJobEncryptedForItsDemoRecipient)
{
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const struct {
        const char *zone;
        QDate day;
        QTime clock;
    } clocks[] = {{"UTC", today, QTime(0, 30)}, {"America/New_York", today.addDays(-1), QTime(20, 30)}};
    for (const auto &c : clocks) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        const QDateTime now = QDateTime(c.day, c.clock).toUTC();
        const QString run =
            dir.file(QStringLiteral("run-%1").arg(QString::fromLatin1(c.zone).section(QLatin1Char('/'), -1)));
        QByteArray log;
        ASSERT_TRUE(prepareRun(run, now, log)) << log.toStdString();
        for (const char *leaf : {"server.pem", "projector.pem"}) {
            const QStringList found =
                smpteFindings(run + "/demo-certificates/" + leaf, run + "/demo-certificates/root.pem");
            EXPECT_TRUE(found.isEmpty()) << leaf << ": " << found.join(' ').toStdString();
        }

        QDir().mkpath(dir.file("out"));
        QFile::remove(outputPath());
        Dialogs::clearRequests();
        ASSERT_TRUE(start(run + "/sample-task.xml", outputPath()));
        EXPECT_EQ(press("pbOk"), 0) << dialogTexts().join('|').toStdString();
        EXPECT_TRUE(Dialogs::requests().isEmpty()) << dialogTexts().join('|').toStdString();
        window.reset();

        CTask written("DCP/ZEP", "Compressor");
        ASSERT_TRUE(written.load(outputPath(), kKeepOwnUuid)) << readBytes(outputPath()).toStdString();
        EXPECT_TRUE(written.profile->mxf_encrypt_content);
        EXPECT_EQ(written.serverCertDir, run + "/Certs");
        ASSERT_EQ(written.kdmServers.size(), 1);
        const s_kdm_srv_struct &recipient = written.kdmServers.first();
        EXPECT_EQ(recipient.serverName, QStringLiteral("Demo Cinema Screen 1"));
        EXPECT_EQ(recipient.certLocation, QStringLiteral("Demo Cinema Screen 1/cert_smpte_SM.pem"));
        ASSERT_EQ(recipient.projectors.size(), 1);
        EXPECT_EQ(recipient.projectors.first().certLocation, QStringLiteral("Demo Projector 1_2001/projo_PR.pem"));
        for (const QString &copy : {recipient.certLocation, recipient.projectors.first().certLocation})
            EXPECT_TRUE(QFileInfo(run + "/Certs/DB/" + copy).isFile()) << qPrintable(copy);
        EXPECT_TRUE(written.timedText[0] != nullptr); // the subtitle came along
    }
}

TEST_F(SampleJobTest, TheTaskCopyIsWrittenWholeOrNotAtAll)
{
    const QString sample = QStringLiteral(LUMORA_SOURCE_DIR "/examples/sample-task.xml");
    s_kdm_srv_struct recipient;
    recipient.serverName = QStringLiteral("Screen");
    QString error;

    const QString full = dir.file("full/sample-task.xml");
    QDir().mkpath(dir.file("full"));
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(writeSampleTask(sample, full, dir.path(), recipient, QDateTime::currentDateTime(), error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.file("full")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Something at the path already, a link included: nothing is written.
    const QString victim = dir.write("victim.txt", "kept");
    const QString link = dir.file("link.xml");
    ASSERT_TRUE(QFile::link(victim, link));
    error.clear();
    EXPECT_FALSE(writeSampleTask(sample, link, dir.path(), recipient, QDateTime::currentDateTime(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(victim), QByteArray("kept"));

    const QString good = dir.file("good.xml");
    ASSERT_TRUE(writeSampleTask(sample, good, dir.path(), recipient, QDateTime::currentDateTime(), error))
        << qPrintable(error);
    EXPECT_TRUE(readBytes(good).contains("<KDM_SRV_NAME>Screen</KDM_SRV_NAME>"));
}
