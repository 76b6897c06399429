// The searchable tree list, the two certificate dialogs and the saved sizes
// of the KDM manager and the certificate manager.
#include "certificates/dlgcertificatenamechange.h"
#include "certificates/dlgkdmmngr.h"
#include "certificates/dlgservercert.h"
#include "certificates/dlgservercertproperties.h"
#include "certificates/mytreecliplist.h"

#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "qt_print.h"
#include "temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMetaObject>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Tree {
    QWidget host;
    myTreeClipList *list = new myTreeClipList(&host);

    explicit Tree(const QStringList &rows, const QStringList &header = {"Server", "Certificate", "Info"})
    {
        list->setHeaderLabels(header);
        for (const QString &row : rows) {
            // "top|child|child": a top-level item with children (column 0 = search column).
            const QStringList parts = row.split('|');
            auto *top = new QTreeWidgetItem(list, QStringList{parts.at(0)});
            for (int i = 1; i < parts.size(); ++i)
                new QTreeWidgetItem(top, QStringList{parts.at(i)});
        }
    }
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (!list->topLevelItem(i)->isHidden())
                out << list->topLevelItem(i)->text(0);
        return out;
    }
    void search(const QString &text)
    {
        QMetaObject::invokeMethod(list, "my_on_list_edit_changed", Q_ARG(QString, text));
    }
};

TEST(TreeList, WildcardFilterTestsTopLevelItemsAndTheirChildren)
{
    Tree tree({"Paris One", "LONDON|x|a rome b", "Berlin|y|z|deep"});
    tree.list->topLevelItem(2)->child(1)->addChild(new QTreeWidgetItem(QStringList{"grand"}));
    const struct {
        const char *pattern;
        QStringList shown;
    } cases[] = {
        {"", {"Paris One", "LONDON", "Berlin"}},
        {"london", {"LONDON"}},
        {"par*one", {"Paris One"}},
        {"r?me", {"LONDON"}}, // second child matches
        {"grand", {}},        // grandchildren are not tested
        {"[bp]", {"Paris One", "LONDON", "Berlin"}},
        {"[xyz", {}}, // an unreadable pattern matches nothing
    };
    for (const auto &c : cases) {
        tree.search(c.pattern);
        EXPECT_EQ(tree.shown(), c.shown) << c.pattern;
    }
}

TEST(TreeList, DurationFilterComputesIn64BitsAndSaturates)
{
    const QString huge = "9223372036854775807:00:00";
    Tree tree({"01:29:59", "01:30:01", "00:10:00;12", "::30", "99999999999:00:00", huge});
    tree.list->set_duration_search(true);
    const struct {
        QString pattern;
        QStringList shown;
    } cases[] = {
        {"1:30:00", {"01:29:59", "00:10:00;12", "::30"}},
        {"99999999999:00:00", {"01:29:59", "01:30:01", "00:10:00;12", "::30", "99999999999:00:00"}},
        // Beyond 64 bits both sides stop at the largest duration.
        {"9223372036854775807:0:0", {"01:29:59", "01:30:01", "00:10:00;12", "::30", "99999999999:00:00", huge}},
        {"-9223372036854775807:0:0", {}},
        {"-9223372036854775807:-9223372036854775807:0", {}},
    };
    for (const auto &c : cases) {
        tree.search(c.pattern);
        EXPECT_EQ(tree.shown(), c.shown) << c.pattern.toStdString();
    }
}

