// Every refused change of the certificate database names what the user
// acted on, the operation, and ends with the system's reason; a change that
// succeeds leaves no old failure in last_error.
#include "two_server_db.h"

#include "file_size_limit.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

using DbRefusalReasons = TwoServerDb;

struct Refusal {
    const char *what;
    std::function<bool(CDbContent &)> run;
    QString told; // last_error afterwards
};

// Runs each case on the database as the page opens it; the faults found.
QStringList refusalFaults(const QString &db, const QList<Refusal> &cases)
{
    QStringList faults;
    for (const Refusal &c : cases) {
        CDbContent content(kCertificateDb, db, kShowMessages);
        if (!content.read_index())
            return {"index unreadable"};
        content.append_index_entries();
        if (c.run(content))
            faults << QString(c.what) + ": done";
        if (content.last_error != c.told)
            faults << QString(c.what) + ": " + content.last_error;
    }
    return faults;
}

// As a normal user in a database that takes no change, and with a
// certificate file in a folder the user may not enter.
TEST_F(DbRefusalReasons, AsANormalUserEachRefusalSaysWhy)
{
    const QString newServer =
        m_temp.write("reasons_c.pem", readText(certmaker::make("reasons_c.pem", {"SM.SERVERC"})).toUtf8());
    const QString forB =
        m_temp.write("reasons_b.pem", readText(certmaker::make("reasons_b.pem", {"CS.SERVERB"})).toUtf8());
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        const QString locked = m_temp.path() + "/locked";
        QDir().mkpath(locked);
        QFile::copy(newServer, locked + "/c.pem");
        QFile::setPermissions(locked, QFileDevice::Permissions());
        const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
        for (const QString &folder : {m_db, m_db + "/SERVERB"})
            QFile::setPermissions(folder, readOnly);
        const QString denied = ". Permission denied";
        const QString b = m_db + "/SERVERB";
        const QStringList faults = refusalFaults(
            m_db, {
                      {"rename a certificate",
                       [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "r.pem"); },
                       "Error: Failed to rename " + b + "/cert_interop_SM.pem" + denied},
                      {"rename a certificate of an entry that takes changes",
                       [](CDbContent &db) { return db.rename_certificate("SERVERA", "cert_smpte_SM.pem", "r.pem"); },
                       "Error: Failed to rename " + m_db + "/SERVERA/cert_smpte_SM.pem. Failed to set aside " + m_db
                           + "/SERVERA/serCrt_content.dbc" + denied},
                      {"rename an entry", [](CDbContent &db) { return db.rename_server("SERVERB", "NEWB"); },
                       "Error: Failed to rename " + b + denied},
                      {"add a new server", [&](CDbContent &db) { return db.add_certificate_file(newServer, kServer); },
                       "Error: Failed to create folder " + m_db + "/SERVERC" + denied},
                      {"add to an entry that takes no change",
                       [&](CDbContent &db) { return db.add_certificate_file(forB, kServer); },
                       "Error: Failed to copy " + forB + " into " + b + denied},
                      {"add a file out of reach",
                       [&](CDbContent &db) { return db.add_certificate_file(locked + "/c.pem", kServer); },
                       "Error: Input file " + locked + "/c.pem cannot be read: Permission denied"},
                  });
        for (const QString &folder : {m_db, m_db + "/SERVERB", locked})
            QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
    EXPECT_EQ(listed(), kBoth);
}

// Under a file-size limit (a full disk fails the same way) a rename or a
// refresh that cannot write its files says which change of what failed, and
// why, naming the files where they are again. (Removals: see DbRemoval.)
TEST_F(DbRefusalReasons, UnderAFileSizeLimitEachRefusalSaysWhy)
{
    const QString b = m_db + "/SERVERB";
    const QString content = b + "/serCrt_content.dbc. File too large";
    QStringList faults;
    {
        FileSizeLimit limit(kFullDisk);
        ASSERT_TRUE(limit.active());
        faults = refusalFaults(
            m_db, {
                      {"rename a certificate",
                       [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "r.pem"); },
                       "Error: Failed to rename " + b + "/cert_interop_SM.pem. Failed to write file " + content},
                      {"rename an entry", [](CDbContent &db) { return db.rename_server("SERVERB", "NEWB"); },
                       "Error: Failed to rename " + b + ". Failed to write file " + content},
                      {"refresh", [](CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); },
                       "Error: Failed to refresh " + m_db + ". Failed to write file " + m_db
                           + "/serCrt_db_content.xml. File too large"},
                  });
    }
    EXPECT_EQ(faults, QStringList());
    EXPECT_EQ(listed(), kBoth);
}

// A refusal caused by a file the database does not list names it as such,
// with its path: nothing the page lists can be removed to make room. One
// caused by a listed file keeps its words.
TEST_F(DbRefusalReasons, AFileNotListedIsNamedAsSuch)
{
    const QString b = m_db + "/SERVERB";
    m_temp.write("DB/SERVERB/notes.pem", "the user's own");
    m_temp.write("DB/SERVERC/cert_smpte_SM.pem", "the user's own");
    const QString forC = certmaker::make("unlisted_c.pem", {"SM.SERVERC"});
    {
        CDbContent db(kCertificateDb, m_db, kSilent);
        open(db);
        ASSERT_TRUE(db.rename_certificate("SERVERB", "cert_interop_SM.pem", "mine.pem")) << db.last_error.toStdString();
    }
    EXPECT_EQ(
        refusalFaults(
            m_db,
            {
                {"rename onto a file not listed",
                 [](CDbContent &db) { return db.rename_certificate("SERVERB", "mine.pem", "notes.pem"); },
                 "The file name entered notes.pem already exists: " + b + "/notes.pem is not listed in the database"},
                {"rename onto a listed file",
                 [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_smpte_SM.pem", "mine.pem"); },
                 "The file name entered mine.pem already exists"},
                {"add where a file not listed stands",
                 [&](CDbContent &db) { return db.add_certificate_file(forC, kServer); },
                 "Error: The file " + m_db
                     + "/SERVERC/cert_smpte_SM.pem stands where the copy goes and is not listed in "
                       "the database. Move or delete it and try again"},
            }),
        QStringList());
}

// A refresh, an add and a removal that succeed clear what an earlier
// failure, or a folder the refresh passed over, left in last_error.
TEST_F(DbRefusalReasons, ASuccessLeavesNoFailureBehind)
{
    const QString newServer = certmaker::make("clear_c.pem", {"SM.SERVERC"});
    const std::function<bool(CDbContent &)> successes[] = {
        [](CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); },
        [&](CDbContent &db) { return db.add_certificate_file(newServer, kServer); },
        [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
    };
    for (const bool quiet : {kShowMessages, kSilent}) {
        ASSERT_TRUE(restored());
        m_temp.write("DB/NOTANENTRY/readme.txt", "no content file here");
        CDbContent db(kCertificateDb, m_db, quiet);
        open(db);
        for (const auto &success : successes) {
            db.last_error = "Error: an earlier failure";
            EXPECT_TRUE(success(db)) << db.last_error.toStdString();
            EXPECT_EQ(db.last_error, QString());
        }
    }
}

} // namespace
