// The certificate manager page over a real database: adding through the
// file dialog, the trees, ticking recipients and ticking them again,
// removing and renaming through the page's questions, the database
// location, the warnings for certificates outside the KDM window, the
// context menu's place and the module's print helpers.
#include "cert_maker.h"
#include "qt_print.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgcertificatenamechange.h"
#include "certificates/dlgservercert.h"
#include "certificates/dlgservercertproperties.h"
#include "certificates/mytreecliplist.h"
#include "db_test_helpers.h"
#include "page_rows.h"
#include "ui_dlgservercert.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/settings.h"
#include "file_size_limit.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Answers the next modal dialog once it runs.
void onNextModal(const std::function<void(QDialog *)> &answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}

class CertManagerPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        QFile::remove(g_settings.settingsFilePath("Lumora.ini"));
        page = std::make_unique<DlgServerCert>(nullptr, m_dir.path(), true);
    }

    // Adds server files on the Server tab, or one projector file.
    void add(const QStringList &files, bool projector)
    {
        page->ui->mainSerProTabWidget->setCurrentIndex(projector ? 1 : 0);
        Dialogs::queueText(files.join('\n'));
        page->ui->pbAdd->click();
    }

    void addTwoServersAndAProjector()
    {
        add({certmaker::make("s1.pem", {"SM.SRV1"}), certmaker::make("s2.pem", {"SM.SRV2", "sha1"})}, false);
        add({certmaker::make("p.pem", {"PR.PROJ"})}, true);
    }

    // Selects the row of its tree, presses the button and gives the dialog
    // it opens the new name in its name field.
    template <typename Dialog, typename Field>
    void renameThrough(QTreeWidgetItem *row, QAbstractButton *button, Field field, const QString &newName)
    {
        ASSERT_NE(row, nullptr);
        row->treeWidget()->setCurrentItem(row);
        onNextModal([field, newName](QDialog *d) {
            auto *dialog = qobject_cast<Dialog *>(d);
            ASSERT_NE(dialog, nullptr);
            (dialog->*field)->setText(newName);
            dialog->accept();
        });
        button->click();
    }

    // Renames an entry through the Rename button.
    void renameEntry(const QString &entry, const QString &newName)
    {
        renameThrough<dlgCertificateNameChange>(entryRow(servers(), entry), page->ui->pbRename,
                                                &dlgCertificateNameChange::le_certificate_manager, newName);
    }

    // Gives a certificate of the server tree (or of the projector tree,
    // whose tab is then current) a new name through the Properties button.
    void renameCertificate(const QString &entry, const QString &cert, const QString &newName, bool projector = kServer)
    {
        renameThrough<DlgServerCertProperties>(certRow(projector ? projectors() : servers(), entry, cert),
                                               page->ui->pbProperties, &DlgServerCertProperties::le_cert_name, newName);
    }

    QTreeWidget *servers() const { return page->ui->tw_server_cert_mngmt; }
    QTreeWidget *projectors() const { return page->ui->tw_projector_cert_mngmt; }

    TempDir m_dir;
    std::unique_ptr<DlgServerCert> page;
};

TEST_F(CertManagerPage, AddedCertificatesBecomeRecipientsAndAreTickedAgain)
{
    addTwoServersAndAProjector();
    QTreeWidgetItem *s1 = certRow(servers(), "SRV1", "cert_smpte_SM.pem");
    QTreeWidgetItem *s2 = certRow(servers(), "SRV2", "cert_interop_SM.pem");
    QTreeWidgetItem *p = certRow(projectors(), "PROJ_1234", "projo_PR.pem");
    ASSERT_TRUE(s1 && s2 && p) << boxTexts().join('|').toStdString();
    EXPECT_EQ(s1->text(2), "jp2k certificate");
    EXPECT_EQ(s2->text(2), "mpeg2 certificate");
    EXPECT_EQ(s1->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(page->is_any_cert_checked());

    s1->setCheckState(0, Qt::Checked);
    s2->setCheckState(0, Qt::Checked);
    p->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(page->is_any_cert_checked());

    s_kdm_srv_struct tmpl;
    tmpl.props.label = "settings";
    QList<s_kdm_srv_struct> recipients;
    page->get_kdm_servers(tmpl, recipients);
    ASSERT_EQ(recipients.size(), 2);
    QStringList seen;
    for (const s_kdm_srv_struct &r : recipients) {
        seen << r.serverName + "|" + r.certName + "|" + r.certLocation;
        EXPECT_EQ(r.props.label, "settings");
        ASSERT_EQ(r.projectors.size(), 1);
        EXPECT_EQ(r.projectors[0].projectorName, "PROJ_1234");
        EXPECT_EQ(r.projectors[0].certName, "projo_PR.pem");
        EXPECT_EQ(r.projectors[0].certLocation, "PROJ_1234/projo_PR.pem");
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({"SRV1|cert_smpte_SM.pem|SRV1/cert_smpte_SM.pem",
                                 "SRV2|cert_interop_SM.pem|SRV2/cert_interop_SM.pem"}));

    // A fresh page on the same folder ticks what the recipients name.
    DlgServerCert again(nullptr, m_dir.path(), true);
    again.check_kdm_servers({recipients[0]});
    int ticked = 0;
    for (QTreeWidget *tree : {again.ui->tw_server_cert_mngmt, again.ui->tw_projector_cert_mngmt}) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                ticked += tree->topLevelItem(i)->child(j)->checkState(0) == Qt::Checked ? 1 : 0;
        }
    }
    EXPECT_EQ(ticked, 2);
    EXPECT_EQ(certRow(again.ui->tw_projector_cert_mngmt, "PROJ_1234", "projo_PR.pem")->checkState(0), Qt::Checked);

    again.check_kdm_servers({});
    EXPECT_FALSE(again.is_any_cert_checked());
}

