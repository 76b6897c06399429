#pragma once

#include <QString>

#include <functional>

// How long a child may take before it is killed.
constexpr int kUnprivilegedTimeoutMs = 60000;

// Runs work as an ordinary user, where file permissions hold: in a child
// process that, when the test runs as root, first drops to the user and
// group nobody (65534); any other user stays who it is. The work returns a
// report, empty when everything went as expected. A child that has not ended
// after `timeoutMs` is killed, and the report says so; so does it when no
// child could be started.
struct UnprivilegedRun {
    bool ran = false; // false: root could not be dropped (the report says why)
    QString report;
};
UnprivilegedRun runUnprivileged(const std::function<QString()> &work, int timeoutMs = kUnprivilegedTimeoutMs);

// Hands the folder tree at `path` to the user runUnprivileged runs as, so
// that the work may change it. Nothing to do for a user other than root.
bool giveToUnprivileged(const QString &path);
