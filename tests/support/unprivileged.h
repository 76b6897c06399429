#pragma once

#include "child_run.h"

#include <QString>

#include <functional>

// How long a child may take before it is killed.
constexpr int kUnprivilegedTimeoutMs = kChildTimeoutMs;

// Runs work as an ordinary user, where file permissions hold: in a child
// process (see runInChild) that, when the test runs as root, first drops to
// the user and group nobody (65534); any other user stays who it is. `ran`
// is false when root could not be dropped (the report says why).
using UnprivilegedRun = ChildRun;
UnprivilegedRun runUnprivileged(const std::function<QString()> &work, int timeoutMs = kUnprivilegedTimeoutMs);

// What runUnprivileged does first in its child, for children made otherwise:
// drops root to nobody when the process has it. Empty when done, else why
// not.
QString dropRoot();

// Hands the folder tree at `path` to the user runUnprivileged runs as, so
// that the work may change it. Nothing to do for a user other than root.
bool giveToUnprivileged(const QString &path);
