/*
 * Both tests build a scratch tree in a TempDir with a link into it, then check systemPath against
 * the path the system reaches and makeFolders against the folders it makes or refuses. Expected
 * paths start from the directory's realpath, because the temporary location may itself sit behind
 * a link. The last part runs as an unprivileged user, so the scratch tree is given to that user
 * first, and the lambda reports any failure as a non-empty string.
 */
#include "app/base/system_path.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

// Paths through a folder that is a link, then "..": each folder that is
// there becomes the one the system reaches; what is not there keeps its
// text, and a link as the last name stays a link.
TEST(SystemPath, EachFolderThatIsThereIsTheOneTheSystemReaches)
{
    TempDir dir;
    QDir().mkpath(dir.file("real/sub"));
    QDir().mkpath(dir.file("real/cfg"));
    ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
    // The link's target is relative, so it is read from the link's own folder, which makes cfglink
    // lead to real/cfg.
    ASSERT_TRUE(QFile::link("real/cfg", dir.file("cfglink")));
    char real[PATH_MAX];
    ASSERT_NE(::realpath(QFile::encodeName(dir.path()).constData(), real), nullptr);
    const QString base = QFile::decodeName(real);
    struct Case {
        QString path;
        QString reached;
    } const cases[] = {
        {dir.file("lnk/../cfg/Vantor.conf"), base + "/real/cfg/Vantor.conf"},
        {dir.file("lnk/../new/KorvelLabs/Vantor.conf"), base + "/real/new/KorvelLabs/Vantor.conf"},
        {dir.file("./lnk/.././/cfg/x.ini"), base + "/real/cfg/x.ini"},
        {dir.file("cfglink"), base + "/cfglink"},
        {dir.file("lnk/../cfg/../../missing/../x.ini"), base + "/missing/../x.ini"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(systemPath(c.path), c.reached);
    }
    // A relative path is read from the working directory, here the link, which reaches real/sub,
    // so ../cfg lands in real/cfg; the old directory is set back afterwards.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.file("lnk")));
    EXPECT_EQ(systemPath("../cfg/x.ini"), base + "/real/cfg/x.ini");
    QDir::setCurrent(working);
}

// The folders of a path are made as the system reaches them, and the first
// one the system refuses is named with its reason.
TEST(SystemPath, FoldersAreMadeWhereTheSystemReachesThemOrTheRefusalIsNamed)
{
    TempDir dir;
    QDir().mkpath(dir.file("real/sub"));
    ASSERT_TRUE(QFile::link(dir.file("real/sub"), dir.file("lnk")));
    QString reason;
    EXPECT_TRUE(makeFolders(dir.file("lnk/../cfg/KorvelLabs"), reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("real/cfg/KorvelLabs")).isDir());
    // The folder is made under real, because ".." leaves the folder the link reaches, not the
    // link's parent in the text.
    EXPECT_FALSE(QFileInfo::exists(dir.file("cfg")));
    EXPECT_TRUE(makeFolders(dir.file("real/cfg/KorvelLabs"), reason));

    ASSERT_TRUE(QFile::link("gone", dir.file("dangling")));
    // The dangling link is a name that exists, so the reason names the link, not inner.
    EXPECT_FALSE(makeFolders(dir.file("dangling/inner"), reason));
    EXPECT_EQ(reason, "the folder " + dir.file("dangling") + " cannot be made (File exists)");

    dir.write("file", "x");
    EXPECT_FALSE(makeFolders(dir.file("file/inner"), reason));
    EXPECT_EQ(reason, "the folder " + dir.file("file/inner") + " cannot be made (Not a directory)");

    const QString theirs = dir.file("theirs");
    QDir().mkpath(theirs);
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    // As root, the folder is given back to root so the dropped user cannot write in it; otherwise
    // its write bits are taken away.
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