// What the page shows and keeps after its adds is what a refresh finds in
// the folders: the trees with their ticks, both lists and the index file
// (entries in any order: a refresh reads the folders in an order of its own).
TEST_F(CertManagerPage, AnAddShowsWhatARefreshFinds)
{
    const auto certText = [](const s_server_cert_prop_struct &c) {
        return QStringList({c.name, c.relativePath, c.algorithm, c.commonName, c.subjectName, c.keyUsage, c.validFrom,
                            c.validTo, c.issuerName, c.issuerCommonName, c.serialNumber,
                            QString::number(c.isProjector)})
            .join('|');
    };
    const auto listText = [&](const QList<s_kdm_srv_struct> &list) {
        QStringList lines;
        for (const s_kdm_srv_struct &e : list) {
            QString line = e.serverName;
            for (const s_server_cert_prop_struct &c : e.serverCerts)
                line += " / " + certText(c);
            lines << line;
        }
        lines.sort();
        return lines;
    };
    const auto state = [&]() {
        QStringList rows;
        for (QTreeWidget *tree : {servers(), projectors()}) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *top = tree->topLevelItem(i);
                for (int j = 0; j < top->childCount(); ++j) {
                    const QTreeWidgetItem *row = top->child(j);
                    rows << QStringList({tree->objectName(), top->text(0), QString::number(top->isExpanded()),
                                         top->isHidden() ? QStringLiteral("hidden") : QString(), QString::number(j),
                                         row->text(1), row->text(2), QString::number(row->checkState(0)),
                                         QString::number(row->flags())})
                                .join('|');
                }
            }
        }
        rows.sort();
        CDbContent onDisk(false, m_dir.path() + "/DB", false);
        const bool read = onDisk.read_index();
        return QStringList({rows.join('\n'), listText(page->database()->entries).join('\n'),
                            listText(page->database()->index_entries).join('\n'),
                            read ? listText(onDisk.index_entries).join('\n') : QStringLiteral("<unreadable>")});
    };

    add({certmaker::make("s1.pem", {"SM.SRV1"}), certmaker::make("s2.pem", {"SM.SRV2", "sha1"})}, false);
    QTreeWidgetItem *ticked = certRow(servers(), "SRV1", "cert_smpte_SM.pem");
    ASSERT_NE(ticked, nullptr);
    ticked->setCheckState(0, Qt::Checked);
    // A second certificate for an entry that exists, a new entry, a projector;
    // with a search that hides rows (a filled tree shows every row).
    QMetaObject::invokeMethod(servers(), "my_on_list_edit_changed", Q_ARG(QString, "SRV1"));
    ASSERT_TRUE(entryRow(servers(), "SRV2")->isHidden());
    add({certmaker::make("s1b.pem", {"SM.SRV1", "sha1"}), certmaker::make("s3.pem", {"SM.SRV3"})}, false);
    add({certmaker::make("p.pem", {"PR.PROJ"})}, true);
    const QStringList afterAdd = state();
    ASSERT_EQ(afterAdd.at(0).count('\n'), 4) << afterAdd.at(0).toStdString();
    EXPECT_FALSE(afterAdd.at(0).contains("hidden")) << afterAdd.at(0).toStdString();
    EXPECT_EQ(afterAdd.at(1), afterAdd.at(3));

    Dialogs::queueButton(QMessageBox::Ok);
    page->ui->pbRefresh->click();
    const QStringList afterRefresh = state();
    for (int i = 0; i < afterAdd.size(); ++i)
        EXPECT_EQ(afterRefresh.at(i), afterAdd.at(i)) << i;
}

// A file the Add refuses is told, with its name and why, and the trees stay
// as they were.
TEST_F(CertManagerPage, ARefusedAddIsTold)
{
    QString trusted = readText(certmaker::make("trusted_cert.pem", {"SM.TRUSTED"}));
    trusted.replace(" CERTIFICATE-----", " TRUSTED CERTIFICATE-----");
    const QString file = m_dir.write("trusted.pem", trusted.toUtf8());
    add({file}, kServer);
    QStringList told;
    for (const Dialogs::Request &r : Dialogs::requests()) {
        if (r.kind == Dialogs::Critical)
            told << r.text;
    }
    EXPECT_EQ(told, QStringList("Error: Certificate file " + file
                                + " chosen is not valid : No Server Added\nNo certificate can be read from it: a PEM "
                                  "\"CERTIFICATE\" block, base64 DER or DER is expected."));
    EXPECT_EQ(servers()->topLevelItemCount(), 0);
}

// With the file dialog cancelled the database is still refreshed from its
// folders, without the question.
TEST_F(CertManagerPage, ACancelledAddRefreshesFromTheFolders)
{
    CDbContent elsewhere(false, m_dir.path() + "/DB", true);
    ASSERT_TRUE(elsewhere.add_certificate_file(certmaker::make("e.pem", {"SM.ELSEWHERE"}), false))
        << elsewhere.last_error.toStdString();
    EXPECT_EQ(entryRow(servers(), "ELSEWHERE"), nullptr);
    Dialogs::clearRequests();
    page->ui->pbAdd->click();
    EXPECT_NE(entryRow(servers(), "ELSEWHERE"), nullptr);
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests().at(0).kind, Dialogs::OpenFile);
}

TEST_F(CertManagerPage, DatabaseLocation)
{
    addTwoServersAndAProjector();
    QString error;
    struct Case {
        QString given;
        bool found;
    } cases[] = {{m_dir.path() + "/DB", true}, {m_dir.path(), true}, {m_dir.file("other"), false}};
    for (const Case &c : cases) {
        const QString root = c.given.endsWith("/DB") ? c.given.chopped(3) : c.given;
        EXPECT_EQ(page->set_db_location(c.given, error), c.found) << c.given.toStdString();
        EXPECT_EQ(page->db_location(), root);
        EXPECT_EQ(page->db_folder(), root + "/DB");
        EXPECT_EQ(page->ui->leDbLocation->text(), root);
        EXPECT_EQ(error.isEmpty(), c.found);
        EXPECT_EQ(servers()->topLevelItemCount(), c.found ? 2 : 0);
    }
    EXPECT_EQ(error, "Error: Failed to find file " + m_dir.file("other") + "/DB/serCrt_db_content.xml");
}

TEST_F(CertManagerPage, RemovesCertificatesAndEntriesAfterTheQuestion)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"}), certmaker::make("s1b.pem", {"SM.SRV1", "sha1"})}, false);
    add({certmaker::make("p.pem", {"PR.PROJ"})}, true);
    page->ui->mainSerProTabWidget->setCurrentIndex(0);
    const QString db = m_dir.path() + "/DB";

    // "&No", the default, keeps the certificate.
    servers()->setCurrentItem(certRow(servers(), "SRV1", "cert_interop_SM.pem"));
    page->ui->pbRemove->click();
    EXPECT_TRUE(QFileInfo::exists(db + "/SRV1/cert_interop_SM.pem"));
    EXPECT_EQ(
        Dialogs::requests().last().text,
        "Are you sure you want to remove cert cert_interop_SM.pem permenantly?\nPlease make sure that there is no "
        "activity related to the current database");

    servers()->setCurrentItem(certRow(servers(), "SRV1", "cert_interop_SM.pem"));
    Dialogs::queueIndex(0);
    page->ui->pbRemove->click();
    EXPECT_FALSE(QFileInfo::exists(db + "/SRV1/cert_interop_SM.pem"));
    EXPECT_TRUE(QFileInfo::exists(db + "/SRV1/cert_smpte_SM.pem"));
    ASSERT_NE(entryRow(servers(), "SRV1"), nullptr);
    EXPECT_EQ(entryRow(servers(), "SRV1")->childCount(), 1);

    // The last certificate takes its entry along.
    servers()->setCurrentItem(certRow(servers(), "SRV1", "cert_smpte_SM.pem"));
    Dialogs::queueIndex(0);
    page->ui->pbRemove->click();
    EXPECT_FALSE(QFileInfo::exists(db + "/SRV1"));
    EXPECT_EQ(entryRow(servers(), "SRV1"), nullptr);

    // An entry row on the Projector tab.
    page->ui->mainSerProTabWidget->setCurrentIndex(1);
    projectors()->setCurrentItem(entryRow(projectors(), "PROJ_1234"));
    Dialogs::queueIndex(0);
    page->ui->pbRemove->click();
    EXPECT_EQ(Dialogs::requests().last().text.section('\n', 0, 0),
              "Are you sure you want to remove Projector PROJ_1234 permenantly?");
    EXPECT_FALSE(QFileInfo::exists(db + "/PROJ_1234"));
    EXPECT_EQ(projectors()->topLevelItemCount(), 0);
}

