#include "cut_short.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstddef>
#include <vector>

namespace {

// The child's exit status when it cannot be traced.
constexpr int kNotTraced = 3;
constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

// A call the tracer looks at: which of its arguments is the path it names
// (the new name of a rename or link), which holds the flags of an open (-1:
// none), and whether it syncs a file (its first argument is a descriptor).
struct Watched {
    long nr;
    const char *name;
    int pathArg;
    int flagsArg;
    bool sync;
};

const Watched kWatched[] = {
#ifdef SYS_open
    {SYS_open, "open", 0, 1, false},
#endif
#ifdef SYS_creat
    {SYS_creat, "creat", 0, -1, false},
#endif
#ifdef SYS_mkdir
    {SYS_mkdir, "mkdir", 0, -1, false},
#endif
#ifdef SYS_rmdir
    {SYS_rmdir, "rmdir", 0, -1, false},
#endif
#ifdef SYS_link
    {SYS_link, "link", 1, -1, false},
#endif
#ifdef SYS_symlink
    {SYS_symlink, "symlink", 1, -1, false},
#endif
#ifdef SYS_rename
    {SYS_rename, "rename", 1, -1, false},
#endif
#ifdef SYS_unlink
    {SYS_unlink, "unlink", 0, -1, false},
#endif
#ifdef SYS_mknod
    {SYS_mknod, "mknod", 0, -1, false},
#endif
    {SYS_openat, "openat", 1, 2, false},      {SYS_mkdirat, "mkdirat", 1, -1, false},
    {SYS_linkat, "linkat", 3, -1, false},     {SYS_symlinkat, "symlinkat", 2, -1, false},
    {SYS_renameat, "renameat", 3, -1, false}, {SYS_renameat2, "renameat2", 3, -1, false},
    {SYS_unlinkat, "unlinkat", 1, -1, false}, {SYS_mknodat, "mknodat", 1, -1, false},
    {SYS_fsync, "fsync", -1, -1, true},       {SYS_fdatasync, "fdatasync", -1, -1, true},
};

const Watched *watched(long nr)
{
    for (const Watched &w : kWatched) {
        if (w.nr == nr)
            return &w;
    }
    return nullptr;
}

// True when the call changes a name in the file system.
bool changesName(const Watched &call, const uint64_t *args)
{
    return !call.sync && (call.flagsArg < 0 || (args[call.flagsArg] & O_CREAT) != 0);
}

// A text the stopped child holds at `address`, up to its terminating zero.
QString childText(pid_t pid, uint64_t address)
{
    QByteArray text;
    char chunk[256];
    while (text.size() < PATH_MAX) {
        iovec local = {chunk, sizeof chunk};
        iovec remote = {reinterpret_cast<void *>(address + text.size()), sizeof chunk};
        const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (n <= 0)
            break;
        const char *end = static_cast<const char *>(std::memchr(chunk, 0, size_t(n)));
        text.append(chunk, end != nullptr ? int(end - chunk) : int(n));
        if (end != nullptr)
            break;
    }
    return QFile::decodeName(text);
}

// The call as runTracingCalls tells it.
QString describe(pid_t pid, const Watched &call, const uint64_t *args)
{
    QString path;
    if (call.sync) {
        const QString fd = QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(args[0]);
        path = QFileInfo(fd).symLinkTarget();
    } else {
        path = childText(pid, args[call.pathArg]);
    }
    return QLatin1String(call.name) + QLatin1Char(' ') + path;
}

void wakeUp(int) {}

// Interrupts a blocking wait once `timeoutMs` have passed; everything comes
// back as it was when it goes.
class Deadline
{
public:
    explicit Deadline(int timeoutMs)
    {
        struct sigaction wake = {};
        wake.sa_handler = wakeUp; // no SA_RESTART: the wait returns EINTR
        sigemptyset(&wake.sa_mask);
        ::sigaction(SIGALRM, &wake, &m_oldAction);
        struct itimerval timer = {};
        timer.it_value.tv_sec = timeoutMs / kMsPerSecond;
        timer.it_value.tv_usec = (timeoutMs % kMsPerSecond) * kUsPerMs;
        ::setitimer(ITIMER_REAL, &timer, &m_oldTimer);
    }
    ~Deadline()
    {
        ::setitimer(ITIMER_REAL, &m_oldTimer, nullptr);
        ::sigaction(SIGALRM, &m_oldAction, nullptr);
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    bool passed() const
    {
        struct itimerval left = {};
        ::getitimer(ITIMER_REAL, &left);
        return left.it_value.tv_sec == 0 && left.it_value.tv_usec == 0;
    }

private:
    struct sigaction m_oldAction = {};
    struct itimerval m_oldTimer = {};
};

// Hands the watched calls to the tracer (every other call runs untraced).
bool watchCalls()
{
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const auto count = sizeof kWatched / sizeof kWatched[0];
    for (size_t i = 0; i < count; ++i) {
        // Equal: jump to the trace return that follows all the tests.
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(kWatched[i].nr), static_cast<__u8>(count - i), 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

[[noreturn]] void childRun(const std::function<void()> &work)
{
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || !watchCalls())
        ::_exit(kNotTraced);
    ::raise(SIGSTOP);
    work();
    ::_exit(0);
}

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// How a traced run ended.
struct TraceEnd {
    bool ran = false;
    bool killed = false; // by `onCall`
    int status = 0;
    QString report;
};

// Runs `work` in a traced child; `onCall` sees each watched call as it is
// about to be made and kills the child there by returning true.
TraceEnd trace(const std::function<void()> &work, int timeoutMs,
               const std::function<bool(pid_t, const Watched &, const uint64_t *)> &onCall)
{
    TraceEnd end;
    const pid_t pid = ::fork();
    if (pid < 0) {
        end.report = QStringLiteral("cannot fork: %1").arg(errorText());
        return end;
    }
    if (pid == 0)
        childRun(work);

    const Deadline deadline(timeoutMs);
    int &status = end.status;
    bool started = false;
    for (;;) {
        if (::waitpid(pid, &status, __WALL) < 0) {
            if (errno == EINTR && !deadline.passed())
                continue;
            const bool late = errno == EINTR;
            const QString why = errorText();
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, __WALL);
            end.ran = true;
            end.report = late ? QStringLiteral("no end within %1 ms: the child was killed").arg(timeoutMs)
                              : QStringLiteral("cannot wait for the child: %1").arg(why);
            return end;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!started) {
            // The child's own stop before the work: trace its system calls.
            started = true;
            if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL) != 0) {
                end.report = QStringLiteral("cannot trace the child: %1").arg(errorText());
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, __WALL);
                return end;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        const int stop = WSTOPSIG(status);
        if (stop == SIGTRAP && (status >> 16) == PTRACE_EVENT_SECCOMP) {
            __ptrace_syscall_info info = {};
            const long size = ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
            const Watched *call =
                size > 0 && info.op == PTRACE_SYSCALL_INFO_SECCOMP ? watched(long(info.seccomp.nr)) : nullptr;
            if (call != nullptr && onCall(pid, *call, info.seccomp.args)) {
                ::kill(pid, SIGKILL);
                end.killed = true;
                continue;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        // A signal on its way to the child (or another event stop) goes on
        // as it was.
        const bool event = (status >> 16) != 0;
        ::ptrace(PTRACE_CONT, pid, nullptr, event ? nullptr : reinterpret_cast<void *>(long(stop)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotTraced && !started) {
        end.report = QStringLiteral("the child cannot be traced here");
        return end;
    }
    end.ran = true;
    return end;
}

bool endedWell(const TraceEnd &end)
{
    return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

} // namespace

CutShortRun runCutShortAt(int call, const std::function<void()> &work, int timeoutMs)
{
    int seen = 0;
    const TraceEnd end = trace(work, timeoutMs, [&](pid_t, const Watched &watchedCall, const uint64_t *args) {
        return changesName(watchedCall, args) && ++seen == call;
    });
    CutShortRun run;
    run.ran = end.ran;
    run.report = end.report;
    if (!end.ran || !end.report.isEmpty())
        return run;
    run.killed = end.killed && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL;
    if (!end.killed && !endedWell(end))
        run.report =
            QStringLiteral("the child ended by itself before call %1 (wait status %2)").arg(call).arg(end.status);
    return run;
}

TracedCalls runTracingCalls(const std::function<void()> &work, int timeoutMs)
{
    TracedCalls traced;
    const TraceEnd end = trace(work, timeoutMs, [&](pid_t pid, const Watched &call, const uint64_t *args) {
        if (call.sync || changesName(call, args))
            traced.calls << describe(pid, call, args);
        return false;
    });
    traced.ran = end.ran;
    traced.report = end.report;
    if (end.ran && end.report.isEmpty() && !endedWell(end))
        traced.report = QStringLiteral("the child did not end well (wait status %1)").arg(end.status);
    return traced;
}
