// Qt's own settings file, where its file dialogs keep their state,
// read by Qt's reader, which opens whatever is there.
#include "app/base/settings_problems.h"
#include "app/base/qt_dialog_settings.h"
#include "child_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO where the file dialogs keep their state would hold the dialog for
// ever: once it has been looked at, the dialog's settings are read at once
// (and are empty), the FIFO stays, and it is named. The program looks once a
// run: so does a process of its own here.
TEST(QtDialogSettings, AFifoWhereTheFileDialogsKeepTheirStateHoldsNoDialog)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString path = folder + "/QtProject.conf";
    QDir().mkpath(folder);
    // What another test of this process left there (a file dialog's state)
    // makes way, and the FIFO goes as the test ends, however it ends.
    QFile::remove(path);
    const auto removeFifo = qScopeGuard([&path] { QFile::remove(path); });
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
    const ChildRun run = runInChild(
        [] { return QString(); },
        [&] {
            takeSettingsFileProblems();
            guardQtDialogSettings();
            // As a file dialog reads its state; given a writer to end it
            // should it hang, so that the test ends.
            auto read = std::async(std::launch::async, [] {
                return QSettings(QSettings::UserScope, "QtProject").value("FileDialog/lastVisited", "none").toString();
            });
            QStringList faults;
            if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                faults << "Qt's reader waits on the FIFO";
                while (read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                    ::close(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            } else if (read.get() != "none") {
                faults << "read something";
            }
            const QString told = takeSettingsFileProblems().join('\n');
            if (told
                != "The file dialogs cannot read their settings file " + path
                       + " (it is not a regular file); they open without the "
                         "folder and view they remember, and the file is left as "
                         "it is.")
                faults << "told: " + told;
            return faults.join('\n');
        },
        kChildTimeoutMs);
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The file is held to what Qt's reading of it needs, not to the limit of
// the program's reader of its own settings files: one of 4 MiB is Qt's to
// read (another Qt program may have filled it), one a byte larger would
// take too much memory and time to read whole, and is named and left
// alone; the dialogs then keep their settings elsewhere. Each is looked at
// in a process of its own, as the program looks once a run.
TEST(QtDialogSettings, AFileIsLeftToQtUpTo4MiB)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString path = folder + "/QtProject.conf";
    QDir().mkpath(folder);
    const qint64 kLimit = qint64(4) << 20;
    for (const qint64 size : {kLimit, kLimit + 1}) {
        SCOPED_TRACE(size);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: a few blocks on disk
        file.close();
        const bool left = size == kLimit;
        const ChildRun run =
            runInChild([] { return QString(); },
                       [&] {
                           takeSettingsFileProblems();
                           guardQtDialogSettings();
                           QStringList faults;
                           if ((QSettings(QSettings::UserScope, "QtProject").fileName() == path) != left)
                               faults << "Qt's settings moved: " + QString::number(!left);
                           const QString told = takeSettingsFileProblems().join('\n');
                           const QString expected = left ? QString()
                                                         : "The file dialogs cannot read their settings file " + path
                                                               + " (it is larger than 4 MiB); they open without the "
                                                                 "folder and view they remember, and the file is left "
                                                                 "as it is.";
                           if (told != expected)
                               faults << "told: " + told;
                           return faults.join('\n');
                       },
                       kChildTimeoutMs);
        ASSERT_TRUE(run.ran) << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
        EXPECT_EQ(QFileInfo(path).size(), size);
    }
    QFile::remove(path);
}
