#pragma once

#include <functional>
#include <string>
#include <vector>

// Kills work at a chosen system call, to see what it leaves behind when it
// is cut short there (the program killed, the machine stopping).
//
// The work runs in a child process traced by the test; the child is killed
// with SIGKILL as it enters the nth call (counted from 1) of any of `calls`
// (system call numbers, __NR_*), before the call does anything. Only the
// thread that runs the work is followed. A write, a sync, a truncation or a
// change of mode or owner on a descriptor of a pipe or a socket is no call
// of a file and is not counted: the sanitizers write to a pipe of their own
// as they check memory, more or fewer times with what the process did
// before. The child ends with _exit, so the work's own end-of-process checks
// do not run there; an exception out of the work ends the child too.

enum class CallKill {
    Killed,   // the child was killed at that call
    Finished, // the work ended before it made that many calls
    Failed,   // no child could be traced (fork or ptrace refused)
};

// Calls the traced work makes that fail as a file system that does not
// offer them fails them: the call is not made, and returns -1 with `error`
// in errno. No calls: none fails.
struct FailingCalls {
    std::vector<long> calls;
    int error = 0;
};

// A folder that the traced work finds as a file system ignoring letter case
// finds its files where it gives each spelling an inode number of its own
// (an SMB share mounted with noserverino, some FUSE systems): a name that no
// entry of the folder spells exactly reaches the one entry spelled so in
// other ASCII letter case, and its stat gives another inode number than
// the entry's own spelling gives (the same one each time). The folder's
// listing shows each entry as it is spelled, and renaming an entry to
// another spelling of its name respells it. A call naming there a name
// that exFAT cannot hold (one holding " * : < > ? |) fails with ENOENT, as
// exFAT through FUSE answers it. Only names directly in
// `folder` (an absolute path without links, as the work spells it) are
// found so. Empty: no folder.
struct CaseFoldingFolder {
    std::string folder;
};

CallKill runKilledAtCall(const std::function<void()> &work, const std::vector<long> &calls, int nth,
                         const FailingCalls &failing = {}, const CaseFoldingFolder &folding = {});

// A folder whose files the traced work finds all under one inode number, as
// some network and FUSE file systems give them: a stat of any name directly
// in `folder` (an absolute path without links, as the work spells it) gives
// the inode number 1; the device and the link count are the file's own.
struct OneInodeFolder {
    std::string folder;
};

// Runs the work in a traced child to its end, with `folding` as above.
// Finished, or Failed when no child could be traced.
CallKill runWithCaseFolding(const std::function<void()> &work, const CaseFoldingFolder &folding);

// Runs the work in a traced child to its end, with `folder` as above.
// Finished, or Failed when no child could be traced.
CallKill runWithOneInodeNumber(const std::function<void()> &work, const OneInodeFolder &folder);

// Runs the work in a traced child as above, to its end (with `failing`
// failed and `folding` found as above), and calls `whileStopped` here each
// time the child enters one of `calls`, while the child waits at that call:
// with the call's number and how many of `calls` the child has entered so
// far, counted from 1. What it does meanwhile comes before the call, as
// another process's work that happened to fall there. Finished, or Failed
// when no child could be traced.
CallKill runStoppedAtCalls(const std::function<void()> &work, const std::vector<long> &calls,
                           const std::function<void(long call, int nth)> &whileStopped,
                           const FailingCalls &failing = {}, const CaseFoldingFolder &folding = {});

// Runs the work in a traced child to its end; every read of the file at
// `path` (an absolute path without links, as the child's descriptor for it
// names it) fails with `code` (EIO: the disk failed) before it reads
// anything. Finished, or Failed when no child could be traced or this
// machine's calls cannot be answered so.
CallKill runWithReadsFailing(const std::function<void()> &work, const std::string &path, int code);

// Runs the work in a traced child to its end; its `nth` open (counted from
// 1) of the file at `path` (an absolute path without links, as the work
// spells it) fails with ENOENT while the file stays where it is, as a file
// system whose rename over a file is not atomic (exFAT through FUSE) answers
// an open that falls in between; every other open finds it. Finished, or
// Failed when no child could be traced or this machine's calls cannot be
// answered so.
CallKill runWithOneOpenMissing(const std::function<void()> &work, const std::string &path, int nth);

// How many of the calls that runWithReadsFailing fails the work makes on
// descriptors of the file at `path` (as there), when it runs to its end in a
// traced child; -1 when no child could be traced.
int readCallsOnFile(const std::function<void()> &work, const std::string &path);

// The same for every listing of the folder at `folder` (the calls that read
// a folder's entries): they fail with `code` before reading any entry.
CallKill runWithListingsFailing(const std::function<void()> &work, const std::string &folder, int code);

// How many times the work, run to its end in a traced child (with `failing`
// failed and `folding` found as above), reads entries of the folder at
// `folder` (an absolute path without links, as the child's descriptor for it
// names it): the calls that read a folder's entries on a descriptor of it,
// as many for each listing of an unchanged folder. -1 when no child could
// be traced.
int folderReadsMade(const std::function<void()> &work, const std::string &folder, const FailingCalls &failing = {},
                    const CaseFoldingFolder &folding = {});

// The calls of `calls` the work makes, in order, when it runs to its end in
// a traced child (with `failing` failed as above); empty when no child could
// be traced.
std::vector<long> callsMade(const std::function<void()> &work, const std::vector<long> &calls,
                            const FailingCalls &failing = {});

// The calls that change names, contents or owners and modes in a folder:
// open with O_CREAT is left out (making an empty file is no change a reader
// could see) but the calls that link, rename, remove, truncate, write, copy,
// sync, change a mode or an owner are in.
const std::vector<long> &fileChangingCalls();

// Whether this process may trace a child (a sandbox may refuse ptrace);
// tests that kill at a call skip, saying so, where it may not.
bool callTracingWorks();

// Whether calls of a traced child can be failed here (FailingCalls); the
// calls to link a hard link, which a file system without them refuses.
bool callFailingWorks();
const std::vector<long> &linkCalls();

// The calls that change a file's mode: what a disk whose modes the mount
// fixes refuses to every user but its owner.
const std::vector<long> &modeCalls();

// The calls that give a file or folder a name or take one away (link,
// rename, unlink, rmdir, mkdir): what a write-protected disk refuses first.
const std::vector<long> &namingCalls();

// True when an fsync follows the last rename or link among `calls`: the
// folder was synced after the new name was put in place.
bool folderSyncedAfterPlacing(const std::vector<long> &calls);