TEST_F(CertManagerPage, RenamesAnEntryAndRefusesATakenName)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"}), certmaker::make("s2.pem", {"SM.SRV2"})}, false);
    const QString db = m_dir.path() + "/DB";

    // The page judges the name the database would take: the whole name,
    // visible and spelled by the index, never a path or a part of one.
    // Nothing is asked then.
    const QString renaming = "Error: Failed to rename " + db + "/SRV1. ";
    const QString path = ": \"/\" cannot stand in a name";
    const struct {
        const char *typed;
        QString box;
    } refused[] = {{"SRV2", "The file name entered SRV2 already exists"},
                   {"elsewhere/SRV2", renaming + "Invalid name elsewhere/SRV2" + path},
                   {"Salle 1/2", renaming + "Invalid name Salle 1/2" + path},
                   {".hidden", renaming + "Invalid name .hidden"},
                   {"x/ ", renaming + "Invalid name x/ " + path}};
    for (const auto &r : refused) {
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "Continue", should the page ask
        renameEntry("SRV1", r.typed);
        Dialogs::clearQueue();
        EXPECT_EQ(boxTexts(), QStringList(r.box)) << r.typed;
        EXPECT_TRUE(QFileInfo::exists(db + "/SRV1/cert_smpte_SM.pem")) << r.typed;
        EXPECT_EQ(QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"SRV1", "SRV2"})) << r.typed;
    }

    Dialogs::queueIndex(0); // "Continue"
    renameEntry("SRV1", "HALL1");
    EXPECT_TRUE(QFileInfo::exists(db + "/HALL1/cert_smpte_SM.pem"));
    EXPECT_FALSE(QFileInfo::exists(db + "/SRV1"));
    ASSERT_NE(certRow(servers(), "HALL1", "cert_smpte_SM.pem"), nullptr);
    int server = -1;
    int cert = -1;
    ASSERT_EQ(
        find_server_cert(page->database()->entries, certRow(servers(), "HALL1", "cert_smpte_SM.pem"), server, cert), 2);
    EXPECT_EQ(page->database()->entries[server].serverCerts[cert].relativePath, "HALL1/cert_smpte_SM.pem");

    // An emptied name field in the properties dialog gives ".pem": refused.
    Dialogs::clearRequests();
    Dialogs::queueIndex(0);
    renameCertificate("HALL1", "cert_smpte_SM.pem", QString());
    Dialogs::clearQueue();
    EXPECT_EQ(boxTexts(), QStringList("Error: Failed to rename " + db + "/HALL1/cert_smpte_SM.pem. Invalid name .pem"));
    EXPECT_TRUE(QFileInfo::exists(db + "/HALL1/cert_smpte_SM.pem"));
}

// A database copied from a Mac names its folders and files in decomposed
// form while its index and content files hold the composed one. A refresh
// keeps each entry and certificate, ticked, and says nothing, also a
// projector and certificate the user named (no add would name them so);
// they are listed as the disk spells them. Before and after it, the job
// names the files that are there. A task naming them in the composed form
// ticks them, and a certificate added for an entry, after a refresh or
// before any, joins it in its folder.
TEST_F(CertManagerPage, ADatabaseCopiedFromAMacKeepsItsEntriesAndTicks)
{
    const QString entry = QString::fromUtf8("Salle Lumi\xc3\xa8re");
    const QString cert = QString::fromUtf8("Am\xc3\xa9lie.pem");
    const QString booth = QString::fromUtf8("B\xc3\xbchne");
    const QString projector = QString::fromUtf8("\xc3\x89mile.pem");
    const auto decomposed = [](const QString &name) { return name.normalized(QString::NormalizationForm_D); };
    for (const bool refreshFirst : {true, false}) {
        SCOPED_TRACE(refreshFirst ? "a refresh first" : "the add with no refresh first");
        TempDir dir;
        QFile::remove(g_settings.settingsFilePath("Lumora.ini"));
        page = std::make_unique<DlgServerCert>(nullptr, dir.path(), true);
        const QString db = dir.path() + "/DB";
        add({certmaker::make("lumiere.pem", {"SM.Salle Lumi\xc3\xa8re"})}, kServer);
        add({certmaker::make("p.pem", {"PR.PROJ"})}, kProjector);
        Dialogs::queueIndex(0); // "&Continue", to each question
        Dialogs::queueIndex(0);
        Dialogs::queueIndex(0);
        page->ui->mainSerProTabWidget->setCurrentIndex(0);
        renameCertificate(entry, "cert_smpte_SM.pem", QString::fromUtf8("Am\xc3\xa9lie"));
        page->ui->mainSerProTabWidget->setCurrentIndex(1);
        renameThrough<dlgCertificateNameChange>(entryRow(projectors(), "PROJ_1234"), page->ui->pbRename,
                                                &dlgCertificateNameChange::le_certificate_manager, booth);
        renameCertificate(booth, "projo_PR.pem", QString::fromUtf8("\xc3\x89mile"), kProjector);
        Dialogs::clearQueue();
        ASSERT_NE(certRow(servers(), entry, cert), nullptr) << boxTexts().join('|').toStdString();
        ASSERT_NE(certRow(projectors(), booth, projector), nullptr) << boxTexts().join('|').toStdString();
        certRow(servers(), entry, cert)->setCheckState(0, Qt::Checked);
        certRow(projectors(), booth, projector)->setCheckState(0, Qt::Checked);
        // Copied from the Mac.
        for (const auto &names : {qMakePair(entry, cert), qMakePair(booth, projector)}) {
            ASSERT_TRUE(QFile::rename(db + "/" + names.first + "/" + names.second,
                                      db + "/" + names.first + "/" + decomposed(names.second)));
            ASSERT_TRUE(QDir().rename(db + "/" + names.first, db + "/" + decomposed(names.first)));
        }

        // Before a refresh, the job names the files that are there, which
        // hold what was ticked.
        const auto locationsThere = [&] {
            s_kdm_srv_struct tmpl;
            QList<s_kdm_srv_struct> recipients;
            page->get_kdm_servers(tmpl, recipients);
            if (recipients.size() != 1 || recipients.at(0).projectors.size() != 1)
                return false;
            return QFileInfo::exists(db + "/" + recipients.at(0).certLocation)
                   && QFileInfo::exists(db + "/" + recipients.at(0).projectors.at(0).certLocation);
        };
        EXPECT_TRUE(locationsThere());
        EXPECT_EQ(page->tickedCertificatesNotInPlace(), QStringList());

        // The entry's Interop certificate joins it in its folder, quietly.
        const auto addInterop = [&] {
            Dialogs::clearRequests();
            add({certmaker::make("lumiere1.pem", {"SM.Salle Lumi\xc3\xa8re", "sha1"})}, kServer);
            EXPECT_EQ(boxTexts(), QStringList(dir.path())); // the file dialog's only
            EXPECT_EQ(servers()->topLevelItemCount(), 1);
            EXPECT_TRUE(QFileInfo::exists(db + "/" + decomposed(entry) + "/cert_interop_SM.pem"));
            EXPECT_FALSE(QFileInfo::exists(db + "/" + entry));
        };
        if (!refreshFirst)
            addInterop();

        const auto refresh = [&] {
            Dialogs::clearRequests();
            Dialogs::queueButton(QMessageBox::Ok);
            page->ui->pbRefresh->click();
            Dialogs::clearQueue();
            EXPECT_EQ(boxTexts(),
                      QStringList("Please make sure that there is no activity related to the current database"));
        };
        refresh();
        ASSERT_EQ(servers()->topLevelItemCount(), 1);
        ASSERT_EQ(projectors()->topLevelItemCount(), 1);
        QTreeWidgetItem *row = certRow(servers(), decomposed(entry), decomposed(cert));
        QTreeWidgetItem *projectorRow = certRow(projectors(), decomposed(booth), decomposed(projector));
        ASSERT_TRUE(row != nullptr && projectorRow != nullptr);
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        EXPECT_EQ(projectorRow->checkState(0), Qt::Checked);
        EXPECT_TRUE(locationsThere());

        // The job's task names them as it was written before the copy.
        s_kdm_srv_struct named;
        named.serverName = entry;
        named.certName = cert;
        named.projectors = {{booth, projector, QString()}};
        page->uncheck_all();
        page->check_kdm_servers({named});
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        EXPECT_EQ(projectorRow->checkState(0), Qt::Checked);
        EXPECT_EQ(page->kdm_servers_not_found({named}), QStringList());

        if (refreshFirst)
            addInterop();
        refresh();
        EXPECT_EQ(servers()->topLevelItemCount(), 1);
        EXPECT_NE(certRow(servers(), decomposed(entry), "cert_interop_SM.pem"), nullptr);
        page.reset();
    }
}

