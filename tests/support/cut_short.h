#pragma once

#include "child_run.h"

#include <QString>
#include <QStringList>

#include <functional>

// Work run in a child process that this one traces: cut short at one of its
// calls, or watched for the calls it makes.

// What came back from work cut short at one of its calls.
struct CutShortRun {
    bool ran = false;    // false: the child could not be traced here (the report says why)
    bool killed = false; // true: killed at the call; false: the work ended before it
    QString report;      // what went wrong, empty when the run went as asked
};

// Runs `work` in a child process traced by this one and kills the child with
// SIGKILL, as a crash or a power cut ends a program, when it is about to make
// its `call`th call (counted from 1) that changes a name in the file system:
// a file or folder made (an open that may create included), linked, renamed
// or removed. That call is not made. Writes into open files are not counted.
// Threads the work starts are not traced: such a call of theirs fails. A
// child that has not ended after `timeoutMs` is killed, and the report says
// so.
CutShortRun runCutShortAt(int call, const std::function<void()> &work, int timeoutMs = kChildTimeoutMs);

// What a traced child did.
struct TracedCalls {
    bool ran = false;  // false: the child could not be traced here (the report says why)
    QStringList calls; // in the order made
    QString report;    // what went wrong, empty when the work ran to its end
};

// Runs `work` in a traced child (as runCutShortAt does, without killing it)
// and tells the calls it makes that change a name in the file system, and
// its syncs of a file or folder: each as the call's name and the path it
// names (the new name of a rename or link; the file or folder a sync is
// for), such as "renameat2 /tmp/x/DB/a.pem" or "fsync /tmp/x/DB".
TracedCalls runTracingCalls(const std::function<void()> &work, int timeoutMs = kChildTimeoutMs);
