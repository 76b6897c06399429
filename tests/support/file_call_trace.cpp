/*
 * Runs work in a child that this process traces with ptrace, stopping it at each system call entry
 * and recording those that can change a file, as a FileCall with a full path. runTraced starts the
 * child through runInChild; the child makes itself traceable and stops, then follow steps it call
 * by call under a Watchdog, and kills it at the entry of its killAt-th file call, so that call
 * never runs. killBeforeEachFileCall repeats runTraced with killAt 1, 2, 3, ... until a run
 * reaches its end, and gives each result to the caller's check.
 */
#include "file_call_trace.h"

#include "child_run.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Work that makes more file calls than this is not killed at each of them.
constexpr int kMostKills = 2000;

// Tells fileCall whether a call's file is found through /proc/<pid>/fd or by reading a path from
// the child's memory.
enum class Target {
    Descriptor, // argument `pathArg` is a descriptor of the file
    Path,       // argument `pathArg` is a path, relative to descriptor `dirArg` (-1: the working folder)
};

// One row of kCalls: argument indexes into the system call's six arguments, as the kernel passes
// them.
struct CallKind {
    long number;
    const char *name;
    Target target;
    int pathArg;
    int dirArg;
    int flagsArg; // -1, or the open flags: counted only when they ask to write
};

// Calls not defined on this architecture are left out by the #ifdefs. creat has no flags argument
// and always writes, so each one counts; openat2 passes its flags in a structure, not an argument,
// so each openat2 counts too. For rename and link, pathArg is the new name, where the file ends
// up.
const CallKind kCalls[] = {
#ifdef SYS_open
    {SYS_open, "open", Target::Path, 0, -1, 1},
#endif
#ifdef SYS_creat
    {SYS_creat, "creat", Target::Path, 0, -1, -1},
#endif
    {SYS_openat, "openat", Target::Path, 1, 0, 2},
#ifdef SYS_openat2
    {SYS_openat2, "openat2", Target::Path, 1, 0, -1},
#endif
    {SYS_write, "write", Target::Descriptor, 0, -1, -1},
    {SYS_pwrite64, "pwrite64", Target::Descriptor, 0, -1, -1},
    {SYS_writev, "writev", Target::Descriptor, 0, -1, -1},
    {SYS_pwritev, "pwritev", Target::Descriptor, 0, -1, -1},
#ifdef SYS_pwritev2
    {SYS_pwritev2, "pwritev2", Target::Descriptor, 0, -1, -1},
#endif
    {SYS_ftruncate, "ftruncate", Target::Descriptor, 0, -1, -1},
    {SYS_truncate, "truncate", Target::Path, 0, -1, -1},
    {SYS_fallocate, "fallocate", Target::Descriptor, 0, -1, -1},
    {SYS_fsync, "fsync", Target::Descriptor, 0, -1, -1},
    {SYS_fdatasync, "fdatasync", Target::Descriptor, 0, -1, -1},
    {SYS_sync_file_range, "sync_file_range", Target::Descriptor, 0, -1, -1},
    {SYS_fchmod, "fchmod", Target::Descriptor, 0, -1, -1},
#ifdef SYS_chmod
    {SYS_chmod, "chmod", Target::Path, 0, -1, -1},
#endif
    {SYS_fchmodat, "fchmodat", Target::Path, 1, 0, -1},
#ifdef SYS_rename
    {SYS_rename, "rename", Target::Path, 1, -1, -1},
#endif
    {SYS_renameat, "renameat", Target::Path, 3, 2, -1},
#ifdef SYS_renameat2
    {SYS_renameat2, "renameat2", Target::Path, 3, 2, -1},
#endif
#ifdef SYS_link
    {SYS_link, "link", Target::Path, 1, -1, -1},
#endif
    {SYS_linkat, "linkat", Target::Path, 3, 2, -1},
#ifdef SYS_symlink
    {SYS_symlink, "symlink", Target::Path, 1, -1, -1},
#endif
    {SYS_symlinkat, "symlinkat", Target::Path, 2, 1, -1},
#ifdef SYS_unlink
    {SYS_unlink, "unlink", Target::Path, 0, -1, -1},
#endif
    {SYS_unlinkat, "unlinkat", Target::Path, 1, 0, -1},
#ifdef SYS_mkdir
    {SYS_mkdir, "mkdir", Target::Path, 0, -1, -1},
#endif
    {SYS_mkdirat, "mkdirat", Target::Path, 1, 0, -1},
#ifdef SYS_rmdir
    {SYS_rmdir, "rmdir", Target::Path, 0, -1, -1},
#endif
};

