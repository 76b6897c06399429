// The exFAT folder that the database tests put a database on: what makes it
// the folder of a USB stick is there (letter case ignored, an inode number
// for each spelling, no links of either kind), and it goes with its object.
#include "exfat_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(ExfatFolder, IgnoresCaseGivesEachSpellingItsInodeAndHasNoLinks)
{
    QString mountPoint;
    {
        ExfatFolder exfat;
        if (!exfat.made())
            GTEST_SKIP() << "no exFAT folder here: " << exfat.why().toStdString();
        mountPoint = exfat.path();
        const QString file = exfat.path() + "/Salle1.pem";
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("x");
        }
        EXPECT_EQ(QDir(exfat.path()).entryList(QDir::Files), QStringList("Salle1.pem"));
        ASSERT_NE(inodeOf(exfat.path() + "/SALLE1.pem"), ino_t(0));
        EXPECT_NE(inodeOf(exfat.path() + "/SALLE1.pem"), inodeOf(file));
        errno = 0;
        EXPECT_NE(::link(QFile::encodeName(file).constData(), QFile::encodeName(exfat.path() + "/b.pem").constData()),
                  0);
        EXPECT_NE(::symlink("Salle1.pem", QFile::encodeName(exfat.path() + "/c.pem").constData()), 0);
        EXPECT_EQ(QDir(exfat.path()).entryList(QDir::Files), QStringList("Salle1.pem"));
    }
    // Gone with its object: the folder is the empty mount point again, or
    // gone with its temporary folder.
    struct statfs st;
    EXPECT_TRUE(::statfs(QFile::encodeName(mountPoint).constData(), &st) != 0 || st.f_type != 0x65735546);
}

} // namespace
