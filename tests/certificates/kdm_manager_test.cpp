// The KDM manager over a KDM database: listing (with the projector columns),
// the CPL name filter, renaming through the properties view, removal that
// stays inside the database folder, "Send to..." and revealing a folder.
#include "certificates/dbcontent.h"
#include "certificates/dlgkdmmngr.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/db_names.h"
#include "call_kill.h"
#include "db_test_helpers.h"
#include "desktop_handler.h"
#include "file_size_limit.h"
#include "kdm_chain.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/settings.h"
#include "temp_dir.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace {

struct Kdm {
    const char *name;
    int flavour; // 1 Interop, 2 SMPTE
    const char *tag;
    const char *cpl;
    bool projectors;
};

QStringList rowNames(QTreeWidget *tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

QTreeWidgetItem *row(QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

class KdmManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        m_db = m_dir.path() + "/DB";
        QDir().mkpath(m_db);
        CDbContent db(kKdmDb, m_db, kSilent);
        // KDM files signed by the security library's writer, read by its
        // reader into entries; two share a location folder.
        const Kdm kdms[] = {{"a.xml", 2, "T1", "feature_cpl.xml", true},
                            {"b.xml", 1, "T1", "feature_cpl.xml", false},
                            {"c.xml", 1, "T2", "trailer_cpl.xml", false}};
        for (const Kdm &k : kdms) {
            const std::string text = kdmtest::signedKdm(k.flavour);
            ASSERT_FALSE(text.empty());
            const QString file = m_dir.write(QString("in/") + k.name, QByteArray::fromStdString(text));
            s_kdm_srv_struct entry;
            entry.init();
            QString error;
            ASSERT_TRUE(CDbContent::import_kdm_file(file, entry, m_dir.file(k.cpl), k.tag, error))
                << error.toStdString();
            if (k.projectors) {
                s_server_cert_prop_struct first, second;
                first.name = "projo_PR.pem";
                first.relativePath = "PROJ_1/projo_PR.pem";
                first.isProjector = 1;
                second.name = "projo_PR2.pem";
                second.relativePath = "PROJ_2/projo_PR2.pem";
                second.isProjector = 1;
                entry.serverCerts = {first, second};
            }
            ASSERT_TRUE(db.add_kdm_entry(entry, file)) << db.last_error.toStdString();
            (QLatin1String(k.tag) == "T1" ? m_feature : m_trailer) =
                m_db + "/" + dbnames::folderPart(entry.props.kdmDir);
        }
    }

    std::unique_ptr<DlgKdmMngr> open(const QString &cpl = QString())
    {
        return std::make_unique<DlgKdmMngr>(nullptr, m_dir.path(), QString(), m_db, "/certs", QString(), cpl);
    }

    TempDir m_dir;
    QString m_db;
    QString m_feature; // the location folder of a.xml and b.xml
    QString m_trailer; // that of c.xml
};

TEST_F(KdmManager, ListsEveryKdmOrThoseOfOneCpl)
{
    auto all = open();
    EXPECT_EQ(rowNames(all->tw_kdm_mngmt), QStringList({"a.xml", "b.xml", "c.xml"}));
    QTreeWidgetItem *a = row(all->tw_kdm_mngmt, "a.xml");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(3), "feature_cpl.xml");
    EXPECT_EQ(a->text(1), "recipient");
    EXPECT_EQ(a->text(4), "Feature & <Title> \"cut\"");
    // A pair of columns per projector certificate.
    EXPECT_EQ(all->tw_kdm_mngmt->columnCount(), 9);
    QStringList headers;
    for (int column = 5; column < 9; ++column)
        headers << all->tw_kdm_mngmt->headerItem()->text(column);
    EXPECT_EQ(headers, QStringList({"Projector 1", "Projector 1 path", "Projector 2", "Projector 2 path"}));
    EXPECT_EQ(a->text(5), "projo_PR.pem");
    EXPECT_EQ(a->text(8), "/certs/PROJ_2/projo_PR2.pem");
    EXPECT_EQ(all->leSearch->placeholderText(), "<Kdm>");

    auto trailer = open("trailer_cpl.xml");
    EXPECT_EQ(rowNames(trailer->tw_kdm_mngmt), QStringList({"c.xml"}));
    EXPECT_EQ(trailer->tw_kdm_mngmt->columnCount(), 5);
}

