#pragma once

#include "child_run.h"

#include <QString>

#include <functional>

// Runs work in a child process (see runInChild) with mounts of its own:
// what the work mounts no one else sees, and it goes with the child however
// the child ends. `ran` is false when that cannot be had (the test does not
// run as root, or mounting is not permitted here).
ChildRun runWithOwnMounts(const std::function<QString()> &work, int timeoutMs = kChildTimeoutMs);

// Gives the calling process mounts of its own (a private mount namespace,
// which its children made later share): what it mounts after no one else
// sees, and it goes once every process of the namespace has ended, however
// they end. Empty when done, else why not.
QString enterOwnMounts();

// Mounts a small, empty tmpfs on the folder at `path`; empty when done,
// else why not. For work run by runWithOwnMounts.
QString mountTmpfs(const QString &path);

// Mounts the folder at `folder` on the folder at `path` as well (a bind
// mount); empty when done, else why not. For work run by runWithOwnMounts.
QString bindMount(const QString &folder, const QString &path);

// Makes the folder at `path` read-only where this process's mounts reach it,
// as a disk mounted read-only is: it is bound on itself, and that mount
// made read-only. Empty when done, else why not. unmount(path) ends it.
QString mountReadOnly(const QString &path);

// Takes away the mount at `path` (it goes once nothing uses it); empty when
// done, else why not.
QString unmount(const QString &path);
