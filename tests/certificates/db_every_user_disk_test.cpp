// The certificate database on a stick or a share that the machine mounts for
// every user, its owner and modes fixed by the mount (exFAT through FUSE
// with allow_other,uid=0,umask=000 where this machine can mount one, else
// the stand-in refusing every change of a mode; each test says where it
// ran), worked on by a user who is not its owner: every change and a
// refresh work there, a removal the disk refuses gives the system's reason,
// and what a change killed half-way left aside goes with the next refresh.
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"
#include "folding_place.h"
#include "own_mounts.h"
#include "salle_and_projector_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

namespace {

const char *const kServerCert = "cert_smpte_SM.pem";
const QStringList kMade = kSalleAndProjector;

class EveryUserDiskDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_place.notHere().empty())
            GTEST_SKIP() << m_place.notHere();
        ASSERT_NO_FATAL_FAILURE(makeDatabase());
    }

    // A server Salle1 and a projector Proj_1234, each with one certificate,
    // made by the disk's owner.
    void makeDatabase() { makeSalleAndProjectorDb(m_db); }

    QStringList listed() const
    {
        CDbContent index(kCertificateDb, m_db, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    }

    // Every name in the database folder, hidden ones too.
    QStringList allNames() const
    {
        return QDir(m_db).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // `change` done on the database by the user who is not the disk's owner,
    // cut short at its `nth` file-changing call (0: never): "1 " or "0 ",
    // then its message.
    QString asUser(const std::function<bool(CDbContent &)> &change, int nth = 0) const
    {
        return m_place.reportOf([&] { return changeTold(m_db, change); }, m_db, nth);
    }

    static bool refresh(CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); }

    FoldingPlace m_place{PlaceUsers::Everyone};
    QString m_db = m_place.root() + "/DB";
    QString m_in = m_place.root() + "/in";
};

// Add, rename, remove and a refresh that changes nothing, each done by a
// user who is not the disk's owner, as `cp`, `mv` and `rm` are: each works,
// and leaves nothing hidden behind.
TEST_F(EveryUserDiskDb, AUserNotTheDisksOwnerChangesTheDatabase)
{
    ASSERT_TRUE(QDir().mkpath(m_in));
    const QString added = m_in + "/salle2.pem";
    ASSERT_TRUE(QFile::copy(certmaker::make("salle2.pem", {"SM.Salle2"}), added));
    const QString second = m_in + "/interop.pem";
    ASSERT_TRUE(QFile::copy(certmaker::make("salle1_interop.pem", {"SM.Salle1", "sha1"}), second));
    const struct {
        const char *what;
        bool withSecond; // Salle1 holds a second certificate first
        std::function<bool(CDbContent &)> change;
        QStringList after;
    } cases[] = {
        {"add", false, [&](CDbContent &db) { return db.add_certificate_file(added, kServer); },
         QStringList("Salle2:cert_smpte_SM.pem,") + kMade},
        {"rename an entry",
         false,
         [](CDbContent &db) { return db.rename_server("Salle1", "Salle9"); },
         {"Salle9:cert_smpte_SM.pem,", "Proj_1234:projo_PR.pem,"}},
        {"rename a certificate",
         false,
         [](CDbContent &db) { return db.rename_certificate("Salle1", kServerCert, "Renamed.pem"); },
         {"Salle1:Renamed.pem,", "Proj_1234:projo_PR.pem,"}},
        {"remove a certificate", true,
         [](CDbContent &db) { return db.remove_certificate("Salle1", "cert_interop_SM.pem"); }, kMade},
        {"remove an entry",
         false,
         [](CDbContent &db) { return db.remove_server("Proj_1234"); },
         {"Salle1:cert_smpte_SM.pem,"}},
        {"refresh", false, refresh, kMade},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(makeDatabase());
        if (c.withSecond) {
            CDbContent db(kCertificateDb, m_db, kSilent);
            ASSERT_TRUE(db.read_index() && (db.append_index_entries(), db.add_certificate_file(second, kServer)))
                << db.last_error.toStdString();
        }
        EXPECT_EQ(asUser(c.change).toStdString(), "1 ");
        EXPECT_EQ(listed(), c.after);
        EXPECT_EQ(allNames().filter(QRegularExpression("^\\.")), QStringList()) << allNames().join(' ').toStdString();
    }
}

