// Writing the database's files to disk: its index and content files replaced
// whole, and the copies of certificate and KDM files made new, so that a
// write that fails or is cut short never leaves a half-written file at a
// name the database reads. What a write cut short leaves behind has a name
// of its own, which a refresh removes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dbfile {

// Writes the bytes to `path` through a temporary file that replaces it only
// once complete, every write checked (a full disk fails the save), and
// syncs the folder after the rename so that the new file survives a power
// cut. On failure `error` holds "Error: Failed to open file %1" or "Error:
// Failed to write file %1", and the old file stays. Anything but a regular
// file at `path` (a link above all) is refused, never written through.
bool save(const QString &path, const QByteArray &bytes, QString &error);

// Makes a new file at `destination`, which must not exist (not even as a
// link): the regular file `source` copied (copyIn), or the given bytes
// (placeCopy). The file is written whole under a hidden name in the same
// folder, synced, and only then named `destination`, never replacing
// anything there; the folder is synced after. Its mode is 0644 narrowed by the umask, and owner-readable
// and writable whatever the umask and the source's mode, so the database can
// remove it again. Nothing stays on failure.
bool copyIn(const QString &source, const QString &destination);
bool placeCopy(const QByteArray &bytes, const QString &destination);

// True for the name of what a write of the file `fileName` (save) or a copy
// (copyIn, placeCopy) makes beside it while under way, and, cut short,
// leaves behind.
bool isLeftover(const QString &name, const QString &fileName);

// Deletes from `folder` the regular files whose names isLeftover gives for
// one of its files `fileNames`.
void deleteLeftovers(const QString &folder, const QStringList &fileNames);

} // namespace dbfile
