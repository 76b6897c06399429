// When two names of a database are one: the one rule by which records,
// files, tree rows and a task's recipients are matched, in both kinds of
// database, and by which a rename tells the entry's own name under another
// spelling from a name another file has.
//
// Two texts are one name when they are canonically equivalent: a name a Mac
// wrote (decomposed, "Ame\u0301lie") is the name the index holds (composed,
// "Am\u00e9lie"). On the disk, a folder decides by its own entries which
// spellings are entries of their own: a file system that ignores letter case
// (exFAT, an SMB share) or normalization finds an entry under every spelling
// of its name, and may give each spelling an inode number of its own.
#pragma once

#include <QString>
#include <QStringList>

namespace dbsame {

// The name as names are compared: its canonical composed form.
QString nameKey(const QString &name);

// True when the two texts are one name (canonically equivalent).
bool sameName(const QString &a, const QString &b);

// The entry of `names` (a folder's listing) that is the name `name`: itself
// when the folder spells it so, else the one entry canonically equivalent to
// it. Empty when there is none, or when several are and none is spelled so.
QString spelledIn(const QStringList &names, const QString &name);

// The names the folder holds, each as it spells it, listed whole
// (dblisting::namesIn). False (errno set) when the folder cannot be listed
// whole: nothing is judged from a listing cut short.
bool entriesOf(const QString &folder, QStringList &names);

// `relative` (a relative path below `base`, as a record holds it) spelled as
// the folders on the way spell it: each component that is not there as
// spelled takes the spelling of the entry that is the same name (see
// spelledIn). True when it changed; a component that cannot be found either
// way, or whose folder cannot be listed, is left as it is, with the rest.
bool spelledOnDisk(const QString &base, QString &relative);

// How two names of one folder are one file, told by the folder's entries
// (`names`) first and by the inode only where both are entries of regular
// files: never by the bytes they read, so that no name is taken for another
// because it holds a copy, and never a folder for another because a file
// system gives many one inode number.
enum class OneFile {
    No,         // two files, or nothing under one of the names
    OneEntry,   // one entry that the folder finds under both spellings
    TwoEntries, // two entries, hard links of one regular file
};
OneFile oneFile(const QString &folder, const QString &a, const QString &b, const QStringList &names);

// Two spellings of one name, as a file system ignoring letter case or
// normalization takes them.
bool oneSpelling(const QString &a, const QString &b);

// The entry of the folder `folder` (its listing `names`) that the name
// `name` reaches: `name` as the folder spells it (spelledIn), else the one
// entry that the folder finds under `name` in other letters (a file system
// ignoring case: OneFile::OneEntry). Empty when there is none. So an add
// that takes an entry's name from a certificate finds the folder it uses.
QString entryReached(const QString &folder, const QString &name, const QStringList &names);

// How a rename gives a file or folder of `folder` named `from` the new name
// `to`.
enum class NewName {
    Same,       // `to` is the name as its folder spells it: nothing on disk changes
    Free,       // nothing is under `to`: moved there, replacing nothing
    Respelled,  // one entry found under both names: given the new spelling
    HardLinked, // `to` is already a hard link of the file: kept, the old name goes
    Taken,      // another file or folder is there
};
// Judges `to` beside `from`, from the folder's listing whenever something
// answers to `to`. False (errno set) when that cannot be told: `to` cannot
// be looked at, or the folder cannot be listed whole.
bool judgeNewName(const QString &folder, const QString &from, const QString &to, NewName &how);

// Gives the file or folder `from` the name `to` as `how` judged it: a move
// that replaces nothing (dbfile::moveToNewName) to a free name, a plain
// rename from one spelling to another (the only move a file system ignoring
// case makes between them), nothing for the other verdicts. Called with the
// paths the other way round, it undoes that. False (errno set) when the move
// fails; nothing changed then.
bool giveNewName(NewName how, const QByteArray &from, const QByteArray &to);

} // namespace dbsame
