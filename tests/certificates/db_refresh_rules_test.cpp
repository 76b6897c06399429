// A refresh lists a certificate file that no list names only when an add of
// one of the certificates it holds would have put it into that entry, as a
// copy an add makes (an add takes the first certificate of the file it is
// given; a refresh judges a file by each, so that a chain saved with its leaf
// last is judged by its leaf): any other file a user keeps in an entry folder
// stays where it is, unlisted and untouched. A listed file that no longer
// holds the certificate its record names is judged the same way, and a
// record a refresh drops is named. Nor does a refresh delete a user's file
// whose name merely looks like what a removal sets aside.
#include "two_server_db.h"

#include "call_kill.h"
#include "cert_maker.h"
#include "certificates/cert_file_record.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using DbRefreshRules = TwoServerDb;

const QString kServerBOnly = kBoth.at(0);

// A name of the very form a change sets aside.
const QString kListedAside = ".removed-lumora-000000000000ab12";

// Every file below `folder` with its text.
QMap<QString, QString> filesBelow(const QString &folder)
{
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path.mid(folder.size() + 1), readText(path));
    }
    return out;
}

// The record an add makes of the first certificate of a file.
s_server_cert_prop_struct recordOf(const QString &path)
{
    const certrecord::CertificateFile file(path);
    s_server_cert_prop_struct cert;
    QString suffix;
    if (file.first() != nullptr)
        certrecord::fill(file.first(), cert, suffix);
    return cert;
}

TEST_F(DbRefreshRules, OnlyWhatAnAddWouldTakeIsListed)
{
    const QString a = m_db + "/SERVERA/";
    const QString listedCopy = readText(a + "cert_smpte_SM.pem");
    const QString authority = readText(certmaker::make("ca.pem", {"CA.SERVERA", "sha256", "keyCertSign,cRLSign"}));
    const QString interop = readText(certmaker::make("interop.pem", {"SM.SERVERA", "sha1"}));
    const QString signer = readText(certmaker::make("signer.pem", {"CS.SERVERA"}));
    const QString key = readText(certmaker::keyFile());
    // Put there by hand: none holds a certificate that an add would put into
    // SERVERA where it lies (the chain's leaf would take the place of the
    // Interop copy below).
    const QMap<QString, QString> users = {
        {"SERVERA/chain.pem", authority + interop},                                       // root first
        {"SERVERA/other_server.pem", readText(certmaker::make("x.pem", {"SM.SERVERX"}))}, // another entry's
        {"SERVERA/projector.pem", readText(certmaker::make("pr.pem", {"PR.SERVERA"}))},   // a projector's role
        {"SERVERA/backup.pem", listedCopy},                                               // a second copy
        {"SERVERA/keyed.pem", key + signer},                                              // with its private key
        {"SERVERA/md5.pem", readText(certmaker::make("md5.pem", {"SM.SERVERA", "md5"}))},
        {"SERVERA/notes.txt", "not a certificate"},
        {".removed-photos/holiday.jpg", "a photo"},
        {"SERVERB/.removed-photos/beach.jpg", "another photo"},
        {".removed-1f2e_notes", "not set aside"},
        // Short hex names, and one near the set-aside form.
        {".removed-2024/holiday.jpg", "a photo of the year"},
        {"SERVERA/.removed-cafe/menu.txt", "a menu"},
        {"SERVERB/.removed-1", "one"},
        {".removed-lumora-cafe", "too short"},
        {kListedAside + "/kept.pem", "a folder the lists name"},
    };
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        m_temp.write("DB/" + it.key(), it.value().toUtf8());
    // What an add cut short left under the name it gives, and a copy that
    // was renamed on disk only: both are what an add makes.
    m_temp.write("DB/SERVERA/cert_interop_SM.pem", interop.toUtf8());
    m_temp.write("DB/SERVERB/renamed.pem", readText(certmaker::make("b_cs.pem", {"CS.SERVERB"})).toUtf8());

    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    s_kdm_srv_struct named;
    named.serverName = kListedAside;
    db.entries.append(named);
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    const QStringList expected = {"SERVERB:cert_smpte_SM.pem,cert_interop_SM.pem,renamed.pem,",
                                  "SERVERA:cert_smpte_SM.pem,cert_interop_SM.pem,"};
    EXPECT_EQ(names(db.entries), expected);
    EXPECT_EQ(listed(), expected);
    EXPECT_FALSE(readText(a + "serCrt_content.dbc").contains("keyed.pem"));
    const QMap<QString, QString> after = filesBelow(m_db);
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        EXPECT_EQ(after.value(it.key(), "<missing>"), it.value()) << it.key().toStdString();
    // A second refresh takes nothing more.
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(listed(), expected);
}

