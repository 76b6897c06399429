// zovadu: what a folder lets a process take away from it, and the rewrite in
// place of a file that a folder keeps from being replaced (a sticky folder
// shared with colleagues, one that takes no new file).
#pragma once

#include <cstddef>

#include <sys/stat.h>
#include <sys/types.h>

namespace zovadu {

// Why the folder open at `dirFd` refuses this process the taking away of its
// entry whose status is `entry` (a file, link or folder in it, or one about
// to be linked there): its removal, its rename, its replacement by a rename
// of another file over it. 0 when it does not; EACCES or EROFS when the
// folder takes no change at all (the reason a change would get); EPERM when
// the folder is sticky (a shared scratch folder, a team's folder of mode
// 3775) and the entry another user's: there only the owner of the entry or
// of the folder, or a process that may act for every owner, takes it away.
// The one rule by which every writer and every removal tells what such a
// folder refuses before anything changes.
int folderRefusal(int dirFd, const struct stat &entry);

// How new content takes the place of what the name `name` of the folder
// open at `dirFd` holds.
enum class Rewrite {
    NewFile, // a new file takes the name: nothing is there, a link, anything but a regular file, or a
             // regular file the folder lets this process replace (a file it may not write is refused
             // before, by each writer's own rule)
    InPlace, // a regular file the folder keeps (folderRefusal) and this process may read and write: it
             // is rewritten in place (rewriteInPlace), through the descriptor given
    Refused, // a regular file the folder keeps that cannot be opened to be rewritten: errno says why
};

// The one judgement of every writer that replaces a file: "the folder
// refuses the replacement, but the file itself may be written". For InPlace
// `fd` receives the file open for reading and writing (never through a
// link); the caller closes it. Otherwise `fd` is -1.
Rewrite judgeRewrite(int dirFd, const char *name, int &fd);

// What rewriteInPlace did.
enum class InPlaceResult {
    Written,  // the file holds exactly the new bytes
    OldKept,  // the write failed (errno says why); the file holds its old content
    OldLost,  // the write failed (errno says why), and putting the old content back failed too
    TooLarge, // the file holds more than the old content that may be kept: nothing changed
};

// Makes the regular file open for reading and writing at `fd` hold exactly
// the `size` bytes of `bytes`, in place. Its old content (at most `maxOld`
// bytes) is read first. The new bytes go over the file's start in one write
// together with line feeds up to the file's present length, synced before
// the file is cut to its new length: a kill at any point leaves the old
// content or the new one, at most followed by line feeds. A rewrite the
// process's file-size limit would cut is refused (EFBIG) before a byte is
// written, as the limit's signal may end the process; where a step fails (a
// full disk), the old content is put back the same way.
InPlaceResult rewriteInPlace(int fd, const void *bytes, size_t size, size_t maxOld);

} // namespace zovadu
