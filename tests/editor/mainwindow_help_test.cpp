// The Help menu (about box, user manual) and the compiled-in images.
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

namespace {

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

// The desktop's handler of files, as a desktop session installs one.
class FileHandler : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_opened;

public slots:
    void open(const QUrl &url) { m_opened.append(url); }
};

// The folders of PATH for the life of this: the folder `name` of the test's
// own, which holds a stand-in "xdg-mime" when it is given an answer. The stand-in
// notes what it is asked, and answers as the real one does: the desktop file
// of the program set up for a type, or nothing.
class DesktopQuery
{
public:
    DesktopQuery(const TempDir &dir, const char *name, const char *answer)
        : m_folder(dir.file(name)),
          m_path(qgetenv("PATH"))
    {
        QDir().mkpath(m_folder);
        if (answer) {
            const QString script = m_folder + "/xdg-mime";
            QFile file(script);
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(asked()) + "'\nprintf '"
                       + QByteArray(answer) + "'\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_folder));
    }
    ~DesktopQuery() { qputenv("PATH", m_path); }

    // The questions the stand-in was asked, one a line.
    QByteArray questions() const
    {
        QFile file(asked());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString asked() const { return m_folder + "/asked"; }

    QString m_folder;
    QByteArray m_path;
};

// Help -> Manual... hands the manual to the desktop's handler of files, as
// one file URL; when the manual is not there, or the desktop has no program
// to show it (xdg-mime knows none, or the offscreen platform of these tests
// starts none of its own), a box says so and why.
TEST_F(HelpMenu, ManualOpensThroughTheDesktopsHandlerOrABoxSaysWhyNot)
{
    ASSERT_TRUE(start(QString(), dir.file("task.xml")));
    const QString manual = dir.write("manual folder/User Manual.pdf", "%PDF-1.4\n");
    const char *const kCannotStart = "this desktop has no program set up to show it, or it could not be started";
    struct Case {
        const char *name;
        QString path;
        const char *viewer; // xdg-mime's answer; null: no xdg-mime
        bool handler;
        const char *reason; // null: opened
    } const cases[] = {
        {"a manual, a viewer and a handler", manual, "viewer.desktop", true, nullptr},
        {"no xdg-mime, and a handler", manual, nullptr, true, nullptr},
        {"no viewer, though a handler", manual, "", true, "this desktop has no program set up to show it"},
        {"no manual", dir.file("missing.pdf"), "viewer.desktop", true, "no such file"},
        {"no xdg-mime, and no handler", manual, nullptr, false, kCannotStart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopQuery desktop(dir, c.name, c.viewer);
        FileHandler handler;
        if (c.handler)
            QDesktopServices::setUrlHandler("file", &handler, "open");
        Dialogs::clearRequests();
        openUserManual(window.get(), c.path);
        QDesktopServices::unsetUrlHandler("file");
        if (c.viewer && c.path == manual) {
            EXPECT_EQ(desktop.questions(), "query default application/pdf\n");
        }
        if (!c.reason) {
            EXPECT_EQ(handler.m_opened, QList<QUrl>{QUrl::fromLocalFile(manual)});
            EXPECT_TRUE(Dialogs::requests().isEmpty());
            continue;
        }
        EXPECT_TRUE(handler.m_opened.isEmpty());
        ASSERT_EQ(Dialogs::requests().size(), 1);
        EXPECT_EQ(Dialogs::requests()[0].kind, Dialogs::Critical);
        EXPECT_EQ(Dialogs::requests()[0].text,
                  QString("Error: Cannot open the user manual %1 (%2).").arg(c.path, c.reason));
    }

    // The menu's action opens the manual beside the program's bundle (not
    // there in a build).
    Dialogs::clearRequests();
    child<QAction>(window.get(), "actionManual")->trigger();
    ASSERT_EQ(Dialogs::requests().size(), 1);
    EXPECT_EQ(Dialogs::requests()[0].text,
              QString("Error: Cannot open the user manual %1 (no such file).").arg(userManualPath()));
    EXPECT_TRUE(userManualPath().endsWith("/Vantor_User_Manual_002692_v1_1.pdf"));
}

} // namespace

#include "mainwindow_help_test.moc"
