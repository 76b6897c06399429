// Whole jobs of the real program run as users run them: in a comma-decimal
// locale (whole, or for numbers alone), a Turkish one, one whose digits are
// not ASCII, and a time zone east of UTC. The task each writes is the one
// written in the C locale in UTC, but for the job's new UUID and, where the
// KDM page chose the window, the zone and the window it chose: the clock
// time of the moment of the job in the machine's zone. Tasks written in
// another zone than the machine's keep their KDM window as written, judged
// in the task's zone.
#include "program_run.h"
#include "user_environment.h"

#include "certificates/utc_offset.h"
#include "colour_job.h"
#include "profiles/profile.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>

#include <functional>

namespace {

const int kScriptTimeoutMs = 120000;
const char *const kSampleTitle = "LunarTides_FTR-1-3D_F_EN-EN_INT-TD_51_2K_LA_20261214_DCM_IOP-3D_OV";
const char *const kKdmDates = "dd/MM/yyyy hh:mm:ss";

// A user's environment: its locale variables and time zone, and the UTC
// offset of that zone.
struct Environment {
    const char *name;
    QMap<QString, QString> variables;
    const char *utcOffset;
};

// The C locale in UTC, which the others are compared with, then the users'.
const Environment kReference = {"C.UTF-8 in UTC", {{"LANG", "C.UTF-8"}, {"TZ", "UTC"}}, "+00:00"};
const Environment kUsers[] = {
    {"de_DE.UTF-8", {{"LANG", userenv::kCommaDecimal}, {"TZ", "UTC"}}, "+00:00"},
    {"LC_NUMERIC=de_DE.UTF-8 alone",
     {{"LANG", "C.UTF-8"}, {"LC_NUMERIC", userenv::kCommaDecimal}, {"TZ", "UTC"}},
     "+00:00"},
    {"TZ=Asia/Tokyo", {{"LANG", "C.UTF-8"}, {"TZ", userenv::kEastOfUtc}}, "+09:00"},
    {"tr_TR.UTF-8", {{"LANG", userenv::kTurkish}, {"TZ", "UTC"}}, "+00:00"},
    {"fa_IR.UTF-8", {{"LANG", userenv::kOtherDigits}, {"TZ", "UTC"}}, "+00:00"},
};

// What a job leaves, and when it ran.
struct Outcome {
    int status = -1;
    QByteArray task;
    QByteArray err;
    QDateTime started;
    QDateTime ended;
};

// Runs the program on `input` in `environment`; before OK, each request is
// handed to its press plugin (a button to press, a row to tick) and done.
// `buttons` are pressed last (see the press plugin).
Outcome runJob(const Environment &environment, const QString &input, const QStringList &requests = {},
               const QString &buttons = QStringLiteral("pbOk"))
{
    Program program(buttons);
    program.pressWhenAsked();
    // Nothing of the suite's own environment is left to a category it does
    // not name.
    for (const char *category : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"})
        program.setEnvironment(category, QString());
    for (auto it = environment.variables.begin(); it != environment.variables.end(); ++it)
        program.setEnvironment(it.key(), it.value());
    Outcome outcome;
    const QString output = program.home().file("task.xml");
    outcome.started = QDateTime::currentDateTimeUtc();
    program.start({"Compressor", input, output});
    for (const QString &request : requests)
        EXPECT_TRUE(program.ask(request.toUtf8())) << request.toStdString() << " was not taken";
    program.home().write("press", "");
    outcome.status = program.finish();
    outcome.ended = QDateTime::currentDateTimeUtc();
    outcome.task = contentOf(output);
    outcome.err = withoutPlatformNotices(program.err());
    return outcome;
}

// The value of a leaf element of a task.
QString leaf(const QByteArray &task, const char *name)
{
    const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(name)));
    return element.match(QString::fromUtf8(task)).captured(1);
}

