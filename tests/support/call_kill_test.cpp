// The call-kill harness stops the work exactly before the chosen call.
#include "call_kill.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

TEST(CallKill, TheWorkStopsBeforeTheChosenCall)
{
    TempDir dir;
    const std::string base = dir.path().toStdString() + "/";
    const auto renames = [&] {
        std::rename((base + "a").c_str(), (base + "b").c_str());
        std::rename((base + "b").c_str(), (base + "c").c_str());
        std::rename((base + "c").c_str(), (base + "d").c_str());
    };
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const std::vector<long> calls = {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat, SYS_renameat2};
    const QStringList expected[] = {{"a"}, {"b"}, {"c"}};
    for (int nth = 1; nth <= 3; ++nth) {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.path() + "/" + name);
        QFile(dir.path() + "/a").open(QIODevice::WriteOnly);
        EXPECT_EQ(runKilledAtCall(renames, calls, nth), CallKill::Killed);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), expected[nth - 1]) << nth;
    }
    // Calls are counted as they are entered, whether they succeed or not.
    EXPECT_EQ(callsMade(renames, calls).size(), 3u);
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.path() + "/" + name);
    QFile(dir.path() + "/a").open(QIODevice::WriteOnly);
    EXPECT_EQ(runKilledAtCall(renames, calls, 4), CallKill::Finished);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"d"});

    // What is done while the child waits at a call comes before that call.
    QFile::remove(dir.path() + "/d");
    QFile(dir.path() + "/a").open(QIODevice::WriteOnly);
    std::vector<int> stops;
    EXPECT_EQ(runStoppedAtCalls(renames, calls,
                                [&](long, int nth) {
                                    stops.push_back(nth);
                                    if (nth == 2)
                                        std::rename((base + "b").c_str(), (base + "x").c_str());
                                }),
              CallKill::Finished);
    EXPECT_EQ(stops, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x"});
}

// A failed call is not made and reports the chosen error, as a file system
// without it would; the other calls go on as they are.
TEST(CallKill, AFailedCallIsNotMadeAndGivesItsError)
{
    if (!callFailingWorks())
        GTEST_SKIP() << "calls of a traced child cannot be failed here";
    TempDir dir;
    const std::string base = dir.path().toStdString() + "/";
    QFile(dir.path() + "/a").open(QIODevice::WriteOnly);
    for (const int error : {EPERM, ENOSYS, EOPNOTSUPP}) {
        const std::string told = base + "told";
        const auto work = [&] {
            const int result = ::link((base + "a").c_str(), (base + "b").c_str());
            const std::string text = std::to_string(result) + " " + std::to_string(errno);
            std::FILE *out = std::fopen(told.c_str(), "w");
            std::fputs(text.c_str(), out);
            std::fclose(out);
        };
        EXPECT_EQ(runKilledAtCall(work, linkCalls(), 2, {linkCalls(), error}), CallKill::Finished);
        QFile file(dir.path() + "/told");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), "-1 " + std::to_string(error));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a", "told"}));
    }
}

namespace {

// Writes "text" into each of the files `names` in `dir`; the folder's path
// as the system spells it (no link on the way), with a slash after. Empty
// when a file cannot be written.
QString folderWithFiles(const TempDir &dir, std::initializer_list<const char *> names)
{
    const QString base = QDir(dir.path()).canonicalPath() + "/";
    for (const char *name : names) {
        QFile file(base + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("text") != 4)
            return QString();
    }
    return base;
}

// What a child tells through the file "told" in the folder `base`.
void tell(const QString &base, const QByteArray &text)
{
    QFile out(base + "told");
    if (out.open(QIODevice::WriteOnly))
        out.write(text);
}

QByteArray toldIn(const QString &base)
{
    QFile told(base + "told");
    return told.open(QIODevice::ReadOnly) ? told.readAll() : QByteArray("<nothing told>");
}

} // namespace