// A rename through the properties moves the file and the lists follow, or
// nothing changes and the user is told why: a name that is no file name of
// its own, one another KDM has (whichever folder it lies in), a file in the
// way, an index that cannot be written.
TEST_F(KdmManager, RenamesTheFileThroughItsPropertiesOrSaysWhyNot)
{
    auto dialog = open();
    // What the user and the next Refresh see: the rows, the index, and each
    // KDM the content files list, with whether its file is there.
    const auto shown = [&dialog, this] {
        QStringList out = rowNames(dialog->tw_kdm_mngmt);
        CDbContent again(kKdmDb, m_db, kSilent);
        EXPECT_TRUE(again.read_index());
        QStringList index;
        for (const s_kdm_srv_struct &e : again.index_entries)
            index << "index " + e.kdmName;
        index.sort();
        QList<s_kdm_srv_struct> scanned;
        EXPECT_TRUE(again.scan_content_files(scanned));
        QStringList files;
        for (const s_kdm_srv_struct &e : scanned) {
            const QString path = m_db + "/" + e.props.kdmDir;
            files << e.kdmName + " " + path + (QFileInfo::exists(path) ? "" : " missing");
        }
        files.sort();
        return out + index + files;
    };
    const QStringList before = shown();
    const QString a = m_feature + "/a.xml";
    m_dir.write("DB/" + QFileInfo(m_feature).fileName() + "/stray.xml", "x"); // in no list
    // A copy of a.xml the user keeps: the same bytes, another file.
    ASSERT_TRUE(QFile::copy(a, m_feature + "/copy.xml"));
    const QString question = "Please make sure that the kdm name you want to change a.xml is not used "
                             "with any task in the task manager";
    const QString refused = "Error: Failed to rename " + a + ". ";
    const struct {
        const char *typed;
        bool fullDisk;
        QString told; // empty: renamed
        bool asked;
    } cases[] = {
        // One visible file name in its own folder, never a path; an emptied
        // field gives ".xml".
        {"../escaped", false, refused + "Invalid name ../escaped.xml", false},
        {"", false, refused + "Invalid name .xml", false},
        {".hidden", false, refused + "Invalid name .hidden.xml", false},
        // One KDM per name: c.xml is listed in another folder, b.xml in this.
        {"c", false, refused + "kdm c.xml seems to already exist as " + m_trailer + "/c.xml", false},
        {"b", false, refused + "kdm b.xml seems to already exist as " + m_feature + "/b.xml", false},
        {"stray", false, refused + m_feature + "/stray.xml is there and no list names it", true},
        {"copy", false, refused + m_feature + "/copy.xml is there and no list names it", true},
        {"premiere", true, refused + "Failed to write file " + m_feature + "/kdm_content.dbc. File too large", true},
        {"premiere", false, QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        dialog->tw_kdm_mngmt->setCurrentItem(row(dialog->tw_kdm_mngmt, "a.xml"));
        Dialogs::clearRequests();
        Dialogs::queueIndex(0); // "Continue"
        QTimer::singleShot(0, [typed = QString(c.typed)] {
            auto *view = qobject_cast<DlgKdmMngrProperties *>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            view->le_kdm_name->setText(typed);
            view->pbApply->click();
        });
        dialog->pbProperties->setEnabled(true);
        {
            std::optional<FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(kFullDisk);
            dialog->pbProperties->click();
        }
        Dialogs::clearQueue();
        QStringList boxes;
        for (const Dialogs::Request &r : Dialogs::requests())
            boxes << r.text;
        QStringList expected;
        if (c.asked)
            expected << question;
        if (!c.told.isEmpty())
            expected << c.told;
        EXPECT_EQ(boxes, expected);
        if (!c.told.isEmpty()) {
            EXPECT_EQ(shown(), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(shown(), QStringList({"b.xml", "c.xml", "premiere.xml", "index b.xml", "index c.xml",
                                    "index premiere.xml", "b.xml " + m_feature + "/b.xml",
                                    "c.xml " + m_trailer + "/c.xml", "premiere.xml " + m_feature + "/premiere.xml"}));
}

// A KDM whose index record names it otherwise than its file (hand-edited,
// or another writer's index) renamed to its file's name: the file stays and
// the lists name it as it is called.
TEST_F(KdmManager, RenamesAKdmToTheNameItsFileHas)
{
    {
        CDbContent db(kKdmDb, m_db, kSilent);
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
        const int at = [&db] {
            for (int i = 0; i < db.entries.size(); ++i) {
                if (db.entries.at(i).kdmName == "a.xml")
                    return i;
            }
            return -1;
        }();
        ASSERT_GE(at, 0);
        s_kdm_srv_struct renamed = db.entries.at(at);
        renamed.kdmName = "x.xml";
        db.entries[at] = renamed;
        ASSERT_TRUE(db.write_index(db.entries));
        QList<s_kdm_srv_struct> others;
        for (const s_kdm_srv_struct &e : qAsConst(db.entries)) {
            if (dbnames::folderPart(e.props.kdmDir) == dbnames::folderPart(renamed.props.kdmDir))
                others << e;
        }
        ASSERT_TRUE(db.rewrite_content_file(m_feature + "/kdm_content.dbc", others));
    }
    const QString file = m_feature + "/a.xml";
    const QString bytes = readText(file);
    auto dialog = open();
    ASSERT_NE(row(dialog->tw_kdm_mngmt, "x.xml"), nullptr);
    dialog->tw_kdm_mngmt->setCurrentItem(row(dialog->tw_kdm_mngmt, "x.xml"));
    Dialogs::clearRequests();
    Dialogs::queueIndex(0); // "Continue"
    QTimer::singleShot(0, [] {
        auto *view = qobject_cast<DlgKdmMngrProperties *>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        view->le_kdm_name->setText("a");
        view->pbApply->click();
    });
    dialog->pbProperties->setEnabled(true);
    dialog->pbProperties->click();
    Dialogs::clearQueue();
    ASSERT_EQ(Dialogs::requests().size(), 1); // the question only
    EXPECT_EQ(readText(file), bytes);
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"a.xml", "b.xml", "c.xml"}));
    CDbContent again(kKdmDb, m_db, kSilent);
    ASSERT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
    QStringList listed;
    for (const s_kdm_srv_struct &e : qAsConst(again.entries))
        listed << e.kdmName + " " + m_db + "/" + e.props.kdmDir;
    listed.sort();
    EXPECT_EQ(listed, QStringList({"a.xml " + file, "b.xml " + m_feature + "/b.xml", "c.xml " + m_trailer + "/c.xml"}));
}

TEST_F(KdmManager, RemovesFilesAndFoldersOnlyInsideTheDatabase)
{
    auto dialog = open();
    const auto removeRow = [&dialog](const QString &name) {
        dialog->tw_kdm_mngmt->clearSelection();
        row(dialog->tw_kdm_mngmt, name)->setSelected(true);
        Dialogs::queueIndex(0);
        dialog->pbRemove->click();
    };

    removeRow("a.xml"); // one of two: the file goes, the content file is rewritten
    EXPECT_FALSE(QFileInfo::exists(m_feature + "/a.xml"));
    EXPECT_TRUE(QFileInfo::exists(m_feature + "/b.xml"));
    EXPECT_TRUE(QFileInfo::exists(m_feature + "/kdm_content.dbc"));
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"b.xml", "c.xml"}));
    EXPECT_FALSE(dialog->pbRemove->isEnabled());

    removeRow("c.xml"); // the only one: its folder goes
    EXPECT_FALSE(QFileInfo::exists(m_trailer));

    // An entry whose folder lies outside the database is refused.
    const QString outside = m_dir.write("outside/x.xml", "keep");
    s_kdm_srv_struct stray;
    stray.kdmName = "x.xml";
    stray.props.kdmDir = "../outside/x.xml";
    dialog->database()->entries.append(stray);
    dialog->database()->index_entries.append(stray);
    QMetaObject::invokeMethod(dialog.get(), "populate_kdm_tree_widget");
    Dialogs::clearRequests();
    removeRow("x.xml");
    EXPECT_TRUE(QFileInfo::exists(outside));
    ASSERT_FALSE(Dialogs::requests().isEmpty());
    EXPECT_EQ(Dialogs::requests().last().kind, Dialogs::Critical);
    EXPECT_TRUE(QFileInfo::exists(m_feature + "/b.xml"));
}

