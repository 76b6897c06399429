// The desktop of the window tests: a job there runs none of the system's GL
// stack, so that no driver's own allocations, which some never free, end a
// sanitized job with a leak report on one machine and not on another.
#include "desktop_job.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// A GL driver of the system, or the integration of the X platform that
// loads one: GLVND's vendor libraries (Mesa's, NVIDIA's), the DRI and
// Gallium drivers behind them.
bool isGlDriver(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return path.contains("/xcbglintegrations/") || name.startsWith("libGLX_") || name.startsWith("libEGL_")
           || name.contains("_dri.so") || name.startsWith("libgallium") || name.startsWith("libnvidia-");
}

} // namespace

TEST(TestDesktop, AJobLoadsNoGlDriver)
{
    Desktop desktop;
    START_DESKTOP(desktop);
    Home home;
    Job job(desktop, home);
    ASSERT_FALSE(job.window().id.isEmpty());

    QFile maps(QString("/proc/%1/maps").arg(job.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly)) << maps.errorString().toStdString();
    QSet<QString> drivers;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        if (path >= 0 && isGlDriver(QString::fromUtf8(line.mid(path))))
            drivers.insert(QString::fromUtf8(line.mid(path)));
    }
    EXPECT_TRUE(drivers.isEmpty()) << QStringList(drivers.values()).join(", ").toStdString();
    EXPECT_EQ(job.ok(), 0);
}
