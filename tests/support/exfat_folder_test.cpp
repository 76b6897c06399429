// The exFAT folder that the database tests put a database on: what makes it
// the folder of a USB stick is there (letter case ignored, an inode number
// for each spelling, no links of either kind), and it goes with its object,
// and with the test however the test or its FUSE daemon ends: no mount and
// no loop device stay behind.
#include "exfat_folder.h"
#include "unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(ExfatFolder, IgnoresCaseGivesEachSpellingItsInodeAndHasNoLinks)
{
    QString mountPoint;
    {
        ExfatFolder exfat;
        if (!exfat.made())
            GTEST_SKIP() << "no exFAT folder here: " << exfat.why().toStdString();
        mountPoint = exfat.path();
        const QString file = exfat.path() + "/Salle1.pem";
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("x");
        }
        EXPECT_EQ(QDir(exfat.path()).entryList(QDir::Files), QStringList("Salle1.pem"));
        ASSERT_NE(inodeOf(exfat.path() + "/SALLE1.pem"), ino_t(0));
        EXPECT_NE(inodeOf(exfat.path() + "/SALLE1.pem"), inodeOf(file));
        errno = 0;
        EXPECT_NE(::link(QFile::encodeName(file).constData(), QFile::encodeName(exfat.path() + "/b.pem").constData()),
                  0);
        EXPECT_NE(::symlink("Salle1.pem", QFile::encodeName(exfat.path() + "/c.pem").constData()), 0);
        EXPECT_EQ(QDir(exfat.path()).entryList(QDir::Files), QStringList("Salle1.pem"));
    }
    // Gone with its object: the folder is the empty mount point again, or
    // gone with its temporary folder.
    struct statfs st;
    EXPECT_TRUE(::statfs(QFile::encodeName(mountPoint).constData(), &st) != 0 || st.f_type != 0x65735546);
}