// Files the user keeps beside a listed KDM (a file manager's copy, a
// backup, a hard link of their own) are none of the database's: a Refresh
// keeps them, and removing every KDM of their folder removes only the
// KDMs' own files, and the folder stays with the user's.
TEST_F(KdmManager, RefreshAndRemoveKeepWhatTheUserKeepsBesideAKdm)
{
    const QString a = m_feature + "/a.xml";
    const QString bytes = readText(a);
    const QStringList users = {m_feature + "/a (copy).xml", m_feature + "/a.xml.bak", m_feature + "/mine.xml"};
    ASSERT_TRUE(QFile::copy(a, users.at(0)));
    ASSERT_TRUE(QFile::copy(a, users.at(1)));
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(users.at(2)).constData()), 0);
    auto dialog = open();
    Dialogs::clearRequests();
    Dialogs::queueButton(QMessageBox::Ok); // no activity on the database
    dialog->pbRefresh->click();
    for (const char *name : {"a.xml", "b.xml"}) {
        dialog->tw_kdm_mngmt->clearSelection();
        row(dialog->tw_kdm_mngmt, name)->setSelected(true);
        Dialogs::queueIndex(0); // "Yes"
        dialog->pbRemove->click();
    }
    Dialogs::clearQueue();
    for (const Dialogs::Request &r : Dialogs::requests())
        EXPECT_NE(r.kind, Dialogs::Critical) << r.text.toStdString();
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList("c.xml"));
    for (const QString &user : users)
        EXPECT_EQ(readText(user), bytes) << user.toStdString();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(m_feature + "/b.xml"));
}

