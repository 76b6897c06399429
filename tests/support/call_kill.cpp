#include "call_kill.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// What the child's descriptor `fd` is open on, as the system names it: a
// file's path, "pipe:[...]", "socket:[...]"; empty when it cannot be told.
std::string descriptorTarget(pid_t pid, unsigned long long fd)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Whether the call the child entered works on a descriptor (its first
// argument) of a pipe, a socket or an inode of no file system: no file
// changes there. The sanitizers check whether memory can be read by
// writing it to a pipe, once for each new type they meet, so such writes
// come and go with what the process has done before.
bool onNoFile(pid_t pid, const __ptrace_syscall_info &info)
{
    static const long descriptorCalls[] = {
        SYS_write,     SYS_pwrite64,  SYS_writev,   SYS_pwritev,         SYS_pwritev2, SYS_fsync,  SYS_fdatasync,
        SYS_ftruncate, SYS_fallocate, SYS_sendfile, SYS_sync_file_range, SYS_syncfs,   SYS_fchmod, SYS_fchown};
    const long call = static_cast<long>(info.entry.nr);
    if (std::find(std::begin(descriptorCalls), std::end(descriptorCalls), call) == std::end(descriptorCalls))
        return false;
    const std::string name = descriptorTarget(pid, info.entry.args[0]);
    return name.rfind("pipe:", 0) == 0 || name.rfind("socket:", 0) == 0 || name.rfind("anon_inode:", 0) == 0;
}

// A call that names files: where its paths stand among its arguments, and
// where a stat-like call puts its result.
struct PathCall {
    long call;
    int paths[2];   // argument indexes, -1 for none
    bool rename;    // the second path is the new name of a rename
    int result;     // argument index of a stat result, -1 for none
    size_t inodeAt; // offset of the inode number in that result
};

constexpr size_t kStatInode = offsetof(struct stat, st_ino);
constexpr size_t kStatxInode = 32; // stx_ino, after mask, blksize, attributes, nlink, uid, gid, mode

const PathCall *pathCall(long call)
{
    static const PathCall calls[] = {
#ifdef SYS_open
        {SYS_open, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_creat
        {SYS_creat, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_stat
        {SYS_stat, {0, -1}, false, 1, kStatInode},
#endif
#ifdef SYS_lstat
        {SYS_lstat, {0, -1}, false, 1, kStatInode},
#endif
#ifdef SYS_newfstatat
        {SYS_newfstatat, {1, -1}, false, 2, kStatInode},
#endif
#ifdef SYS_access
        {SYS_access, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_faccessat2
        {SYS_faccessat2, {1, -1}, false, -1, 0},
#endif
#ifdef SYS_readlink
        {SYS_readlink, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_unlink
        {SYS_unlink, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_rename
        {SYS_rename, {0, 1}, true, -1, 0},
#endif
#ifdef SYS_link
        {SYS_link, {0, 1}, false, -1, 0},
#endif
#ifdef SYS_chmod
        {SYS_chmod, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_mkdir
        {SYS_mkdir, {0, -1}, false, -1, 0},
#endif
#ifdef SYS_rmdir
        {SYS_rmdir, {0, -1}, false, -1, 0},
#endif
        {SYS_openat, {1, -1}, false, -1, 0},
        {SYS_statx, {1, -1}, false, 4, kStatxInode},
        {SYS_faccessat, {1, -1}, false, -1, 0},
        {SYS_readlinkat, {1, -1}, false, -1, 0},
        {SYS_unlinkat, {1, -1}, false, -1, 0},
        {SYS_renameat, {1, 3}, true, -1, 0},
        {SYS_renameat2, {1, 3}, true, -1, 0},
        {SYS_linkat, {1, 3}, false, -1, 0},
        {SYS_fchmodat, {1, -1}, false, -1, 0},
        {SYS_utimensat, {1, -1}, false, -1, 0},
        {SYS_truncate, {0, -1}, false, -1, 0},
        {SYS_mkdirat, {1, -1}, false, -1, 0},
    };
    for (const PathCall &c : calls) {
        if (c.call == call)
            return &c;
    }
    return nullptr;
}

// The path text at `address` of the child whose memory is open as `memory`;
// empty when it cannot be read.
std::string childPath(int memory, unsigned long long address)
{
    std::string path;
    char chunk[64];
    while (path.size() < PATH_MAX) {
        const ssize_t got = ::pread(memory, chunk, sizeof chunk, static_cast<off_t>(address + path.size()));
        if (got <= 0)
            return std::string();
        const char *end = static_cast<const char *>(std::memchr(chunk, '\0', static_cast<size_t>(got)));
        path.append(chunk, end != nullptr ? static_cast<size_t>(end - chunk) : static_cast<size_t>(got));
        if (end != nullptr)
            return path;
    }
    return std::string();
}

bool sameLetters(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// How the folder of a stand-in differs from the file system it lies on.
enum class StandIn {
    CaseFolding, // as CaseFoldingFolder
    OneInode,    // as OneInodeFolder
};

// Whether a call the stand-in looked at succeeded, as it leaves.
enum class CallResult { Failed, Succeeded };

// The folder of CaseFoldingFolder or OneInodeFolder as the traced child
// finds it. Folding case, each call naming a file of it by another spelling
// than its entry's is given the entry's spelling while it runs (written into
// the child's own path text and put back as it returns), and a stat of it
// gives an inode number of that spelling's own. With one inode number, a
// stat of any name in it gives the inode number 1.
class CaseFolding
{
public:
    CaseFolding(const std::string &folder, StandIn kind) : m_folder(folder), m_kind(kind) {}
    ~CaseFolding()
    {
        if (m_memory >= 0)
            ::close(m_memory);
    }
    CaseFolding(const CaseFolding &) = delete;
    CaseFolding &operator=(const CaseFolding &) = delete;

    bool active() const { return !m_folder.empty(); }

    // Whether the call names, directly in the folder, a name that exFAT
    // cannot hold (one holding " * : < > ? |): such a disk answers every
    // call naming one "No such file or directory".
    bool unholdable(pid_t pid, const __ptrace_syscall_info &info)
    {
        const PathCall *call = pathCall(static_cast<long>(info.entry.nr));
        if (m_kind != StandIn::CaseFolding || call == nullptr || !open(pid))
            return false;
        for (int k = 0; k < 2; ++k) {
            if (call->paths[k] >= 0
                && nameInFolder(info.entry.args[call->paths[k]]).find_first_of("\"*:<>?|") != std::string::npos)
                return true;
        }
        return false;
    }

    // At the entry of a call: respells its paths. True when its exit is
    // to be looked at.
    bool enter(pid_t pid, const __ptrace_syscall_info &info)
    {
        const PathCall *call = pathCall(static_cast<long>(info.entry.nr));
        if (call == nullptr || !open(pid))
            return false;
        std::string names[2];
        for (int k = 0; k < 2; ++k) {
            if (call->paths[k] >= 0)
                names[k] = nameInFolder(info.entry.args[call->paths[k]]);
        }
        if (names[0].empty() && names[1].empty())
            return false;
        if (m_kind == StandIn::OneInode) {
            if (names[0].empty() || call->result < 0)
                return false;
            m_result = info.entry.args[call->result] + call->inodeAt;
            return true;
        }
        const std::vector<std::string> entries = listing();
        const auto spelled = [&entries](const std::string &name) {
            if (std::find(entries.begin(), entries.end(), name) != entries.end())
                return name;
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&name](const std::string &e) { return sameLetters(e, name); });
            return found == entries.end() ? std::string() : *found;
        };
        for (int k = 0; k < 2; ++k) {
            const std::string entry = names[k].empty() ? std::string() : spelled(names[k]);
            if (entry.empty() || entry == names[k])
                continue;
            // A rename to another spelling of its own entry respells it.
            if (k == 1 && call->rename && spelled(names[0]) == entry)
                continue;
            const unsigned long long at = info.entry.args[call->paths[k]] + m_folder.size() + 1;
            if (!write(at, entry))
                continue;
            m_respelled.push_back({at, names[k]});
            if (k == 0 && call->result >= 0) {
                m_result = info.entry.args[call->result] + call->inodeAt;
                m_spelling = names[k];
            }
        }
        return !m_respelled.empty();
    }

    // At its exit (`succeeded`: it returned 0): the child's paths as it
    // spelled them, and the inode number of the spelling it asked for.
    void leave(CallResult result)
    {
        for (const Respelled &r : m_respelled)
            write(r.at, r.original);
        m_respelled.clear();
        if (m_result != 0 && result == CallResult::Succeeded) {
            uint64_t inode = 0;
            if (::pread(m_memory, &inode, sizeof inode, static_cast<off_t>(m_result)) == sizeof inode) {
                inode = m_kind == StandIn::OneInode ? 1 : inode ^ (std::hash<std::string>{}(m_spelling) | 1);
                ::pwrite(m_memory, &inode, sizeof inode, static_cast<off_t>(m_result));
            }
        }
        m_result = 0;
    }

private:
    struct Respelled {
        unsigned long long at;
        std::string original;
    };

    bool open(pid_t pid)
    {
        if (m_memory < 0)
            m_memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
        return m_memory >= 0;
    }

    // The name in the folder that the child's path text at `address` names
    // directly; empty for any other path.
    std::string nameInFolder(unsigned long long address) const
    {
        const std::string path = childPath(m_memory, address);
        const std::string prefix = m_folder + "/";
        if (path.compare(0, prefix.size(), prefix) != 0)
            return std::string();
        const std::string name = path.substr(prefix.size());
        return name.find('/') == std::string::npos ? name : std::string();
    }

    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        if (DIR *dir = ::opendir(m_folder.c_str())) {
            while (const dirent *entry = ::readdir(dir))
                names.emplace_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

    bool write(unsigned long long at, const std::string &text) const
    {
        return ::pwrite(m_memory, text.data(), text.size(), static_cast<off_t>(at)) == ssize_t(text.size());
    }

    std::string m_folder;
    StandIn m_kind;
    int m_memory = -1;
    std::vector<Respelled> m_respelled;
    unsigned long long m_result = 0; // where the inode number of a stat the stand-in answers goes
    std::string m_spelling;
};

// A folder the traced child finds otherwise than the file system gives it.
struct FolderStandIn {
    std::string folder; // empty: none
    StandIn kind = StandIn::CaseFolding;
};

// Runs the work traced. Returns how it ended; `seen` receives the matching
// calls made. A call made to fail returns -`failWith`; so does every call of
// `failing` the work makes (the system does not offer it). The folder of
// `standIn`, when given, is found as it says.
CallKill trace(const std::function<void()> &work, const std::vector<long> &calls, const AtCall &atCall,
               std::vector<long> *seen, int failWith = 0, const std::vector<long> &failing = {},
               const FolderStandIn &standIn = {})
{
    CaseFolding folding(standIn.folder, standIn.kind);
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
    int skippedWith = failWith;
    bool respelled = false;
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
            if (respelled)
                folding.leave(CallResult::Failed);
            respelled = false;
            if (!setResult(pid, -static_cast<long>(skippedWith)))
                break;
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info) <= 0)
            continue;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            if (respelled)
                folding.leave(info.op == PTRACE_SYSCALL_INFO_EXIT && info.exit.rval == 0 ? CallResult::Succeeded
                                                                                         : CallResult::Failed);
            respelled = false;
            continue;
        }
        const long call = static_cast<long>(info.entry.nr);
        const bool unholdable = folding.active() && kCanFail && folding.unholdable(pid, info);
        respelled = !unholdable && folding.active() && folding.enter(pid, info);
        Action action = Action::Run;
        if (contains(calls, call) && !onNoFile(pid, info)) {
            seen->push_back(call);
            action = atCall(pid, info, static_cast<int>(seen->size()));
        }
        skippedWith = failWith;
        if (action == Action::Run && contains(failing, call))
            action = Action::Fail;
        if (action == Action::Run && unholdable) {
            action = Action::Fail;
            skippedWith = ENOENT;
        }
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
                         const FailingCalls &failing, const CaseFoldingFolder &folding)
{
    std::vector<long> seen;
    return trace(work, calls,
                 [nth](pid_t, const __ptrace_syscall_info &, int entered) {
                     return entered == nth ? Action::Kill : Action::Run;
                 },
                 &seen, failing.error, failing.calls, {folding.folder, StandIn::CaseFolding});
}

CallKill runWithCaseFolding(const std::function<void()> &work, const CaseFoldingFolder &folding)
{
    return runKilledAtCall(work, {}, 0, {}, folding);
}

CallKill runWithOneInodeNumber(const std::function<void()> &work, const OneInodeFolder &folder)
{
    std::vector<long> seen;
    return trace(work, {}, [](pid_t, const __ptrace_syscall_info &, int) { return Action::Run; }, &seen, 0, {},
                 {folder.folder, StandIn::OneInode});
}

CallKill runStoppedAtCalls(const std::function<void()> &work, const std::vector<long> &calls,
                           const std::function<void(long call, int nth)> &whileStopped, const FailingCalls &failing,
                           const CaseFoldingFolder &folding)
{
    std::vector<long> seen;
    return trace(work, calls,
                 [&whileStopped](pid_t, const __ptrace_syscall_info &info, int entered) {
                     whileStopped(static_cast<long>(info.entry.nr), entered);
                     return Action::Run;
                 },
                 &seen, failing.error, failing.calls, {folding.folder, StandIn::CaseFolding});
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

namespace {

const std::vector<long> kReadCalls = {SYS_read, SYS_pread64, SYS_readv, SYS_preadv, SYS_preadv2};

// Whether the call the child entered is made on a descriptor (its first
// argument) of the file at `path`.
bool onFile(pid_t pid, const __ptrace_syscall_info &info, const std::string &path)
{
    return !path.empty() && descriptorTarget(pid, info.entry.args[0]) == path;
}

// Runs the work traced to its end; each of `calls` made on a descriptor of
// the file at `path` fails with `code` before it does anything.
CallKill failingOnFile(const std::function<void()> &work, const std::vector<long> &calls, const std::string &path,
                       int code)
{
    std::vector<long> seen;
    return trace(
        work, calls,
        [&path](pid_t pid, const __ptrace_syscall_info &info, int) {
            return onFile(pid, info, path) ? Action::Fail : Action::Run;
        },
        &seen, code);
}

// The calls that read a folder's entries.
const std::vector<long> &listingCalls()
{
    static const std::vector<long> calls = {
        SYS_getdents64,
#ifdef SYS_getdents
        SYS_getdents,
#endif
    };
    return calls;
}

// How many of `calls` the work makes on descriptors of the file or folder
// at `path`, run to its end in a traced child with `failing` failed and
// `folding` found as they say; -1 when no child could be traced.
int callsOnFile(const std::function<void()> &work, const std::vector<long> &calls, const std::string &path,
                const FailingCalls &failing = {}, const CaseFoldingFolder &folding = {})
{
    std::vector<long> seen;
    int count = 0;
    const CallKill run = trace(work, calls,
                               [&path, &count](pid_t pid, const __ptrace_syscall_info &info, int) {
                                   count += onFile(pid, info, path) ? 1 : 0;
                                   return Action::Run;
                               },
                               &seen, failing.error, failing.calls, {folding.folder, StandIn::CaseFolding});
    return run == CallKill::Finished ? count : -1;
}

} // namespace

CallKill runWithReadsFailing(const std::function<void()> &work, const std::string &path, int code)
{
    return failingOnFile(work, kReadCalls, path, code);
}

int readCallsOnFile(const std::function<void()> &work, const std::string &path)
{
    return callsOnFile(work, kReadCalls, path);
}

CallKill runWithOneOpenMissing(const std::function<void()> &work, const std::string &path, int nth)
{
    if (!kCanFail)
        return CallKill::Failed;
    static const std::vector<long> opens = {
#ifdef SYS_open
        SYS_open,
#endif
        SYS_openat};
    int memory = -1;
    int opened = 0;
    std::vector<long> seen;
    const CallKill run = trace(
        work, opens,
        [&](pid_t pid, const __ptrace_syscall_info &info, int) {
            if (memory < 0)
                memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
            const PathCall *call = pathCall(static_cast<long>(info.entry.nr));
            if (call == nullptr || childPath(memory, info.entry.args[call->paths[0]]) != path)
                return Action::Run;
            return ++opened == nth ? Action::Fail : Action::Run;
        },
        &seen, ENOENT);
    if (memory >= 0)
        ::close(memory);
    return run;
}

CallKill runWithListingsFailing(const std::function<void()> &work, const std::string &folder, int code)
{
    return failingOnFile(work, listingCalls(), folder, code);
}

int folderReadsMade(const std::function<void()> &work, const std::string &folder, const FailingCalls &failing,
                    const CaseFoldingFolder &folding)
{
    return callsOnFile(work, listingCalls(), folder, failing, folding);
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

const std::vector<long> &modeCalls()
{
    static const std::vector<long> calls = {
#ifdef SYS_chmod
        SYS_chmod,
#endif
#ifdef SYS_fchmodat2
        SYS_fchmodat2,
#endif
        SYS_fchmod,
        SYS_fchmodat,
    };
    return calls;
}

const std::vector<long> &namingCalls()
{
    static const std::vector<long> calls = [] {
        std::vector<long> naming = linkCalls();
        for (const long call : {
#ifdef SYS_rename
                 long(SYS_rename),
#endif
#ifdef SYS_unlink
                 long(SYS_unlink),
#endif
#ifdef SYS_rmdir
                 long(SYS_rmdir),
#endif
#ifdef SYS_mkdir
                 long(SYS_mkdir),
#endif
                 long(SYS_renameat), long(SYS_renameat2), long(SYS_unlinkat), long(SYS_mkdirat)})
            naming.push_back(call);
        return naming;
    }();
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
