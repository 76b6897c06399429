// The one rule of when two names of a database are one: canonically
// equivalent texts, and on the disk only what the folder's own listing
// makes one entry or one file, never two folders or two files that a file
// system gives the same inode number.
#include "certificates/db_same_name.h"

#include "call_kill.h"
#include "db_test_helpers.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString decomposed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_D);
}

TEST(DbSameName, NamesAreOneWhenCanonicallyEquivalentOnly)
{
    const QString amelie = QString::fromUtf8("Am\xc3\xa9lie.pem");
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {amelie, decomposed(amelie), true},
        {QString::fromUtf8("\xe2\x84\xab"), QString::fromUtf8("\xc3\x85"), true}, // the angstrom sign is Å
        {QString::fromUtf8("\xef\xac\x81le"), "file", false},                     // a ligature is no spelling
        {"Salle1", "SALLE1", false},                                              // letter case is the disk's
        {"a.pem", "a.pem ", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dbsame::sameName(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
        EXPECT_EQ(dbsame::nameKey(c.a) == dbsame::nameKey(c.b), c.same);
    }
    // A listing that holds the name as spelled gives it; one that holds it
    // only otherwise gives that entry, unless it holds two such.
    EXPECT_EQ(dbsame::FolderNames(QString(), {decomposed(amelie), amelie}).spelling(amelie), amelie);
    EXPECT_EQ(dbsame::FolderNames(QString(), {"x", decomposed(amelie)}).spelling(amelie), decomposed(amelie));
    EXPECT_EQ(dbsame::FolderNames(QString(), {"x"}).spelling(amelie), QString());
    // Two entries that are the name, neither spelled so: no guess.
    const QString ring = QString::fromUtf8("\xc3\x85.pem");
    EXPECT_EQ(dbsame::FolderNames(QString(), {decomposed(ring), QString::fromUtf8("\xe2\x84\xab.pem")}).spelling(ring),
              QString());
}

// On an ordinary folder a name reaches the entry of its own spelling, or its
// one canonically equivalent entry; another letter case is another name
// there (a folder ignoring case is the database tests' place, see
// SharedFolderDb).
TEST(DbSameName, AnOrdinaryFolderReachesAnEntryUnderItsNameOnly)
{
    TempDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    const QString amelie = QString::fromUtf8("Am\xc3\xa9lie");
    for (const QString &name : {QString("Salle1"), QString("salle2"), QString("SALLE2"), decomposed(amelie)})
        ASSERT_TRUE(QDir().mkpath(folder + "/" + name));
    dbsame::FolderNames names(folder);
    ASSERT_TRUE(names.listed());
    const struct {
        QString name, reached;
    } cases[] = {
        {"Salle1", "Salle1"}, {"SALLE1", ""}, {amelie, decomposed(amelie)}, {"Salle2", ""}, {"SALLE2", "SALLE2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.reached(c.name), c.reached) << c.name.toStdString();
}

// On a folder whose files all have one inode number (some network and FUSE
// file systems), two folders or two files are never one: a new name that
// another has is taken. Only two entries of one regular file with more
// than one link are one.
TEST(DbSameName, OneInodeNumberNeverMakesTwoEntriesOne)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir temp;
    const QString folder = QDir(temp.path()).canonicalPath();
    QDir().mkpath(folder + "/Salle1");
    QDir().mkpath(folder + "/Salle2");
    temp.write("a.pem", "a");
    temp.write("b.pem", "a");
    ASSERT_EQ(
        ::link(QFile::encodeName(folder + "/a.pem").constData(), QFile::encodeName(folder + "/linked.pem").constData()),
        0);
    const auto judged = [&](const QString &from, const QString &to, bool oneInode) {
        const CallKill run = [&] {
            const auto work = [&] {
                dbsame::NewName how = dbsame::NewName::Free;
                const bool told = dbsame::FolderNames(folder).judge(from, to, how);
                temp.write("how.txt", QByteArray::number(told ? int(how) : -1));
            };
            return oneInode ? runWithOneInodeNumber(work, {folder.toStdString()}) : runKilledAtCall(work, {}, 0);
        }();
        EXPECT_EQ(run, CallKill::Finished);
        return readText(temp.file("how.txt")).toInt();
    };
    const int taken = int(dbsame::NewName::Taken);
    for (const bool oneInode : {false, true}) {
        SCOPED_TRACE(oneInode ? "one inode number" : "inode numbers of their own");
        EXPECT_EQ(judged("Salle1", "Salle2", oneInode), taken);
        EXPECT_EQ(judged("a.pem", "b.pem", oneInode), taken);
        EXPECT_EQ(judged("a.pem", "linked.pem", oneInode), int(dbsame::NewName::HardLinked));
        EXPECT_EQ(judged("a.pem", "c.pem", oneInode), int(dbsame::NewName::Free));
        EXPECT_EQ(judged("a.pem", "a.pem", oneInode), int(dbsame::NewName::Same));
    }
}

} // namespace
