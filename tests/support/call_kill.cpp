#include "call_kill.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// What becomes of a matching call the child enters: it runs, the child is
// killed there, or the call fails without running.
enum class Action { Run, Kill, Fail };

// Told of each matching call as the child enters it (the child, the call,
// and how many matching calls were entered so far).
using AtCall = std::function<Action(pid_t pid, const __ptrace_syscall_info &info, int nth)>;

bool contains(const std::vector<long> &calls, long call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

#if defined(__x86_64__)
constexpr bool kCanFail = true;

// The call the child stopped at entering is not made.
bool skipCall(pid_t pid)
{
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0)
        return false;
    regs.orig_rax = static_cast<unsigned long long>(-1);
    return ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}

// The call the child stopped at leaving returns `value`.
bool setResult(pid_t pid, long value)
{
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0)
        return false;
    regs.rax = static_cast<unsigned long long>(value);
    return ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}
#else
constexpr bool kCanFail = false;

bool skipCall(pid_t)
{
    return false;
}

bool setResult(pid_t, long)
{
    return false;
}
#endif

// Runs the work traced. Returns how it ended; `seen` receives the matching
// calls made. A call made to fail returns -`failWith`; so does every call of
// `failing` the work makes (the system does not offer it).
CallKill trace(const std::function<void()> &work, const std::vector<long> &calls, const AtCall &atCall,
               std::vector<long> *seen, int failWith = 0, const std::vector<long> &failing = {})
{
    seen->clear();
    if (!failing.empty() && !kCanFail)
        return CallKill::Failed;
    const pid_t pid = ::fork();
    if (pid < 0)
        return CallKill::Failed;
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(127);
        ::raise(SIGSTOP);
        try {
            work();
        } catch (...) {
            ::_exit(126);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return CallKill::Failed;
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void *>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int pendingSignal = 0;
    bool skipped = false;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(pendingSignal))) != 0)
            break;
        pendingSignal = 0;
        if (::waitpid(pid, &status, 0) != pid)
            break;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? CallKill::Failed : CallKill::Finished;
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pendingSignal = WSTOPSIG(status);
            continue;
        }
        if (skipped) {
            // The stop as the skipped call leaves: it returns the error.
            skipped = false;
            if (!setResult(pid, -static_cast<long>(failWith)))
                break;
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info) <= 0
            || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const long call = static_cast<long>(info.entry.nr);
        Action action = Action::Run;
        if (contains(calls, call)) {
            seen->push_back(call);
            action = atCall(pid, info, static_cast<int>(seen->size()));
        }
        if (action == Action::Run && contains(failing, call))
            action = Action::Fail;
        if (action == Action::Kill) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return CallKill::Killed;
        }
        if (action == Action::Fail) {
            if (!skipCall(pid))
                break;
            skipped = true;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return CallKill::Failed;
}

} // namespace

CallKill runKilledAtCall(const std::function<void()> &work, const std::vector<long> &calls, int nth,
                         const FailingCalls &failing)
{
    std::vector<long> seen;
    return trace(
        work, calls,
        [nth](pid_t, const __ptrace_syscall_info &, int entered) {
            return entered == nth ? Action::Kill : Action::Run;
        },
        &seen, failing.error, failing.calls);
}

CallKill runStoppedAtCalls(const std::function<void()> &work, const std::vector<long> &calls,
                           const std::function<void(long call, int nth)> &whileStopped)
{
    std::vector<long> seen;
    return trace(
        work, calls,
        [&whileStopped](pid_t, const __ptrace_syscall_info &info, int entered) {
            whileStopped(static_cast<long>(info.entry.nr), entered);
            return Action::Run;
        },
        &seen);
}

std::vector<long> callsMade(const std::function<void()> &work, const std::vector<long> &calls,
                            const FailingCalls &failing)
{
    std::vector<long> seen;
    if (trace(
            work, calls, [](pid_t, const __ptrace_syscall_info &, int) { return Action::Run; }, &seen, failing.error,
            failing.calls)
        != CallKill::Finished)
        seen.clear();
    return seen;
}

CallKill runWithReadsFailing(const std::function<void()> &work, const std::string &path, int code)
{
    const std::vector<long> reads = {SYS_read, SYS_pread64, SYS_readv, SYS_preadv, SYS_preadv2};
    std::vector<long> seen;
    return trace(
        work, reads,
        [&path](pid_t pid, const __ptrace_syscall_info &info, int) {
            const std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]);
            char target[PATH_MAX];
            const ssize_t length = ::readlink(fd.c_str(), target, sizeof target);
            return length > 0 && path.compare(0, std::string::npos, target, static_cast<size_t>(length)) == 0
                       ? Action::Fail
                       : Action::Run;
        },
        &seen, code);
}

const std::vector<long> &fileChangingCalls()
{
    // The calls without an "at" form exist on some architectures only.
    static const std::vector<long> calls = {
#ifdef SYS_link
        SYS_link,
#endif
#ifdef SYS_rename
        SYS_rename,
#endif
#ifdef SYS_unlink
        SYS_unlink,
#endif
#ifdef SYS_rmdir
        SYS_rmdir,
#endif
#ifdef SYS_mkdir
        SYS_mkdir,
#endif
#ifdef SYS_symlink
        SYS_symlink,
#endif
#ifdef SYS_chmod
        SYS_chmod,
#endif
#ifdef SYS_chown
        SYS_chown,
#endif
#ifdef SYS_lchown
        SYS_lchown,
#endif
        SYS_linkat,    SYS_renameat, SYS_renameat2, SYS_unlinkat,        SYS_mkdirat,
        SYS_symlinkat, SYS_truncate, SYS_ftruncate, SYS_fallocate,       SYS_write,
        SYS_pwrite64,  SYS_writev,   SYS_pwritev,   SYS_pwritev2,        SYS_copy_file_range,
        SYS_sendfile,  SYS_fsync,    SYS_fdatasync, SYS_sync_file_range, SYS_syncfs,
        SYS_sync,      SYS_fchmod,   SYS_fchmodat,  SYS_fchown,          SYS_fchownat,
    };
    return calls;
}

bool callTracingWorks()
{
    static const bool works = runKilledAtCall([] {}, {}, 1) == CallKill::Finished;
    return works;
}

bool callFailingWorks()
{
    return kCanFail && callTracingWorks();
}

const std::vector<long> &linkCalls()
{
    static const std::vector<long> calls = {
#ifdef SYS_link
        SYS_link,
#endif
        SYS_linkat,
    };
    return calls;
}

bool folderSyncedAfterPlacing(const std::vector<long> &calls)
{
    const auto lastPlacing = std::find_if(calls.rbegin(), calls.rend(), [](long call) {
#ifdef SYS_rename
        if (call == SYS_rename)
            return true;
#endif
        return call == SYS_renameat || call == SYS_renameat2 || call == SYS_linkat;
    });
    return lastPlacing != calls.rend() && std::find(calls.rbegin(), lastPlacing, SYS_fsync) != lastPlacing;
}
