#include "exfat_folder.h"

#include "own_mounts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kImageBytes = qint64(32) << 20;
constexpr int kMountWaitMs = 20000;
constexpr int kEndWaitMs = 10000;
constexpr int kLookEveryMs = 10;
constexpr int kLoopAttempts = 8;
constexpr long kFuseMagic = 0x65735546; // FUSE_SUPER_MAGIC
// How a machine mounts a stick or a share for everyone who logs in.
const char kEveryoneOptions[] = "allow_other,uid=0,umask=000";
// The folder that holds the mount point, when every user must reach it.
constexpr mode_t kReachableByAll = 0711;

QString systemError(const QString &what, int code)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
}

// A tool of the system, also where a normal user's PATH does not look.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

// Gives the loop device `fd` the file `image`, to be let go of once nothing
// holds the device open. False with errno set.
bool configureLoop(int fd, int image)
{
    loop_config config{};
    config.fd = static_cast<__u32>(image);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0)
        return true;
    if (errno != EINVAL && errno != ENOTTY)
        return false;
    // A kernel before LOOP_CONFIGURE.
    if (::ioctl(fd, LOOP_SET_FD, image) != 0)
        return false;
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(fd, LOOP_SET_STATUS64, &info) == 0)
        return true;
    const int code = errno;
    ::ioctl(fd, LOOP_CLR_FD, 0);
    errno = code;
    return false;
}

// A free loop device holding `image`, open: its descriptor, or -1 with
// `why`. Another process may take a free device first: then the next.
int attachLoop(const QString &image, QString &device, QString &why)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        why = systemError(QStringLiteral("no loop devices: /dev/loop-control"), errno);
        return -1;
    }
    const int file = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    int attached = -1;
    why = systemError(QStringLiteral("no free loop device"), EBUSY);
    for (int attempt = 0; file >= 0 && attached < 0 && attempt < kLoopAttempts; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            why = systemError(QStringLiteral("no free loop device"), errno);
            break;
        }
        device = QStringLiteral("/dev/loop%1").arg(number);
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            why = systemError(device, errno);
            break;
        }
        if (configureLoop(fd, file)) {
            attached = fd;
        } else {
            const int code = errno;
            why = systemError(device, code);
            ::close(fd);
            if (code != EBUSY)
                break;
        }
    }
    if (file >= 0)
        ::close(file);
    ::close(control);
    return attached;
}

bool isFuseMount(const QString &path)
{
    struct statfs st;
    return ::statfs(QFile::encodeName(path).constData(), &st) == 0 && st.f_type == kFuseMagic;
}

