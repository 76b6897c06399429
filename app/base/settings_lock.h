// The lock of a settings file. The QSettings writers take "<file>.lock", fill
// it with the writer's process id, program and host name and keep it locked
// (flock) while they write; to remove a stale lock they first take
// "<lock>.rmlock" the same way. The program's own writers (SettingsFile) take
// the same lock, so that they and the QSettings writers of the family's
// other programs never write one file at once.
//
// A lock no live writer holds is stale, whatever it says: QSettings judges
// one that names no process, or a process of another host, only by its age
// (30 s), and one it may not write, a folder or a dangling link never. These
// are judged here instead, so that no lock holds a job for more than a few
// seconds, and a stale lock that cannot be removed holds it not at all.
#pragma once

#include <QLockFile>
#include <QString>

// Clears the way for a writer of the settings file at `settingsFile`: removes
// its stale locks, its lock and the chain of ".rmlock" files that killed
// removals left after it. A lock goes when it is a regular file that no
// process holds, whatever process it names (process ids are reused: the one
// it names may be alive and no writer); one just made (its writer may not
// have locked it yet) is given a moment first, and one written while it is
// judged stays. Where the system cannot lock the file (flock fails for
// another reason than a holder), a lock goes when it names a process of this
// host that has ended, or when it names no live process of this host and is
// older than QSettings' 30 s. Anything else stays.
// Empty when no lock is in the way, or only one a live writer will let go
// of; else why no writer can take the lock, in the words of a settings-file
// message: "the lock file <path> is stale and cannot be removed (Operation
// not permitted)" (another user's, in a folder anyone may write in), "the
// lock file <path> is not a regular file and is in the way". The job's start
// judges a file it writes by this (settings_file.cpp), as its write does.
QString clearSettingsLock(const QString &settingsFile);

// Holds the lock of one settings file from acquire() until it goes out of
// scope.
class SettingsLock
{
public:
    explicit SettingsLock(const QString &settingsFile);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    // Takes the lock, removing stale locks first (clearSettingsLock), and
    // waits a few seconds at most for a live writer to let it go; a lock that
    // cannot go, or one already found in the way in this process, is not
    // waited for. False, with `reason` naming the
    // lock file and why, when the lock could not be taken.
    bool acquire(QString &reason);

    // The lock file's path.
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};
