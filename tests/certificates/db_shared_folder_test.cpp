// The certificate database on a folder that ignores letter case and has no
// links, as on a USB stick or a share (exFAT through FUSE where this machine
// can make one, else the stand-in; each test says where it ran): a rename to
// another spelling of the same name respells the entry or certificate, cut
// short at any call too, and a rename or removal the folder refuses is told
// with its reason, through the page as the job's window shows it.
#include "cert_maker.h"
#include "certificates/db_same_name.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgcertificatenamechange.h"
#include "certificates/dlgservercert.h"
#include "certificates/dlgservercertproperties.h"
#include "db_test_helpers.h"
#include "folding_place.h"
#include "page_rows.h"
#include "salle_and_projector_db.h"
#include "ui_dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/settings.h"
#include "qt_print.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <sys/syscall.h>

#include <functional>

namespace {

const char *const kServerCert = "cert_smpte_SM.pem";

QStringList visibleNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

class SharedFolderDb : public ::testing::Test
{
protected:
    explicit SharedFolderDb(PlaceUsers users = PlaceUsers::Owner) : m_place(users) {}

    void SetUp() override
    {
        if (!m_place.notHere().empty())
            GTEST_SKIP() << m_place.notHere();
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        QFile::remove(g_settings.settingsFilePath("Lumora.ini"));
        ASSERT_NO_FATAL_FAILURE(makeDatabase());
    }

    // A server Salle1 and a projector Proj_1234, each with one certificate.
    void makeDatabase() { makeSalleAndProjectorDb(m_db); }

    // The database folder as `whole` holds it.
    void restore(const QString &whole) const
    {
        QString error;
        ASSERT_TRUE(QDir(m_db).removeRecursively() && copyFolder(whole, m_db, error)) << error.toStdString();
    }

