// The Help menu (about box, user manual) and the compiled-in images.
#include "desktop_handler.h"
#include "mainwindow_fixture.h"

#include "app/manual.h"
#include "resources/lumora_resources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

#include <csignal>

namespace {

// Each listed image must load as a non-empty pixmap from the ":/images/" prefix; the shader and
// certificate checks after the loop use other prefixes.
TEST(CompiledResources, EveryImageTheProgramLoadsIsThere)
{
    // Called before any ":/" lookup below, so the resources this test expects are set up before
    // they are asked for.
    initLumoraResources();
    const char *const images[] = {"korvel128x64.png",
                                  "LumoraSchedule.png",
                                  "db16x16.png",
                                  "Clip16x16.png",
                                  "3d_glasses.png",
                                  "scaling.png",
                                  "wizard.png",
                                  "font.png",
                                  "db_generateKDM.png",
                                  "button_cancel.png",
                                  "color.png",
                                  "sizegrip.png",
                                  "spinup.png",
                                  "spinup_hover.png",
                                  "spinup_pressed.png",
                                  "up_arrow.png",
                                  "up_arrow_disabled.png",
                                  "down_arrow.png",
                                  "down_arrow_disabled.png",
                                  "branch-end.png",
                                  "branch-more.png",
                                  "collapsed.png",
                                  "expanded.png",
                                  "vline.png",
                                  "chart.png",
                                  "ball_red.png",
                                  "ball_green.png",
                                  "ball_blue.png",
                                  "folder_image.png",
                                  "17.png",
                                  "db_status.png"};
    for (const char *name : images)
        EXPECT_FALSE(QPixmap(QStringLiteral(":/images/") + name).isNull()) << name;
    // The shader is not an image, so only its presence is checked.
    EXPECT_TRUE(QFileInfo::exists(":/shaders/fragment_shader.gl"));
    // The interop certificate chain must not be in the compiled resources: it neither loads as a
    // pixmap nor exists as a resource path.
    EXPECT_TRUE(QPixmap(":/certs/chain.lumora_interop.pem").isNull());
    EXPECT_FALSE(QFileInfo::exists(":/certs/chain.lumora_interop.pem"));
}

// Adds nothing to MainWindowTest; it only groups the Help menu tests under one name.
class HelpMenu : public MainWindowTest
{};

TEST_F(HelpMenu, AboutBoxShowsNameVersionAndAgreementAndClosesOnOk)
{
    ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    QString title, version, agreement;
    bool logo = false;
    // Runs once the about box's own modal loop is running. It reads what the box shows, then
    // clicks Ok, which ends that loop and lets trigger() return.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        version = child<QLabel>(box, "edVersion")->text();
        agreement = child<QTextEdit>(box, "textEdit1_2")->toPlainText();
        logo = !child<QLabel>(box, "pixmapLabel1")->pixmap(Qt::ReturnByValue).isNull();
        child<QDialogButtonBox>(box, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    child<QAction>(window.get(), "action_About")->trigger(); // returns once the box is closed
    EXPECT_EQ(title, "Vantor");
    EXPECT_EQ(version, "Vantor, Release version 1.2.5");
    EXPECT_TRUE(logo);
    // The agreement text must name the program more than once and keep no literal "APP_NAME".
    EXPECT_GT(agreement.count("Vantor"), 1);
    EXPECT_FALSE(agreement.contains("APP_NAME"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Help -> Manual... hands the manual to the desktop's handler of files, as
// one file URL, with SIGXFSZ at its default (the editor ignores it); when the
// manual is not there, or nothing can be started to show it (the offscreen
// platform of these tests starts nothing of its own), a box says so and why.
TEST_F(HelpMenu, ManualOpensThroughTheDesktopsHandlerOrABoxSaysWhyNot)
{
    ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    const QString manual = dir.write("manual folder/User Manual.pdf", "%PDF-1.4\n");
    // SIGXFSZ is set to ignored, as the editor sets it, and the old disposition is saved in
    // `before` so it can be restored after the cases.
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction before;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignored, &before), 0);
    struct Case {
        const char *name;
        QString path;
        bool handler;
        // A null reason means the manual should open; otherwise it is the text expected in
        // brackets in the error box.
        const char *reason; // null: opened
    } const cases[] = {
        {"a manual and a handler", manual, true, nullptr},
        {"no manual", dir.file("missing.pdf"), true, "no such file"},
        {"no handler", manual, false, "this desktop has no program set up to show it, or it could not be started"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new handler for each case, so its record of opened URLs and signal states starts
        // empty.
        FileHandler handler;
        // Without this registration the "no handler" case has nothing to open file URLs, and the
        // offscreen platform starts nothing either.
        if (c.handler)
            QDesktopServices::setUrlHandler("file", &handler, "open");
        Dialogs::clearRequests();
        openUserManual(window.get(), c.path);
        // Removed after each call so the next case starts with no handler registered.
        QDesktopServices::unsetUrlHandler("file");
        struct sigaction now;
        ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
        // Whatever openUserManual does to SIGXFSZ while opening, it must restore the ignored
        // disposition before it returns.
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "the editor's own disposition is put back";
        if (!c.reason) {
            EXPECT_EQ(handler.m_opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
            // One entry: while the handler ran, SIGXFSZ was at its default disposition.
            EXPECT_EQ(handler.m_fileSizeSignalByDefault, QList<bool>{true});
            EXPECT_TRUE(Dialogs::requests().isEmpty());
            continue;
        }
        EXPECT_TRUE(handler.m_opened.isEmpty());
        ASSERT_EQ(Dialogs::requests().size(), 1);
        EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Critical);
        // For example, the missing case expects "Error: Cannot open the user manual
        // <dir>/missing.pdf (no such file)."
        EXPECT_EQ(Dialogs::requests()[0].text,
                  QString("Error: Cannot open the user manual %1 (%2).").arg(c.path, c.reason));
    }
    ::sigaction(SIGXFSZ, &before, nullptr);

    // The menu's action opens the manual where the program looks for it
    // (not there for a test program; the real program's is opened in
    // user_manual_test.cpp).
    Dialogs::clearRequests();
    // The action opens userManualPath(), which a test build lacks, so exactly one "no such file"
    // box is expected.
    child<QAction>(window.get(), "actionManual")->trigger();
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].text,
              QString("Error: Cannot open the user manual %1 (no such file).").arg(userManualPath()));
    EXPECT_TRUE(userManualPath().endsWith("/Vantor_User_Manual_002692_v1_1.pdf"));
}

} // namespace
