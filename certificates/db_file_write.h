// Writing the database's files to disk: its index and content files replaced
// whole, and the copies of certificate and KDM files made new, so that a
// write that fails or is cut short never leaves a half-written file at a
// name the database reads. What is being written has a hidden name of its
// own, locked by its writer, so that a refresh removes what a write cut
// short left (removeUnfinishedReplacements) and nothing else.
#pragma once

#include <QByteArray>
#include <QString>

namespace dbfile {

// Writes the bytes to `path` as replaceFileContent does (a temporary file
// that replaces it only once complete and on disk, every write checked, the
// folder synced after). On failure `error` holds "Error: Failed to open
// file %1. %2" or "Error: Failed to write file %1. %2" with the system's
// reason, and the old file stays.
// Anything but a regular file at `path` (a link above all) is refused, never
// written through.
bool save(const QString &path, const QByteArray &bytes, QString &error);

// Makes a new file at `destination`, which must not exist (not even as a
// link), holding `bytes`. The file is written whole under a temporary name as
// save writes one, synced, and only then named `destination`, never replacing
// anything there; the folder is synced after. Its mode is 0666 narrowed by
// the umask, and owner-readable and writable whatever the umask, so the
// database can remove it again (on a disk whose modes the mount fixes, the
// mode it gives every file). Nothing stays on failure; `error` (when given)
// receives the system's error number.
bool placeCopy(const QByteArray &bytes, const QString &destination, int *error = nullptr);

// Gives the file, folder or link `from` the name `to`, never replacing
// anything there. Where the file system cannot rename without replacing, a
// hard link is made and the old name removed, or, where it has no hard
// links either, a plain rename is made once nothing is at `to`. False (errno
// set) when `to` exists or the move fails; nothing changed then.
bool moveToNewName(const QByteArray &from, const QByteArray &to);

} // namespace dbfile
