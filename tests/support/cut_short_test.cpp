// Work cut short at one of its calls: the child is killed just before the
// call that changes a name, calls that change none are not counted, work
// that ends first says so, and a child that hangs is killed at the deadline.
// Work watched: the calls that change names and the syncs are told in order.
#include "cut_short.h"
#include "temp_dir.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kShortTimeoutMs = 300;

TEST(CutShort, TheChildIsKilledJustBeforeTheCall)
{
    TempDir dir;
    const QString a = dir.write("a", "x");
    const QString b = dir.file("b");
    const QString c = dir.file("c");
    const auto work = [&] {
        // Reading, writing and syncing change no name: not counted.
        const int fd = ::open(QFile::encodeName(a).constData(), O_RDWR | O_CLOEXEC);
        ::write(fd, "y", 1);
        ::fsync(fd);
        ::close(fd);
        QFile::rename(a, b);
        QDir().mkdir(dir.file("d"));
        QFile::rename(b, c);
    };
    struct Case {
        int call;
        bool killed;
        QStringList there;
    } cases[] = {{1, true, {"a"}}, {2, true, {"b"}}, {3, true, {"b", "d"}}, {4, false, {"c", "d"}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.call);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        dir.write("a", "x");
        const CutShortRun run = runCutShortAt(k.call, work);
        if (!run.ran)
            GTEST_SKIP() << run.report.toStdString();
        EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
        EXPECT_EQ(run.killed, k.killed);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), k.there);
    }
}

TEST(CutShort, TheCallsThatChangeNamesAndTheSyncsAreTold)
{
    TempDir dir;
    const QString a = dir.write("a", "x");
    const TracedCalls traced = runTracingCalls([&] {
        const int fd = ::open(QFile::encodeName(a).constData(), O_RDWR | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
        QFile::rename(a, dir.file("b"));
        const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(folder);
        ::close(folder);
        QFile::remove(dir.file("b"));
    });
    if (!traced.ran)
        GTEST_SKIP() << traced.report.toStdString();
    EXPECT_TRUE(traced.report.isEmpty()) << traced.report.toStdString();
    // The rename as Qt makes it (without replacing), then the folder synced.
    const QStringList expected = {"fsync " + a, "renameat2 " + dir.file("b"), "fsync " + dir.path(),
                                  "unlink " + dir.file("b")};
    EXPECT_EQ(traced.calls.filter(QRegularExpression("^(fsync|renameat2|link|unlink) ")), expected)
        << traced.calls.join('\n').toStdString();
}

TEST(CutShort, AChildThatHangsIsKilledAtTheDeadline)
{
    const CutShortRun run = runCutShortAt(
        1,
        [] {
            for (;;)
                ::pause();
        },
        kShortTimeoutMs);
    if (!run.ran && run.report == "the child cannot be traced here")
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.report, "no end within 300 ms: the child was killed");
}

} // namespace
