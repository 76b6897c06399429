// Whether a folder can serve as a certificate database: only where its "DB"
// folder holds the index as a regular file, or a link to one; the folder
// may be named by its "DB" folder too.
#include "certificates/db_location.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(DbLocation, OnlyAFolderWhoseIndexIsAFileServes)
{
    TempDir dir;
    const QString index = "DB/serCrt_db_content.xml";
    dir.write("usable/" + index, "<DB/>");
    QDir().mkpath(dir.file("empty"));
    QDir().mkpath(dir.file("no index/DB"));
    QDir().mkpath(dir.file("index a folder/" + index));
    QDir().mkpath(dir.file("linked/DB"));
    ASSERT_TRUE(QFile::link(dir.file("usable/" + index), dir.file("linked/" + index)));
    QDir().mkpath(dir.file("dangling/DB"));
    ASSERT_TRUE(QFile::link(dir.file("nowhere"), dir.file("dangling/" + index)));
    dir.write("a file", "not a folder");

    using dblocation::Verdict;
    const struct {
        QString folder;
        Verdict verdict;
    } cases[] = {
        {dir.file("usable"), Verdict::Usable},
        {dir.file("usable/DB"), Verdict::Usable},
        {dir.file("linked"), Verdict::Usable},
        {dir.file("empty"), Verdict::NoDatabase},
        {dir.file("no index"), Verdict::NoDatabase},
        {dir.file("no index/DB"), Verdict::NoDatabase},
        {dir.file("index a folder"), Verdict::NoDatabase},
        {dir.file("dangling"), Verdict::NoDatabase},
        {dir.file("gone"), Verdict::Missing},
        {dir.file("a file"), Verdict::Missing},
        {QString(), Verdict::Missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(dblocation::judge(c.folder), c.verdict);
    }
    EXPECT_EQ(dblocation::locationOf(dir.file("usable/DB")), dir.file("usable"));
    EXPECT_EQ(dblocation::indexPathOf(dir.file("usable/DB")), dir.file("usable/" + index));
}
