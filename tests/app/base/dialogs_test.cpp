#include "app/base/dialogs.h"

#include "box_answerer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Lines of a list longer than any screen shows.
QStringList longList()
{
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("/a/rather/deep/folder/of/the/delivery/of/the/laboratory/reel-%1.xml: cannot be read")
                     .arg(i);
    return lines;
}

} // namespace

TEST(Dialogs, AutomaticModeRecordsAndAnswersFromQueue)
{
    ASSERT_TRUE(Dialogs::automatic());
    Dialogs::clearRequests();
    EXPECT_EQ(Dialogs::critical(nullptr, "Vantor", "Error: x"), QMessageBox::Ok);
    Dialogs::queueButton(QMessageBox::No);
    EXPECT_EQ(Dialogs::question(nullptr, "T", "Sure?"), QMessageBox::No);
    Dialogs::queueIndex(1);
    EXPECT_EQ(Dialogs::ask(nullptr, QMessageBox::Question, "T", "Go?", {"&Yes", "&No"}), 1);
    EXPECT_TRUE(Dialogs::getOpenFileName(nullptr, "Open").isEmpty());
    QString text;
    EXPECT_FALSE(Dialogs::getText(nullptr, "Add a new studio", "Code", &text));
    const auto reqs = Dialogs::requests();
    ASSERT_EQ(reqs.size(), 5);
    EXPECT_EQ(reqs[0].kind, Dialogs::Critical);
    EXPECT_EQ(reqs[0].text, "Error: x");
    EXPECT_EQ(reqs[4].title, "Add a new studio");
}

// The real file dialogs open large enough to show a useful list and their
// whole file-type filter, and give what the user chose, or nothing when
// cancelled.
TEST(Dialogs, FileDialogsShowAUsefulListAndTheWholeFilter)
{
    TempDir dir;
    const QString file = dir.write("certificate with a long name.pem", "x");
    const QString filter = QStringLiteral("Cert file (*.pem *.PEM *.crt *.CRT *.cer *.CER)");
    Dialogs::setAutomatic(false);
    struct Seen {
        QSize size;
        int typesWidth = 0;
        int filterWidth = 0;
        QRect frame;
    } seen;
    bool accept = true;
    QString select;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.size = dialog->size();
        seen.frame = dialog->frameGeometry();
        if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
            seen.typesWidth = types->width();
            seen.filterWidth = types->fontMetrics().horizontalAdvance(types->currentText());
        }
        if (!select.isEmpty())
            dialog->selectFile(select);
        if (accept)
            QMetaObject::invokeMethod(dialog, "accept");
        else
            dialog->reject();
    });
    user.start(20);
    select = file;
    const QString opened = Dialogs::getOpenFileName(nullptr, QStringLiteral("Choose a Server"), dir.path(), filter);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_GE(seen.size.width(), qMin(800, screen.width() * 8 / 10));
    EXPECT_GE(seen.size.height(), qMin(480, screen.height() * 8 / 10));
    EXPECT_GE(seen.typesWidth, seen.filterWidth) << "the filter is cut";
    EXPECT_EQ(opened, file);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(seen.frame));
    select.clear();
    // A dialog whose parent lies partly off the screen opens on it.
    QWidget parent;
    parent.setGeometry(
        QRect(QGuiApplication::primaryScreen()->availableGeometry().bottomRight() - QPoint(200, 150), QSize(400, 300)));
    parent.show();
    EXPECT_EQ(Dialogs::getExistingDirectory(&parent, QStringLiteral("Change"), dir.path()), dir.path());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(seen.frame));
    parent.hide();
    accept = false;
    EXPECT_TRUE(Dialogs::getOpenFileNames(nullptr, QStringLiteral("Add"), dir.path(), filter).isEmpty());
    user.stop();
    Dialogs::setAutomatic(true);
}

// A question answers to Escape and to its title bar's close button with its
// last button, the choice that goes back, also Enter's default; no two
// buttons share a mnemonic.
TEST(Dialogs, EscapeAndTheCloseButtonChooseTheChoiceThatGoesBack)
{
    struct Case {
        const char *question;
        std::function<int()> ask;
        int back; // what the question gives when it goes back
    } const cases[] = {
        {"Remove?",
         [] {
             return Dialogs::ask(nullptr, QMessageBox::Question, "Vantor", "Remove?", {"&Yes", "&No"}, 1);
         },
         1},
        {"Rename?", [] { return int(Dialogs::askToContinue(nullptr, "Vantor", "Rename?")); }, 0},
        {"Refused", [] { return Dialogs::ask(nullptr, QMessageBox::Information, "Add Server", "Refused", {"&OK"}); },
         0},
    };
    Dialogs::setAutomatic(false);
    for (BoxAnswerer::Way way : {BoxAnswerer::Way::Escape, BoxAnswerer::Way::CloseButton}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.question) + " (" + wayName(way) + ")");
            BoxAnswerer user(way);
            EXPECT_EQ(c.ask(), c.back);
            expectOneBoxThatWentBack(user, QLatin1String(c.question));
        }
    }
    Dialogs::setAutomatic(true);
}