// A removal that the disk refuses says why, in the system's words: on a
// disk mounted read-only, "Read-only file system", not "in use".
TEST_F(EveryUserDiskDb, ARemovalOnAReadOnlyDiskGivesTheSystemsReason)
{
    // On the stand-in, the read-only mount lies in mounts of this test's own
    // (exFAT's are already), and the folder goes to the worker before it
    // can no longer.
    QString why;
    if (!m_place.real()) {
        ASSERT_TRUE(giveToUnprivileged(m_place.root()));
        why = enterOwnMounts();
    }
    if (why.isEmpty())
        why = mountReadOnly(m_db);
    if (!why.isEmpty())
        GTEST_SKIP() << "no read-only mount here: " << why.toStdString();
    const QString cert = m_db + "/Salle1/" + kServerCert;
    const QString refused = "0 Error: Failed to remove " + cert + ". Read-only file system";
    EXPECT_EQ(asUser([](CDbContent &db) { return db.remove_server("Salle1"); }).toStdString(), refused.toStdString());
    EXPECT_EQ(asUser([](CDbContent &db) { return db.remove_certificate("Salle1", kServerCert); }).toStdString(),
              refused.toStdString());
    ASSERT_EQ(unmount(m_db), QString());
    EXPECT_EQ(listed(), kMade);
}

// A rename or a removal killed at any step between the copy it sets aside
// (the disk has no hard links) and that copy's move into place leaves a
// hidden unfinished copy; the next refresh deletes it with the rest of what
// the change set aside. A user's files of names like it stay.
TEST_F(EveryUserDiskDb, ARefreshDeletesTheUnfinishedCopiesOfAChangeKilledHalfWay)
{
    const QStringList users = {"..removed-lumora-notes.0123456789abc.partial", ".Salle1.0123456789abc.partial",
                               "..removed-lumora-0000000000000abc.partial", ".removed-lumora-cafe"};
    const struct {
        const char *what;
        bool withSecond;
        std::function<bool(CDbContent &)> change;
    } cases[] = {
        {"rename a certificate", false,
         [](CDbContent &db) { return db.rename_certificate("Salle1", kServerCert, "Renamed.pem"); }},
        {"remove a certificate", true,
         [](CDbContent &db) { return db.remove_certificate("Salle1", "cert_interop_SM.pem"); }},
    };
    const QString second = m_place.root() + "/interop.pem";
    ASSERT_TRUE(QFile::copy(certmaker::make("salle1_interop.pem", {"SM.Salle1", "sha1"}), second));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int unfinished = 0;
        QString killed = "<killed>";
        for (int nth = 1; killed == "<killed>"; ++nth) {
            SCOPED_TRACE(nth);
            ASSERT_NO_FATAL_FAILURE(makeDatabase());
            if (c.withSecond) {
                CDbContent db(kCertificateDb, m_db, kSilent);
                ASSERT_TRUE(db.read_index() && (db.append_index_entries(), db.add_certificate_file(second, kServer)))
                    << db.last_error.toStdString();
            }
            for (const QString &name : users) {
                QFile file(m_db + "/" + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            killed = asUser(c.change, nth);
            unfinished += allNames().filter(QRegularExpression("^\\.\\.removed-lumora-[0-9a-f]{16}\\.")).size();
            EXPECT_EQ(asUser(refresh).toStdString(), "1 ");
            QStringList hidden = allNames().filter(QRegularExpression("^\\."));
            hidden.sort();
            QStringList expected = users;
            expected.sort();
            EXPECT_EQ(hidden, expected);
        }
        EXPECT_GT(unfinished, 0) << "no kill came between a copy set aside and its move";
    }
}

} // namespace