TEST(TreeList, HeaderMenuAndHiddenColumnsInTheIniFile)
{
    Tree tree({"a"}, {"Server", "Certificate", "Name", "Info"});
    tree.list->set_search_column(3);
    tree.host.show();
    QStringList columnTexts, searchTexts;
    for (QAction *a : tree.list->get_column_actions())
        columnTexts << a->text();
    for (QAction *a : tree.list->get_search_actions())
        searchTexts << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(columnTexts, QStringList({"Certificate", "Info"}));
    EXPECT_EQ(searchTexts, QStringList({"Server", "Certificate", "Name", "Info*"}));

    TempDir temp;
    const QString ini = temp.file("Lumora.ini");
    QObject::connect(tree.list, &myTreeClipList::save_display_column,
                     [&](bool shown, int column) { myTreeClipList::save_column_display(ini, "cols", shown, column); });
    tree.list->get_column_actions().at(1)->trigger(); // hide "Info"
    tree.list->get_column_actions().at(0)->trigger(); // hide "Certificate"
    EXPECT_TRUE(tree.list->isColumnHidden(3));
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("cols").toString(), "3;1;");
    tree.list->get_column_actions().at(1)->trigger(); // show "Info" again
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("cols").toString(), "1;");

    // The stored text is applied by the next list; damaged entries and column 0 are skipped.
    Tree next({"a"}, {"Server", "Certificate", "Name", "Info"});
    next.list->set_column_display(QString("1;x;0;3;").split(';'));
    EXPECT_FALSE(next.list->isColumnHidden(0));
    EXPECT_TRUE(next.list->isColumnHidden(1));
    EXPECT_TRUE(next.list->isColumnHidden(3));

    const struct {
        const char *stored;
        bool shown;
        int column;
        const char *written;
    } saves[] = {{"3;5;", false, 4, "3;5;4;"},
                 {"3;5;", true, 3, "5;"},
                 {"3;5;", false, 3, "5;3;"},
                 {"3;5;", true, 7, "3;5;"},
                 {nullptr, true, 2, ""}};
    for (const auto &s : saves) {
        QSettings(ini, QSettings::IniFormat).remove("k");
        if (s.stored != nullptr)
            QSettings(ini, QSettings::IniFormat).setValue("k", s.stored);
        myTreeClipList::save_column_display(ini, "k", s.shown, s.column);
        EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("k").toString(), s.written);
    }
}

// The columns show their contents where the list has room: in a list as
// wide as a large window the entry and certificate names whole, beside the
// Info column's text; in a narrower one they widen as far as the room goes,
// from the first, the Info column keeping its text in view and nothing out
// of view sideways. The list is fitted as it is shown (a tab opened), as it
// grows (a window made larger) and as its rows change.
TEST(TreeList, ColumnsShowTheirContentsWhereTheListHasRoom)
{
    Tree tree({});
    auto *entry = new QTreeWidgetItem(tree.list, QStringList{"Demo Cinema Screen Seven of the Harbour Multiplex"});
    auto *cert = new QTreeWidgetItem(entry, {QString(), "cert_smpte_SM.pem", "jp2k certificate"});
    cert->setCheckState(0, Qt::Unchecked);
    entry->setExpanded(true);
    tree.list->hide();
    tree.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree.host));
    QApplication::processEvents();

    QHeaderView *head = tree.list->header();
    // What the view needs to show a column's rows whole, by Qt's measure.
    const auto contents = [&tree](int column) {
        return static_cast<QAbstractItemView *>(tree.list)->sizeHintForColumn(column);
    };
    for (const int width : {560, 1600}) {
        SCOPED_TRACE(width);
        tree.list->resize(width, 400);
        tree.host.resize(width, 400);
        tree.list->show();
        QApplication::processEvents();
        const int room = tree.list->viewport()->width();
        const int info = contents(2);
        EXPECT_GE(head->sectionSize(2), info);
        EXPECT_LE(head->length(), room);
        if (width > 1000) {
            EXPECT_GE(head->sectionSize(0), contents(0));
            EXPECT_GE(head->sectionSize(1), contents(1));
        } else {
            ASSERT_GT(contents(0) + contents(1), room - info);
            EXPECT_EQ(head->sectionSize(0) + head->sectionSize(1), room - info);
        }
    }
    // A name that grew while the list was not shown (another tab) is
    // whole once it is; a name that grows and a row that comes while it is
    // shown, at once.
    tree.list->hide();
    entry->setText(0, entry->text(0) + " and of its Annex");
    QApplication::processEvents();
    tree.list->show();
    QApplication::processEvents();
    EXPECT_GE(head->sectionSize(0), contents(0));
    entry->setText(0, entry->text(0) + " across the Square");
    QApplication::processEvents();
    EXPECT_GE(head->sectionSize(0), contents(0));
    new QTreeWidgetItem(entry, {QString(), "cert_smpte_SM_of_the_annex_projector_room.pem", "jp2k certificate"});
    QApplication::processEvents();
    EXPECT_GE(head->sectionSize(1), contents(1));
    // A row the user opens shows its certificates whole.
    entry->setExpanded(false);
    new QTreeWidgetItem(entry, {QString(), "cert_smpte_SM_of_the_annex_projector_room_two_and_three.pem", "jp2k"});
    QApplication::processEvents();
    entry->setExpanded(true);
    QApplication::processEvents();
    EXPECT_GE(head->sectionSize(1), contents(1));
    // A column the user made wider stays so.
    const int wide = contents(1) + 150;
    head->resizeSection(1, wide);
    tree.list->resize(1500, 400);
    QApplication::processEvents();
    EXPECT_EQ(head->sectionSize(1), wide);
}

