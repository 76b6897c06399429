#include "unprivileged.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr char kReported = 'R';
constexpr char kNotDropped = 'N';

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// The child's side: drop root, run the work, send the report, never return.
[[noreturn]] void childRun(int fd, const std::function<QString()> &work)
{
    if (::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0) {
            const QByteArray reason = QByteArray("cannot drop root privileges: ") + QByteArray(std::strerror(errno));
            writeAll(fd, kNotDropped + reason);
            ::_exit(0);
        }
        // Changed credentials make the process undumpable, which hides
        // /proc/self from it (the sanitizers read it).
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    writeAll(fd, kReported + work().toUtf8());
    ::_exit(0);
}

} // namespace

UnprivilegedRun runUnprivileged(const std::function<QString()> &work)
{
    UnprivilegedRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.report = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        childRun(fds[1], work);
    }
    ::close(fds[1]);
    QByteArray received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(buffer, int(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    run.ran = !received.startsWith(kNotDropped);
    if (received.startsWith(kReported) || received.startsWith(kNotDropped))
        run.report = QString::fromUtf8(received.mid(1));
    else
        run.report = QStringLiteral("the child ended without a report (wait status %1)").arg(status);
    return run;
}

bool giveToUnprivileged(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    bool ok = ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && ok;
    return ok;
}
