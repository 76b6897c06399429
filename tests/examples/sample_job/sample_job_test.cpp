// The sample job of `make run`: the run folder that scripts/run-sample
// prepares (demo certificates, their database, the task copy) opened in the
// main window, where OK writes the sample job unchanged, encrypted for its
// KDM recipient; the sample as the task writer writes it; its title as the
// naming dialog reads it; and the task copy written whole or not at all.
#include "examples/sample_job/sample_task.h"
#include "file_size_limit.h"
#include "mainwindow_fixture.h"
#include "naming/dlgnameconvention.h"
#include "profiles/profile.h"
#include "scoped_time_zone.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbcert_check.h>
#include <zovadu/dbcheck.h>

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QDateEdit>
#include <QDomDocument>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

namespace {

const int kScriptTimeoutMs = 120000;
const bool kKeepOwnUuid = true;
const bool kTakeTheFilesUuid = false;
const QString kSample = QStringLiteral(LUMORA_SOURCE_DIR "/examples/sample-task.xml");
// The certificate folder the sample names as its own.
const QByteArray kSampleCertFolder = "/home/editor/Korvel Vantor/Certs";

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

// The values of a task document in document order: each attribute as
// "NAME@ATTRIBUTE=value" and each leaf element as "PARENT/NAME=text", the
// description one line at a time. Left out are the values each OK sets anew:
// the job's UUID and the KDM window, in its elements and in the description.
QStringList jobValues(const QByteArray &document)
{
    QDomDocument dom;
    if (!dom.setContent(document))
        return {QStringLiteral("<not a document>")};
    static const QStringList kSetByOk = {"PLUGINS_GUI_TASK/UUID", "KDM_SETTINGS/KDM_START_VALIDITY",
                                         "KDM_SETTINGS/KDM_END_VALIDITY"};
    QStringList values;
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &element) {
        const QDomNamedNodeMap attributes = element.attributes();
        QStringList named; // the map keeps no order
        for (int i = 0; i < attributes.count(); ++i)
            named << element.tagName() + '@' + attributes.item(i).nodeName() + '=' + attributes.item(i).nodeValue();
        named.sort();
        values << named;
        if (element.firstChildElement().isNull()) {
            const QString name = element.parentNode().nodeName() + '/' + element.tagName();
            if (kSetByOk.contains(name))
                return;
            for (const QString &line : element.text().split('\n')) {
                if (!line.startsWith(QLatin1String("Start of validity:"))
                    && !line.startsWith(QLatin1String("End of validity:")))
                    values << name + '=' + line;
            }
            return;
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            walk(child);
    };
    walk(dom.documentElement());
    return values;
}

// The sample as the run copy in `run` names what the sample names by a
// folder of its own: the run's certificate database, and the subtitle by
// its absolute path (the sample names it from the project folder).
QByteArray sampleInRun(const QString &run)
{
    QByteArray sample = readBytes(kSample);
    sample.replace(kSampleCertFolder, QFile::encodeName(run + "/Certs"));
    sample.replace("examples/subtitles/", LUMORA_SOURCE_DIR "/examples/subtitles/");
    return sample;
}

// What two value lists hold differently, one line each.
QString differences(const QStringList &expected, const QStringList &actual)
{
    QStringList lines;
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (expected.value(i) != actual.value(i))
            lines << QStringLiteral("expected \"%1\", got \"%2\"").arg(expected.value(i), actual.value(i));
    }
    return lines.join('\n');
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

        // Every value of the sample came through the first OK unchanged.
        const QString changed = differences(jobValues(sampleInRun(run)), jobValues(readBytes(outputPath())));
        EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
    }
}

