#include "app/base/settings_path.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

// Paths through a folder that is a link, then "..", with "." and repeated
// "/", absolute and relative (from a working folder reached through a
// link): each is the path QSettings opens, the text tidied, nothing
// resolved by the system.
TEST(SettingsPath, IsThePathQSettingsOpens)
{
    TempDir dir;
    QDir().mkpath(dir.file("real/sub"));
    ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.file("lnk")));
    const QString paths[] = {
        dir.file("lnk/../cfg/KorvelLabs/Vantor.conf"),
        dir.file("./lnk/.././/cfg/x.ini"),
        dir.file("lnk/../cfg/../../missing/../x.ini"),
        dir.file("lnk"),
        "../cfg/x.ini",
        "x.ini",
        "/",
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(settingsPath(path), QSettings(path, QSettings::IniFormat).fileName());
    }
    EXPECT_EQ(settingsPath(dir.file("lnk/../cfg/x.ini")), dir.file("cfg/x.ini"));
    EXPECT_EQ(settingsPath(""), "");
    QDir::setCurrent(working);
}

// The folders of a settings path are made one after the other as its text
// names them (a folder that is a link leads the system on), and the first
// one the system refuses is named with its reason. The dry run of the same
// walk names the same refusal, and makes nothing.
TEST(SettingsPath, FoldersAreMadeAsThePathNamesThemOrTheRefusalIsNamed)
{
    TempDir dir;
    QDir().mkpath(dir.file("real/sub"));
    ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
    // What the dry run finds, then what makeFolders makes of it: the same
    // refusal, "" for folders made.
    const auto made = [](const QString &folder) {
        FoldersThere there = FoldersThere::All;
        const QString judged = foldersRefusal(folder, there);
        const bool wasThere = QFileInfo(folder).isDir();
        if (judged.isEmpty() && (there == FoldersThere::All) != wasThere)
            return QStringLiteral("judged there: %1").arg(int(there));
        if (!wasThere && QFileInfo::exists(folder))
            return QStringLiteral("made by the dry run");
        QString reason;
        const bool madeAll = makeFolders(folder, reason);
        if (madeAll != reason.isEmpty() || reason != judged)
            return QStringLiteral("judged: %1, made: %2").arg(judged, reason);
        return reason;
    };
    EXPECT_EQ(made(settingsPath(dir.file("lnk/../cfg/KorvelLabs"))).toStdString(), "");
    EXPECT_TRUE(QFileInfo(dir.file("cfg/KorvelLabs")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file("real/cfg")));
    EXPECT_EQ(made(dir.file("lnk/cfg/KorvelLabs")).toStdString(), "");
    EXPECT_TRUE(QFileInfo(dir.file("real/sub/cfg/KorvelLabs")).isDir());
    EXPECT_EQ(made(dir.file("cfg/KorvelLabs")).toStdString(), "");

    ASSERT_TRUE(QFile::link("gone", dir.file("dangling")));
    EXPECT_EQ(made(dir.file("dangling")), "the folder " + dir.file("dangling") + " cannot be made (File exists)");
    EXPECT_EQ(made(dir.file("dangling/inner")), "the folder " + dir.file("dangling") + " cannot be made (File exists)");

    dir.write("file", "x");
    EXPECT_EQ(made(dir.file("file/inner")),
              "the folder " + dir.file("file/inner") + " cannot be made (Not a directory)");

    const QString theirs = dir.file("theirs");
    QDir().mkpath(theirs);
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_TRUE(::geteuid() == 0 ? ::chown(QFile::encodeName(theirs).constData(), 0, 0) == 0
                                 : ::chmod(QFile::encodeName(theirs).constData(), 0555) == 0);
    const UnprivilegedRun run = runUnprivileged([&] {
        const QString expected = "the folder " + theirs + "/KorvelLabs cannot be made (Permission denied)";
        const QString refusal = made(theirs + "/KorvelLabs/deeper");
        return refusal == expected ? QString() : "told: " + refusal;
    });
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}
