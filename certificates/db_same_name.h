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

// The two comparisons every question below rests on.
//
// The name as names are compared: its canonical composed form.
QString nameKey(const QString &name);
// True when the two texts are one name (canonically equivalent).
bool sameName(const QString &a, const QString &b);
// Two spellings of one name, as a file system ignoring letter case or
// normalization joins them.
bool oneSpelling(const QString &a, const QString &b);

// How two names of one folder are one file, told by the folder's entries
// first and by the inode only where both are entries of regular files:
// never by the bytes they read, so that no name is taken for another
// because it holds a copy, and never a folder for another because a file
// system gives many one inode number.
enum class OneFile {
    No,         // two files, or nothing under one of the names
    OneEntry,   // one entry that the folder finds under both spellings
    TwoEntries, // two entries, hard links of one regular file
};

// How a rename gives a file or folder named `from` the new name `to`.
enum class NewName {
    Same,       // `to` is the name as its folder spells it: nothing on disk changes
    Free,       // nothing is under `to`: moved there, replacing nothing
    Respelled,  // one entry found under both names: given the new spelling
    HardLinked, // `to` is already a hard link of the file: kept, the old name goes
    Taken,      // another file or folder is there
};

// The names of one folder, as one listing of it shows them: read whole
// (dblisting::namesIn) when a question first needs it, and at most once.
class FolderNames
{
public:
    explicit FolderNames(const QString &folder);
    // With the listing the caller holds (or, with no folder, any list of
    // names, asked only which one is a name).
    FolderNames(const QString &folder, const QStringList &names);

    // True when the folder is listed whole; false (errno set) when it
    // cannot be: nothing is judged from a listing cut short, and the
    // questions below find no entry then.
    bool listed();
    // The entries, each as the folder spells it (empty when not listed).
    const QStringList &names();

    // Is the name there, under which spelling: the entry that is the name
    // `name`, itself when the folder spells it so, else the one entry
    // canonically equivalent to it. Empty when there is none, or when
    // several are and none is spelled so.
    QString spelling(const QString &name);
    // The entry that the name `name` reaches: its spelling, else the one
    // entry that the folder finds under `name` in other letters (a file
    // system ignoring case: OneFile::OneEntry). Empty when there is none. So
    // an add that takes an entry's name from a certificate finds the folder
    // it uses.
    QString reached(const QString &name);
    // How the names `a` and `b` of the folder are one file.
    OneFile oneFile(const QString &a, const QString &b);

    // May the entry `from` take the name `to`: judged from the listing
    // whenever something answers to `to`. False (errno set) when that
    // cannot be told: `to` cannot be looked at, or the folder cannot be
    // listed whole.
    bool judge(const QString &from, const QString &to, NewName &how);
    // Gives the file or folder `from` the name `to` as `how` judged it: a
    // move that replaces nothing (dbfile::moveToNewName) to a free name, a
    // plain rename from one spelling to another (the only move a file
    // system ignoring case makes between them), nothing for the other
    // verdicts. Called with the paths the other way round, it undoes that.
    // False (errno set) when the move fails; nothing changed then.
    static bool give(NewName how, const QByteArray &from, const QByteArray &to);

private:
    QString m_folder;
    QStringList m_names;
    // 0 listed, -1 not yet, else the errno of the listing that failed.
    int m_listing = -1;
};

// `relative` (a relative path below `base`, as a record holds it) spelled as
// the folders on the way spell it: each component that is not there as
// spelled takes the spelling of the entry that is the same name
// (FolderNames::spelling). True when it changed; a component that cannot be
// found either way, or whose folder cannot be listed, is left as it is, with
// the rest.
bool spelledOnDisk(const QString &base, QString &relative);

} // namespace dbsame
