// The place mounted for every user: the work runs there as a user who is not
// its owner, finds names in any letter case, writes, renames and removes,
// and has every change of a mode refused, on exFAT and on the stand-in.
#include "folding_place.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs in a place mounted for every user and checks case-insensitive lookup, writing, renaming and
// removal, with both chmod and fchmod refused with EPERM.
TEST(FoldingPlace, ForEveryUserTheWorkIsNoOwnerAndMayChangeNoMode)
{
    const FoldingPlace place(PlaceUsers::Everyone);
    // Where such a place cannot be had, the test is skipped with the reason.
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    const QString folder = place.root() + "/DB";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // Made before the run under a mixed-case name, so that the work finds a file it did not
        // create.
        QFile made(folder + "/Salle1.pem");
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("x");
    }
    TempDir out;
    // The report folder is handed over because the work no longer runs as the tester and must
    // still write its report there.
    ASSERT_TRUE(giveToUnprivileged(out.path()));
    const QByteArray report = QFile::encodeName(out.file("report"));
    const QByteArray native = QFile::encodeName(folder);
    // Taken in the tester, before the run, so the work can compare its own uid against the
    // tester's.
    const uid_t tester = ::geteuid();
    const CallKill run = place.run(
        [&] {
            QByteArray told;
            // Opened under an upper-case spelling of the name made as "Salle1.pem", so only a
            // place that folds letter case finds it.
            const int fd = ::open((native + "/SALLE1.pem").constData(), O_WRONLY | O_APPEND);
            if (::geteuid() == 0 && tester == 0)
                told += "still root;";
            if (fd < 0 || ::write(fd, "y", 1) != 1)
                told += "not written in another spelling;";
            // errno is read only when fchmod fails. A refusal for any reason other than EPERM
            // counts as a fault.
            if (fd >= 0 && (::fchmod(fd, 0600) == 0 || errno != EPERM))
                told += "fchmod not refused;";
            if (::chmod((native + "/Salle1.pem").constData(), 0600) == 0 || errno != EPERM)
                told += "chmod not refused;";
            if (fd >= 0)
                ::close(fd);
            // Rename and unlink together leave the folder empty, which the last check relies on.
            if (::rename((native + "/Salle1.pem").constData(), (native + "/Salle9.pem").constData()) != 0
                || ::unlink((native + "/Salle9.pem").constData()) != 0)
                told += "not renamed and removed;";
            const int out = ::open(report.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Writes "ok" (std::max gives 2 bytes) when nothing went wrong, and otherwise the
            // whole list of faults. If the report cannot be written, the child exits with status
            // 1.
            if (out < 0 || ::write(out, told.isEmpty() ? "ok" : told.constData(), size_t(std::max(2, told.size()))) < 0)
                ::_exit(1);
            ::close(out);
        },
        folder);
    ASSERT_EQ(run, CallKill::Finished);
    QFile told(QFile::decodeName(report));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    EXPECT_EQ(told.readAll().toStdString(), "ok");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
}

} // namespace
