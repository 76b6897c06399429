#include "cut_short.h"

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
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace {

// The child's exit status when it cannot be traced.
constexpr int kNotTraced = 3;
constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

// True when the call about to be made changes a name in the file system.
bool changesName(const __ptrace_syscall_info &info)
{
    const auto nr = long(info.seccomp.nr);
    const auto creates = [](unsigned long long flags) { return (flags & O_CREAT) != 0; };
    switch (nr) {
#ifdef SYS_open
    case SYS_open: return creates(info.seccomp.args[1]);
#endif
    case SYS_openat: return creates(info.seccomp.args[2]);
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_mkdir
    case SYS_mkdir:
#endif
#ifdef SYS_rmdir
    case SYS_rmdir:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
#ifdef SYS_symlink
    case SYS_symlink:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_mknod
    case SYS_mknod:
#endif
    case SYS_mkdirat:
    case SYS_linkat:
    case SYS_symlinkat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat:
    case SYS_mknodat: return true;
    default: return false;
    }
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

// The calls that may change a name: only they stop the child for a look.
const long kWatched[] = {
#ifdef SYS_open
    SYS_open,
#endif
#ifdef SYS_creat
    SYS_creat,
#endif
#ifdef SYS_mkdir
    SYS_mkdir,
#endif
#ifdef SYS_rmdir
    SYS_rmdir,
#endif
#ifdef SYS_link
    SYS_link,
#endif
#ifdef SYS_symlink
    SYS_symlink,
#endif
#ifdef SYS_rename
    SYS_rename,
#endif
#ifdef SYS_unlink
    SYS_unlink,
#endif
#ifdef SYS_mknod
    SYS_mknod,
#endif
    SYS_openat,  SYS_mkdirat, SYS_linkat, SYS_symlinkat, SYS_renameat, SYS_renameat2, SYS_unlinkat, SYS_mknodat,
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
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(kWatched[i]), static_cast<__u8>(count - i), 0));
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

} // namespace

CutShortRun runCutShortAt(int call, const std::function<void()> &work, int timeoutMs)
{
    CutShortRun run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.report = QStringLiteral("cannot fork: %1").arg(errorText());
        return run;
    }
    if (pid == 0)
        childRun(work);

    const Deadline deadline(timeoutMs);
    int status = 0;
    int seen = 0;
    bool started = false;
    bool killed = false;
    for (;;) {
        if (::waitpid(pid, &status, __WALL) < 0) {
            if (errno == EINTR && !deadline.passed())
                continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, __WALL);
            run.ran = true;
            run.report = errno == EINTR ? QStringLiteral("no end within %1 ms: the child was killed").arg(timeoutMs)
                                        : QStringLiteral("cannot wait for the child: %1").arg(errorText());
            return run;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (!started) {
            // The child's own stop before the work: trace its system calls.
            started = true;
            if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL) != 0) {
                run.report = QStringLiteral("cannot trace the child: %1").arg(errorText());
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, __WALL);
                return run;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        const int stop = WSTOPSIG(status);
        if (stop == SIGTRAP && (status >> 16) == PTRACE_EVENT_SECCOMP) {
            __ptrace_syscall_info info = {};
            const long size = ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
            if (size > 0 && info.op == PTRACE_SYSCALL_INFO_SECCOMP && changesName(info) && ++seen == call) {
                ::kill(pid, SIGKILL);
                killed = true;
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
        run.report = QStringLiteral("the child cannot be traced here");
        return run;
    }
    run.ran = true;
    run.killed = killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.report = QStringLiteral("the child ended by itself before call %1 (wait status %2)").arg(call).arg(status);
    return run;
}
