// A refresh lists a certificate file that no list names only when an add of
// that file would have put it into that entry, as a copy an add makes: any
// other file a user keeps in an entry folder stays where it is, unlisted and
// untouched. A listed file that no longer holds the certificate its record
// names is judged the same way. Nor does a refresh delete a user's file whose
// name merely looks like what a removal sets aside.
#include "two_server_db.h"

#include "cert_maker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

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

TEST_F(DbRefreshRules, OnlyWhatAnAddWouldTakeIsListed)
{
    const QString a = m_db + "/SERVERA/";
    const QString listedCopy = readText(a + "cert_smpte_SM.pem");
    const QString authority = readText(certmaker::make("ca.pem", {"CA.SERVERA", "sha256", "keyCertSign,cRLSign"}));
    const QString interop = readText(certmaker::make("interop.pem", {"SM.SERVERA", "sha1"}));
    const QString signer = readText(certmaker::make("signer.pem", {"CS.SERVERA"}));
    const QString key = readText(certmaker::keyFile());
    // Put there by hand, each refused by an add into SERVERA.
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
// judged as an unlisted file is (listed anew only as the copy an add makes
// of a certificate of that entry), when it still holds the one its record
// names it stays listed; either way the file keeps its bytes.
TEST_F(DbRefreshRules, AListedFileIsHeldAgainstItsRecord)
{
    const QString copy = m_db + "/SERVERA/cert_smpte_SM.pem";
    const QString own = readText(copy);
    const QString key = readText(certmaker::keyFile());
    const QString renewed = readText(certmaker::make("renewed.pem", {"SM.SERVERA", "sha256", "keyEncipherment", 99}));
    const struct {
        const char *what;
        QString text;
        QString serial; // of SERVERA's certificate afterwards; empty: SERVERA is gone
    } cases[] = {
        {"another server's", readText(certmaker::make("elsewhere.pem", {"SM.SERVERX"})), ""},
        {"an authority's", readText(certmaker::make("authority.pem", {"CA.SERVERA", "sha256", "keyCertSign"})), ""},
        {"another projector's", readText(certmaker::make("booth.pem", {"PR.SERVERA"})), ""},
        {"no certificate", "not a certificate any more", ""},
        {"a renewed certificate with its key", renewed + key, ""},
        {"a renewed certificate", renewed, "99"},
        {"its own certificate with a key", own + key, "1234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        m_temp.write("DB/SERVERA/cert_smpte_SM.pem", c.text.toUtf8());
        EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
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

} // namespace
