// Removing from a database all at once: what goes leaves its name in one
// rename, to a hidden name inside the database that no entry, certificate or
// KDM can have (the folder scan and the listings skip hidden names). The
// index follows, and only then is it deleted; should the index not follow,
// it is moved back. What a removal could not delete, or one cut short left
// behind, is deleted by the next refresh once it has written the index.
// A file of an entry folder that is another file system (a mount) cannot
// reach the database folder and is set aside in its own folder instead:
// hidden there as well, deleted by the change that set it aside, and, when
// that fails, by the next refresh.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace dbaside {

// Moves the file, folder or link at `path` (a link itself, never what it
// points to) to a fresh hidden name in `dbDir`, or beside it when it lies on
// another file system. True with `aside` the new path; true with `aside`
// empty when nothing is at `path`; false with `error` the system's error
// number when it could not be moved (nothing changed then).
bool moveAside(const QString &path, const QString &dbDir, QString &aside, int &error);

// Gives the file at `path` a hard link under a hidden name as moveAside would name it, and
// leaves it where it is: a file about to be replaced is never missing at its
// path, and moveBack brings its old content back. Where no hard link can be
// made (a file system without hard links), or none would serve (the file is
// rewritten in place, its folder keeping it from being replaced; or the
// database folder, sticky, would keep this user from deleting a link to
// another user's file), a copy of the file (one of the database's own, of
// at most dbfile::kMaxContentBytes) is kept aside instead, made whole before
// it has its name; where nothing is at `path`, true with `aside` empty, as
// moveAside.
bool linkAside(const QString &path, const QString &dbDir, QString &aside, int &error);

// Puts back what moveAside or linkAside set aside (replacing what now
// stands at `path`, or, when nothing had been there, removing it; a file
// rewritten in place takes the copy's content back in place). False when
// that fails.
bool moveBack(const QString &aside, const QString &path);

// True for a name that moveAside or linkAside gives: ".removed-lumora-"
// and exactly 16 lower-case hex digits, nothing else.
bool isSetAside(const QString &name);

// Deletes what was set aside at `aside`: a link as itself, a folder with
// all it holds (never entering a file system mounted in it). What cannot be
// deleted stays.
void deleteAside(const QString &aside);

// The paths of what was set aside in `folder` (its own entries only), but
// names in `listed` (what the index or a content file names).
QStringList setAsideIn(const QString &folder, const QSet<QString> &listed = QSet<QString>());

// True when what was set aside (`setAside`, paths moveAside gave) explains
// that a listed file is gone: one of them, a file or a link, is it as
// `holds` judges it, or, set aside as a whole folder, holds it under its
// name `fileName`. The one rule of both kinds of database by which a refresh
// tells a removal cut short from a file gone by itself.
bool explains(const QStringList &setAside, const QString &fileName,
              const std::function<bool(const QString &path)> &holds);

// Deletes what was set aside in `folder` (its own entries only), and the
// unfinished copies of what a change cut short was setting aside (the
// temporary files of dbfile::placeCopy under such a name, once their writer
// is gone; no other hidden file); what cannot be deleted stays for the next
// time, and so does a file system mounted in it (never entered, see
// removeFolder). Only for a caller whose index on disk
// names nothing set aside (a refresh that has written its index): a removal
// cut short before it wrote the index leaves its entry named.
// Names in `listed` (what the index or a content file names) are kept.
void deleteSetAside(const QString &folder, const QSet<QString> &listed = QSet<QString>());

} // namespace dbaside
