// The user manual: the build typesets it as a PDF, and Help > Manual... of
// the real program opens it through the desktop's opener of files (xdg-open,
// which a stand-in takes the place of here), from the build folder and from
// an install that `cmake --install` makes.
#include "desktop_job.h"
#include "pdf_pages.h"
#include "program_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

namespace {

const char *const kManualName = "Vantor_User_Manual_002692_v1_1.pdf";
// How long the opener is waited for once the menu's keys are sent.
const int kOpenedMs = 30000;
const int kOpenedEveryMs = 50;

// The desktop's opener of files, as Qt's desktop services find it on the
// PATH: it notes each argument it is given, a line each, in the file that
// LUMORA_OPENED names.
class Opener
{
public:
    Opener()
    {
        const QString script = m_dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$LUMORA_OPENED\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What a program started with it sees.
    QMap<QString, QString> environment() const
    {
        return {{"PATH", m_dir.file("bin") + ':' + QString::fromLocal8Bit(qgetenv("PATH"))},
                {"LUMORA_OPENED", m_dir.file("opened")}};
    }

    // The arguments it was given, once it was started; none when it was not
    // in time.
    QStringList opened() const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kOpenedMs && !QFileInfo(m_dir.file("opened")).size())
            QThread::msleep(kOpenedEveryMs);
        if (!QFileInfo::exists(m_dir.file("opened")))
            return {};
        return QString::fromLocal8Bit(contentOf(m_dir.file("opened"))).split('\n', Qt::SkipEmptyParts);
    }

private:
    TempDir m_dir;
};

// The local files that Help > Manual... of `program`, in a job on the
// desktop, hands the desktop's opener.
QStringList manualOpenedBy(const Desktop &desktop, const QString &program)
{
    Opener opener;
    Home home;
    Job job(desktop, home, Boxes::Answered, opener.environment(), program);
    const Seen window = job.window();
    if (window.id.isEmpty() || desktop.activeWindow() != window.id) {
        ADD_FAILURE() << "the window was not shown with the keyboard";
        return {};
    }
    // The menu opens on its first entry, About; the manual is the next.
    desktop.key("alt+h");
    desktop.key("Down");
    desktop.key("Return");
    QStringList files;
    for (const QString &argument : opener.opened())
        files << QFileInfo(QUrl(argument).toLocalFile()).canonicalFilePath();
    EXPECT_EQ(job.ok(), 0);
    return files;
}

} // namespace

TEST(UserManual, TheBuildTypesetsItAsAPdfOfSeveralPagesInTheBuildFolder)
{
    const QString manual = QStringLiteral(LUMORA_USER_MANUAL);
    EXPECT_TRUE(manual.startsWith(QStringLiteral(LUMORA_BUILD_DIR "/"))) << manual.toStdString();
    EXPECT_EQ(QFileInfo(manual).fileName(), kManualName);
    const QByteArray pdf = contentOf(manual);
    ASSERT_TRUE(pdf.startsWith("%PDF-1.")) << manual.toStdString();
    QString problem;
    const int pages = pdfPageCount(pdf, &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Its topics take more than a page; an empty document takes one.
    EXPECT_GE(pages, 2);
}

TEST(UserManual, HelpManualOpensTheManualOfTheBuildFolderAndOfAnInstall)
{
    TempDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(LUMORA_CMAKE, {"--install", LUMORA_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(kOpenedMs) && install.exitCode() == 0) << install.readAll().toStdString();
    const QString installed = prefix.file(QStringLiteral("share/doc/LumoraEditor/") + kManualName);
    ASSERT_TRUE(QFileInfo(installed).isFile()) << installed.toStdString();
    EXPECT_TRUE(contentOf(installed) == contentOf(LUMORA_USER_MANUAL)) << "the install's manual is the build's";

    Desktop desktop;
    START_DESKTOP(desktop);
    const struct {
        const char *name;
        QString program;
        QString manual;
    } cases[] = {
        {"the build folder", LUMORA_EDITOR_BIN, LUMORA_USER_MANUAL},
        {"an install", prefix.file("bin/LumoraEditor"), installed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFileInfo(c.program).isExecutable()) << c.program.toStdString();
        EXPECT_EQ(manualOpenedBy(desktop, c.program).join('\n').toStdString(),
                  QFileInfo(c.manual).canonicalFilePath().toStdString());
    }
}
