// Programs the editor starts detached.
#include "app/platform/detached_program.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <csignal>

namespace {

constexpr int kStartTimeoutMs = 20000;

// A program started detached gets SIGXFSZ at its default, though the editor
// ignores it, and the editor's own disposition is put back; the program is
// given its arguments as they are, without a shell.
TEST(DetachedProgram, AStartedProgramGetsTheFileSizeSignalAtItsDefault)
{
    TempDir dir;
    const QString status = dir.file("status of 'the program'");
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    struct sigaction before;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignored, &before), 0);
    // The program notes the signals it ignores, and gives the whole note its
    // name once written.
    const bool started = startDetachedProgram(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("grep SigIgn /proc/self/status >\"$1.part\" && mv \"$1.part\" \"$1\""),
         QStringLiteral("sh"), status});
    struct sigaction now;
    const bool read = ::sigaction(SIGXFSZ, nullptr, &now) == 0;
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(read);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the editor's own disposition is put back";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(status); }, kStartTimeoutMs));
    QFile note(status);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QByteArray line = note.readAll().trimmed();
    ASSERT_TRUE(line.startsWith("SigIgn:")) << line.toStdString();
    bool ok = false;
    const qulonglong ignoredMask = line.mid(7).trimmed().toULongLong(&ok, 16);
    ASSERT_TRUE(ok) << line.toStdString();
    EXPECT_EQ(ignoredMask & (1ULL << (SIGXFSZ - 1)), 0u) << line.toStdString();
}

} // namespace
