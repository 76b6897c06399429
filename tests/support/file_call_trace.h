#pragma once

#include <QList>
#include <QString>

#include <functional>

// One call a child process made that can change what a file holds or where
// it lies: opening for writing, writing, truncating, syncing, renaming,
// linking, removing, making folders, changing modes. Writes and syncs count
// only on descriptors of the file system (not on pipes, sockets, devices).
struct FileCall {
    QString name; // the system call, such as "openat", "write", "rename"
    QString path; // the path it names (where a rename or link puts the file), or what its descriptor names
};

// How one traced run of work went.
struct TracedRun {
    bool traced = false; // false: the child could not be traced or made ready (the report says why)
    bool killed = false; // killed right before the last of `calls`, which it never made
    QList<FileCall> calls;
    QString report; // the work's report when it ran to its end; what went wrong otherwise
};

// Runs work in a child process traced by this one (Linux only). In the child
// `ready` runs first, untraced: it returns the empty text when the work may
// run, else why not. With `killAt` N > 0 the child is killed with SIGKILL
// right before its Nth file call; with 0 it runs to its end. The work's
// threads other than the calling one are not traced.
TracedRun runTraced(const std::function<QString()> &ready, const std::function<QString()> &work, int killAt);

// Kills work before each of its file calls in turn: `setUp` makes the
// starting state (in this process), the work runs killed before its first,
// second, ... file call, and `check` judges what each run left behind (the
// call it was killed at, null after the run that reached its end). Ends with
// the run that reaches its end. Returns the faults `check` found and what
// kept a run from being traced, empty when there were none; `traced` tells
// whether the runs could be traced at all.
QString killBeforeEachFileCall(const std::function<QString()> &ready, const std::function<void()> &setUp,
                               const std::function<QString()> &work,
                               const std::function<QString(const FileCall *killedAt)> &check, bool &traced);
