#pragma once

#include "temp_dir.h"

#include <QString>

#include <sys/types.h>

// A folder on exFAT through FUSE, as a database on a USB stick or a card
// lies: a fresh image, formatted with mkfs.exfat, on a loop device of its
// own, mounted by mount.exfat-fuse for the life of the object. It ignores
// letter case, gives each spelling of a name an inode number of its own, and
// has neither hard nor symbolic links.
//
// Made only where this machine allows it: as root, with /dev/fuse, loop
// devices and the exfatprogs and exfat-fuse tools (scripts/install-deps
// installs them); else made() is false and why() says why not, for a test
// that then skips or runs on a stand-in. The mount lies in mounts of the
// test process's own (enterOwnMounts), which its FUSE daemon and the
// children it makes later share and no one else sees. It goes with the
// object, also when the daemon was killed; and however the test ends
// (killed with its daemon, as a CTest timeout kills them, in either order),
// it goes once the daemon has ended, with a keeper process that outlives the
// daemon. The loop device goes with the mount.
//
// Mounted for every user (ExfatUsers::Everyone), it is a stick or a share
// as a machine mounts one for all who log in (allow_other,uid=0,umask=000):
// every file and folder shows as rwxrwxrwx and belongs to root, whoever
// made it; anyone may write, rename and remove there, but only root may
// change a mode, which changes nothing. Its folders can be reached by every
// user.
enum class ExfatUsers {
    Owner,    // only the mount's owner works there
    Everyone, // mounted for every user, its owner and modes fixed by the mount
};

class ExfatFolder
{
public:
    explicit ExfatFolder(ExfatUsers users = ExfatUsers::Owner);
    ~ExfatFolder();
    ExfatFolder(const ExfatFolder &) = delete;
    ExfatFolder &operator=(const ExfatFolder &) = delete;

    bool made() const { return m_daemon > 0; }
    QString why() const { return m_why; }
    // The folder at the root of the mount.
    QString path() const { return m_mountPoint; }
    // "exFAT through FUSE on /dev/loopN" (and how it was mounted for every
    // user), for a test to say where it ran.
    QString description() const;
    // Its FUSE daemon's process, for a test that ends it.
    pid_t daemon() const { return m_daemon; }

private:
    QString mount();

    ExfatUsers m_users;
    TempDir m_dir; // the image and the mount point
    QString m_mountPoint;
    QString m_device;
    QString m_why;
    pid_t m_daemon = -1;
};
