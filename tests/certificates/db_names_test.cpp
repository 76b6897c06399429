// The one way names become paths: whatever the text, the result lies
// strictly inside the database folder or is refused; a new name is one the
// folder scan sees and the index spells.
#include "certificates/db_names.h"

#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"
#include "page_rows.h"

#include "app/base/dialogs.h"
#include "qt_print.h"
#include "temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Adds the KDM "a.xml", in the folder T, to the KDM database `kdms`.
void addKdmA(CDbContent &kdms, const TempDir &temp)
{
    s_kdm_srv_struct kdm;
    kdm.init();
    kdm.kdmName = "a.xml";
    kdm.props.kdmDir = "T/a.xml";
    ASSERT_TRUE(kdms.add_kdm_entry(kdm, temp.write("src.xml", "<kdm/>"))) << kdms.last_error.toStdString();
}

TEST(DbNames, NoGeneratedNameEscapesTheDatabaseFolder)
{
    TempDir temp;
    const QString db = temp.path() + QStringLiteral("/DB");
    ASSERT_TRUE(QDir().mkpath(db + "/inside"));
    // A link inside the database that points out of it.
    ASSERT_TRUE(QFile::link(temp.path(), db + "/link"));
    const QString root = QDir::cleanPath(db) + QLatin1Char('/');
    const QStringList pieces = {"a",    "..",       ".",    "/",      "\\", QString(QChar(0)),
                                "\x01", " ",        "link", "inside", "~",  "-",
                                "_",    "\xc3\xa9", "//",   "\n",     ":",  "*"};
    QRandomGenerator random(16);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int count = random.bounded(1, 7);
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(pieces.size()));
        const QString path = dbnames::pathInside(db, text);
        if (path.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(path);
        ASSERT_TRUE(clean.startsWith(root) && clean.size() > root.size()) << text.toStdString();
        ASSERT_FALSE(clean == root + "link" || clean.startsWith(root + "link/")) << text.toStdString();
        if (dbnames::isSafeComponent(text)) {
            ASSERT_EQ(path, db + "/" + text);
        }
    }
}

TEST(DbNames, ComponentsAndRoleParts)
{
    struct Case {
        QString text;
        bool safe;
    };
    const Case cases[] = {{"Paris", true},
                          {"", false},
                          {".", false},
                          {"..", false},
                          {"a/b", false},
                          {"a\\b", false},
                          {QString("a") + QChar(0), false},
                          {"a\tb", false},
                          {"...", true},
                          {"NAME_X", true}};
    for (const Case &c : cases)
        EXPECT_EQ(dbnames::isSafeComponent(c.text), c.safe) << c.text.toStdString();
    EXPECT_EQ(dbnames::roleFilePart("SM CS"), "SM_CS");
    EXPECT_EQ(dbnames::roleFilePart("a/b\\c\x01"), "a_b_c_");
    EXPECT_FALSE(dbnames::isSafeRelativePath("/etc/passwd"));
    EXPECT_FALSE(dbnames::isSafeRelativePath("A/../../x"));
    EXPECT_TRUE(dbnames::isSafeRelativePath("A/cert_smpte_SM.pem"));
    EXPECT_EQ(dbnames::folderPart("Title-tag/k.xml"), "Title-tag");
    EXPECT_EQ(dbnames::folderPart("k.xml"), ".");
}

QString withChar(const char *before, ushort c, const char *after = "")
{
    return QString::fromUtf8(before) + QChar(c) + QString::fromUtf8(after);
}