// Reads of the chosen file fail with the error given; other files read as
// ever. The child tells what it read through a file of its own.
TEST(CallKill, ReadsOfTheChosenFileFail)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const QString base = folderWithFiles(dir, {"failing", "fine"});
    ASSERT_FALSE(base.isEmpty());
    const auto readBoth = [&] {
        QString told;
        for (const char *name : {"failing", "fine"}) {
            QFile file(base + name);
            char buffer[8] = {};
            const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            const qint64 got = opened ? file.read(buffer, sizeof buffer) : -2;
            told += QString("%1=%2:%3,").arg(name).arg(got).arg(errno == EIO ? "EIO" : "");
            errno = 0;
        }
        tell(base, told.toUtf8());
    };
    const CallKill run = runWithReadsFailing(readBoth, (base + "failing").toStdString(), EIO);
    if (run == CallKill::Failed)
        GTEST_SKIP() << "this machine's calls cannot be answered so";
    EXPECT_EQ(run, CallKill::Finished);
    EXPECT_EQ(toldIn(base), "failing=-1:EIO,fine=4:,");
}

// The chosen open of the chosen file finds nothing there while a look at
// it finds it; every other open of it, and of another file, finds its file.
TEST(CallKill, OneOpenOfTheChosenFileFindsNothing)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const QString base = folderWithFiles(dir, {"missing", "fine"});
    ASSERT_FALSE(base.isEmpty());
    const auto openTwice = [&] {
        std::string told;
        for (int round = 0; round < 2; ++round) {
            for (const char *name : {"missing", "fine"}) {
                const std::string path = (base + name).toStdString();
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                const int error = errno;
                struct stat st;
                told += std::string(name)
                        + (fd >= 0           ? "=opened"
                           : error == ENOENT ? "=ENOENT"
                                             : "=failed")
                        + (::stat(path.c_str(), &st) == 0 ? ":there," : ":gone,");
                if (fd >= 0)
                    ::close(fd);
            }
        }
        tell(base, told.c_str());
    };
    const CallKill run = runWithOneOpenMissing(openTwice, (base + "missing").toStdString(), 2);
    if (run == CallKill::Failed)
        GTEST_SKIP() << "this machine's calls cannot be answered so";
    EXPECT_EQ(run, CallKill::Finished);
    EXPECT_EQ(toldIn(base), "missing=opened:there,fine=opened:there,missing=ENOENT:there,fine=opened:there,");
}

// Reads of the chosen file are counted, each time it is read; those of
// another file are not.
TEST(CallKill, ReadsOfTheChosenFileAreCounted)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const QString counted = QFileInfo(dir.write("counted", "text")).canonicalFilePath();
    const QString other = dir.write("other", "text");
    const auto reading = [](const QString &path, int times) {
        return [path, times] {
            for (int i = 0; i < times; ++i) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    file.readAll();
            }
        };
    };
    const int once = readCallsOnFile(reading(counted, 1), counted.toStdString());
    ASSERT_GT(once, 0);
    EXPECT_EQ(readCallsOnFile(reading(counted, 3), counted.toStdString()), 3 * once);
    EXPECT_EQ(readCallsOnFile(reading(other, 2), counted.toStdString()), 0);
}