// Removing a KDM removes its own file: another KDM of its folder, whatever
// its file is called (one imported as "d.kdm"), stays listed and on disk,
// and the folder goes with the last KDM only.
TEST_F(KdmManager, RemovingAKdmKeepsTheOtherKdmsOfItsFolder)
{
    {
        const QString file = m_dir.write("in/d.kdm", QByteArray::fromStdString(kdmtest::signedKdm(1)));
        s_kdm_srv_struct entry;
        entry.init();
        QString error;
        ASSERT_TRUE(CDbContent::import_kdm_file(file, entry, m_dir.file("trailer_cpl.xml"), "T2", error))
            << error.toStdString();
        CDbContent db(kKdmDb, m_db, kSilent);
        ASSERT_TRUE(db.add_kdm_entry(entry, file)) << db.last_error.toStdString();
    }
    const QString d = m_trailer + "/d.kdm";
    ASSERT_TRUE(QFileInfo::exists(d));
    auto dialog = open();
    const auto removeRow = [&dialog](const QString &name) {
        dialog->tw_kdm_mngmt->clearSelection();
        QTreeWidgetItem *item = row(dialog->tw_kdm_mngmt, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->setSelected(true);
        Dialogs::queueIndex(0); // "Yes"
        dialog->pbRemove->click();
    };
    Dialogs::clearRequests();
    removeRow("c.xml");
    EXPECT_EQ(Dialogs::requests().size(), 1); // the question only
    EXPECT_FALSE(QFileInfo::exists(m_trailer + "/c.xml"));
    EXPECT_TRUE(QFileInfo::exists(d));
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"a.xml", "b.xml", "d.kdm"}));
    Dialogs::queueButton(QMessageBox::Ok);
    dialog->pbRefresh->click();
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"a.xml", "b.xml", "d.kdm"}));

    removeRow("d.kdm");
    EXPECT_FALSE(QFileInfo::exists(m_trailer));
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"a.xml", "b.xml"}));
    Dialogs::clearQueue();
}

// A KDM deleted by hand, or with its whole folder, is unlisted by the next
// Refresh, which names it; it may then be imported again.
TEST_F(KdmManager, ARefreshUnlistsAKdmWhoseFileIsGoneAndNamesIt)
{
    ASSERT_TRUE(QFile::remove(m_feature + "/a.xml"));
    ASSERT_TRUE(QDir(m_trailer).removeRecursively());
    auto dialog = open();
    Dialogs::clearRequests();
    Dialogs::queueButton(QMessageBox::Ok);
    dialog->pbRefresh->click();
    Dialogs::clearQueue();
    ASSERT_EQ(Dialogs::requests().size(), 2);
    EXPECT_EQ(Dialogs::requests().last().kind, Dialogs::Critical);
    EXPECT_EQ(Dialogs::requests().last().text, "Error: " + m_feature + "/a.xml is no longer listed: the file is gone\n"
                                                   + "Error: " + m_trailer
                                                   + "/c.xml is no longer listed: the file is gone");
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList("b.xml"));

    s_kdm_srv_struct entry;
    entry.init();
    QString error;
    ASSERT_TRUE(CDbContent::import_kdm_file(m_dir.file("in/a.xml"), entry, m_dir.file("feature_cpl.xml"), "T1", error))
        << error.toStdString();
    CDbContent db(kKdmDb, m_db, kSilent);
    EXPECT_TRUE(db.add_kdm_entry(entry, m_dir.file("in/a.xml"))) << db.last_error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_feature + "/a.xml"));
}

