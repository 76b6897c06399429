#pragma once

#include <QString>

#include <functional>

// How long a child may take before it is killed.
constexpr int kChildTimeoutMs = 60000;

// What came back from work run in a child process.
struct ChildRun {
    bool ran = false; // false: the child could not be made ready (the report says why)
    QString report;
};

// Runs work in a child process, whose changes to the process (its user, its
// mounts, its limits) end with it. In the child `ready` runs first: it
// returns the empty text when the work may run, else why not. The work
// returns a report, empty when everything went as expected. A child that
// has not ended after `timeoutMs` is killed, and the report says so; so does
// it when no child could be started.
ChildRun runInChild(const std::function<QString()> &ready, const std::function<QString()> &work, int timeoutMs);
