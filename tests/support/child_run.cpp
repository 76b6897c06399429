/*
 * Runs a piece of work in a forked child and brings back its text report through a pipe, with a
 * deadline. The child calls `ready` first and then, if that returned no reason, `work`. It sends
 * one marker byte followed by the UTF-8 text, then ends with `_exit`. The parent reads until the
 * child closes the pipe or the deadline passes, kills the child on timeout, reaps it, and turns
 * what arrived into `ChildRun`'s `ran` and `report`.
 */
#include "child_run.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The first byte of the report says whether the work ran ('R') or the child could not get ready
// ('N', followed by its reason).
constexpr char kReported = 'R';
constexpr char kNotReady = 'N';

// Resumes after partial writes and EINTR, but gives up silently on any other error, so the parent
// then receives a shortened report.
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

// The child's side: get ready, run the work, send the report, never return.
[[noreturn]] void childRun(int fd, const std::function<QString()> &ready, const std::function<QString()> &work)
{
    const QString why = ready();
    if (!why.isEmpty()) {
        // A non-empty reason means `work` is never called in this child.
        writeAll(fd, kNotReady + why.toUtf8());
        ::_exit(0);
    }
    // `_exit` keeps the atexit handlers and static destructors copied from the parent from running
    // in the child.
    writeAll(fd, kReported + work().toUtf8());
    ::_exit(0);
}

// The child's report, read until the child closes its end; `timedOut` is set
// when the deadline passes first (or the pipe cannot be waited on).
QByteArray readReport(int fd, int timeoutMs, bool &timedOut)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    for (;;) {
        // The deadline covers the whole read, not each poll: with a 1000 ms timeout and 300 ms
        // gone, poll waits at most 700 ms.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pending = {fd, POLLIN, 0};
        const int polled = ::poll(&pending, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the child closed its end; a read error also ends the report here without
        // marking a timeout.
        if (n <= 0)
            break;
        received.append(buffer, int(n));
    }
    return received;
}

int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

} // namespace

ChildRun runInChild(const std::function<QString()> &ready, const std::function<QString()> &work, int timeoutMs)
{
    ChildRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.report = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        run.ran = true;
        run.report = QStringLiteral("cannot fork: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childRun(fds[1], ready, work);
    }
    ::close(fds[1]);
    bool timedOut = false;
    const QByteArray received = readReport(fds[0], timeoutMs, timedOut);
    ::close(fds[0]);
    // The hung child is killed first, so the blocking `reap` below can return.
    if (timedOut)
        ::kill(pid, SIGKILL);
    const int status = reap(pid);
    // This is false only when the report starts with 'N', so a timed-out child or one that sent no
    // report still counts as having run.
    run.ran = !received.startsWith(kNotReady);
    if (timedOut)
        run.report = QStringLiteral("no report from the child within %1 ms: it was killed").arg(timeoutMs);
    else if (received.startsWith(kReported) || received.startsWith(kNotReady))
        run.report = QString::fromUtf8(received.mid(1));
    else
        run.report = QStringLiteral("the child ended without a report (wait status %1)").arg(status);
    return run;
}