// readlink does not end the text with a NUL, so its returned length bounds the copy; on failure
// (-1) or an empty link the result is empty.
QString linkOf(const QByteArray &procPath)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(procPath.constData(), text, sizeof text);
    return length > 0 ? QFile::decodeName(QByteArray(text, int(length))) : QString();
}

// What descriptor `fd` of the child names.
QString descriptorPath(pid_t pid, unsigned long long fd)
{
    return linkOf("/proc/" + QByteArray::number(pid) + "/fd/" + QByteArray::number(fd));
}

// The text at `address` in the child.
QByteArray childText(pid_t pid, unsigned long long address)
{
    // PTRACE_PEEKDATA returns the word itself, which may be -1, so errno is cleared first and
    // checked after to tell an unreadable address. A word of 8 bytes holding "/tmp/a\0?" ends the
    // loop at once with "/tmp/a"; a path that reaches PATH_MAX without a NUL stops there.
    QByteArray text;
    while (text.size() < PATH_MAX) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void *>(address + text.size()), nullptr);
        if (errno != 0)
            break;
        const char *bytes = reinterpret_cast<const char *>(&word);
        const void *end = std::memchr(bytes, '\0', sizeof word);
        if (end) {
            text.append(bytes, int(static_cast<const char *>(end) - bytes));
            break;
        }
        text.append(bytes, int(sizeof word));
    }
    return text;
}

// The file call the child is about to make, when it is one.
bool fileCall(pid_t pid, const __ptrace_syscall_info &info, FileCall &call)
{
    for (const CallKind &kind : kCalls) {
        if (info.entry.nr != static_cast<unsigned long long>(kind.number))
            continue;
        const auto arg = [&](int index) { return info.entry.args[index]; };
        // O_RDONLY is 0, so an open that only reads sets none of these bits and is not a file
        // call.
        if (kind.flagsArg >= 0 && (arg(kind.flagsArg) & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) == 0)
            return false;
        call.name = QLatin1String(kind.name);
        if (kind.target == Target::Descriptor) {
            call.path = descriptorPath(pid, arg(kind.pathArg));
            // Pipes, sockets and devices are no files of the work's.
            return call.path.startsWith(QLatin1Char('/')) && !call.path.startsWith(QLatin1String("/dev/"))
                   && !call.path.startsWith(QLatin1String("/proc/"));
        }
        call.path = QFile::decodeName(childText(pid, arg(kind.pathArg)));
        // A relative name is joined to the folder it is relative to: openat(AT_FDCWD, "db/x") in a
        // child whose working folder is /home gives "/home/db/x".
        if (!call.path.startsWith(QLatin1Char('/'))) {
            const int dirFd = kind.dirArg >= 0 ? int(arg(kind.dirArg)) : AT_FDCWD;
            const QString folder = dirFd == AT_FDCWD ? linkOf("/proc/" + QByteArray::number(pid) + "/cwd")
                                                     : descriptorPath(pid, static_cast<unsigned long long>(dirFd));
            call.path = folder + QLatin1Char('/') + call.path;
        }
        return true;
    }
    return false;
}

// Kills the child when it has not ended by the deadline.
class Watchdog
{
public:
    // The thread starts in the initializer, so m_thread is declared last: the mutex, condition and
    // flags it uses exist before it runs.
    Watchdog(pid_t pid, int timeoutMs) : m_thread([this, pid, timeoutMs] { watch(pid, timeoutMs); }) {}
    // Setting m_done under the lock before notifying means the waiting thread cannot miss it; the
    // join keeps the object alive until watch returns.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    void watch(pid_t pid, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // wait_for with a predicate returns false only when the deadline passed with m_done still
        // false; only then is the child killed.
        if (!m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; })) {
            m_fired = true;
            ::kill(pid, SIGKILL);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// __WALL waits for a traced child whatever kind it is; waits cut short by a signal are retried.
// Any other failure leaves status 0, which is not a stop, so follow returns.
int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, __WALL) < 0 && errno == EINTR) {}
    return status;
}

