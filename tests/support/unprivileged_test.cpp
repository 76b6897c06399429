// The runner for work as an ordinary user: the work's report comes back, a
// child that hangs is killed at the deadline, and a fork that fails is
// reported as such.
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kShortTimeoutMs = 300;

TEST(Unprivileged, ReportsComeBackAndAChildThatHangsIsKilled)
{
    struct Case {
        const char *what;
        std::function<QString()> work;
        QString report;
    } cases[] = {
        {"all well", [] { return QString(); }, QString()},
        {"a fault", [] { return QStringLiteral("fault"); }, QStringLiteral("fault")},
        {"hangs",
         []() -> QString {
             for (;;)
                 ::pause();
         },
         QStringLiteral("no report from the child within 300 ms: it was killed")},
    };
    for (const Case &c : cases) {
        const UnprivilegedRun run = runUnprivileged(c.work, kShortTimeoutMs);
        if (!run.ran)
            GTEST_SKIP() << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), c.report.toStdString()) << c.what;
    }
}

// No process may be started by a user at its process limit.
TEST(Unprivileged, AFailedForkIsReportedAsSuch)
{
    const UnprivilegedRun run = runUnprivileged([]() -> QString {
        const rlimit none = {0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            return QStringLiteral("cannot set the process limit");
        return runUnprivileged([] { return QString(); }).report;
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.startsWith("cannot fork: ")) << run.report.toStdString();
}

} // namespace