// The task with the values named replaced by a mark: the job's UUID always,
// and the lines of the description that tell them.
QByteArray without(QByteArray task, const QStringList &leaves, const QStringList &described)
{
    QString text = QString::fromUtf8(task);
    text.replace(QRegularExpression("<MODE>([^<]*)</MODE>\n<UUID>[^<]*</UUID>"), "<MODE>\\1</MODE>\n<UUID>-</UUID>");
    for (const QString &name : leaves)
        text.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(name)), "<" + name + ">-</" + name + ">");
    for (const QString &line : described)
        text.replace(QRegularExpression("\n" + QRegularExpression::escape(line) + "[^\n]*"), "\n" + line + " -");
    return text.toUtf8();
}

// The lines in which two tasks differ, one line each; empty when they are
// the same.
std::string differences(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    QByteArray lines;
    for (int i = 0; i < qMax(want.size(), got.size()); ++i) {
        if (want.value(i) != got.value(i))
            lines +=
                "line " + QByteArray::number(i + 1) + ": \"" + want.value(i) + "\" became \"" + got.value(i) + "\"\n";
    }
    return lines.toStdString();
}

class UserEnvironmentJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The run folder of `make run`, with the time of now.
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("bash", {LUMORA_SOURCE_DIR "/scripts/run-sample", "--prepare", m_run.file("run"),
                              LUMORA_SAMPLE_JOB_BIN, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        ASSERT_TRUE(script.waitForFinished(kScriptTimeoutMs) && script.exitCode() == 0)
            << script.readAll().toStdString();
    }

    QString run(const QString &name) const { return m_run.file("run/" + name); }

    // Each user's task next to the reference's, after `comparable`.
    void expectTheReferenceTask(const QString &input, const QStringList &requests,
                                const std::function<QByteArray(const QByteArray &)> &comparable,
                                const std::function<void(const Environment &, const Outcome &)> &check)
    {
        const Outcome reference = runJob(kReference, input, requests);
        ASSERT_EQ(reference.status, 0) << reference.err.toStdString();
        ASSERT_TRUE(isTaskDocument(reference.task)) << reference.task.toStdString();
        check(kReference, reference);
        for (const Environment &environment : kUsers) {
            SCOPED_TRACE(environment.name);
            const Outcome user = runJob(environment, input, requests);
            EXPECT_EQ(user.status, 0) << user.err.toStdString();
            EXPECT_EQ(differences(comparable(reference.task), comparable(user.task)), "");
            check(environment, user);
        }
    }

    TempDir m_run;
};

} // namespace

// The sample job of `make run`: its KDM settings, zone and window, are the
// task's own, and every value is written as the C locale writes it.
TEST_F(UserEnvironmentJobs, TheSampleJobIsWrittenAsInTheCLocale)
{
    const auto comparable = [](const QByteArray &task) { return without(task, {}, {}); };
    const auto check = [](const Environment &, const Outcome &outcome) {
        EXPECT_EQ(leaf(outcome.task, "KDM_TIMEZONE").toStdString(), "+01:00");
        EXPECT_EQ(outcome.err.toStdString(), "");
    };
    expectTheReferenceTask(run("sample-task.xml"), {}, comparable, check);
}