// Follows the stopped child from one system call to the next until it ends,
// killing it before its `killAt`th file call.
void follow(pid_t pid, int killAt, TracedRun &run)
{
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    // TRACESYSGOOD marks system call stops as SIGTRAP|0x80, apart from a real SIGTRAP; EXITKILL
    // kills the child if this process ends.
    long signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(signal)) != 0)
            return;
        signal = 0;
        const int status = waitFor(pid);
        if (!WIFSTOPPED(status))
            return;
        const int stop = WSTOPSIG(status);
        // A stop for a signal is not a system call: the signal is handed back on the next
        // PTRACE_SYSCALL, except SIGSTOP, which would stop the child again.
        if (stop != (SIGTRAP | 0x80)) {
            // A signal for the child goes on to it; a stop request does not.
            signal = stop == SIGSTOP ? 0 : stop;
            continue;
        }
        __ptrace_syscall_info info;
        FileCall call;
        // Each call stops twice, at entry and at exit; only entries are looked at, so each call is
        // counted once.
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info) <= 0
            || info.op != PTRACE_SYSCALL_INFO_ENTRY || !fileCall(pid, info, call))
            continue;
        run.calls << call;
        // With killAt 0 the count, at least 1 here, never matches, and the child runs to its end.
        if (run.calls.size() == killAt) {
            ::kill(pid, SIGKILL);
            run.killed = true;
            // Stops still pending are drained until the wait reports the child's death.
            while (WIFSTOPPED(waitFor(pid))) {}
            return;
        }
    }
}

} // namespace

TracedRun runTraced(const std::function<QString()> &ready, const std::function<QString()> &work, int killAt)
{
    TracedRun run;
    bool timedOut = false;
    // The child waits, stopped, for this process to trace it.
    const auto readyToBeTraced = [&ready]() -> QString {
        const QString why = ready();
        if (!why.isEmpty())
            return why;
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            return QStringLiteral("cannot be traced: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::raise(SIGSTOP);
        return QString();
    };
    const auto trace = [&](pid_t pid) {
        if (!WIFSTOPPED(waitFor(pid)))
            return; // not ready: its report says why
        const Watchdog watchdog(pid, kChildTimeoutMs);
        follow(pid, killAt, run);
        timedOut = watchdog.fired();
    };
    const ChildRun child = runInChild(readyToBeTraced, work, kChildTimeoutMs, trace);
    run.traced = child.ran;
    // A killed run keeps an empty report; a timeout replaces the child's report with why it ended.
    if (!child.ran || !run.killed)
        run.report =
            timedOut ? QStringLiteral("no end within %1 ms: the child was killed").arg(kChildTimeoutMs) : child.report;
    return run;
}

QString killBeforeEachFileCall(const std::function<QString()> &ready, const std::function<void()> &setUp,
                               const std::function<QString()> &work,
                               const std::function<QString(const FileCall *killedAt)> &check, bool &traced)
{
    traced = true;
    QStringList faults;
    // A work of three file calls runs four times: killed before calls 1, 2 and 3, then with killAt
    // 4 it ends by itself, check gets null, and the loop returns.
    for (int killAt = 1; killAt <= kMostKills; ++killAt) {
        setUp();
        const TracedRun run = runTraced(ready, work, killAt);
        if (!run.traced) {
            traced = false;
            return run.report;
        }
        // The last recorded call is the one the child was killed at, never made.
        const FileCall *at = run.killed ? &run.calls.back() : nullptr;
        const QString fault = check(at);
        if (!fault.isEmpty())
            faults << (at ? QStringLiteral("killed before file call %1 (%2 %3): %4")
                                .arg(killAt)
                                .arg(at->name, at->path, fault)
                          : QStringLiteral("after the whole run: %1").arg(fault));
        if (!run.killed) {
            if (!run.report.isEmpty())
                faults << QStringLiteral("the whole run: %1").arg(run.report);
            return faults.join(QLatin1Char('\n'));
        }
    }
    faults << QStringLiteral("the work makes more than %1 file calls").arg(kMostKills);
    return faults.join(QLatin1Char('\n'));
}