// A name is one whatever its normalization: a rename to another spelling of
// a name the database lists is refused before anything is asked, for an
// entry and for a certificate of the same entry (an ordinary folder takes
// the two spellings for two names), and so is the name of a listed entry
// whose folder is missing. Where two entries of one name in two spellings
// stand all the same (copied in by hand), a tick, also through a refresh,
// and a task's recipient go to the row of exactly their names only.
TEST_F(CertManagerPage, ARenameToAnotherSpellingOfAListedNameIsRefused)
{
    const QString amelie = QString::fromUtf8("Am\xc3\xa9lie");
    const QString decomposed = amelie.normalized(QString::NormalizationForm_D);
    const QString db = m_dir.path() + "/DB";
    add({certmaker::make("a.pem", {"SM.Am\xc3\xa9lie"}), certmaker::make("a1.pem", {"SM.Am\xc3\xa9lie", "sha1"}),
         certmaker::make("s1.pem", {"SM.SRV1"}), certmaker::make("s2.pem", {"SM.SRV2"})},
        kServer);
    Dialogs::queueIndex(0); // "&Continue"
    renameCertificate(amelie, "cert_smpte_SM.pem", amelie);
    Dialogs::clearQueue();
    ASSERT_NE(certRow(servers(), amelie, amelie + ".pem"), nullptr) << boxTexts().join('|').toStdString();
    ASSERT_TRUE(QDir(db + "/SRV2").removeRecursively());
    const auto listed = [&db] {
        CDbContent index(kCertificateDb, db, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    };
    const QStringList before = listed();
    const QStringList folders = QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    const struct {
        const char *what;
        QString entry, cert, typed, told;
    } refused[] = {
        {"another entry's name, decomposed", "SRV1", "", decomposed,
         "The file name entered " + decomposed + " already exists"},
        {"another certificate's name of the entry, decomposed", amelie, "cert_interop_SM.pem", decomposed,
         "The file name entered " + decomposed + ".pem already exists"},
        {"a listed entry's name, its folder missing", "SRV1", "", "SRV2", "The file name entered SRV2 already exists"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "&Continue", should the page ask
        if (r.cert.isEmpty())
            renameEntry(r.entry, r.typed);
        else
            renameCertificate(r.entry, r.cert, r.typed);
        Dialogs::clearQueue();
        EXPECT_EQ(boxTexts(), QStringList(r.told));
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        EXPECT_EQ(QDir(db + "/" + amelie).entryList(QDir::Files),
                  QStringList({amelie + ".pem", "cert_interop_SM.pem", "serCrt_content.dbc"}));
    }

    // Two entries of one name, the second copied in by hand.
    QString error;
    ASSERT_TRUE(copyFolder(db + "/" + amelie, db + "/" + decomposed, error)) << error.toStdString();
    const auto refresh = [this] {
        Dialogs::queueButton(QMessageBox::Ok);
        page->ui->pbRefresh->click();
        Dialogs::clearQueue();
    };
    refresh();
    QTreeWidgetItem *composedRow = certRow(servers(), amelie, "cert_interop_SM.pem");
    ASSERT_TRUE(composedRow != nullptr && certRow(servers(), decomposed, "cert_interop_SM.pem") != nullptr)
        << boxTexts().join('|').toStdString();
    composedRow->setCheckState(0, Qt::Checked);
    refresh();
    const auto ticked = [this] {
        QStringList out;
        for (int i = 0; i < servers()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = servers()->topLevelItem(i);
            for (int j = 0; j < top->childCount(); ++j) {
                if (top->child(j)->checkState(0) == Qt::Checked)
                    out << top->text(0) + "/" + top->child(j)->text(1);
            }
        }
        return out;
    };
    EXPECT_EQ(ticked(), QStringList(amelie + "/cert_interop_SM.pem"));
    s_kdm_srv_struct tmpl;
    QList<s_kdm_srv_struct> recipients;
    page->get_kdm_servers(tmpl, recipients);
    ASSERT_EQ(recipients.size(), 1);
    EXPECT_EQ(recipients.at(0).serverName, amelie);
    for (const QString &spelling : {amelie, decomposed}) {
        s_kdm_srv_struct named;
        named.serverName = spelling;
        named.certName = "cert_interop_SM.pem";
        page->check_kdm_servers({named});
        EXPECT_EQ(ticked(), QStringList(spelling + "/cert_interop_SM.pem"));
    }
}

// A certificate renamed through its properties keeps its place in its
// entry: adding it again is refused with the box that names the renamed
// copy, and it cannot take the name another standard's or role's copy is
// added under.
TEST_F(CertManagerPage, ACertificateRenamedThroughItsPropertiesKeepsItsPlace)
{
    const QString db = m_dir.path() + "/DB";
    const struct {
        bool projector;
        QString file;
        const char *entry;
        const char *copy;
        const char *otherName;
        const char *keptFor;
    } kinds[] = {{kServer, certmaker::make("kept_s.pem", {"SM.KEPT"}), "KEPT", "cert_smpte_SM.pem", "cert_interop_SM",
                  "an interop cert with the common name 'SM'"},
                 {kProjector, certmaker::make("kept_p.pem", {"PR.KEPTP"}), "KEPTP_1234", "projo_PR.pem", "projo_LD",
                  "a projector cert with the common name 'LD'"}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.entry);
        QTreeWidget *tree = kind.projector ? projectors() : servers();
        add({kind.file}, kind.projector);
        Dialogs::queueIndex(0); // "&Continue"
        renameCertificate(kind.entry, kind.copy, "mine", kind.projector);
        ASSERT_NE(certRow(tree, kind.entry, "mine.pem"), nullptr) << boxTexts().join('|').toStdString();

        Dialogs::clearRequests();
        add({kind.file}, kind.projector);
        ASSERT_FALSE(boxTexts().isEmpty());
        EXPECT_TRUE(boxTexts().last().contains("Remove the existing mine.pem cert and try again?"))
            << boxTexts().last().toStdString();
        EXPECT_EQ(entryRow(tree, kind.entry)->childCount(), 1);

        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "&Continue", should the page ask
        renameCertificate(kind.entry, "mine.pem", kind.otherName, kind.projector);
        Dialogs::clearQueue();
        EXPECT_EQ(boxTexts(),
                  QStringList(QString("Error: Failed to rename %1/%2/mine.pem. The name %3.pem is kept for %4")
                                  .arg(db, kind.entry, kind.otherName, kind.keptFor)));
        EXPECT_TRUE(QFileInfo::exists(db + "/" + kind.entry + "/mine.pem"));
        EXPECT_NE(certRow(tree, kind.entry, "mine.pem"), nullptr);
    }
}

// A server or projector ticked as a recipient and renamed through Rename, or
// its certificate through Properties, stays ticked under its new name, and
// the recipients name it so; a rename refused changes no tick, and what was
// not ticked stays unticked.
TEST_F(CertManagerPage, ARenamedRecipientKeepsItsTick)
{
    addTwoServersAndAProjector();
    QTreeWidgetItem *server = certRow(servers(), "SRV1", "cert_smpte_SM.pem");
    QTreeWidgetItem *projector = certRow(projectors(), "PROJ_1234", "projo_PR.pem");
    ASSERT_TRUE(server && projector) << boxTexts().join('|').toStdString();
    server->setCheckState(0, Qt::Checked);
    projector->setCheckState(0, Qt::Checked);

    const auto renameOnTab = [this](bool projectorTab, const QString &entry, const QString &cert,
                                    const QString &newName) {
        page->ui->mainSerProTabWidget->setCurrentIndex(projectorTab ? 1 : 0);
        QTreeWidget *tree = projectorTab ? projectors() : servers();
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "&Continue"
        if (cert.isEmpty())
            renameThrough<dlgCertificateNameChange>(entryRow(tree, entry), page->ui->pbRename,
                                                    &dlgCertificateNameChange::le_certificate_manager, newName);
        else
            renameCertificate(entry, cert, newName, projectorTab);
        Dialogs::clearQueue();
    };
    renameOnTab(kServer, "SRV1", QString(), "HALL1");
    renameOnTab(kServer, "HALL1", "cert_smpte_SM.pem", "hall");
    renameOnTab(kProjector, "PROJ_1234", QString(), "BOOTH");
    renameOnTab(kProjector, "BOOTH", "projo_PR.pem", "booth");
    renameOnTab(kServer, "HALL1", QString(), "Salle 1/2");
    EXPECT_EQ(boxTexts(), QStringList("Error: Failed to rename " + m_dir.path()
                                      + "/DB/HALL1. Invalid name Salle 1/2: \"/\" cannot stand in a name"));

    server = certRow(servers(), "HALL1", "hall.pem");
    projector = certRow(projectors(), "BOOTH", "booth.pem");
    ASSERT_TRUE(server && projector) << boxTexts().join('|').toStdString();
    EXPECT_EQ(server->checkState(0), Qt::Checked);
    EXPECT_EQ(projector->checkState(0), Qt::Checked);
    EXPECT_EQ(certRow(servers(), "SRV2", "cert_interop_SM.pem")->checkState(0), Qt::Unchecked);
    s_kdm_srv_struct tmpl;
    QList<s_kdm_srv_struct> recipients;
    page->get_kdm_servers(tmpl, recipients);
    ASSERT_EQ(recipients.size(), 1);
    EXPECT_EQ(recipients[0].serverName + "|" + recipients[0].certName + "|" + recipients[0].certLocation,
              "HALL1|hall.pem|HALL1/hall.pem");
    ASSERT_EQ(recipients[0].projectors.size(), 1);
    const s_projector_setting &booth = recipients[0].projectors[0];
    EXPECT_EQ(booth.projectorName + "|" + booth.certName + "|" + booth.certLocation, "BOOTH|booth.pem|BOOTH/booth.pem");
}

// Another user of the database renames one ticked server and removes the
// ticked projector: the Refresh that lists the database afresh names both,
// as OK names them, and keeps the tick that is still listed; the next one
// has nothing to say.
TEST_F(CertManagerPage, ARefreshNamesTheTickedRecipientsItNoLongerLists)
{
    addTwoServersAndAProjector();
    for (QTreeWidgetItem *row :
         {certRow(servers(), "SRV1", "cert_smpte_SM.pem"), certRow(servers(), "SRV2", "cert_interop_SM.pem"),
          certRow(projectors(), "PROJ_1234", "projo_PR.pem")}) {
        ASSERT_NE(row, nullptr) << boxTexts().join('|').toStdString();
        row->setCheckState(0, Qt::Checked);
    }
    CDbContent other(kCertificateDb, m_dir.path() + "/DB", kSilent);
    ASSERT_TRUE(other.read_index());
    other.append_index_entries();
    ASSERT_TRUE(other.rename_server("SRV1", "SRV9")) << other.last_error.toStdString();
    ASSERT_TRUE(other.remove_server("PROJ_1234")) << other.last_error.toStdString();

    const QString question = "Please make sure that there is no activity related to the current database";
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first refresh" : "the next");
        Dialogs::clearRequests();
        Dialogs::queueButton(QMessageBox::Ok);
        page->ui->pbRefresh->click();
        Dialogs::clearQueue();
        QStringList told = {question};
        if (first)
            told << "Error: " + m_dir.path() + "/DB/PROJ_1234/projo_PR.pem is no longer listed: the file is gone"
                 << "Warning: These KDM recipients ticked for the job are no longer in the certificate database as "
                    "the job ticked them and are not selected:\nSRV1 (cert_smpte_SM.pem): the database no longer "
                    "lists it\nPROJ_1234 (projo_PR.pem): the database no longer lists it\nTick the recipients again.";
        EXPECT_EQ(boxTexts(), told);
        ASSERT_NE(certRow(servers(), "SRV9", "cert_smpte_SM.pem"), nullptr);
        EXPECT_EQ(certRow(servers(), "SRV9", "cert_smpte_SM.pem")->checkState(0), Qt::Unchecked);
        EXPECT_EQ(certRow(servers(), "SRV2", "cert_interop_SM.pem")->checkState(0), Qt::Checked);
        EXPECT_EQ(page->tickedCertificatesNotInPlace(), QStringList());
    }
}