// A job with timed text, a LUT file (named ".CSV"), a colour matrix of its
// own, its title composed again in the naming dialog and a new KDM window
// for the sample's demo recipient: the page starts the window now, in the
// zone of the machine.
TEST_F(UserEnvironmentJobs, AJobWithTimedTextALutAMatrixAndANewKdmWindowIsWrittenAsInTheCLocale)
{
    const QString subtitle =
        m_run.write("subs/tides.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DCSubtitle Version=\"1.0\">\n"
                    "<SubtitleID>4a8e2b1c-0d3f-4e5a-9b6c-7d8e9f0a1b2c</SubtitleID>\n<MovieTitle>Tides</MovieTitle>\n"
                    "<ReelNumber>1</ReelNumber>\n<Language>French</Language>\n<Font Id=\"f\" Size=\"42\">\n"
                    "<Subtitle SpotNumber=\"1\" TimeIn=\"00:00:01:000\" TimeOut=\"00:00:02:500\" FadeUpTime=\"20\">\n"
                    "<Text VAlign=\"bottom\" VPosition=\"10.5\">Bonjour</Text>\n</Subtitle>\n</Font>\n</DCSubtitle>\n");
    QByteArray lut;
    for (int i = 0; i < 1024; ++i)
        lut += QByteArray::number(i * 4) + "\n";
    const QString lutFile = m_run.write("luts/look.CSV", lut);

    CProfile profile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
    profile.frame_rate = QStringLiteral("23.98");
    profile.mxf_encrypt_content = true;
    useOneLutFile(profile, lutFile, 12);
    profile.color.custom_matrix = true;
    const float matrix[3][3] = {
        {0.4451698f, 0.2771344f, 0.1722827f}, {0.2094917f, 0.7215953f, 0.0689131f}, {0.0f, 0.0470606f, 0.9073554f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            profile.color.matrix[r][c] = matrix[r][c];
    const QByteArray certs = QFile::encodeName(run("Certs"));
    const QString input = m_run.write(
        "job.xml", "<PLUGINS_GUI_TASK>\n<PREFERENCES>\n<SERVER_CERT_DIR>" + certs
                       + "</SERVER_CERT_DIR>\n<SIGNER_CERT_DIR>" + certs
                       + "</SIGNER_CERT_DIR>\n</PREFERENCES>\n<CPL_TITLE>" + kSampleTitle
                       + "</CPL_TITLE>\n<CREATOR>Creator</CREATOR>\n<ISSUER>Issuer</ISSUER>\n"
                         "<ANNOTATION_TEXT>Annotation</ANNOTATION_TEXT>\n"
                       + profile.toXml(true).toUtf8() + "<SUBS>\n<SUB>\n<FILE>" + QFile::encodeName(subtitle)
                       + "</FILE>\n<POS>0</POS>\n<TYPE>Subtitle</TYPE>\n</SUB>\n</SUBS>\n"
                         "</PLUGINS_GUI_TASK>\n");
    const QStringList requests = {"pbEditWithDcnc", "pb_ok", "tick tw_server_cert_mngmt cert_smpte_SM.pem",
                                  "tick tw_projector_cert_mngmt projo_PR.pem"};

    const auto comparable = [](const QByteArray &task) {
        return without(task, {"KDM_TIMEZONE", "KDM_START_VALIDITY", "KDM_END_VALIDITY"},
                       {"Timezone:", "Start of validity:", "End of validity:"});
    };
    const auto check = [](const Environment &environment, const Outcome &outcome) {
        EXPECT_EQ(leaf(outcome.task, "CPL_TITLE").toStdString(), kSampleTitle);
        EXPECT_EQ(leaf(outcome.task, "KDM_SRV_NAME").toStdString(), "Demo Cinema Screen 1");
        const QString zone = leaf(outcome.task, "KDM_TIMEZONE");
        EXPECT_EQ(zone.toStdString(), environment.utcOffset);
        // The window's dates are clock times of that zone: the start is the
        // moment of the job.
        const int offset = utcOffsetSeconds(zone);
        const auto instant = [offset](const QString &text) {
            const QDateTime clock = QLocale::c().toDateTime(text, QLatin1String(kKdmDates));
            return QDateTime(clock.date(), clock.time(), Qt::OffsetFromUTC, offset);
        };
        const QDateTime start = instant(leaf(outcome.task, "KDM_START_VALIDITY"));
        EXPECT_GE(start.secsTo(outcome.ended), 0) << start.toString(Qt::ISODate).toStdString();
        EXPECT_LE(start.secsTo(outcome.started), 1) << start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(instant(leaf(outcome.task, "KDM_END_VALIDITY")), start.addMonths(1));
    };
    expectTheReferenceTask(input, requests, comparable, check);
}

// Tasks written in another zone than the machine's: the KDM window is judged
// as instants, its clock times in the task's zone, and every clock time of
// that zone is kept, also one the machine's clock skips (its daylight-saving
// gap) and with its seconds. OK either writes the window as the task had it
// or refuses it, and Cancel then ends the job. A date that cannot be read is
// named when the job opens.
TEST_F(UserEnvironmentJobs, AKdmWindowIsJudgedAndKeptInTheZoneOfTheTask)
{
    const QByteArray sample = contentOf(run("sample-task.xml"));
    ASSERT_TRUE(sample.contains("<KDM_END_VALIDITY>")) << sample.toStdString();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A clock time of the zone `offset` some minutes from now.
    const auto fromNow = [&now](const char *offset, int minutes) {
        return now.addSecs(minutes * 60).toOffsetFromUtc(utcOffsetSeconds(offset)).toString(kKdmDates);
    };
    const char *const refused = "[dialog critical] Vantor: Error: Please check kdm validity dates.";
    const struct {
        const char *what;
        const char *machine; // TZ
        const char *zone;    // of the task's window
        QString start, end;
        const char *told; // what standard error holds, besides other boxes
        bool accepted;
    } cases[] = {
        {"a Los Angeles window still valid for 45 minutes, on a Tokyo machine", "Asia/Tokyo", "-08:00",
         fromNow("-08:00", -60), fromNow("-08:00", 45), "", true},
        {"a Los Angeles window that ended 30 minutes ago, on a Tokyo machine", "Asia/Tokyo", "-08:00",
         fromNow("-08:00", -60), fromNow("-08:00", -30), refused, false},
        {"a Tokyo window still valid for 45 minutes, on a Los Angeles machine", "America/Los_Angeles", "+09:00",
         fromNow("+09:00", -60), fromNow("+09:00", 45), "", true},
        {"a Tokyo window that ended 30 minutes ago, on a Los Angeles machine", "America/Los_Angeles", "+09:00",
         fromNow("+09:00", -60), fromNow("+09:00", -30), refused, false},
        {"a Tokyo start that Los Angeles skips", "America/Los_Angeles", "+09:00", "14/03/2027 02:30:32",
         "14/04/2027 02:30:32", "", true},
        {"a Tokyo end that Paris skips", "Europe/Paris", "+09:00", "28/02/2027 10:00:00", "28/03/2027 02:15:07", "",
         true},
        {"a start that cannot be read", "Asia/Tokyo", "+09:00", "", "14/04/2027 02:30:32",
         "[dialog warning] Vantor: Warning: The KDM start of validity of the task cannot be read;", false},
        {"an end that cannot be read", "Asia/Tokyo", "+09:00", "14/03/2027 02:30:32", "14/13/2027 02:30:32",
         "[dialog warning] Vantor: Warning: The KDM end of validity of the task cannot be read;", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString task = QString::fromUtf8(sample);
        for (const auto &value :
             {std::make_pair("KDM_TIMEZONE", QString(c.zone)), std::make_pair("KDM_START_VALIDITY", c.start),
              std::make_pair("KDM_END_VALIDITY", c.end)})
            task.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(value.first)),
                         QStringLiteral("<%1>%2</%1>").arg(value.first, value.second));
        const QString input = m_run.write(QStringLiteral("zoned.xml"), task.toUtf8());
        const Environment machine = {c.machine, {{"LANG", "C.UTF-8"}, {"TZ", c.machine}}, ""};
        const Outcome outcome =
            runJob(machine, input, {}, c.accepted ? QStringLiteral("pbOk") : QStringLiteral("pbOk+pbCancel"));
        EXPECT_TRUE(outcome.err.contains(c.told)) << outcome.err.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(outcome.status, 255);
            EXPECT_TRUE(outcome.err.contains(refused)) << outcome.err.toStdString();
            continue;
        }
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains("[dialog critical]")) << outcome.err.toStdString();
        EXPECT_EQ(leaf(outcome.task, "KDM_TIMEZONE").toStdString(), c.zone);
        EXPECT_EQ(leaf(outcome.task, "KDM_START_VALIDITY").toStdString(), c.start.toStdString());
        EXPECT_EQ(leaf(outcome.task, "KDM_END_VALIDITY").toStdString(), c.end.toStdString());
    }
}
