// Names that come from certificates, KDMs, index files or the user become
// folder and file names inside a database folder only through these helpers:
// one component at a time, never a separator, never a way out of the folder.
#pragma once

#include <QString>

namespace dbnames {

// True when the text can stand as one path component: not empty, not "." or
// "..", without "/", "\", NUL or control characters.
bool isSafeComponent(const QString &name);

// True when a new name (typed by the user, or taken from a certificate or a
// KDM file) may name an entry, a certificate or a KDM: a safe component that
// does not begin with "." (the folder scan and the file listings skip hidden
// names), and one that the index spells: written into an index and read
// back, it comes back unchanged. The writer drops the characters XML cannot
// hold (U+FFFE, U+FFFF, lone surrogates), and the reader takes a text of
// white space only as empty.
bool isNewName(const QString &name);

// The first character of `name` that FAT and exFAT disks and SMB shares
// cannot hold in a file name (one of " * : < > ? |, beside the separators and
// control characters that isSafeComponent refuses); a null character when
// there is none.
QChar unportableCharacter(const QString &name);

// Why a call that gave a file or folder the name `name` (made it, or renamed
// something to it) failed with the error `code`: on a disk that cannot hold
// one of the name's characters, which one ("Invalid name %1: \"%2\" cannot
// stand in a name on this disk"), for such a disk answers only "No such
// file or directory" (exFAT through FUSE) or "Invalid argument" (FAT, SMB);
// else the system's reason. A name is refused only by the disk that cannot
// hold it: on any other it is made as it is. Called where the folder and
// what is renamed were just found.
QString namingFailure(const QString &name, int code);

// Makes the folder at `path` where nothing is (its parent must be there):
// the empty text when a folder is there then; else why not, as
// namingFailure tells it (a name the disk cannot hold says which
// character). The one way an add makes the database folder, a certificate
// entry's folder or a KDM's folder.
QString makeFolder(const QString &path);

// The role part of a certificate's common name as it appears in a copy's
// file name: blanks become "_", and so does every character that could not
// stand in a file name (separators, NUL, control characters) or in the
// database files.
QString roleFilePart(const QString &role);

// A KDM's content title as the start of its folder name: every character
// that could not stand in a file name or in the database files becomes "_",
// and so does a leading ".", which would hide the folder.
QString titleFolderPart(const QString &title);

// True for a relative path read from a database file that may be joined to
// the database folder: not absolute, no "\" and no "." or ".." component,
// each component safe. The empty text is not a path.
bool isSafeRelativePath(const QString &relative);

// `dbDir` + "/" + `relative` when that path lies strictly inside the database
// folder (also after following the links of what exists of it); the empty
// text otherwise.
QString pathInside(const QString &dbDir, const QString &relative);

// The folder part of a relative path ("." when it holds no "/").
QString folderPart(const QString &relative);

// The relative path of a file renamed in its own folder: the folder part of
// `relative` joined with `newName` (only `newName` when there is none).
QString renamedInFolder(const QString &relative, const QString &newName);

} // namespace dbnames
