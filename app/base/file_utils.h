#pragma once

#include <QString>
#include <QtGlobal>

class QComboBox;

// Small helpers on text, paths and widgets, shared by the whole program.
// Functions that can say why they failed write one error text into the
// optional `error` string and leave it untouched on success.

// Escapes &, >, <, " and ' (in that order) for text placed between XML tags.
// Characters that XML 1.0 does not allow (C0 controls other than tab, LF and
// CR, U+FFFE, U+FFFF, unpaired surrogates) are dropped.
QString escapeXml(const QString &text);

// Why the folder of the entry (file, folder or link, not followed) at
// `path` refuses this user its removal or its replacement
// (zovadu::folderRefusal): 0 when it lets it go, or when nothing is there.
int folderRefusalOf(const QString &path);

// True when a file at or below the path may not be removed now: another
// program holds a lock or a lease on it, or it cannot be opened for
// appending and its folder refuses its removal (zovadu::folderRefusal). The
// error text says why: "Error: File %1 is in use." for a lock, a lease or a
// running executable, else "Error: Failed to remove %1. %2" with the
// system's reason (a folder the user may not change, a read-only disk, a
// sticky folder keeping another user's file). A file the user may not write
// goes where its folder lets it go, as `rm` removes it. Symbolic links to
// folders are not followed.
bool isPathInUse(const QString &path, QString *error = nullptr);

// Removes an absolute folder and everything in it, hidden entries included.
// Links are removed as links. A mount point is never entered: the removal
// fails there (the folder, or one below it, on another file system than its
// parent folder, or the root of a mount).
bool removeFolder(const QString &path);

// Removes a file, link or folder tree; true when the path no longer exists.
// Nothing is removed while isPathInUse refuses a file below the path (its
// text goes to `error`). Up to 10 attempts with 20 ms pauses.
bool removePath(const QString &path, QString *error = nullptr);

// Renames source to target, removing an existing target first.
bool renamePath(const QString &source, const QString &target, QString *error = nullptr);

// Creates the last level of the path (the parent must exist); true when
// something exists at the path afterwards. Up to 10 attempts, 20 ms apart.
bool createFolder(const QString &path);
// The same, telling why it failed: 0 when something exists at the path
// afterwards, else the system's error number of one more attempt to make it
// (ENOENT: its parent is missing; EACCES: its parent may not be written).
int createFolderError(const QString &path);

// Copies the files, then the subfolders, of source into destination without
// overwriting existing files.
bool copyFolder(const QString &source, const QString &destination, QString &error);

// Selects the item whose text is exactly `text`; otherwise puts the text into
// an editable combo box's edit field, or replaces the current item's text.
void selectComboItem(QComboBox *combo, const QString &text);

void sleepMs(qint32 ms);

bool getFileSize(const QString &path, quint64 &size);
bool getFileSizeByStat(const QString &path, quint64 &size);
// Sum of the sizes of the folder's files (not subfolders), "TMP" files
// excluded; 0 as soon as one file measures 0.
quint64 getFolderSize(const QString &path);
bool getDiskSpace(const QString &path, quint64 &totalBytes, quint64 &freeBytes);
// True when the volume has at least `bytes` free, or cannot be queried.
bool hasFreeSpace(const QString &path, quint64 bytes);
bool isImageFile(const QString &name);