TEST(CertDialogs, PropertiesShowTheCertificateAndAskBeforeARename)
{
    s_server_cert_prop_struct cert;
    cert.name = "a.pem.b.pem";
    cert.relativePath = "S/a.pem.b.pem";
    cert.serialNumber = "42";
    cert.isProjector = 2;
    {
        DlgServerCertProperties dlg(nullptr, &cert, "S", "/db/");
        EXPECT_EQ(dlg.le_cert_name->text(), "a.pem.b"); // only the trailing ".pem" goes
        EXPECT_EQ(dlg.windowTitle(), "a.pem.b properties of projector S");
        EXPECT_EQ(dlg.le_location->text(), "/db/S/a.pem.b.pem");
        EXPECT_EQ(dlg.le_serial->text(), "42");
        EXPECT_TRUE(dlg.le_serial->isReadOnly());
        EXPECT_FALSE(dlg.le_cert_name->isReadOnly());
    }
    const struct {
        const char *typed;
        int answer;
        int result;
        int questions;
    } cases[] = {{"a.pem.b", -1, QDialog::Rejected, 0},
                 {"a.pem.b.pem", -1, QDialog::Rejected, 0},
                 {"new", 0, QDialog::Accepted, 1},
                 {"new", 1, QDialog::Rejected, 1},
                 {"", 1, QDialog::Rejected, 1}};
    for (const auto &c : cases) {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        if (c.answer >= 0)
            Dialogs::queueIndex(c.answer);
        DlgServerCertProperties dlg(nullptr, &cert, "S", "/db/");
        dlg.le_cert_name->setText(c.typed);
        dlg.pbClose->click();
        EXPECT_EQ(dlg.result(), c.result) << c.typed;
        EXPECT_EQ(Dialogs::requests().size(), c.questions) << c.typed;
    }
    EXPECT_EQ(Dialogs::requests().at(0).text,
              "Certificate name a.pem.b.pem has been changed to .pem. Do you wish to apply ?");
    DlgServerCertProperties apply(nullptr, &cert, "S", "/db/");
    apply.pbApply->click();
    EXPECT_EQ(apply.result(), QDialog::Accepted);

    dlgCertificateNameChange rename(nullptr);
    EXPECT_EQ(rename.lb_certificate_manager->text(), "Enter a new name for");
    EXPECT_TRUE(rename.le_certificate_manager->text().isEmpty());
    EXPECT_EQ(rename.windowTitle(), "Certificate Manager Rename");
}

// The KDM manager and the certificate manager open at the size they were
// left at where the screen holds it; a size saved on a larger screen, or
// larger than any, opens within the screen.
TEST(CertDialogs, SavedSizesOpenWithinTheScreen)
{
    TempDir db;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *key;
        std::function<QDialog *()> open;
    } dialogs[] = {
        {"DlgKdmMngr_windowSize",
         [&] { return new DlgKdmMngr(nullptr, db.path(), QString(), db.file("DB"), "/certs", QString(), QString()); }},
        {"DlgServerCert_windowSize", [&] { return new DlgServerCert(nullptr, db.path(), false); }},
    };
    for (const auto &d : dialogs) {
        // The test's screen is 800x600.
        for (const QSize &saved : {QSize(720, 500), QSize(3000, 2000)}) {
            SCOPED_TRACE(std::string(d.key) + " " + std::to_string(saved.width()));
            QSettings(g_settings.settingsFilePath("Lumora.ini"), QSettings::IniFormat).setValue(d.key, saved);
            std::unique_ptr<QDialog> dialog(d.open());
            dialog->show();
            EXPECT_TRUE(screen.contains(dialog->frameGeometry()));
            if (saved.width() < screen.width()) {
                EXPECT_EQ(dialog->size(), saved);
            }
        }
    }
}

} // namespace