// A box whose text lists more than its screen can show keeps its first line
// as its text and the list in a part that scrolls (a rich text goes there
// whole): the box lies on the screen and Enter still chooses its default
// button. A short text stays as it was.
TEST(Dialogs, ALongListScrollsAndTheButtonsStayOnTheScreen)
{
    const QString heading = "Warning: These files are left out:";
    const QStringList lines = longList();
    const QString list = heading + "\n" + lines.join("\n");
    const QString rich = "<b>" + heading + "</b><br>" + lines.join("<br>");
    const struct Case {
        const char *name;
        std::function<int()> show;
        int enter; // what Enter gives
        QString text;
        QString listed; // the part that scrolls, as plain text
    } cases[] = {
        {"a warning", [&] { return int(Dialogs::warning(nullptr, "Vantor", list)); }, QMessageBox::Ok, heading,
         lines.join("\n")},
        {"a question",
         [&] {
             return Dialogs::ask(nullptr, QMessageBox::Question, "Vantor", list, {"C&ontinue", "&Cancel"}, 1);
         },
         1, heading, lines.join("\n")},
        {"a rich text", [&] { return int(Dialogs::warning(nullptr, "Vantor", rich)); }, QMessageBox::Ok, QString(),
         list},
        {"a short warning", [&] { return int(Dialogs::warning(nullptr, "Vantor", heading)); }, QMessageBox::Ok, heading,
         QString()},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Dialogs::setAutomatic(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRect shown;
        QString text;
        QString listed;
        bool defaultHasFocus = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            BoxAnswerer::Box seen;
            if (!box || !box->isVisible() || !readMessageBox(box, seen))
                return;
            look.stop();
            shown = box->frameGeometry();
            text = seen.text;
            listed = seen.list;
            defaultHasFocus = seen.defaultHasFocus;
            QTest::keyClick(box, Qt::Key_Return);
        });
        look.start(20);
        EXPECT_EQ(c.show(), c.enter);
        EXPECT_TRUE(screen.contains(shown)) << shown.width() << "x" << shown.height();
        EXPECT_TRUE(defaultHasFocus);
        EXPECT_EQ(text.toStdString(), c.text.toStdString());
        EXPECT_EQ(listed.toStdString(), c.listed.toStdString());
    }
    Dialogs::setAutomatic(true);
}

// Escape and the title bar's close button answer a box too long for its
// screen as Qt's own message box of the same standard buttons answers them
// (Cancel; the only button; the one button that rejects; the one that says
// no), and leave it open where no button stands out; Enter's button is the
// one Qt's own box makes the default, where it makes one.
TEST(Dialogs, ALongBoxAnswersEscapeAndTheCloseButtonAsQtsOwnBox)
{
    const QString text = "Warning: These files are left out:\n" + longList().join("\n");
    const QMessageBox::StandardButtons sets[] = {
        QMessageBox::Ok,
        QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
        QMessageBox::Close | QMessageBox::Help,
        QMessageBox::Abort | QMessageBox::Close | QMessageBox::No, // two reject: the one that says no
        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll, // two say no: none
        QMessageBox::Retry | QMessageBox::Ignore,                  // none goes back
    };
    Dialogs::setAutomatic(false);
    for (BoxAnswerer::Way way : {BoxAnswerer::Way::Escape, BoxAnswerer::Way::CloseButton}) {
        for (QMessageBox::StandardButtons set : sets) {
            SCOPED_TRACE(std::string(wayName(way)) + ", buttons 0x" + QByteArray::number(int(set), 16).toStdString());
            QMessageBox::StandardButton qtAnswer = QMessageBox::NoButton;
            BoxAnswerer::Box own;
            {
                BoxAnswerer qt(way);
                qtAnswer = QMessageBox::warning(nullptr, "Vantor", "Short", set);
                ASSERT_EQ(qt.boxes().size(), 1);
                own = qt.boxes().first();
            }
            BoxAnswerer user(way);
            const QMessageBox::StandardButton answer = Dialogs::warning(nullptr, "Vantor", text, set);
            ASSERT_EQ(user.boxes().size(), 1);
            const BoxAnswerer::Box &ours = user.boxes().first();
            EXPECT_FALSE(ours.list.isEmpty()) << "not shown as a long box";
            EXPECT_EQ(ours.stayedOpen, own.stayedOpen);
            if (!own.stayedOpen) {
                EXPECT_EQ(answer, qtAnswer);
            }
            if (!own.defaultButton.isEmpty()) {
                EXPECT_EQ(ours.defaultButton.toStdString(), own.defaultButton.toStdString());
            }
        }
    }
    Dialogs::setAutomatic(true);
}