// A listed copy the user wrote over: when it holds another certificate it is
// judged as an unlisted file is (listed anew as a certificate of its own
// place, in any form an add reads), and a record given up is told with its
// file and why; when it still holds the one its record names, or holds none
// at this moment, it stays listed. Either way the file keeps its bytes.
TEST_F(DbRefreshRules, AListedFileIsHeldAgainstItsRecord)
{
    const QString copy = m_db + "/SERVERA/cert_smpte_SM.pem";
    const QString own = readText(copy);
    const QString key = readText(certmaker::keyFile());
    const QString renewed = readText(certmaker::make("renewed.pem", {"SM.SERVERA", "sha256", "keyEncipherment", 99}));
    const QString dropped = "Error: " + copy + " is no longer listed: it holds another certificate";
    const struct {
        const char *what;
        QString text;
        QString serial; // of SERVERA's certificate afterwards; empty: SERVERA is gone
        QString told;   // the start of the refresh's message; empty: none
    } cases[] = {
        {"another server's", readText(certmaker::make("elsewhere.pem", {"SM.SERVERX"})), "", dropped},
        {"an authority's", readText(certmaker::make("authority.pem", {"CA.SERVERA", "sha256", "keyCertSign"})), "",
         dropped},
        {"another projector's", readText(certmaker::make("booth.pem", {"PR.SERVERA"})), "", dropped},
        {"no certificate", "not a certificate any more", "1234",
         "Error: No certificate can be read from " + copy + " now. It stays listed"},
        {"a renewed certificate with its key", renewed + key, "99", ""},
        {"a renewed certificate", renewed, "99", ""},
        {"its own certificate with a key", own + key, "1234", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", c.text.toUtf8());
        EXPECT_EQ(db.rebuild(nullptr, kNoQuestion), c.told.isEmpty()) << db.last_error.toStdString();
        EXPECT_TRUE(c.told.isEmpty() ? db.last_error.isEmpty() : db.last_error.startsWith(c.told))
            << db.last_error.toStdString();
        const QStringList expected = c.serial.isEmpty() ? QStringList(kServerBOnly) : kBoth;
        EXPECT_EQ(names(db.entries), expected);
        EXPECT_EQ(listed(), expected);
        if (!c.serial.isEmpty()) {
            EXPECT_EQ(db.entries.last().serverCerts.at(0).serialNumber, c.serial);
            EXPECT_TRUE(readText(m_db + "/SERVERA/serCrt_content.dbc")
                            .contains("<SERIAL_NUMBER>" + c.serial + "</SERIAL_NUMBER>"));
        }
        EXPECT_EQ(readText(copy), c.text);
    }
}

// A listed file is judged by the certificates it holds, in any form an add
// reads, never by its bytes. While it cannot be read (a read error) or holds
// no certificate (emptied as an editor saves it) it stays listed and is
// named; once its bytes are back the next refresh lists it without a word.
TEST_F(DbRefreshRules, AListedFileInAnyFormOutlastsAMomentItCannotBeRead)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString copy = m_db + "/SERVERA/cert_smpte_SM.pem";
    const QByteArray own = readText(copy).toUtf8();
    const QByteArray issuer = readText(certmaker::issuerFile()).toUtf8();
    const QByteArray key = readText(certmaker::keyFile()).toUtf8();
    const struct {
        const char *what;
        QByteArray bytes;
    } forms[] = {
        {"DER", certmaker::derOf(copy)},      {"CR LF", QByteArray(own).replace("\n", "\r\n")},
        {"before its chain", own + issuer},   {"after its chain", issuer + own},
        {"with its key appended", own + key},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.what);
        ASSERT_TRUE(restored());
        ASSERT_FALSE(form.bytes.isEmpty());
        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", form.bytes);
        QString told;
        EXPECT_TRUE(refresh(told)) << told.toStdString();
        EXPECT_EQ(listed(), kBoth);

        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", "");
        EXPECT_FALSE(refresh(told));
        EXPECT_EQ(told, "Error: No certificate can be read from " + copy + " now. It stays listed");
        EXPECT_EQ(listed(), kBoth);
        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", form.bytes);
        EXPECT_TRUE(refresh(told)) << told.toStdString();
        EXPECT_EQ(listed(), kBoth);

        // The refresh runs in a child whose reads of the file fail.
        const QString toldFile = m_temp.file("told.txt");
        const CallKill run = runWithReadsFailing(
            [&] {
                QString childTold;
                refresh(childTold);
                m_temp.write("told.txt", childTold.toUtf8());
            },
            QFileInfo(copy).canonicalFilePath().toStdString(), EIO);
        if (run == CallKill::Failed)
            GTEST_SKIP() << "this machine's calls cannot be answered with an error";
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(readText(toldFile), "Error: Failed to read file " + copy + ". Input/output error. It stays listed");
        EXPECT_EQ(listed(), kBoth);
        EXPECT_TRUE(refresh(told)) << told.toStdString();
        EXPECT_EQ(listed(), kBoth);
        EXPECT_EQ(readBytes(copy), form.bytes);
    }
}

