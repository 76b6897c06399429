// The KDM manager over a KDM database: listing (with the projector columns),
// the CPL name filter, renaming through the properties view, removal that
// stays inside the database folder, "Send to..." and revealing a folder.
#include "certificates/dbcontent.h"
#include "certificates/dlgkdmmngr.h"
#include "certificates/dlgkdmmngrproperties.h"
#include "certificates/db_names.h"
#include "kdm_chain.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "app/platform/open_document.h"
#include "temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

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

QStringList started;
bool recordStart(const QString &program, const QStringList &arguments)
{
    started << program << arguments;
    return true;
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
        CDbContent db(true, m_db, true);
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

TEST_F(KdmManager, RenamesTheFileThroughItsProperties)
{
    auto dialog = open();
    dialog->tw_kdm_mngmt->setCurrentItem(row(dialog->tw_kdm_mngmt, "a.xml"));
    const auto rename = [&dialog](const QString &typed) {
        QTimer::singleShot(0, [typed] {
            auto *view = qobject_cast<DlgKdmMngrProperties *>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            view->le_kdm_name->setText(typed);
            view->pbApply->click();
        });
        dialog->pbProperties->setEnabled(true);
        dialog->pbProperties->click();
    };

    // One visible file name in its own folder, never a path; an emptied
    // field gives ".xml".
    for (const char *typed : {"../escaped", "", ".hidden"}) {
        Dialogs::queueIndex(0); // "Continue", should it ask
        rename(typed);
        Dialogs::clearQueue();
        EXPECT_TRUE(QFileInfo::exists(m_feature + "/a.xml")) << typed;
    }

    Dialogs::queueIndex(0); // "Continue"
    rename("premiere");
    EXPECT_FALSE(QFileInfo::exists(m_feature + "/a.xml"));
    EXPECT_TRUE(QFileInfo::exists(m_feature + "/premiere.xml"));
    EXPECT_EQ(rowNames(dialog->tw_kdm_mngmt), QStringList({"b.xml", "c.xml", "premiere.xml"}));
    EXPECT_EQ(Dialogs::requests().last().text,
              "Please make sure that the kdm name you want to change a.xml is not used "
              "with any task in the task manager");
    // The folders read again give the same list.
    CDbContent again(true, m_db, true);
    QList<s_kdm_srv_struct> scanned;
    ASSERT_TRUE(again.scan_content_files(scanned));
    QStringList names;
    for (const s_kdm_srv_struct &e : scanned)
        names << e.kdmName + " " + m_db + "/" + e.props.kdmDir;
    names.sort();
    EXPECT_EQ(names, QStringList({"b.xml " + m_feature + "/b.xml", "c.xml " + m_trailer + "/c.xml",
                                  "premiere.xml " + m_feature + "/premiere.xml"}));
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

TEST_F(KdmManager, RevealsTheLocationFolderAsOneArgument)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    started.clear();
    setDetachedStarter(recordStart);
    auto dialog = open();
    dialog->tw_kdm_mngmt->setCurrentItem(row(dialog->tw_kdm_mngmt, "c.xml"));
    ASSERT_TRUE(dialog->pbLocation->isEnabled());
    dialog->pbLocation->click();
    setDetachedStarter(nullptr);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0], "xdg-open");
    EXPECT_EQ(QFileInfo(started[1]).canonicalFilePath(), QFileInfo(m_trailer).canonicalFilePath());
}

} // namespace