// Mounted for every user, the folder is a stick as a machine mounts it for
// all who log in: whoever makes a file, it shows as rwxrwxrwx and belongs to
// root; another user writes, renames and removes there, but may change no
// mode.
TEST(ExfatFolder, MountedForEveryUserFixesOwnerAndModes)
{
    ExfatFolder exfat(ExfatUsers::Everyone);
    if (!exfat.made())
        GTEST_SKIP() << "no exFAT folder here: " << exfat.why().toStdString();
    EXPECT_NE(exfat.description().indexOf("allow_other,uid=0,umask=000"), -1) << exfat.description().toStdString();
    const QByteArray rootMade = QFile::encodeName(exfat.path() + "/Salle1.pem");
    {
        QFile out(QFile::decodeName(rootMade));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    const QByteArray folder = QFile::encodeName(exfat.path());
    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        if (::geteuid() == 0)
            return QStringLiteral("still root");
        const QByteArray made = folder + "/made.pem";
        const int fd = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::write(fd, "y", 1) != 1)
            return QStringLiteral("no new file");
        const bool modeRefused = ::fchmod(fd, 0644) != 0 && errno == EPERM;
        ::close(fd);
        struct stat st;
        if (::stat(made.constData(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 07777) != 0777)
            return QStringLiteral("the new file is not root's with rwxrwxrwx");
        if (!modeRefused || ::chmod(rootMade.constData(), 0600) == 0)
            return QStringLiteral("a mode was changed");
        if (::rename(rootMade.constData(), (folder + "/Salle9.pem").constData()) != 0
            || ::unlink((folder + "/Salle9.pem").constData()) != 0)
            return QStringLiteral("root's file was not renamed and removed");
        return QString();
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

// The loop device `device` still holds a file of the folder `folder`.
bool loopHoldsFileOf(const QString &device, const QString &folder)
{
    QFile backing("/sys/block/" + QFileInfo(device).fileName() + "/loop/backing_file");
    return backing.open(QIODevice::ReadOnly) && backing.readAll().startsWith(QFile::encodeName(folder + "/"));
}

// This process sees a mount at `path`.
bool mountedAt(const QString &path)
{
    QFile mounts("/proc/self/mountinfo");
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        if (line.split(' ').value(4) == QFile::encodeName(path))
            return true;
    }
    return false;
}

// Waits until `done` holds, for at most 20 s: false when it never did.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The process `pid` has ended within 20 s; it need not be a child.
bool endsInTime(pid_t pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ESRCH;
    pollfd ended = {pidfd, POLLIN, 0};
    const bool done = ::poll(&ended, 1, 20000) == 1;
    ::close(pidfd);
    return done;
}

// How a test with its exFAT folder mounted is killed (-9).
enum class Killed {
    Alone,         // its FUSE daemon then ends by itself
    WithItsDaemon, // as a CTest timeout kills a test and its children
    DaemonLast,    // the daemon stopped, the test killed, then the daemon
};

// However the test and its FUSE daemon are killed, in whichever order they
// end, the mount and the loop device go, and no process is left stuck.
TEST(ExfatFolder, GoesWithATestKilledWithOrWithoutItsDaemon)
{
    for (const Killed how : {Killed::Alone, Killed::WithItsDaemon, Killed::DaemonLast}) {
        SCOPED_TRACE(how == Killed::Alone ? "alone" : how == Killed::WithItsDaemon ? "with its daemon" : "daemon last");
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t test = ::fork();
        ASSERT_GE(test, 0);
        if (test == 0) {
            // A group of its own, which its daemon joins.
            ::close(fds[0]);
            ::setpgid(0, 0);
            ExfatFolder exfat;
            QFile file(exfat.path() + "/Salle1.pem");
            const bool written = exfat.made() && file.open(QIODevice::WriteOnly) && file.write("x") == 1;
            file.close();
            const QByteArray report = written
                                          ? QFile::encodeName(exfat.description().section(' ', -1) + "\n" + exfat.path()
                                                              + "\n" + QString::number(exfat.daemon()) + "\n")
                                          : ("no\n" + exfat.why().toUtf8() + "\n");
            if (::write(fds[1], report.constData(), size_t(report.size())) != report.size())
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        QByteArray report;
        char buffer[512];
        pollfd pending = {fds[0], POLLIN, 0};
        while (!report.startsWith("no\n") && report.count('\n') < 3 && ::poll(&pending, 1, 30000) > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            report.append(buffer, int(n));
        }
        ::close(fds[0]);
        const QList<QByteArray> lines = report.split('\n');
        const pid_t daemon = lines.value(2).toInt();
        if (how == Killed::DaemonLast && daemon > 0)
            ::kill(daemon, SIGSTOP);
        ::kill(how == Killed::WithItsDaemon ? -test : test, SIGKILL);
        ::waitpid(test, nullptr, 0);
        if (how == Killed::DaemonLast && daemon > 0)
            ::kill(daemon, SIGKILL);
        if (lines.value(0) == "no")
            GTEST_SKIP() << "no exFAT folder here: " << lines.value(1).toStdString();
        ASSERT_EQ(lines.size(), 4) << report.toStdString();
        const QString device = QFile::decodeName(lines.at(0));
        const QString mountPoint = QFile::decodeName(lines.at(1));
        const QString folder = QFileInfo(mountPoint).path();
        EXPECT_TRUE(endsInTime(daemon)) << "the FUSE daemon is stuck: " << daemon;
        EXPECT_TRUE(waitFor([&] { return !loopHoldsFileOf(device, folder); })) << device.toStdString();
        EXPECT_FALSE(mountedAt(mountPoint)) << mountPoint.toStdString();
        // What the killed test could not remove.
        if (!mountedAt(mountPoint))
            QDir(folder).removeRecursively();
    }
}

// A daemon that ends without unmounting (killed -9) leaves the object a dead
// mount: it goes with the object at once, and the loop device with it.
TEST(ExfatFolder, GoesWithItsObjectWhenItsDaemonWasKilled)
{
    QString device;
    QString mountPoint;
    {
        ExfatFolder exfat;
        if (!exfat.made())
            GTEST_SKIP() << "no exFAT folder here: " << exfat.why().toStdString();
        device = exfat.description().section(' ', -1);
        mountPoint = exfat.path();
        ASSERT_EQ(::kill(exfat.daemon(), SIGKILL), 0);
    }
    EXPECT_FALSE(mountedAt(mountPoint)) << mountPoint.toStdString();
    EXPECT_TRUE(waitFor([&] { return !loopHoldsFileOf(device, QFileInfo(mountPoint).path()); }))
        << device.toStdString();
}

} // namespace