// A listed certificate whose file is gone at a refresh (moved away and back,
// a sync that delivers it late) is no longer listed, and the refresh says so;
// so is one whose file holds, for a moment, only part of its chain. Once the
// file is back, the next refresh judges it by every certificate it holds, in
// any form an add reads: under the name an add gives its copy, or under a
// name of the user's own while it holds certificates and nothing else, it is
// listed again. A file of the user's own with a private key in it stays
// theirs, unlisted and untouched.
TEST_F(DbRefreshRules, ARecordWhoseFileGoesIsToldAndTheFileJudgedAgainWhenBack)
{
    const QString folder = m_db + "/SERVERA/";
    const QByteArray own = readText(folder + "cert_smpte_SM.pem").toUtf8();
    const QByteArray issuer = readText(certmaker::issuerFile()).toUtf8();
    const QByteArray key = readText(certmaker::keyFile()).toUtf8();
    const QString gone = "the file is gone";
    const QString another = "it holds another certificate, which an add would not list there";
    const QString mine = "mine.pem";
    const struct {
        const char *what;
        QByteArray bytes;
        QString name;         // what the certificate is renamed to
        QByteArray meanwhile; // what the file holds for a moment; empty: it is gone
        QString told;
        bool listedAgain;
    } cases[] = {
        {"DER under a name of the user's own", certmaker::derOf(folder + "cert_smpte_SM.pem"), mine, {}, gone, true},
        {"CR LF under a name of the user's own", QByteArray(own).replace("\n", "\r\n"), mine, {}, gone, true},
        {"a chain with the leaf last under a name of the user's own", issuer + own, mine, {}, gone, true},
        {"a chain with the leaf last, written half", issuer + own, "cert_smpte_SM.pem", issuer, another, true},
        {"with its key under a name of the user's own", own + key, mine, {}, gone, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        ASSERT_FALSE(c.bytes.isEmpty());
        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", c.bytes);
        QString told;
        ASSERT_TRUE(refresh(told)) << told.toStdString();
        if (c.name != "cert_smpte_SM.pem") {
            CDbContent db(kCertificateDb, m_db, kSilent);
            open(db);
            ASSERT_TRUE(db.rename_certificate("SERVERA", "cert_smpte_SM.pem", c.name)) << db.last_error.toStdString();
        }
        const QString file = folder + c.name;
        const QString away = m_temp.file("away.pem");
        if (c.meanwhile.isEmpty())
            ASSERT_TRUE(QFile::rename(file, away));
        else
            m_temp.write("DB/SERVERA/" + c.name, c.meanwhile);
        EXPECT_FALSE(refresh(told));
        EXPECT_EQ(told, "Error: " + file + " is no longer listed: " + c.told);
        EXPECT_EQ(listed(), QStringList(kServerBOnly));

        if (c.meanwhile.isEmpty())
            ASSERT_TRUE(QFile::rename(away, file));
        else
            m_temp.write("DB/SERVERA/" + c.name, c.bytes);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
        const QStringList expected =
            c.listedAgain ? QStringList({kServerBOnly, "SERVERA:" + c.name + ","}) : QStringList(kServerBOnly);
        EXPECT_EQ(listed(), expected);
        if (c.listedAgain) {
            ASSERT_EQ(names(db.entries), expected);
            EXPECT_EQ(db.entries.last().serverCerts.at(0).thumbprint,
                      certmaker::thumbprintOf(m_whole + "/SERVERA/cert_smpte_SM.pem"));
        }
        EXPECT_EQ(readBytes(file), c.bytes);
    }
}

// A listed certificate whose entry folder is deleted by hand, or whose
// content file and file are, is no longer listed, and the refresh says so.
TEST_F(DbRefreshRules, ARecordWhoseEntryFolderGoesIsTold)
{
    const QString copy = m_db + "/SERVERA/cert_smpte_SM.pem";
    const struct {
        const char *what;
        QStringList deleted;
    } cases[] = {
        {"the entry folder", {m_db + "/SERVERA"}},
        {"its content file and its file", {m_db + "/SERVERA/serCrt_content.dbc", copy}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        for (const QString &path : c.deleted)
            ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        QString told;
        EXPECT_FALSE(refresh(told));
        EXPECT_EQ(told, "Error: " + copy + " is no longer listed: the file is gone");
        EXPECT_EQ(listed(), QStringList(kServerBOnly));
        EXPECT_TRUE(refresh(told)) << told.toStdString();
    }
}

// A refresh that cannot list the database folder (a disk failing for a
// moment) fails and changes nothing: it never takes every entry for gone.
TEST_F(DbRefreshRules, ADatabaseFolderThatCannotBeListedChangesNothing)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString index = readText(m_db + "/serCrt_db_content.xml");
    const CallKill run = runWithListingsFailing(
        [&] {
            QString told;
            refresh(told);
            m_temp.write("told.txt", told.toUtf8());
        },
        QDir(m_db).canonicalPath().toStdString(), EIO);
    if (run == CallKill::Failed)
        GTEST_SKIP() << "this machine's calls cannot be answered with an error";
    ASSERT_EQ(run, CallKill::Finished);
    EXPECT_EQ(readText(m_temp.file("told.txt")), "Error: Failed to list folder " + m_db + ". Input/output error");
    EXPECT_EQ(readText(m_db + "/serCrt_db_content.xml"), index);
    EXPECT_EQ(listed(), kBoth);
}

// A listed copy written over with a certificate that differs from it only
// by its key (the same names, issuer, serial and validity to the second) is
// not taken for the certificate its record names: it is listed as what it
// is, a certificate of the same place.
TEST_F(DbRefreshRules, ACopyWithAnotherKeyIsNotTakenForTheOld)
{
    const QString other = certmaker::make("other_key.pem", {"SM.SERVERA", "sha256", "digitalSignature,keyEncipherment",
                                                            1234, certmaker::CertTemplate::Twin::KeyOnly});
    const s_server_cert_prop_struct was = recordOf(m_db + "/SERVERA/cert_smpte_SM.pem");
    const s_server_cert_prop_struct now = recordOf(other);
    ASSERT_EQ(now.subjectName, was.subjectName);
    ASSERT_EQ(now.issuerName, was.issuerName);
    ASSERT_EQ(now.serialNumber, was.serialNumber);
    ASSERT_EQ(now.validFrom, was.validFrom);
    ASSERT_EQ(now.validTo, was.validTo);
    const QString wasThumbprint = certmaker::thumbprintOf(m_db + "/SERVERA/cert_smpte_SM.pem");
    const QString nowThumbprint = certmaker::thumbprintOf(other);
    ASSERT_NE(nowThumbprint, wasThumbprint);

    m_temp.write("DB/SERVERA/cert_smpte_SM.pem", readText(other).toUtf8());
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    ASSERT_EQ(names(db.entries), kBoth);
    EXPECT_EQ(db.entries.last().serverCerts.at(0).thumbprint, nowThumbprint);
    for (const QString &file : {m_db + "/SERVERA/serCrt_content.dbc", db.index_path}) {
        EXPECT_TRUE(readText(file).contains("<THUMBPRINT>" + nowThumbprint + "</THUMBPRINT>")) << file.toStdString();
        EXPECT_FALSE(readText(file).contains(wasThumbprint)) << file.toStdString();
    }
}

// A database written before records carried the thumbprint: its records are
// held against the certificate by their texts alone. A copy overwritten with
// a twin renewed for another key (its dnQualifier that key's digest), or
// issued by its authority renewed for another key, agrees with the old
// record on every other text (common names, serial, validity): it is listed
// as what it is, never kept under the old record.
TEST_F(DbRefreshRules, AnOlderRecordIsNotTakenForATwinOfAnotherKey)
{
    using Twin = certmaker::CertTemplate::Twin;
    const QString copy = m_db + "/SERVERA/cert_smpte_SM.pem";
    const QRegularExpression thumbprint("<THUMBPRINT>[^<]*</THUMBPRINT>\\n?");
    const struct {
        const char *what;
        Twin twin;
    } twins[] = {{"its own key", Twin::OwnKey}, {"its issuer's key", Twin::IssuerKey}};
    for (const auto &t : twins) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(restored());
        for (const QString &file : {m_db + "/serCrt_db_content.xml", m_db + "/SERVERA/serCrt_content.dbc",
                                    m_db + "/SERVERB/serCrt_content.dbc"}) {
            const QString older = readText(file).remove(thumbprint);
            ASSERT_FALSE(older.contains("THUMBPRINT"));
            m_temp.write(file.mid(m_temp.path().size() + 1), older.toUtf8());
        }
        const QString twin =
            certmaker::make("twin.pem", {"SM.SERVERA", "sha256", "digitalSignature,keyEncipherment", 1234, t.twin});
        const s_server_cert_prop_struct was = recordOf(copy);
        const s_server_cert_prop_struct now = recordOf(twin);
        ASSERT_EQ(now.commonName, was.commonName);
        ASSERT_EQ(now.issuerCommonName, was.issuerCommonName);
        ASSERT_EQ(now.serialNumber, was.serialNumber);
        ASSERT_EQ(now.validFrom, was.validFrom);
        ASSERT_EQ(now.validTo, was.validTo);
        ASSERT_NE(now.subjectName + now.issuerName, was.subjectName + was.issuerName);

        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", readText(twin).toUtf8());
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        ASSERT_TRUE(db.entries.last().serverCerts.at(0).thumbprint.isEmpty());
        EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
        ASSERT_EQ(names(db.entries), kBoth);
        const s_server_cert_prop_struct &listed = db.entries.last().serverCerts.at(0);
        EXPECT_EQ(listed.thumbprint, certmaker::thumbprintOf(twin));
        EXPECT_EQ(listed.subjectName, now.subjectName);
        EXPECT_EQ(listed.issuerName, now.issuerName);
        EXPECT_TRUE(readText(m_db + "/SERVERA/serCrt_content.dbc")
                        .contains("<THUMBPRINT>" + certmaker::thumbprintOf(twin) + "</THUMBPRINT>"));
    }
}

} // namespace
