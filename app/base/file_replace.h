// Replacing the whole content of a file the program writes (task, profile and
// settings files): atomically where the folder lets a new file take its
// place, otherwise in place in the existing file, whose old content is put
// back should that write fail.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

enum class ReplaceResult {
    Replaced,
    NotCreated, // nothing at the path could be opened for writing; nothing changed
    NotWritten  // the writing failed; the old content is kept or was put back
};

// Writes `bytes` as the new content of the file at `path`. The new text goes to
// a hidden temporary file beside it (see removeUnfinishedReplacements) that
// takes the name only once it is complete and on disk; the folder is then
// synced, so that the new name survives a power cut. The temporary files that
// earlier replacements of the same file left when killed are removed first. An
// existing file the user may not write is not replaced; its permissions pass to
// the new file where the file system keeps modes (zovadu::setNewFileMode).
// Where the folder keeps an existing writable regular file from being
// replaced (it takes no new file, or it is sticky and the file another
// user's: zovadu::judgeRewrite), the file is rewritten in place instead
// (zovadu::rewriteInPlace), so that a kill at any point leaves the old
// content or the new one, at most followed by line feeds. A link at the path
// is replaced by the new file, wherever it points (nothing is written
// there); in a folder that takes no new file it stays, and nothing is
// created. Anything else at the path (a folder, a FIFO, a device) is refused
// as NotCreated, never replaced, and so is a path holding a zero character,
// which the system would cut short. `reason` receives why: the system's text
// for either result ("not a regular file" for a file of another kind).
ReplaceResult replaceFileContent(const QString &path, const QByteArray &bytes, QString &reason);

// Removes from `folder` the temporary files of replacements that never
// finished (their writer was killed); those still being written are left.
// Such a file is hidden, so a folder listing without hidden files never
// shows it.
void removeUnfinishedReplacements(const QString &folder);

// The same for the temporary files of replacements of files whose name
// (without folder) `whose` accepts; those of other files stay.
void removeUnfinishedReplacements(const QString &folder, const std::function<bool(const QString &name)> &whose);

// Creates a new hidden file beside `path`, named as replaceFileContent names
// its temporary files and locked for as long as the descriptor stays open,
// so that removeUnfinishedReplacements removes it only once its writer is
// gone. For writers that put the file in place themselves (while it is
// still open). Returns the descriptor, with the file's path in `made`, or
// -1 (errno set) when the folder takes no new file or the path holds a zero
// character.
int createReplacementFile(const QString &path, mode_t mode, QString &made);

// Syncs the folder that holds `path`, making a rename into it durable.
// Failures are ignored: the rename itself has taken place.
void syncFolderOf(const QString &path);