TEST(DbNames, NewNamesAreVisibleAndSpelledByTheIndex)
{
    struct Case {
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {"Paris", true},
        {" Hall 1 ", true},
        {"a.b", true},
        {"&<>\"'", true},
        {QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"), true}, // e-acute and a pair outside the BMP
        {"", false},
        {".hidden", false},
        {".pem", false},
        {"...", false},
        {"a/b", false},
        {" ", false},
        {"   ", false},
        {withChar(" ", 0x00a0), false}, // white space of other kinds reads as empty too
        {withChar("", 0x3000), false},
        {withChar("A", 0xfffe), false},
        {withChar("A", 0xffff), false},
        {withChar("A", 0xd800, "B"), false}, // lone surrogates
        {withChar("A", 0xdc00), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dbnames::isNewName(c.name), c.accepted) << c.name.toStdString();

    // Characters the files cannot hold become "_" in the names made from
    // certificates and KDMs, so those names always pass.
    const struct {
        QString text;
        QString role;
        QString title;
    } parts[] = {
        {"SM CS", "SM_CS", "SM CS"},
        {withChar("A", 0xffff, "B"), "A_B", "A_B"},
        {withChar("A", 0xd800), "A_", "A_"},
        {withChar("A", 0x0001, "/\\"), "A___", "A___"},
        {".x", ".x", "_x"},
        {"..", "..", "_."},
        {QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80"),
         QString::fromUtf8("\xf0\x9f\x98\x80")},
    };
    for (const auto &p : parts) {
        EXPECT_EQ(dbnames::roleFilePart(p.text), p.role) << p.text.toStdString();
        EXPECT_EQ(dbnames::titleFolderPart(p.text), p.title) << p.text.toStdString();
        EXPECT_TRUE(dbnames::isNewName("cert_smpte_" + dbnames::roleFilePart(p.text) + ".pem"));
        EXPECT_TRUE(dbnames::isNewName(dbnames::titleFolderPart(p.text) + "-tag"));
    }
}

// A refused name shows the control and bidirectional formatting characters
// the user typed, and a backslash, as escapes, as the security library's
// messages show names: in a certificate's, an entry's and a KDM's rename.
TEST(DbNames, RefusedNamesShowTheirControlAndBidirectionalCharactersEscaped)
{
    TempDir temp;
    const QString db = temp.path() + "/DB";
    CDbContent content(kCertificateDb, db, kSilent);
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("srv1.pem", {"SM.SRV1"}), kServer))
        << content.last_error.toStdString();
    const QString kdmDb = temp.path() + "/KDM";
    QDir().mkpath(kdmDb);
    CDbContent kdms(kKdmDb, kdmDb, kSilent);
    ASSERT_NO_FATAL_FAILURE(addKdmA(kdms, temp));

    const struct {
        QString typed;
        const char *shown;
    } names[] = {
        {withChar("a", 0x01, "b"), "a\\u0001b"},
        {withChar("a", '\t', "b"), "a\\tb"},
        {withChar(".", 0x202e, "lmx.pem"), ".\\u202Elmx.pem"},
        {withChar("a", 0x0085, "b"), "a\\u0085b"},
        {"a\\b", "a\\\\b"},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.shown);
        const QString invalid = QStringLiteral("Invalid name ") + n.shown;
        EXPECT_FALSE(content.rename_server("SRV1", n.typed));
        EXPECT_EQ(content.last_error, "Error: Failed to rename " + db + "/SRV1. " + invalid);
        EXPECT_FALSE(content.rename_certificate("SRV1", "cert_smpte_SM.pem", n.typed));
        EXPECT_EQ(content.last_error, "Error: Failed to rename " + db + "/SRV1/cert_smpte_SM.pem. " + invalid);
        EXPECT_EQ(kdms.renameRefusal("a.xml", QString(), n.typed),
                  "Error: Failed to rename " + kdmDb + "/T/a.xml. " + invalid);
    }
}

// Names that a Refresh would drop (hidden) or that the index would spell
// otherwise (ghost records) never reach the database.
TEST(DbNames, HiddenAndUnspellableNamesAreRefusedByTheDatabase)
{
    Dialogs::clearRequests();
    Dialogs::clearQueue();
    TempDir temp;
    const QString db = temp.path() + "/DB";
    const auto folders = [&db] {
        QStringList out;
        QDirIterator it(db, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(db.size() + 1);
        out.sort();
        return out;
    };
    CDbContent content(kCertificateDb, db, kShowMessages);
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("srv1.pem", {"SM.SRV1"}), kServer));
    const QStringList before = folders();

    // A typed path is no name: refused whole, with the reason.
    const QString path = ": \"/\" cannot stand in a name";
    const struct {
        const char *label;
        QString name;
        QString why;
    } renames[] = {{"hidden", ".hidden", ""},
                   {"typed path", "x/.hidden", path},
                   {"U+FFFF", withChar("SRV", 0xffff), ""},
                   {"blank", " ", ""}};
    for (const auto &r : renames) {
        EXPECT_FALSE(content.rename_server("SRV1", r.name)) << r.label;
        EXPECT_EQ(content.last_error, "Error: Failed to rename " + db + "/SRV1. Invalid name " + r.name + r.why)
            << r.label;
    }
    // An emptied name field in the properties dialog gives ".pem".
    for (const QString &name : {QString(".pem"), QString("x/.hidden.pem"), withChar("c", 0xffff, ".pem")}) {
        EXPECT_FALSE(content.rename_certificate("SRV1", "cert_smpte_SM.pem", name)) << name.toStdString();
        EXPECT_EQ(content.last_error, "Error: Failed to rename " + db + "/SRV1/cert_smpte_SM.pem. Invalid name " + name
                                          + (name.contains('/') ? path : QString()));
    }
    EXPECT_EQ(folders(), before);

    // Common names whose entry name is white space only or holds U+FFFF.
    int made = 0;
    for (const char *cn : {"CS. .LE", "SM.SRV\xef\xbf\xbf.X"}) {
        Dialogs::clearRequests();
        const QString file = certmaker::make(QStringLiteral("unusable%1.pem").arg(made++), {cn});
        ASSERT_FALSE(file.isEmpty());
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_FALSE(content.add_certificate_file(file, kServer)) << cn;
        const QString entry = QString::fromUtf8(cn).section('.', 1, 1);
        EXPECT_EQ(content.last_error,
                  QStringLiteral("Error: Certificate file %1 has no usable name \"%2\"").arg(file, entry));
        EXPECT_EQ(Dialogs::requests().size(), 2) << cn;
    }
    EXPECT_EQ(folders(), before);
    ASSERT_TRUE(content.rebuild(nullptr, kNoQuestion)) << content.last_error.toStdString();
    ASSERT_EQ(content.entries.size(), 1);
    EXPECT_EQ(content.entries.at(0).serverName, "SRV1");
    EXPECT_EQ(content.entries.at(0).serverCerts.at(0).name, "cert_smpte_SM.pem");
}

