// The runner for work with mounts of its own: what the work mounts, and
// what it writes there, no one outside the child ever sees.
#include "own_mounts.h"
#include "temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(OwnMounts, WhatTheWorkMountsGoesWithTheChild)
{
    TempDir dir;
    const QString mountPoint = QFileInfo(dir.write("m/under", "under")).path();
    const ChildRun run = runWithOwnMounts([&]() -> QString {
        const QString mounted = mountTmpfs(mountPoint);
        if (!mounted.isEmpty())
            return mounted;
        dir.write("m/on_tmpfs", "x");
        return QFileInfo::exists(mountPoint + "/under") ? QStringLiteral("not mounted") : QString();
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
    EXPECT_TRUE(QFileInfo::exists(mountPoint + "/under"));
    EXPECT_FALSE(QFileInfo::exists(mountPoint + "/on_tmpfs"));
}

} // namespace
