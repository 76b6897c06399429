// Qt's own settings file, where its file dialogs keep their state,
// read by Qt's reader, which opens whatever is there.
#include "app/base/settings_problems.h"
#include "app/base/qt_dialog_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO where the file dialogs keep their state would hold the dialog for
// ever: once it has been looked at, the dialog's settings are read at once
// (and are empty), the FIFO stays, and it is named.
TEST(QtDialogSettings, AFifoWhereTheFileDialogsKeepTheirStateHoldsNoDialog)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString path = folder + "/QtProject.conf";
    QDir().mkpath(folder);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    takeSettingsFileProblems();
    guardQtDialogSettings();
    // As a file dialog reads its state; given a writer to end it should it
    // hang, so that the test ends.
    auto read = std::async(std::launch::async, [] {
        return QSettings(QSettings::UserScope, "QtProject").value("FileDialog/lastVisited", "none").toString();
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "Qt's reader waits on the FIFO";
        while (read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            ::close(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    } else {
        EXPECT_EQ(read.get().toStdString(), "none");
    }
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(takeSettingsFileProblems().join('\n').toStdString(),
              ("The file dialogs cannot read their settings file " + path
               + " (it is not a regular file); they open without the folder and view they remember, and the file is "
                 "left as it is.")
                  .toStdString());
    ::unlink(QFile::encodeName(path).constData());
}