// The sample is a document the task writer writes as it stands: its
// description is the one OK writes for its values.
TEST_F(SampleJobTest, TheSampleIsWhatTheTaskWriterWritesForIt)
{
    // The sample names its subtitle from the project folder.
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(LUMORA_SOURCE_DIR)));
    CTask sample("DCP/ZEP", "Compressor");
    const bool loaded = sample.load(kSample, kTakeTheFilesUuid);
    QDir::setCurrent(current);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(sample.timedText[0] != nullptr);
    // The record takes a signer folder only where it exists.
    sample.signerCertDir = QString::fromUtf8(kSampleCertFolder);
    EXPECT_EQ(sample.toXml(CTask::TimedTextKind::Subtitle, QString::fromUtf8(kSampleCertFolder)).toStdString(),
              readBytes(kSample).toStdString());
}

// "Edit with DCNC..." on the sample's title: the naming dialog reads every
// field of it and composes the same title.
TEST_F(SampleJobTest, TheNamingDialogReadsEveryFieldOfTheSampleTitle)
{
    ASSERT_TRUE(start(kSample, outputPath()));
    const QString title = window->task->cplTitle;
    QStringList unread;
    QString composed;
    // Read while the dialog runs, then closed.
    const auto readDialog = [&] {
        DlgNameConvention *dialog = window->findChild<DlgNameConvention *>();
        if (!dialog) {
            unread << "the dialog";
            return;
        }
        for (const char *field :
             {"cb_content_type", "cb_content_type_version", "cb_content_type_identifier", "cb_projector_aspect_ratio",
              "cb_language_audio", "cb_language_subtitle", "cb_territory", "cb_rating", "cb_audio_type",
              "cb_resolution", "cb_studio", "cb_facility", "cb_package_standard", "cb_package_type"}) {
            if (child<QComboBox>(dialog, field)->currentIndex() <= 0) // the item "no information"
                unread << field;
        }
        if (child<QLineEdit>(dialog, "le_film_title")->text() != title.section('_', 0, 0))
            unread << "le_film_title: " + child<QLineEdit>(dialog, "le_film_title")->text();
        if (child<QDateEdit>(dialog, "de_date")->date() != QDate(2026, 12, 14))
            unread << "de_date";
        composed = dialog->GetClipTitle();
        dialog->reject();
    };
    QObject guard;
    QTimer::singleShot(0, &guard, readDialog);
    child<QAbstractButton>(window.get(), "pbEditWithDcnc")->click();
    EXPECT_EQ(composed.toStdString(), title.toStdString());
    EXPECT_TRUE(unread.isEmpty()) << unread.join(' ').toStdString();
}

// A run folder and a tool named relative to the folder the script is called
// in are taken from there, not from the project folder the tool runs in.
TEST_F(SampleJobTest, ARelativeRunFolderIsTakenFromWhereTheScriptIsCalled)
{
    const QString caller = dir.file("caller");
    QDir().mkpath(caller);
    const QString relativeRun = QStringLiteral("runs/relative-run-folder");
    // Where the run folder went when it was taken from the project folder.
    const QString inProject = QStringLiteral(LUMORA_SOURCE_DIR "/runs");
    ASSERT_FALSE(QFileInfo::exists(inProject));
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setWorkingDirectory(caller);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(LUMORA_SOURCE_DIR "/scripts/run-sample"), QStringLiteral("--prepare"), relativeRun,
                  QDir(caller).relativeFilePath(QStringLiteral(LUMORA_SAMPLE_JOB_BIN))});
    ASSERT_TRUE(script.waitForFinished(kScriptTimeoutMs));
    const QByteArray log = script.readAll();
    EXPECT_EQ(script.exitCode(), 0) << log.toStdString();
    const QString run = caller + "/" + relativeRun;
    EXPECT_TRUE(readBytes(run + "/sample-task.xml").contains("<SERVER_CERT_DIR>" + QFile::encodeName(run + "/Certs")))
        << log.toStdString();
    EXPECT_TRUE(QFileInfo(run + "/Certs/DB").isDir());
    EXPECT_FALSE(QFileInfo::exists(inProject));
    QDir(inProject).removeRecursively();
}

TEST_F(SampleJobTest, TheTaskCopyIsWrittenWholeOrNotAtAll)
{
    const QString sample = kSample;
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