// The database folder changed with Change... and back: a ticked recipient
// that the folder opened does not list as it was ticked (not at all, or
// with another certificate under its names) is named, and ticked again when
// a folder that lists it so is chosen; one it lists so stays ticked.
TEST_F(CertManagerPage, AFolderChangeNamesTheTicksItDropsAndTicksThemAgainOnTheWayBack)
{
    addTwoServersAndAProjector();
    const QString rows[][2] = {
        {"SRV1", "cert_smpte_SM.pem"}, {"SRV2", "cert_interop_SM.pem"}, {"PROJ_1234", "projo_PR.pem"}};
    for (const auto &row : rows) {
        QTreeWidgetItem *item = certRow(row[0] == "PROJ_1234" ? projectors() : servers(), row[0], row[1]);
        ASSERT_NE(item, nullptr) << boxTexts().join('|').toStdString();
        item->setCheckState(0, Qt::Checked);
    }
    const QString home = m_dir.path();
    const QString other = m_dir.file("other");
    // The boxes a change of the database folder shows.
    const auto change = [this](const QString &folder) {
        Dialogs::clearRequests();
        Dialogs::queueText(folder);
        page->ui->pbChangeDbLocation->click();
        Dialogs::clearQueue();
        QStringList boxes;
        for (const Dialogs::Request &r : Dialogs::requests()) {
            if (r.kind != Dialogs::Directory)
                boxes << r.text;
        }
        return boxes;
    };
    const auto dropped = [](const QString &folder, const QString &lines) {
        return "Warning: These KDM recipients ticked for the job are not in the certificate database of " + folder
               + " as they were ticked and are not selected:\n" + lines
               + "\nEach is ticked again when a database folder that lists it as it was ticked is chosen.";
    };
    // The recipients of the ticks, each with its projectors.
    const auto ticked = [this] {
        QStringList names;
        s_kdm_srv_struct tmpl;
        QList<s_kdm_srv_struct> recipients;
        page->get_kdm_servers(tmpl, recipients);
        for (const s_kdm_srv_struct &r : recipients) {
            names << r.serverName + "/" + r.certLocation;
            for (const s_projector_setting &p : r.projectors)
                names.last() += " with " + p.projectorName + "/" + p.certLocation;
        }
        names.sort();
        return names;
    };
    const QStringList all = {"SRV1/SRV1/cert_smpte_SM.pem with PROJ_1234/PROJ_1234/projo_PR.pem",
                             "SRV2/SRV2/cert_interop_SM.pem with PROJ_1234/PROJ_1234/projo_PR.pem"};
    ASSERT_EQ(ticked(), all);

    // In the order the trees show them.
    EXPECT_EQ(change(other), QStringList({dropped(other, "SRV2 (cert_interop_SM.pem): not listed\n"
                                                         "SRV1 (cert_smpte_SM.pem): not listed\n"
                                                         "PROJ_1234 (projo_PR.pem): not listed"),
                                          "Error: Failed to find file " + other + "/DB/serCrt_db_content.xml"}));
    EXPECT_FALSE(page->is_any_cert_checked());
    // The other database lists the same SRV1 and another certificate as
    // SRV2's.
    add({certmaker::make("s1.pem", {"SM.SRV1"}),
         certmaker::make("s2_other.pem", {"SM.SRV2", "sha1", "digitalSignature,keyEncipherment", 99})},
        kServer);
    ASSERT_NE(certRow(servers(), "SRV2", "cert_interop_SM.pem"), nullptr) << boxTexts().join('|').toStdString();

    EXPECT_EQ(change(home), QStringList());
    EXPECT_EQ(ticked(), all);

    EXPECT_EQ(change(other), QStringList(dropped(other, "SRV2 (cert_interop_SM.pem): listed with another certificate\n"
                                                        "PROJ_1234 (projo_PR.pem): not listed")));
    EXPECT_EQ(ticked(), QStringList("SRV1/SRV1/cert_smpte_SM.pem"));

    EXPECT_EQ(change(home), QStringList());
    EXPECT_EQ(ticked(), all);
}

