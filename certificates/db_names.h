// Names that come from certificates, KDMs, index files or the user become
// folder and file names inside a database folder only through these helpers:
// one component at a time, never a separator, never a way out of the folder.
#pragma once

#include <QString>

namespace dbnames {

// True when the text can stand as one path component: not empty, not "." or
// "..", without "/", "\", NUL or control characters.
bool isSafeComponent(const QString &name);

// The role part of a certificate's common name as it appears in a copy's
// file name: blanks become "_", and so does every character that could not
// stand in a file name (separators, NUL, control characters).
QString roleFilePart(const QString &role);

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

} // namespace dbnames
