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
// one the system refuses is named with its reason.
TEST(SettingsPath, FoldersAreMadeAsThePathNamesThemOrTheRefusalIsNamed)
{
    TempDir dir;
    QDir().mkpath(dir.file("real/sub"));
    ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
    QString reason;
    EXPECT_TRUE(makeFolders(settingsPath(dir.file("lnk/../cfg/KorvelLabs")), reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("cfg/KorvelLabs")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.file("real/cfg")));
    EXPECT_TRUE(makeFolders(dir.file("lnk/cfg/KorvelLabs"), reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("real/sub/cfg/KorvelLabs")).isDir());
    EXPECT_TRUE(makeFolders(dir.file("cfg/KorvelLabs"), reason));

    ASSERT_TRUE(QFile::link("gone", dir.file("dangling")));
    EXPECT_FALSE(makeFolders(dir.file("dangling/inner"), reason));
    EXPECT_EQ(reason, "the folder " + dir.file("dangling") + " cannot be made (File exists)");

    dir.write("file", "x");
    EXPECT_FALSE(makeFolders(dir.file("file/inner"), reason));
    EXPECT_EQ(reason, "the folder " + dir.file("file/inner") + " cannot be made (Not a directory)");

    const QString theirs = dir.file("theirs");
    QDir().mkpath(theirs);
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_TRUE(::geteuid() == 0 ? ::chown(QFile::encodeName(theirs).constData(), 0, 0) == 0
                                 : ::chmod(QFile::encodeName(theirs).constData(), 0555) == 0);
    const UnprivilegedRun run = runUnprivileged([&] {
        QString refusal;
        const QString expected = "the folder " + theirs + "/KorvelLabs cannot be made (Permission denied)";
        return !makeFolders(theirs + "/KorvelLabs/deeper", refusal) && refusal == expected ? QString()
                                                                                           : "told: " + refusal;
    });
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}