// A renewal copied in DER over a listed copy is listed as the renewal by the
// next Refresh, and an Add of it then names the listed copy. A certificate of
// another entry copied there is no longer listed, and Refresh says so naming
// the file; an Add refused on account of that file names it as not listed.
TEST_F(CertManagerPage, ACopyWrittenOverIsListedAsWhatItHoldsOrTold)
{
    const QString db = m_dir.path() + "/DB";
    const QString copy = db + "/SRV1/cert_smpte_SM.pem";
    const QString question = "Please make sure that there is no activity related to the current database";
    const auto refresh = [&] {
        Dialogs::clearRequests();
        Dialogs::queueButton(QMessageBox::Ok);
        page->ui->pbRefresh->click();
        Dialogs::clearQueue();
    };
    const auto writeCopy = [&](const QString &pem) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(certmaker::derOf(pem));
    };
    add({certmaker::make("s1.pem", {"SM.SRV1"})}, kServer);
    ASSERT_NE(certRow(servers(), "SRV1", "cert_smpte_SM.pem"), nullptr) << boxTexts().join('|').toStdString();

    const QString renewal =
        certmaker::make("s1_renewed.pem", {"SM.SRV1", "sha256", "digitalSignature,keyEncipherment", 99});
    writeCopy(renewal);
    refresh();
    EXPECT_EQ(boxTexts(), QStringList(question));
    ASSERT_NE(certRow(servers(), "SRV1", "cert_smpte_SM.pem"), nullptr);
    EXPECT_TRUE(readText(db + "/serCrt_db_content.xml").contains("<SERIAL_NUMBER>99</SERIAL_NUMBER>"));
    Dialogs::clearRequests();
    add({renewal}, kServer);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().contains("Remove the existing cert_smpte_SM.pem cert and try again?"))
        << boxTexts().last().toStdString();

    writeCopy(certmaker::make("elsewhere.pem", {"SM.ELSEWHERE"}));
    refresh();
    EXPECT_EQ(boxTexts(), QStringList({question, "Error: " + copy
                                                     + " is no longer listed: it holds another certificate, which an "
                                                       "add would not list there"}));
    EXPECT_EQ(entryRow(servers(), "SRV1"), nullptr);
    Dialogs::clearRequests();
    add({renewal}, kServer);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith("Error: The file " + copy
                                             + " stands where the copy goes and is not listed in the database."))
        << boxTexts().last().toStdString();
}

