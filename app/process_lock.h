#pragma once

#include <QString>

// A per-user lock held by a live process: an advisory flock() on a lock file.
// The kernel drops the lock when its holder ends in any way, so a lock file
// left behind by a crash, emptied, filled with garbage or written on another
// host never keeps the next start out; its content is only informative.
class ProcessLock
{
public:
    enum class State {
        Acquired,      // this process holds the lock now
        HeldElsewhere, // a live process holds it
        Failed         // the lock file could not be made or opened (see errorString())
    };

    explicit ProcessLock(const QString &path);
    ~ProcessLock();

    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Tries once, without waiting. Acquired stays held until destruction.
    State tryAcquire();

    bool isHeld() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    int openLockFile();

    QString m_path;
    QString m_error;
    int m_fd = -1;
};
