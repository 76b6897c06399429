// An entry holds at most one certificate of a kind, standard and role,
// whatever its files are called: an add refuses a second, a refresh lists at
// most one file of a role and none while a listed certificate holds it, and
// a rename never gives a copy the name another kind's, standard's or role's
// copy is added under. An SMPTE and an Interop certificate of one role stay
// allowed side by side.
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"
#include "qt_print.h"

#include "app/base/dialogs.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <memory>

#include <gtest/gtest.h>

namespace {

// One kind of entry and the certificates of one role in it.
struct Kind {
    const char *label;
    bool projector;
    QString entry;
    QString copy;      // the name an add gives the first certificate's copy
    QString first;     // a certificate file
    QString second;    // another certificate of the same entry and role
    QString otherName; // a name an add gives another standard's or role's copy
    QString keptFor;   // how a refused rename to it says whose it is
};

QList<Kind> kinds()
{
    using certmaker::make;
    return {{"server", kServer, "HALL", "cert_smpte_SM.pem", make("role_s1.pem", {"SM.HALL"}),
             make("role_s2.pem", {"SM.HALL", "sha256", "digitalSignature,keyEncipherment", 99}), "cert_interop_SM.pem",
             "an interop cert with the common name 'SM'"},
            // A projector's entry carries its serial: its second certificate
            // differs in its usage.
            {"projector", kProjector, "BOOTH_1234", "projo_PR.pem", make("role_p1.pem", {"PR.BOOTH"}),
             make("role_p2.pem", {"PR.BOOTH", "sha256", "digitalSignature,keyEncipherment,dataEncipherment"}),
             "projo_LD.pem", "a projector cert with the common name 'LD'"}};
}

class DbOnePerRole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
    }

    // A database as the page opens it, in a fresh folder.
    std::unique_ptr<CDbContent> open(const QString &name) const
    {
        QDir().mkpath(m_temp.path() + "/" + name);
        auto db = std::make_unique<CDbContent>(kCertificateDb, m_temp.path() + "/" + name, kSilent);
        EXPECT_TRUE(db->read_index()) << db->last_error.toStdString();
        db->append_index_entries();
        return db;
    }

    // The entries of the index file as a fresh database reads them.
    QStringList listed(const QString &name) const
    {
        CDbContent index(kCertificateDb, m_temp.path() + "/" + name, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    }

    // The text of every file below the entry folder.
    QMap<QString, QString> filesOf(const QString &folder) const
    {
        QMap<QString, QString> out;
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
            out.insert(file.fileName(), readText(file.filePath()));
        return out;
    }

    TempDir m_temp;
};

// After a rename through the properties (the certificate keeps its place
// under any name) an add of it or of another certificate of its role is
// refused, naming the renamed copy; a refresh lists none of the files of
// that role put in by hand; and the renamed copy cannot take the name
// another standard's or role's copy is added under.
TEST_F(DbOnePerRole, ARenamedCertificateKeepsItsPlace)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.label);
        const QString name = QString("renamed_") + kind.label;
        const auto db = open(name);
        const QString folder = db->db_dir + "/" + kind.entry;
        ASSERT_TRUE(db->add_certificate_file(kind.first, kind.projector)) << db->last_error.toStdString();
        ASSERT_TRUE(db->rename_certificate(kind.entry, kind.copy, "mine.pem")) << db->last_error.toStdString();
        const QStringList renamed(kind.entry + ":mine.pem,");
        ASSERT_EQ(listed(name), renamed);

        for (const QString &file : {kind.first, kind.second}) {
            EXPECT_FALSE(db->add_certificate_file(file, kind.projector)) << file.toStdString();
            EXPECT_TRUE(db->last_error.startsWith("Error: A smpte certificate already exist or was recently added in "
                                                  + QDir(folder).absolutePath()))
                << db->last_error.toStdString();
            EXPECT_TRUE(db->last_error.endsWith("Remove the existing mine.pem cert and try again"))
                << db->last_error.toStdString();
        }
        EXPECT_EQ(listed(name), renamed);
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + kind.copy));

        // Put in by hand, under the name an add gives and under others.
        const QMap<QString, QString> byHand = {{kind.copy, readText(kind.second)},
                                               {"backup.pem", readText(kind.first)},
                                               {"another.pem", readText(kind.second)}};
        for (auto it = byHand.cbegin(); it != byHand.cend(); ++it)
            m_temp.write(name + "/" + kind.entry + "/" + it.key(), it.value().toUtf8());
        const QMap<QString, QString> before = filesOf(folder);
        EXPECT_TRUE(db->rebuild(nullptr, kNoQuestion)) << db->last_error.toStdString();
        EXPECT_EQ(names(db->entries), renamed);
        EXPECT_EQ(listed(name), renamed);
        EXPECT_EQ(filesOf(folder), before);

        EXPECT_FALSE(db->rename_certificate(kind.entry, "mine.pem", kind.otherName));
        EXPECT_EQ(db->last_error, "Error: Failed to rename " + folder + "/mine.pem. The name " + kind.otherName
                                      + " is kept for " + kind.keptFor);
        EXPECT_TRUE(QFileInfo::exists(folder + "/mine.pem"));
        EXPECT_EQ(listed(name), renamed);
    }
}