// A rename refused for a link, or one whose files cannot be written, says so
// as Add and Remove do, and so does a name the folder cannot take (before
// anything is asked, when the system says so of the name alone).
TEST_F(CertManagerPage, RenameFailuresAreTold)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"})}, kServer);
    const QString db = m_dir.path() + "/DB";
    const QString content = db + "/SRV1/serCrt_content.dbc";
    const QString outside = m_dir.write("outside.dbc", "keep");
    const QString question = "Please make sure that the Server name you want to change SRV1 is not used with any "
                             "task in the task manager";
    struct Case {
        const char *what;
        QString typed;
        bool linked; // the content file is a link out of the database
        bool fullDisk;
        QString told;
        bool asked = true; // the question came first
    };
    // Told as the rename of SRV1, whose files are back where they were.
    const QString renaming = "Error: Failed to rename " + db + "/SRV1. Failed to write file " + content;
    const Case cases[] = {
        {"content file linked out", "HALL1", true, false, renaming + ". Too many levels of symbolic links"},
        {"full disk", "HALL1", false, true, renaming + ". File too large"},
        {"a name too long for the folder", QString(300, 'N'), false, false,
         "Error: Failed to rename " + db + "/SRV1. File name too long", false},
    };
    const QString kept = content + ".kept";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.linked) {
            ASSERT_TRUE(QFile::rename(content, kept));
            ASSERT_TRUE(QFile::link(outside, content));
        }
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "Continue"
        {
            std::optional<FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(kFullDisk);
            renameEntry("SRV1", c.typed);
        }
        Dialogs::clearQueue();
        EXPECT_EQ(boxTexts(), c.asked ? QStringList({question, c.told}) : QStringList(c.told));
        EXPECT_NE(certRow(servers(), "SRV1", "cert_smpte_SM.pem"), nullptr);
        EXPECT_TRUE(QFileInfo::exists(db + "/SRV1/cert_smpte_SM.pem"));
        EXPECT_EQ(QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList("SRV1"));
        if (c.linked) {
            QFile::remove(content);
            ASSERT_TRUE(QFile::rename(kept, content));
        }
    }
    // A certificate's new name that the files cannot take.
    Dialogs::clearRequests();
    Dialogs::queueIndex(0);
    {
        FileSizeLimit limit(kFullDisk);
        renameCertificate("SRV1", "cert_smpte_SM.pem", "new");
    }
    Dialogs::clearQueue();
    EXPECT_EQ(boxTexts().mid(1),
              QStringList("Error: Failed to rename " + db + "/SRV1/cert_smpte_SM.pem. Failed to write file " + content
                          + ". File too large"));
    EXPECT_TRUE(QFileInfo::exists(db + "/SRV1/cert_smpte_SM.pem"));
    EXPECT_FALSE(QFileInfo::exists(db + "/SRV1/new.pem"));
    EXPECT_EQ(readText(outside), "keep");
}

// A removal is whole or not at all in the trees too. A full disk keeps the
// projector with its files, ticked as it was, and says why; a folder that
// cannot be emptied (for a normal user, one with a read-only folder inside)
// leaves the database at once, and the job no longer names its certificate.
TEST_F(CertManagerPage, ARemovedProjectorGoesWholeOrNotAtAll)
{
    addTwoServersAndAProjector();
    const QString db = m_dir.path() + "/DB";
    certRow(servers(), "SRV1", "cert_smpte_SM.pem")->setCheckState(0, Qt::Checked);
    certRow(projectors(), "PROJ_1234", "projo_PR.pem")->setCheckState(0, Qt::Checked);
    m_dir.write("DB/PROJ_1234/sub/kept", "x");
    ASSERT_TRUE(giveToUnprivileged(m_dir.path()));
    ASSERT_TRUE(QFile::setPermissions(db + "/PROJ_1234/sub", QFile::ReadOwner | QFile::ExeOwner));
    page->ui->mainSerProTabWidget->setCurrentIndex(1);
    const auto jobProjectors = [this] {
        s_kdm_srv_struct tmpl;
        QList<s_kdm_srv_struct> recipients;
        page->get_kdm_servers(tmpl, recipients);
        QStringList locations;
        for (const s_kdm_srv_struct &r : recipients) {
            for (const s_projector_setting &p : r.projectors)
                locations << p.certLocation;
        }
        return locations;
    };
    const auto remove = [this] {
        projectors()->setCurrentItem(entryRow(projectors(), "PROJ_1234"));
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "&Yes"
        page->ui->pbRemove->click();
        Dialogs::clearQueue();
    };

    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        {
            FileSizeLimit limit(kFullDisk);
            remove();
        }
        if (boxTexts().mid(1)
            != QStringList("Error: Failed to remove " + db + "/PROJ_1234. Failed to write file " + db
                           + "/serCrt_db_content.xml. File too large"))
            faults << "a full disk told: " + boxTexts().join('|');
        if (!QFileInfo::exists(db + "/PROJ_1234/projo_PR.pem")
            || jobProjectors() != QStringList("PROJ_1234/projo_PR.pem"))
            faults << "after a full disk the job names: " + jobProjectors().join(' ');

        remove();
        if (boxTexts().size() != 1)
            faults << "the removal told: " + boxTexts().join('|');
        if (entryRow(projectors(), "PROJ_1234") != nullptr || !jobProjectors().isEmpty())
            faults << "the projector is still shown or named by the job";
        CDbContent onDisk(kCertificateDb, db, kSilent);
        if (!onDisk.read_index() || !names(onDisk.index_entries).filter("PROJ_1234").isEmpty())
            faults << "the index still lists the projector";
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// An entry without certificates is an entry row: Properties stays off, and
// neither Remove's question nor a double click reads a parent it lacks.
TEST_F(CertManagerPage, EntryWithoutCertificatesIsAnEntryRow)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"})}, false);
    s_kdm_srv_struct bare;
    bare.serverName = "BARE";
    page->database()->index_entries.append(bare);
    page->database()->entries.append(bare);
    QMetaObject::invokeMethod(page.get(), "populate_server_proj_tree_widgets");
    QTreeWidgetItem *row = entryRow(servers(), "BARE");
    ASSERT_NE(row, nullptr);
    servers()->setCurrentItem(row);
    EXPECT_FALSE(page->ui->pbProperties->isEnabled());
    EXPECT_TRUE(page->ui->pbRename->isEnabled());
    page->ui->pbRemove->click();
    EXPECT_EQ(Dialogs::requests().last().text.section('\n', 0, 0),
              "Are you sure you want to remove Server BARE permenantly?");
    page->ui->pbProperties->click();
    emit servers()->itemDoubleClicked(row, 1);
}