// In a folder found as one ignoring letter case, another spelling of an
// entry's name reaches that entry with an inode number of its own, the
// listing keeps the entry's spelling, a rename to another spelling respells
// the entry, and a removal under any spelling removes it; a name exFAT
// cannot hold is not made there. Names outside the folder are found as ever.
TEST(CallKill, ACaseFoldingFolderFindsAnEntryUnderEverySpelling)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const std::string base = QDir(dir.path()).canonicalPath().toStdString();
    const std::string folder = base + "/folded";
    QDir().mkpath(QString::fromStdString(folder));
    for (const std::string &path : {folder + "/a", base + "/b"}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const auto work = [&] {
        std::string told;
        const auto inode = [](const std::string &path) {
            struct stat st;
            return ::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : std::string("-");
        };
        const std::string own = inode(folder + "/a");
        const std::string other = inode(folder + "/A");
        told += (other != "-" && other != own && other == inode(folder + "/A") ? "A is a of its own inode," : "A?,");
        told += inode(base + "/B") == "-" ? "B outside is not b," : "B?,";
        char byte = 0;
        const int fd = ::open((folder + "/A").c_str(), O_RDONLY);
        told += fd >= 0 && ::read(fd, &byte, 1) == 1 && byte == 'x' ? "A reads a," : "A unread,";
        if (fd >= 0)
            ::close(fd);
        told += ::rename((folder + "/a").c_str(), (folder + "/A").c_str()) == 0 ? "respelled," : "not respelled,";
        told += QDir(QString::fromStdString(folder)).entryList(QDir::Files).join(' ').toStdString() + ",";
        told += ::unlink((folder + "/a").c_str()) == 0 ? "removed as a," : "not removed,";
        told += std::to_string(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size()) + ",";
        errno = 0;
        told += ::mkdir((folder + "/c:d").c_str(), 0777) != 0 && errno == ENOENT ? "c:d refused," : "c:d made,";
        told += ::mkdir((base + "/c:d").c_str(), 0777) == 0 ? "c:d outside made" : "c:d outside refused";
        std::FILE *out = std::fopen((base + "/told").c_str(), "w");
        std::fputs(told.c_str(), out);
        std::fclose(out);
    };
    ASSERT_EQ(runWithCaseFolding(work, {folder}), CallKill::Finished);
    QFile told(QString::fromStdString(base + "/told"));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    // Names exFAT cannot hold are refused there, where calls can be failed.
    const std::string colon = callFailingWorks() ? "c:d refused," : "c:d made,";
    EXPECT_EQ(told.readAll().toStdString(),
              "A is a of its own inode,B outside is not b,A reads a,respelled,A,removed as a,0," + colon
                  + "c:d outside made");
}

// Listings of the chosen folder fail with the error given, at their first
// read of entries; other folders list as ever.
TEST(CallKill, ListingsOfTheChosenFolderFail)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const std::string base = QDir(dir.path()).canonicalPath().toStdString();
    for (const char *folder : {"/failing", "/fine"}) {
        QDir().mkpath(QString::fromStdString(base + folder));
        QFile file(QString::fromStdString(base + folder + "/x"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto listBoth = [&] {
        std::string told;
        for (const char *folder : {"/failing", "/fine"}) {
            DIR *listing = ::opendir((base + folder).c_str());
            if (listing == nullptr) {
                told += "unopened,";
                continue;
            }
            int count = 0;
            errno = 0;
            while (::readdir(listing) != nullptr)
                ++count;
            told += folder + std::string("=") + std::to_string(count) + (errno == EIO ? ":EIO," : ",");
            ::closedir(listing);
        }
        std::FILE *out = std::fopen((base + "/told").c_str(), "w");
        std::fputs(told.c_str(), out);
        std::fclose(out);
    };
    const CallKill run = runWithListingsFailing(listBoth, base + "/failing", EIO);
    if (run == CallKill::Failed)
        GTEST_SKIP() << "this machine's calls cannot be answered so";
    ASSERT_EQ(run, CallKill::Finished);
    QFile told(QString::fromStdString(base + "/told"));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_EQ(told.readAll().toStdString(), "/failing=0:EIO,/fine=3,");
}

// In a folder of one inode number every file is found under the inode
// number 1 with its own link count; files elsewhere keep theirs.
TEST(CallKill, AFolderOfOneInodeNumberGivesItToEveryFile)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    TempDir dir;
    const std::string base = QDir(dir.path()).canonicalPath().toStdString();
    const std::string folder = base + "/shared";
    QDir().mkpath(QString::fromStdString(folder));
    for (const std::string &path : {folder + "/a", folder + "/b", base + "/c"}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto work = [&] {
        std::string told;
        for (const std::string &path : {folder + "/a", folder + "/b", base + "/c"}) {
            struct stat st;
            told += ::lstat(path.c_str(), &st) != 0 ? std::string("-")
                    : st.st_ino == 1                ? "1:" + std::to_string(st.st_nlink)
                                                    : std::string("own");
            told += ",";
        }
        std::FILE *out = std::fopen((base + "/told").c_str(), "w");
        std::fputs(told.c_str(), out);
        std::fclose(out);
    };
    ASSERT_EQ(runWithOneInodeNumber(work, {folder}), CallKill::Finished);
    QFile told(QString::fromStdString(base + "/told"));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_EQ(told.readAll().toStdString(), "1:1,1:1,own,");
}
