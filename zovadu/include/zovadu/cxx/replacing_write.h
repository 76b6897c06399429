// zovadu: replacing a file's content as a whole, so that a reader sees the
// old file or the new one, never a part, and no copy of the content is left
// behind when the writer is stopped half-way.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace zovadu {

// Who may read a file that a writer creates.
enum class FileAccess {
    OwnerOnly, // 0600, whatever the umask (private keys)
    Shared,    // the permission bits of the file it replaces; for a new file
               // 0666 narrowed by the process umask, as a plain create gives
};
// On a disk whose modes the mount fixes, either has the mode the disk gives
// every file (see setNewFileMode).

// Writes bytes to `path` and puts them in place of what the path names (a
// file, or a link, which is replaced and never written through).
//
// The bytes go to a file without a name in the target's folder, which is
// synced and then linked into place: under the target's name when that is
// free, else under a temporary name renamed over the target. The folder is
// synced afterwards so that the new name survives a power cut. Where the
// file system has no unnamed files, a named temporary file is written and
// renamed instead. A temporary file ("<name>.zovadu-tmp-" and eight letters
// or digits) is left only by a writer stopped between linking and renaming,
// or, without unnamed files, anywhere between creating and renaming; the
// next save to the same path removes it. The process umask is never
// changed. A file at the path that the caller may not open for writing (a
// read-only file of a normal user, say) is refused and left as it is; a
// link is replaced whatever its target. The new file is a new file: it
// belongs to the user who saves, and other hard links to the old file keep
// the old content. A regular file that its folder keeps from being replaced
// (another user's in a sticky folder, any in a folder that takes no new
// file: judgeRewrite) is rewritten in place instead (rewriteInPlace): it
// keeps its owner and mode, and a failed write puts its old content back;
// a private file goes only into a file of the user's own, made owner-only
// first. 0 or -1 (errno tells why).
int writeFileReplacing(const char *path, const void *bytes, size_t size, FileAccess access);
int writeFileReplacing(const char *path, const std::string &bytes, FileAccess access);

// Gives the file open at `fd`, which the caller has just created, the
// permission bits `mode`. A disk whose owner and modes the mount fixes (FAT,
// exFAT, an SMB share mounted with uid=) refuses a change of mode (EPERM) to
// everyone but the mount's owner and shows every file with the mode the
// mount gives: there the file keeps that mode, and the write goes on, as it
// does where the file system keeps no modes and says so (EOPNOTSUPP, ENOSYS:
// a share through a desktop's FUSE bridge). A file system that keeps modes
// cannot refuse it so, as the new file is the caller's own. The one rule of every writer that makes a new file in the
// place of another: true when the file has the mode or the file system
// fixes it; false with errno set when the change failed otherwise.
bool setNewFileMode(int fd, mode_t mode);

// Which temporary files the writer uses: unnamed ones where the file
// system has them (the default), or named ones only, as on a file system
// without them (for tests of that path).
enum class TemporaryFiles { UnnamedWherePossible, NamedOnly };
void setTemporaryFiles(TemporaryFiles kind);

// Whether `name` is one of the temporary names writeFileReplacing uses for
// a target named `target` (both without folder).
bool isReplaceTemporary(const std::string &name, const std::string &target);

} // namespace zovadu