TEST_F(CertManagerPage, WarnsWhenATickedCertificateMissesTheKdmWindow)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"})}, false); // valid 2021 to 2040
    QTreeWidgetItem *row = certRow(servers(), "SRV1", "cert_smpte_SM.pem");
    ASSERT_NE(row, nullptr);
    struct Case {
        const char *what;
        QDateTime start, end;
        const char *warning;
    } cases[] = {
        {"inside", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), QDateTime(QDate(2030, 2, 1), QTime(0, 0)), ""},
        {"ends after expiry", QDateTime(QDate(2039, 12, 1), QTime(0, 0)), QDateTime(QDate(2040, 2, 1), QTime(0, 0)),
         "Warning: Certificate cert_smpte_SM.pem of SRV1 expires on 2040-01-01T00:00:00+00:00, before the end of the "
         "KDM validity."},
        {"starts before validity", QDateTime(QDate(2020, 6, 1), QTime(0, 0)), QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
         "Warning: Certificate cert_smpte_SM.pem of SRV1 is not valid before 2021-01-01T00:00:00+00:00, after the "
         "start of the KDM validity."},
        {"both", QDateTime(QDate(2020, 6, 1), QTime(0, 0)), QDateTime(QDate(2040, 2, 1), QTime(0, 0)),
         "Warning: Certificate cert_smpte_SM.pem of SRV1 is not valid before 2021-01-01T00:00:00+00:00, after the "
         "start of the KDM validity, and expires on 2040-01-01T00:00:00+00:00, before the end of the KDM validity."},
    };
    for (const Case &c : cases) {
        row->setCheckState(0, Qt::Unchecked);
        page->set_kdm_window(c.start, c.end, "+00:00");
        Dialogs::clearRequests();
        row->setCheckState(0, Qt::Checked);
        const QStringList texts = boxTexts();
        EXPECT_EQ(texts.join('|').toStdString(), std::string(c.warning)) << c.what;
        if (!texts.isEmpty()) {
            EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Warning);
        }
    }
    // Ticking again from a task raises no box.
    Dialogs::clearRequests();
    s_kdm_srv_struct recipient;
    recipient.serverName = "SRV1";
    recipient.certName = "cert_smpte_SM.pem";
    page->check_kdm_servers({recipient});
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

// Ticked certificates are judged again when the window changes, in UTC with
// the window's time zone; a finding is told once while it stands.
TEST_F(CertManagerPage, TickedCertificatesAreJudgedAgainWhenTheWindowChanges)
{
    add({certmaker::make("s1.pem", {"SM.SRV1"})}, kServer); // valid until 2040-01-01T00:00:00+00:00
    add({certmaker::make("p.pem", {"PR.PROJ"})}, kProjector);
    const QDateTime start(QDate(2039, 11, 1), QTime(0, 0));
    page->set_kdm_window(start, start.addDays(10), "+00:00");
    Dialogs::clearRequests();
    certRow(servers(), "SRV1", "cert_smpte_SM.pem")->setCheckState(0, Qt::Checked);
    certRow(projectors(), "PROJ_1234", "projo_PR.pem")->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    const QString server = "Warning: Certificate cert_smpte_SM.pem of SRV1 expires on 2040-01-01T00:00:00+00:00, "
                           "before the end of the KDM validity.";
    const QString both = server
                         + "\nWarning: Certificate projo_PR.pem of PROJ_1234 expires on "
                           "2040-01-01T00:00:00+00:00, before the end of the KDM validity.";
    struct Case {
        const char *what;
        QDateTime end;
        const char *offset;
        QString told;
    } cases[] = {
        {"inside", QDateTime(QDate(2039, 12, 31), QTime(23, 30)), "+00:00", ""},
        {"past the expiry in UTC", QDateTime(QDate(2039, 12, 31), QTime(23, 30)), "-01:00", both},
        {"still past it: told already", QDateTime(QDate(2040, 3, 1), QTime(0, 0)), "+00:00", ""},
        {"before it in UTC", QDateTime(QDate(2040, 1, 1), QTime(0, 30)), "+01:00", ""},
        {"past it again", QDateTime(QDate(2040, 1, 1), QTime(0, 30)), "+00:00", both},
        {"a window refused: nothing judged", QDateTime(), "+00:00", ""},
        {"unchanged findings", QDateTime(QDate(2040, 1, 2), QTime(0, 0)), "+00:00", ""},
    };
    for (const Case &c : cases) {
        Dialogs::clearRequests();
        page->set_kdm_window(start, c.end, c.offset);
        EXPECT_EQ(page->recheck_ticked_certificates(), !c.told.isEmpty()) << c.what;
        EXPECT_EQ(boxTexts().join('|').toStdString(), c.told.toStdString()) << c.what;
    }
    // Unticked, the projector is no finding; ticked again, it is told again.
    certRow(projectors(), "PROJ_1234", "projo_PR.pem")->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(page->recheck_ticked_certificates());
    Dialogs::clearRequests();
    certRow(projectors(), "PROJ_1234", "projo_PR.pem")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_FALSE(page->recheck_ticked_certificates());
}

// The menu opens at the pointer: the request's point is one of the tree's
// viewport, below the header.
TEST_F(CertManagerPage, ContextMenuOpensAtThePointer)
{
    page->show();
    QTreeWidget *tree = servers();
    ASSERT_GT(tree->viewport()->y(), 0); // the header lies above the viewport
    const QPoint pointer(12, 8);
    QPoint opened;
    QTimer::singleShot(0, [&opened] {
        QWidget *menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        opened = menu->pos();
        menu->close();
    });
    emit tree->customContextMenuRequested(pointer);
    EXPECT_EQ(opened, tree->viewport()->mapToGlobal(pointer));
}

// The page module's two print helpers: hexadecimal pairs and base64, on one
// line each.
TEST(CertPrint, HexAndBase64)
{
    const auto printed = [](void (*print)(FILE *, const unsigned char *, int), const QByteArray &bytes) {
        FILE *stream = std::tmpfile();
        print(stream, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
        std::rewind(stream);
        char text[64] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, stream);
        std::fclose(stream);
        return std::string(text, n);
    };
    struct Case {
        QByteArray bytes;
        const char *hex;
        const char *base64;
    } cases[] = {
        {QByteArray(), "", ""},
        {QByteArray("\x00\x0a\xff", 3), "000AFF", "AAr/"},
        {"Man", "4D616E", "TWFu"},
        {"\xfb", "FB", "+w=="},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(printed(fprintHex, c.bytes), c.hex);
        EXPECT_EQ(printed(fprintBase64, c.bytes), c.base64);
    }
}

TEST_F(CertManagerPage, HiddenColumnIsKeptForBothTrees)
{
    emit page->ui->tw_projector_cert_mngmt->save_display_column(false, 2);
    QSettings ini(g_settings.settingsFilePath("Lumora.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Server_tw_server_cert_mngmt_columnDisplay").toString(), "2;");
    EXPECT_EQ(ini.value("Projector_tw_server_cert_mngmt_columnDisplay").toString(), "2;");
}

} // namespace