// On a folder that holds any name, a name with a character FAT, exFAT and
// SMB cannot hold is a name like any other: an add makes an entry of it, a
// rename gives it to an entry, a certificate and a KDM, and an entry an add
// named so is renamed as any other, to another spelling too.
TEST(DbNames, ANameTheDiskHoldsIsTakenByAddsAndRenamesAlike)
{
    Dialogs::clearRequests();
    TempDir temp;
    const QString db = temp.path() + "/DB";
    CDbContent content(kCertificateDb, db, kShowMessages);
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("salle1.pem", {"SM.Salle1"}), kServer))
        << content.last_error.toStdString();
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("salle2.pem", {"SM.Salle 2: 3D"}), kServer))
        << content.last_error.toStdString();
    ASSERT_TRUE(QFileInfo(db + "/Salle 2: 3D").isDir());

    const struct {
        const char *what;
        QString entry, cert, typed;
        QString file; // below the database folder, afterwards
    } renames[] = {
        {"an entry", "Salle1", "", "Salle 1: IMAX", "Salle 1: IMAX/cert_smpte_SM.pem"},
        {"an added entry, respelled", "Salle 2: 3D", "", "SALLE 2: 3D", "SALLE 2: 3D/cert_smpte_SM.pem"},
        {"a certificate", "Salle 1: IMAX", "cert_smpte_SM.pem", "a<b>?|*.pem", "Salle 1: IMAX/a<b>?|*.pem"},
    };
    for (const auto &r : renames) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(r.cert.isEmpty() ? content.rename_server(r.entry, r.typed)
                                     : content.rename_certificate(r.entry, r.cert, r.typed))
            << content.last_error.toStdString();
        EXPECT_TRUE(QFileInfo(db + "/" + r.file).isFile());
    }
    ASSERT_TRUE(content.rebuild(nullptr, kNoQuestion)) << content.last_error.toStdString();
    QStringList listed = names(content.entries);
    listed.sort();
    EXPECT_EQ(listed, QStringList({"SALLE 2: 3D:cert_smpte_SM.pem,", "Salle 1: IMAX:a<b>?|*.pem,"}));
    EXPECT_EQ(boxTexts(), QStringList());

    const QString kdmDb = temp.path() + "/KDM";
    QDir().mkpath(kdmDb);
    CDbContent kdms(kKdmDb, kdmDb, kSilent);
    ASSERT_NO_FATAL_FAILURE(addKdmA(kdms, temp));
    EXPECT_TRUE(kdms.rename_kdm("a.xml", "Film: 3D?.xml")) << kdms.last_error.toStdString();
    EXPECT_TRUE(QFileInfo(kdmDb + "/T/Film: 3D?.xml").isFile());
}

// U+FEFF (zero width no-break space) at the start of a name is a character
// of it like any other: the folders, the content files and the index all
// keep it, so a refresh finds the renamed entry and certificate, and removing
// the certificate takes its file along.
TEST(DbNames, NamesBeginningWithAZeroWidthNoBreakSpaceKeepIt)
{
    Dialogs::clearRequests();
    Dialogs::clearQueue();
    TempDir temp;
    const QString db = temp.path() + "/DB";
    CDbContent content(kCertificateDb, db, kShowMessages);
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("bom_sm.pem", {"SM.SRV1"}), kServer));
    ASSERT_TRUE(content.add_certificate_file(certmaker::make("bom_cs.pem", {"CS.SRV1"}), kServer));
    const QString entry = withChar("", 0xfeff, "SRV");
    const QString cert = withChar("", 0xfeff, "le.pem");
    ASSERT_TRUE(content.rename_server("SRV1", entry)) << content.last_error.toStdString();
    ASSERT_TRUE(content.rename_certificate(entry, "cert_smpte_SM.pem", cert)) << content.last_error.toStdString();

    ASSERT_TRUE(content.rebuild(nullptr, kNoQuestion)) << content.last_error.toStdString();
    ASSERT_TRUE(content.read_index());
    const QStringList renamed = {entry + ":" + cert + ",cert_smpte_CS.pem,"};
    EXPECT_EQ(names(content.entries), renamed);
    EXPECT_EQ(names(content.index_entries), renamed);
    ASSERT_TRUE(QFileInfo::exists(db + "/" + entry + "/" + cert));

    ASSERT_TRUE(content.remove_certificate(entry, cert)) << content.last_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(db + "/" + entry + "/" + cert));
    ASSERT_TRUE(content.rebuild(nullptr, kNoQuestion)) << content.last_error.toStdString();
    EXPECT_EQ(names(content.entries), QStringList({entry + ":cert_smpte_CS.pem,"}));
}

} // namespace