    QStringList listed() const
    {
        CDbContent index(kCertificateDb, m_db, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    }

    // Runs `work` on the place, in a child cut short at its `nth` change
    // (0: never), and gives back what it reported; a child that did not
    // end by itself says so.
    QString inChild(const std::function<QString()> &work, const QString &folded, int nth = 0,
                    const FailingCalls &failing = {}) const
    {
        return m_place.reportOf(work, folded, nth, failing);
    }

    // The page as the job's window shows it, in a child on the place: what
    // `work` reports.
    QString onPage(const std::function<QString(DlgServerCert &)> &work, const QString &folded,
                   const FailingCalls &failing = {}) const
    {
        return inChild(
            [&] {
                DlgServerCert page(nullptr, m_place.root(), true);
                return work(page);
            },
            folded, 0, failing);
    }

    // A refresh on the place (on the stand-in, names directly in `folded`
    // found in any letter case): "1" or "0", then its message, then the
    // index.
    QString refreshed(const QString &folded = QString()) const
    {
        return inChild(
            [this] {
                CDbContent db(kCertificateDb, m_db, kShowMessages);
                const bool done = db.read_index() && (db.append_index_entries(), db.rebuild(nullptr, kNoQuestion));
                return QString::number(done) + " " + db.last_error + "\n" + names(db.index_entries).join(' ');
            },
            folded.isEmpty() ? m_db : folded);
    }

    // The body of the respelled-recipient test, on this fixture's place.
    void okNamesARespelledRecipient()
    {
        const QString salle = m_db + "/Salle1";
        const struct {
            const char *what;
            QString cert, typed, folded;
        } respelled[] = {
            {"the folder", "", "SALLE1", m_db},
            {"the file", kServerCert, "CERT_SMPTE_SM.pem", salle},
        };
        for (const auto &r : respelled) {
            SCOPED_TRACE(r.what);
            ASSERT_NO_FATAL_FAILURE(makeDatabase());
            const QString report = onPage(
                [&](DlgServerCert &page) {
                    s_kdm_srv_struct recipient;
                    recipient.serverName = "Salle1";
                    recipient.certName = kServerCert;
                    page.check_kdm_servers({recipient});
                    QStringList seen = page.tickedCertificatesNotInPlace();
                    CDbContent other(kCertificateDb, m_db, kSilent);
                    const bool renamed = other.read_index() && (other.append_index_entries(), true)
                                         && (r.cert.isEmpty() ? other.rename_server("Salle1", r.typed)
                                                              : other.rename_certificate("Salle1", r.cert, r.typed));
                    seen << QString::number(renamed) + " " + other.last_error;
                    seen << "opens " + QString::number(QFileInfo::exists(salle + "/" + kServerCert));
                    return seen.join('\n') + "\n" + page.tickedCertificatesNotInPlace().join('\n');
                },
                r.folded);
            const bool opens = m_place.real() || !r.cert.isEmpty();
            EXPECT_EQ(report, QString("1 \nopens %1\nSalle1 (%2): %3/%2 is gone").arg(opens).arg(kServerCert, salle));
        }
    }

    FoldingPlace m_place;
    QString m_db = m_place.root() + "/DB";
};

// A SharedFolderDb on a place mounted for every user (PlaceUsers::Everyone).
class SharedFolderDbOfEveryUser : public SharedFolderDb
{
protected:
    SharedFolderDbOfEveryUser() : SharedFolderDb(PlaceUsers::Everyone) {}
};

QTreeWidget *treeOf(DlgServerCert &page, bool projector)
{
    page.ui->mainSerProTabWidget->setCurrentIndex(projector ? 1 : 0);
    return projector ? page.ui->tw_projector_cert_mngmt : page.ui->tw_server_cert_mngmt;
}

// Gives the entry `entry` (or its certificate `cert`) of the page the name
// `typed` through Rename... (or Properties), answering "&Continue": the
// texts of the boxes shown, one a line.
QString renameOnPage(DlgServerCert &page, bool projector, const QString &entry, const QString &cert,
                     const QString &typed)
{
    QTreeWidget *tree = treeOf(page, projector);
    QTreeWidgetItem *row = cert.isEmpty() ? entryRow(tree, entry) : certRow(tree, entry, cert);
    if (row == nullptr)
        return QStringLiteral("<no row>");
    tree->setCurrentItem(row);
    QTimer::singleShot(0, [typed] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *names = qobject_cast<dlgCertificateNameChange *>(modal))
            names->le_certificate_manager->setText(typed);
        else if (auto *properties = qobject_cast<DlgServerCertProperties *>(modal))
            properties->le_cert_name->setText(typed);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->accept();
    });
    Dialogs::clearRequests();
    Dialogs::queueIndex(0); // "&Continue"
    (cert.isEmpty() ? page.ui->pbRename : page.ui->pbProperties)->click();
    Dialogs::clearQueue();
    return boxTexts().join('\n');
}

QString question(bool projector, const QString &entry, const QString &cert)
{
    if (!cert.isEmpty())
        return "Please make sure that the certificate name you want to change " + cert
               + " is not used with any task in the task manager";
    return QString("Please make sure that the %1 name you want to change %2 is not used with any task in the task "
                   "manager")
        .arg(projector ? "Projector" : "Server", entry);
}