// Starts a keeper of this process's mounts, which ends once the FUSE daemon
// `daemon` has ended: empty when started, else why not. The daemon must
// never be the last process of the mounts: tearing down a fuseblk mount
// asks its daemon to close and waits for the answer, which a daemon that is
// ending itself never gives; it would stay stuck, and the loop device held,
// until the machine restarts. Once the daemon has ended, its connection is
// cut and the mounts go without asking. The keeper is a session of its own
// and no child of this process: neither a kill of this process's group nor
// one of its children (as CTest's timeout makes) reaches it. It holds no
// descriptor but the daemon's.
QString startKeeper(pid_t daemon)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, daemon, 0));
    if (pidfd < 0)
        return systemError(QStringLiteral("no keeper of the mounts: pidfd_open"), errno);
    const pid_t between = ::fork();
    if (between == 0) {
        ::setsid();
        const pid_t keeper = ::fork();
        if (keeper != 0)
            ::_exit(keeper > 0 ? 0 : 1);
        if (pidfd > 0)
            ::close_range(0, unsigned(pidfd) - 1, 0);
        ::close_range(unsigned(pidfd) + 1, ~0U, 0);
        pollfd ended = {pidfd, POLLIN, 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(pidfd);
    int status = 0;
    if (between < 0)
        return systemError(QStringLiteral("no keeper of the mounts: fork"), forkError);
    while (::waitpid(between, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("no keeper of the mounts: its fork failed");
    return QString();
}

} // namespace

ExfatFolder::ExfatFolder(ExfatUsers users) : m_users(users)
{
    m_why = mount();
}

ExfatFolder::~ExfatFolder()
{
    if (m_daemon <= 0)
        return;
    // The daemon unmounts as it ends. One that ended otherwise (killed, or
    // stuck and killed now) left a dead mount, which goes here; the loop
    // device goes with the mount, its last holder.
    ::kill(m_daemon, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(m_daemon, &status, WNOHANG) == 0) {
        if (clock.elapsed() > kEndWaitMs) {
            ::kill(m_daemon, SIGKILL);
            ::waitpid(m_daemon, &status, 0);
            break;
        }
        QThread::msleep(kLookEveryMs);
    }
    ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

QString ExfatFolder::description() const
{
    const QString where = QStringLiteral("exFAT through FUSE on %1").arg(m_device);
    if (m_users == ExfatUsers::Owner)
        return where;
    return where + QStringLiteral(", mounted for every user (%1)").arg(QLatin1String(kEveryoneOptions));
}

QString ExfatFolder::mount()
{
    if (::geteuid() != 0)
        return QStringLiteral("not run as root");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return systemError(QStringLiteral("/dev/fuse"), errno);
    const QString mkfs = tool(QStringLiteral("mkfs.exfat"));
    const QString fuse = tool(QStringLiteral("mount.exfat-fuse"));
    if (mkfs.isEmpty() || fuse.isEmpty())
        return QStringLiteral("mkfs.exfat (exfatprogs) or mount.exfat-fuse (exfat-fuse) is not installed");

    const QString image = m_dir.file(QStringLiteral("image"));
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(kImageBytes))
            return QStringLiteral("no image file: %1").arg(file.errorString());
    }
    QProcess format;
    format.setProcessChannelMode(QProcess::MergedChannels);
    format.start(mkfs, {image});
    if (!format.waitForFinished(kMountWaitMs) || format.exitStatus() != QProcess::NormalExit || format.exitCode() != 0)
        return QStringLiteral("mkfs.exfat failed: %1").arg(QString::fromLocal8Bit(format.readAll()));

    m_mountPoint = m_dir.file(QStringLiteral("mnt"));
    QDir().mkpath(m_mountPoint);
    if (m_users == ExfatUsers::Everyone && ::chmod(QFile::encodeName(m_dir.path()).constData(), kReachableByAll) != 0)
        return systemError(m_dir.path(), errno);
    QString why;
    const int loop = attachLoop(image, m_device, why);
    if (loop < 0)
        return why;

    // The mount lies in mounts of this process's own, which its daemon and
    // its keeper share: when the test ends however it ends (killed with its
    // daemon, as a CTest timeout does), the keeper, the last of them, takes
    // the mount along once the daemon has ended, and the loop device goes
    // with it.
    const QString ownMounts = enterOwnMounts();
    if (!ownMounts.isEmpty()) {
        ::close(loop);
        return ownMounts;
    }
    // The daemon stays in the foreground (-d, its log in a file), a child of
    // this process that ends with it.
    const QByteArray program = QFile::encodeName(fuse);
    const QByteArray device = QFile::encodeName(m_device);
    const QByteArray point = QFile::encodeName(m_mountPoint);
    const QByteArray logPath = QFile::encodeName(m_dir.file(QStringLiteral("fuse.log")));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(loop);
        return systemError(QStringLiteral("fork"), errno);
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        if (m_users == ExfatUsers::Everyone)
            ::execl(program.constData(), "mount.exfat-fuse", "-d", "-o", kEveryoneOptions, device.constData(),
                    point.constData(), static_cast<char *>(nullptr));
        else
            ::execl(program.constData(), "mount.exfat-fuse", "-d", device.constData(), point.constData(),
                    static_cast<char *>(nullptr));
        ::_exit(127);
    }
    m_daemon = pid;
    int status = 0;
    const QString keeper = startKeeper(pid);
    if (!keeper.isEmpty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        m_daemon = -1;
        ::close(loop);
        return keeper;
    }
    QElapsedTimer clock;
    clock.start();
    while (!isFuseMount(m_mountPoint)) {
        if (::waitpid(pid, &status, WNOHANG) == pid || clock.elapsed() > kMountWaitMs) {
            if (clock.elapsed() > kMountWaitMs) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            m_daemon = -1;
            ::close(loop);
            QFile log(QString::fromLocal8Bit(logPath));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("mount.exfat-fuse did not mount %1: %2")
                .arg(m_device, QString::fromLocal8Bit(log.readAll().right(500)).simplified());
        }
        QThread::msleep(kLookEveryMs);
    }
    // The daemon holds the device now.
    ::close(loop);
    return QString();
}
