// The Help menu (about box, user manual) and the compiled-in images.
#include "mainwindow_fixture.h"

#include "app/manual.h"
#include "app/platform/open_document.h"
#include "resources/lumora_resources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

namespace {

QString startedProgram;
QStringList startedArguments;

bool recordStart(const QString &program, const QStringList &arguments)
{
    startedProgram = program;
    startedArguments = arguments;
    return false; // as when no viewer is installed
}

TEST(CompiledResources, EveryImageTheProgramLoadsIsThere)
{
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
    EXPECT_TRUE(QFileInfo::exists(":/shaders/fragment_shader.gl"));
    EXPECT_TRUE(QPixmap(":/certs/chain.lumora_interop.pem").isNull());
    EXPECT_FALSE(QFileInfo::exists(":/certs/chain.lumora_interop.pem"));
}

class HelpMenu : public MainWindowTest
{};

TEST_F(HelpMenu, AboutBoxShowsNameVersionAndAgreementAndClosesOnOk)
{
    ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    QString title, version, agreement;
    bool logo = false;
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
    EXPECT_GT(agreement.count("Vantor"), 1);
    EXPECT_FALSE(agreement.contains("APP_NAME"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpMenu, ManualOpensInTheDesktopViewerAndAMissingOneIsNoError)
{
    ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    setDetachedStarter(recordStart);
    child<QAction>(window.get(), "actionManual")->trigger();
    setDetachedStarter(nullptr);
    EXPECT_EQ(startedProgram, "xdg-open");
    ASSERT_EQ(startedArguments.size(), 1); // the path as one argument, never through a shell
    EXPECT_EQ(startedArguments[0], userManualPath());
    EXPECT_TRUE(userManualPath().endsWith("/Vantor_User_Manual_002692_v1_1.pdf"));
    EXPECT_TRUE(Dialogs::requests().isEmpty());
}

} // namespace