// "Salle1" to "SALLE1" is the entry itself under another spelling: it is
// respelled, its ticked certificate stays ticked, and a refresh there keeps
// it as it is and says nothing. So for a projector and a certificate.
TEST_F(SharedFolderDb, ACaseOnlyRenameRespellsTheEntryOrCertificate)
{
    const struct {
        const char *what;
        bool projector;
        QString entry, cert, typed;
        QString folder, file; // spelled as they are afterwards
        QStringList listed;
    } cases[] = {
        {"a server",
         kServer,
         "Salle1",
         "",
         "SALLE1",
         "SALLE1",
         kServerCert,
         {"SALLE1:cert_smpte_SM.pem,", "Proj_1234:projo_PR.pem,"}},
        {"a projector",
         kProjector,
         "Proj_1234",
         "",
         "PROJ_1234",
         "PROJ_1234",
         "projo_PR.pem",
         {"Salle1:cert_smpte_SM.pem,", "PROJ_1234:projo_PR.pem,"}},
        {"a certificate",
         kServer,
         "Salle1",
         kServerCert,
         "CERT_SMPTE_SM",
         "Salle1",
         "CERT_SMPTE_SM.pem",
         {"Salle1:CERT_SMPTE_SM.pem,", "Proj_1234:projo_PR.pem,"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(makeDatabase());
        const QByteArray bytes = readBytes(m_db + "/" + c.entry + "/" + (c.cert.isEmpty() ? c.file : c.cert));
        const QString folded = c.cert.isEmpty() ? m_db : m_db + "/" + c.entry;
        const QString report = onPage(
            [&](DlgServerCert &page) {
                QTreeWidget *tree = treeOf(page, c.projector);
                const QString cert = c.cert.isEmpty() ? c.file : c.cert;
                if (QTreeWidgetItem *row = certRow(tree, c.entry, cert))
                    row->setCheckState(0, Qt::Checked);
                const QString told = renameOnPage(page, c.projector, c.entry, c.cert, c.typed);
                QTreeWidgetItem *row = certRow(treeOf(page, c.projector), c.folder, c.file);
                const bool ticked = row != nullptr && row->checkState(0) == Qt::Checked;
                return told + "\nticked " + QString::number(ticked);
            },
            folded);
        EXPECT_EQ(report, question(c.projector, c.entry, c.cert) + "\nticked 1");
        EXPECT_TRUE(visibleNames(m_db).contains(c.folder)) << visibleNames(m_db).join(' ').toStdString();
        EXPECT_FALSE(visibleNames(m_db).contains(c.entry) && c.entry != c.folder);
        EXPECT_EQ(visibleNames(m_db + "/" + c.folder), QStringList({c.file, "serCrt_content.dbc"}));
        EXPECT_EQ(readBytes(m_db + "/" + c.folder + "/" + c.file), bytes);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(refreshed(), "1 \n" + c.listed.join(' '));
    }
}

// A certificate whose common name spells its entry in other letters than
// the entry listed (SM.SALLE1 beside Salle1) is of that entry where the
// folder ignores case: the two spellings are one folder. An add lists it
// there, and so does a refresh that finds its copy there unlisted (an add
// cut short); neither tells anything, and the entry keeps its spelling.
TEST_F(SharedFolderDb, ACertificateNamingItsEntryInOtherLettersJoinsIt)
{
    const QString interop = certmaker::make("salle1.pem", {"SM.SALLE1", "sha1"});
    const QStringList after = {"Salle1:cert_smpte_SM.pem,cert_interop_SM.pem,", "Proj_1234:projo_PR.pem,"};
    const QStringList files = {"cert_interop_SM.pem", kServerCert, "serCrt_content.dbc"};
    const QString added = inChild(
        [&] {
            CDbContent db(kCertificateDb, m_db, kSilent);
            const bool done = db.read_index() && (db.append_index_entries(), db.add_certificate_file(interop, kServer));
            return QString::number(done) + " " + db.last_error;
        },
        m_db);
    EXPECT_EQ(added, "1 ");
    EXPECT_EQ(listed(), after);
    EXPECT_EQ(visibleNames(m_db), QStringList({"Proj_1234", "Salle1", "serCrt_db_content.xml"}));
    EXPECT_EQ(visibleNames(m_db + "/Salle1"), files);
    EXPECT_EQ(refreshed(), "1 \n" + after.join(' '));

    ASSERT_NO_FATAL_FAILURE(makeDatabase());
    ASSERT_TRUE(QFile::copy(interop, m_db + "/Salle1/cert_interop_SM.pem"));
    EXPECT_EQ(refreshed(), "1 \n" + after.join(' '));
    EXPECT_EQ(visibleNames(m_db + "/Salle1"), files);
}

// A rename through the page reads the database folder's listing once for
// its new name, although the page judges the name before it asks and the
// database renames after it: the verdict is handed on. A case-only rename
// needs the listing; a rename to a free name, which does not, shows what
// the rest of a rename reads (the index written).
TEST_F(SharedFolderDb, ARenameThroughThePageListsTheDatabaseFolderOnce)
{
    const int once = m_place.folderReads([this] { dbsame::FolderNames(m_db).listed(); }, m_db, m_db);
    ASSERT_GT(once, 0);
    const auto renamed = [this](const QString &entry, const QString &typed) {
        const int reads = m_place.folderReads(
            [&] {
                DlgServerCert page(nullptr, m_place.root(), true);
                renameOnPage(page, kServer, entry, QString(), typed);
            },
            m_db, m_db);
        EXPECT_TRUE(visibleNames(m_db).contains(typed)) << visibleNames(m_db).join(' ').toStdString();
        return reads;
    };
    const int free = renamed("Salle1", "Hall 2");
    ASSERT_GE(free, 0);
    EXPECT_EQ(renamed("Hall 2", "HALL 2") - free, once);
}

// A refresh lists the database folder as often for many entry folders that
// hold a certificate of another entry as for one: a folder is looked for
// under another spelling only where the entry's name could be one of it.
TEST_F(SharedFolderDb, ARefreshListsTheDatabaseFolderAsOftenForManyFoldersAsForOne)
{
    const QString other = certmaker::make("other.pem", {"SM.Other"});
    const auto reads = [&](int folders) {
        makeDatabase();
        for (int i = 1; i <= folders; ++i) {
            const QString folder = m_db + "/Hall " + QString::number(i);
            EXPECT_TRUE(QDir().mkpath(folder) && QFile::copy(other, folder + "/cert_smpte_SM.pem"));
        }
        return m_place.folderReads(
            [this] {
                CDbContent db(kCertificateDb, m_db, kSilent);
                if (db.read_index())
                    db.append_index_entries();
                db.rebuild(nullptr, kNoQuestion);
            },
            m_db, m_db);
    };
    const int one = reads(1);
    ASSERT_GT(one, 0);
    EXPECT_EQ(reads(6), one);
}

// A change cut short at any call leaves the database as it was or as the
// change leaves it once the next refresh there is done: the lists name each
// entry folder and certificate file there, each in one of its spellings (as
// a refresh keeps a KDM the folder finds under the spelling listed), and
// nothing else; the certificates keep their bytes. Done, the lists spell
// them as the disk does. So for a respelling and for the changes that
// rewrite a content file, which keep a copy of the old one aside where no
// hard link can be made.
TEST_F(SharedFolderDb, AChangeCutShortAtAnyCallIsRepairedByTheNextRefresh)
{
    const QString interop = "cert_interop_SM.pem";
    const QString projector = "Proj_1234:projo_PR.pem,";
    const struct {
        const char *what;
        std::function<bool(CDbContent &)> change;
        QString folded; // below the database folder
        QStringList after;
    } changes[] = {
        {"a server respelled",
         [](CDbContent &db) { return db.rename_server("Salle1", "SALLE1"); },
         "",
         {"SALLE1:cert_smpte_SM.pem,cert_interop_SM.pem,", projector}},
        {"a certificate respelled",
         [](CDbContent &db) { return db.rename_certificate("Salle1", kServerCert, "CERT_SMPTE_SM.pem"); },
         "/Salle1",
         {"Salle1:CERT_SMPTE_SM.pem,cert_interop_SM.pem,", projector}},
        {"a server renamed",
         [](CDbContent &db) { return db.rename_server("Salle1", "Hall 2"); },
         "",
         {"Hall 2:cert_smpte_SM.pem,cert_interop_SM.pem,", projector}},
        {"a certificate removed",
         [&](CDbContent &db) { return db.remove_certificate("Salle1", interop); },
         "/Salle1",
         {"Salle1:cert_smpte_SM.pem,", projector}},
    };
    // The certificate files there as "folder/file" in lower case, each with
    // the digest of its bytes; and the same of what the index lists, its
    // files read in whichever letter case the disk spells them.
    const auto line = [](const QString &relative, const QString &path) {
        const QByteArray bytes = readBytes(path);
        return relative.toLower() + " " + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(8)
               + (bytes.startsWith("-----BEGIN CERTIFICATE-----") ? "" : " no certificate");
    };
    const auto onDisk = [&] {
        QStringList files;
        for (const QString &folder : visibleNames(m_db)) {
            for (const QString &file : visibleNames(m_db + "/" + folder).filter(".pem", Qt::CaseInsensitive))
                files << line(folder + "/" + file, m_db + "/" + folder + "/" + file);
        }
        files.sort();
        return files;
    };
    const auto spelled = [this](const QString &relative) {
        QString path = m_db;
        for (const QString &part : relative.split('/')) {
            const QStringList there = visibleNames(path);
            const int at = there.indexOf(
                QRegularExpression(QRegularExpression::escape(part), QRegularExpression::CaseInsensitiveOption));
            path += "/" + (at < 0 ? part : there.at(at));
        }
        return path;
    };
    const auto inIndex = [&] {
        QStringList files;
        CDbContent index(kCertificateDb, m_db, kSilent);
        if (!index.read_index())
            return QStringList("<unreadable>");
        for (const s_kdm_srv_struct &e : qAsConst(index.index_entries)) {
            for (const s_server_cert_prop_struct &c : e.serverCerts)
                files << line(e.serverName + "/" + c.name, spelled(c.relativePath));
        }
        files.sort();
        return files;
    };
    {
        CDbContent db(kCertificateDb, m_db, kSilent);
        ASSERT_TRUE(db.add_certificate_file(certmaker::make("salle1.pem", {"SM.Salle1", "sha1"}), kServer))
            << db.last_error.toStdString();
    }
    const TempDir copies;
    const QString whole = copies.file("whole");
    QString error;
    ASSERT_TRUE(copyFolder(m_db, whole, error)) << error.toStdString();
    for (const auto &change : changes) {
        SCOPED_TRACE(change.what);
        int call = 1;
        for (;; ++call) {
            SCOPED_TRACE(call);
            ASSERT_NO_FATAL_FAILURE(restore(whole));
            const QString done = inChild(
                [&] {
                    CDbContent db(kCertificateDb, m_db, kShowMessages);
                    const bool changed = db.read_index() && (db.append_index_entries(), change.change(db));
                    return QString::number(changed) + " " + db.last_error;
                },
                m_db + change.folded, call);
            const QString told = refreshed(m_db + change.folded);
            EXPECT_TRUE(told.startsWith("1 \n")) << told.toStdString();
            EXPECT_EQ(inIndex(), onDisk());
            EXPECT_EQ(onDisk().filter(" no certificate"), QStringList());
            if (done != "<killed>") {
                EXPECT_EQ(done, "1 ");
                QStringList after = listed();
                after.sort();
                QStringList expected = change.after;
                expected.sort();
                EXPECT_EQ(after, expected);
                break;
            }
        }
        EXPECT_GT(call, 1);
    }
}

// Another user of the database respells a ticked recipient's folder
// (Salle1 to SALLE1) or file while the job is open: the path the job ticked
// still opens on this disk, but the database lists the recipient under the
// new spelling only, and the job's OK check names it as gone. (The stand-in
// finds other spellings only directly in the folder it folds: the
// recipient's folder, or the database folder, where the path does not open
// below a respelled folder.)
TEST_F(SharedFolderDb, OkNamesATickedRecipientAnotherUserRespelled)
{
    okNamesARespelledRecipient();
}

// The same on a stick or share mounted for every user, worked on by a user
// who is not its owner.
TEST_F(SharedFolderDbOfEveryUser, OkNamesATickedRecipientAnotherUserRespelled)
{
    okNamesARespelledRecipient();
}

// A rename, an add or a removal that the folder refuses ends with a box
// that says why, and changes nothing: a name with a character exFAT cannot
// hold is refused by the disk as it is given, and the box names the
// character (the system says only "No such file or directory", or on a FAT
// stick or an SMB share "Invalid argument"), for a server, a projector, a
// certificate and an add alike; another entry's name
// in other letters is refused before anything is asked, and a
// write-protected disk refuses with the system's reason.
TEST_F(SharedFolderDb, AFailedRenameOrRemovalIsToldWithItsReason)
{
    const QStringList before = listed();
    const QString salle = m_db + "/Salle1";
    const QString cannot = ": \"%1\" cannot stand in a name on this disk";
    const struct {
        const char *what;
        bool projector;
        QString entry, cert, typed, told;
        FailingCalls answered; // none: as the place answers
    } refusedByDisk[] = {
        {"a colon", kServer, "Salle1", "", "Salle 1: IMAX",
         "Error: Failed to rename " + salle + ". Invalid name Salle 1: IMAX" + cannot.arg(":")},
        {"a question mark", kServer, "Salle1", "", "Salle?",
         "Error: Failed to rename " + salle + ". Invalid name Salle?" + cannot.arg("?")},
        {"a bar", kProjector, "Proj_1234", "", "Salle|1",
         "Error: Failed to rename " + m_db + "/Proj_1234. Invalid name Salle|1" + cannot.arg("|")},
        {"a certificate's", kServer, "Salle1", kServerCert, "a<b",
         "Error: Failed to rename " + salle + "/" + kServerCert + ". Invalid name a<b.pem" + cannot.arg("<")},
        {"a colon, on a disk that answers as FAT and SMB do",
         kServer,
         "Salle1",
         "",
         "Salle 1: IMAX",
         "Error: Failed to rename " + salle + ". Invalid name Salle 1: IMAX" + cannot.arg(":"),
         {namingCalls(), EINVAL}},
    };
    for (const auto &c : refusedByDisk) {
        SCOPED_TRACE(c.what);
        // On the stand-in, the folder of what is renamed refuses the name.
        const QString report =
            onPage([&](DlgServerCert &page) { return renameOnPage(page, c.projector, c.entry, c.cert, c.typed); },
                   c.cert.isEmpty() ? m_db : salle, c.answered);
        EXPECT_EQ(report, question(c.projector, c.entry, c.cert) + "\n" + c.told);
    }
    const QString imax = certmaker::make("imax.pem", {"SM.Salle 1: IMAX"});
    const QString added = inChild(
        [this, &imax] {
            Dialogs::clearRequests();
            CDbContent db(kCertificateDb, m_db, kShowMessages);
            db.add_certificate_file(imax, kServer);
            return boxTexts().join('\n');
        },
        m_db);
    EXPECT_TRUE(added.startsWith("Error: Failed to create folder " + m_db + "/Salle 1: IMAX. Invalid name Salle 1: IMAX"
                                 + cannot.arg(":") + "\nCertificate file "))
        << added.toStdString();
    const QString otherLetters =
        onPage([&](DlgServerCert &page) { return renameOnPage(page, kServer, "Salle1", "", "PROJ_1234"); }, m_db);
    EXPECT_EQ(otherLetters, "The file name entered PROJ_1234 already exists");

    // Moves the disk refuses.
    const QString readOnly = ". Read-only file system";
    const struct {
        const char *what;
        QString cert;
        QString told;
    } refused[] = {
        {"an entry", "", "Error: Failed to rename " + salle + readOnly},
        {"a certificate", kServerCert, "Error: Failed to rename " + salle + "/" + kServerCert + readOnly},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        const QString report =
            onPage([&](DlgServerCert &page) { return renameOnPage(page, kServer, "Salle1", r.cert, "Hall 2"); }, m_db,
                   FoldingPlace::writeProtected());
        EXPECT_EQ(report, question(kServer, "Salle1", r.cert) + "\n" + r.told);
    }
    // A removal says so as it did.
    const QString removal = onPage(
        [](DlgServerCert &page) {
            QTreeWidget *tree = treeOf(page, kServer);
            tree->setCurrentItem(entryRow(tree, "Salle1"));
            Dialogs::clearRequests();
            Dialogs::queueIndex(0); // "&Yes"
            page.ui->pbRemove->click();
            return boxTexts().mid(1).join('\n');
        },
        m_db, FoldingPlace::writeProtected());
    EXPECT_TRUE(removal.startsWith("Error: Failed to remove " + salle + ". ") && removal.endsWith(readOnly))
        << removal.toStdString();

    EXPECT_EQ(listed(), before);
    EXPECT_EQ(visibleNames(m_db), QStringList({"Proj_1234", "Salle1", "serCrt_db_content.xml"}));
    EXPECT_EQ(visibleNames(salle), QStringList({kServerCert, "serCrt_content.dbc"}));
}

} // namespace