// A removal killed at any of its steps, of a KDM alone in its folder or
// beside another: the next Refresh says nothing of it (the KDM the user
// chose to remove is not "gone" to them), lists it exactly when its file is
// there, keeps the other KDMs listed with their files, and leaves nothing
// set aside. Remove clicked again before that Refresh removes a KDM still
// listed without a word.
TEST_F(KdmManager, ARemovalCutShortIsToldNothingByTheNextRefresh)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString whole = m_dir.path() + "/whole";
    QString error;
    ASSERT_TRUE(copyFolder(m_db, whole, error)) << error.toStdString();
    const QStringList all = {"a.xml", "b.xml", "c.xml"};
    for (const bool removeAgain : {false, true}) {
        SCOPED_TRACE(removeAgain ? "removed again" : "refreshed");
        for (const QString &name : {QString("c.xml"), QString("a.xml")}) {
            SCOPED_TRACE(name.toStdString());
            const QString file = (name == "c.xml" ? m_trailer : m_feature) + "/" + name;
            int call = 1;
            for (;; ++call) {
                SCOPED_TRACE(call);
                ASSERT_TRUE(QDir(m_db).removeRecursively());
                ASSERT_TRUE(copyFolder(whole, m_db, error)) << error.toStdString();
                const CallKill run = runKilledAtCall(
                    [&] {
                        CDbContent db(kKdmDb, m_db, kSilent);
                        if (db.read_index()) {
                            db.append_index_entries();
                            db.remove_kdm(name);
                        }
                    },
                    fileChangingCalls(), call);
                ASSERT_NE(run, CallKill::Failed);
                CDbContent again(kKdmDb, m_db, kSilent);
                ASSERT_TRUE(again.read_index());
                again.append_index_entries();
                const bool stillListed = std::any_of(again.entries.cbegin(), again.entries.cend(),
                                                     [&name](const s_kdm_srv_struct &e) { return e.kdmName == name; });
                if (removeAgain && stillListed) {
                    EXPECT_TRUE(again.remove_kdm(name)) << again.last_error.toStdString();
                }
                EXPECT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
                QStringList listed;
                for (const s_kdm_srv_struct &e : qAsConst(again.entries)) {
                    listed << e.kdmName;
                    EXPECT_TRUE(QFileInfo::exists(m_db + "/" + e.props.kdmDir)) << e.kdmName.toStdString();
                }
                listed.sort();
                QStringList expected = all;
                if (!QFileInfo::exists(file))
                    expected.removeOne(name);
                EXPECT_EQ(listed, expected);
                EXPECT_EQ(QDir(m_db).entryList({".*"}, QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
                          QStringList());
                if (run == CallKill::Finished) {
                    EXPECT_EQ(listed.size(), 2);
                    break;
                }
            }
            EXPECT_GT(call, 2);
        }
    }
}

TEST_F(KdmManager, SendsThePathsInDatabaseOrder)
{
    auto dialog = open();
    row(dialog->tw_kdm_mngmt, "c.xml")->setSelected(true);
    row(dialog->tw_kdm_mngmt, "a.xml")->setSelected(true);
    EXPECT_TRUE(dialog->pbSend->isEnabled());
    EXPECT_FALSE(dialog->pbProperties->isEnabled());
    dialog->pbSend->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    QStringList expected;
    for (const s_kdm_srv_struct &e : dialog->database()->entries) {
        if (e.kdmName == "a.xml" || e.kdmName == "c.xml")
            expected << m_db + "/" + e.props.kdmDir;
    }
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(dialog->send_list, expected);

    // Nothing found, and nothing sent before: rejected.
    auto none = open();
    none->pbSend->setEnabled(true);
    none->pbSend->click();
    EXPECT_EQ(none->result(), QDialog::Rejected);
}

// Where no file manager answers on the session bus, the location folder is
// handed to the desktop's handler of folders, as one file URL, with SIGXFSZ
// at its default (the editor ignores it).
TEST_F(KdmManager, RevealsTheLocationFolderThroughTheDesktopsHandler)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction before;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignored, &before), 0);
    FileHandler handler;
    QDesktopServices::setUrlHandler("file", &handler, "open");
    auto dialog = open();
    dialog->tw_kdm_mngmt->setCurrentItem(row(dialog->tw_kdm_mngmt, "c.xml"));
    ASSERT_TRUE(dialog->pbLocation->isEnabled());
    dialog->pbLocation->click();
    QDesktopServices::unsetUrlHandler("file");
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_EQ(handler.m_opened.size(), 1);
    EXPECT_TRUE(handler.m_opened[0].isLocalFile());
    EXPECT_EQ(QFileInfo(handler.m_opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(m_trailer).canonicalFilePath());
    EXPECT_EQ(handler.m_fileSizeSignalByDefault, QList<bool>{true});
}

} // namespace
