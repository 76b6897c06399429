#pragma once

#include "child_run.h"

#include <QString>

#include <functional>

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