// A folder made by hand with several certificates of one role: a refresh
// lists one of them, and an add of any certificate of that role is refused
// after it. An Interop certificate of the same role beside an SMPTE one is
// listed and added as before.
TEST_F(DbOnePerRole, AFolderMadeByHandListsOneCertificateOfARole)
{
    const QString interop = certmaker::make("role_i1.pem", {"SM.HALL", "sha1"});
    const QString interop2 = certmaker::make("role_i2.pem", {"SM.HALL", "sha1", "digitalSignature,keyEncipherment", 7});
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.label);
        const QString name = QString("by_hand_") + kind.label;
        QMap<QString, QString> byHand = {
            {"c1.pem", readText(kind.first)}, {"c1_copy.pem", readText(kind.first)}, {"c2.pem", readText(kind.second)}};
        if (!kind.projector)
            byHand.insert("i1.pem", readText(interop));
        for (auto it = byHand.cbegin(); it != byHand.cend(); ++it)
            m_temp.write(name + "/" + kind.entry + "/" + it.key(), it.value().toUtf8());
        const QString folder = m_temp.path() + "/" + name + "/" + kind.entry;

        const auto db = open(name);
        EXPECT_TRUE(db->rebuild(nullptr, kNoQuestion)) << db->last_error.toStdString();
        const QStringList one(kind.entry + (kind.projector ? ":c1.pem," : ":c1.pem,i1.pem,"));
        EXPECT_EQ(names(db->entries), one);
        EXPECT_EQ(listed(name), one);

        const QString third = certmaker::make(QString("role_third_") + kind.label + ".pem",
                                              {kind.projector ? "PR.BOOTH" : "SM.HALL", "sha256", "keyEncipherment"});
        for (const QString &file : {kind.first, kind.second, third})
            EXPECT_FALSE(db->add_certificate_file(file, kind.projector)) << file.toStdString();
        if (!kind.projector) {
            EXPECT_FALSE(db->add_certificate_file(interop2, kServer));
        }
        EXPECT_TRUE(db->last_error.endsWith("Remove the existing " + QString(kind.projector ? "c1.pem" : "i1.pem")
                                            + " cert and try again"))
            << db->last_error.toStdString();
        EXPECT_EQ(listed(name), one);
        EXPECT_EQ(filesOf(folder).size(), byHand.size() + 1); // and the content file
    }

    // In a database the add made, both standards of one role stay allowed.
    const auto db = open("both");
    EXPECT_TRUE(db->add_certificate_files({certmaker::make("role_s3.pem", {"SM.HALL"}), interop}, kServer))
        << db->last_error.toStdString();
    EXPECT_EQ(listed("both"), QStringList("HALL:cert_smpte_SM.pem,cert_interop_SM.pem,"));
}

} // namespace
