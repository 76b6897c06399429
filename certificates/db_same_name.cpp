/*
 * Decides when two names in a database folder are one, and carries renames out by that rule.
 * nameKey gives the composed form, which sameName compares exactly and oneSpelling compares
 * ignoring case. FolderNames lists its folder lazily, at most once, and answers spelling, reached
 * and oneFile from that listing and lstat. judge classifies a rename into a NewName verdict that
 * give then performs. spelledOnDisk walks a relative path one component at a time, with a fresh
 * FolderNames for each folder.
 */
#include "certificates/db_same_name.h"

#include "certificates/db_file_write.h"
#include "certificates/db_listing.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace dbsame {

namespace {

bool lstatOf(const QString &path, struct stat &st)
{
    // lstat, so a link is looked at as itself, never as its target.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// True when the two names are links of one regular file by its device and
// inode number: each name counts the other among its links. Inode numbers
// alone prove nothing where a file system reuses or shares them, and a
// folder is never a link of another.
bool sameNode(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return lstatOf(a, first) && lstatOf(b, second) && S_ISREG(first.st_mode) && S_ISREG(second.st_mode)
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino && first.st_nlink > 1
           && second.st_nlink > 1;
}

} // namespace

bool oneSpelling(const QString &a, const QString &b)
{
    return nameKey(a).compare(nameKey(b), Qt::CaseInsensitive) == 0;
}

QString nameKey(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C);
}

bool sameName(const QString &a, const QString &b)
{
    return a == b || nameKey(a) == nameKey(b);
}

// m_listing keeps its -1, so the first question lists the folder.
FolderNames::FolderNames(const QString &folder) : m_folder(folder) {}

FolderNames::FolderNames(const QString &folder, const QStringList &names)
    : m_folder(folder),
      m_names(names),
      m_listing(0)
{}

bool FolderNames::listed()
{
    if (m_listing < 0) {
        int code = 0;
        // A failure that left code at 0 is stored as EIO, so it is never mistaken for the 0
        // meaning listed; later calls set the same errno without listing again.
        m_listing = dblisting::namesIn(m_folder, m_names, code) ? 0 : code != 0 ? code : EIO;
    }
    if (m_listing == 0)
        return true;
    errno = m_listing;
    return false;
}

const QStringList &FolderNames::names()
{
    listed();
    return m_names;
}

QString FolderNames::spelling(const QString &name)
{
    const QStringList &entries = names();
    // An exact entry wins even when other entries are canonically equivalent to it.
    if (entries.contains(name))
        return name;
    QString found;
    for (const QString &entry : entries) {
        if (!sameName(entry, name))
            continue;
        // A second equivalent entry with none spelled exactly is ambiguous, so the answer is
        // empty.
        if (!found.isEmpty())
            return QString();
        found = entry;
    }
    return found;
}

OneFile FolderNames::oneFile(const QString &a, const QString &b)
{
    const QStringList &entries = names();
    const bool aEntry = entries.contains(a);
    const bool bEntry = entries.contains(b);
    // Both listed: only hard links of one regular file are one; two files or two folders are No.
    if (aEntry && bEntry)
        return sameNode(m_folder + QLatin1Char('/') + a, m_folder + QLatin1Char('/') + b) ? OneFile::TwoEntries
                                                                                          : OneFile::No;
    // Neither listed, or spellings that differ beyond case and composition: No. Past this, exactly
    // one of them is an entry.
    if (aEntry == bEntry || !oneSpelling(a, b))
        return OneFile::No;
    // The spelling that is no entry reaches the one that is.
    struct stat st;
    return lstatOf(m_folder + QLatin1Char('/') + (aEntry ? b : a), st) ? OneFile::OneEntry : OneFile::No;
}

QString FolderNames::reached(const QString &name)
{
    const QString spelled = spelling(name);
    if (!spelled.isEmpty())
        return spelled;
    // No entry is spelled so: the folder finds the name only where it
    // ignores case, and then as the entry it spells otherwise.
    struct stat st;
    if (!lstatOf(m_folder + QLatin1Char('/') + name, st))
        return QString();
    // m_names is already filled by spelling(); the first entry matching `name` ignoring case and
    // composition is returned.
    for (const QString &entry : qAsConst(m_names)) {
        if (oneSpelling(entry, name))
            return entry;
    }
    return QString();
}

bool FolderNames::judge(const QString &from, const QString &to, NewName &how)
{
    if (from == to) {
        how = NewName::Same;
        return true;
    }
    struct stat st;
    if (!lstatOf(m_folder + QLatin1Char('/') + to, st)) {
        how = NewName::Free;
        // Any other lstat error means `to` cannot be looked at, so the judgement fails.
        return errno == ENOENT;
    }
    // The listing is needed only once something answers to `to`.
    if (!listed())
        return false;
    switch (oneFile(from, to)) {
    case OneFile::TwoEntries: how = NewName::HardLinked; break;
    // Respelled, or the folder spells it so already.
    case OneFile::OneEntry: how = m_names.contains(from) ? NewName::Respelled : NewName::Same; break;
    case OneFile::No: how = NewName::Taken; break;
    }
    return true;
}

bool FolderNames::give(NewName how, const QByteArray &from, const QByteArray &to)
{
    switch (how) {
    case NewName::Free: return dbfile::moveToNewName(from, to);
    // `to` already answers as the same entry, so a move replacing nothing would find it taken; a
    // plain rename changes only the spelling.
    case NewName::Respelled: return std::rename(from.constData(), to.constData()) == 0;
    case NewName::Same:
    case NewName::HardLinked: return true;
    case NewName::Taken: break;
    }
    // Taken falls through to EEXIST, the error a rename onto an existing name reports.
    errno = EEXIST;
    return false;
}

bool spelledOnDisk(const QString &base, QString &relative)
{
    QStringList parts = relative.split(QLatin1Char('/'));
    bool changed = false;
    QString folder = base;
    for (QString &part : parts) {
        struct stat st;
        if (!lstatOf(folder + QLatin1Char('/') + part, st)) {
            // The folder is searched only when lstat said ENOENT; any other error leaves the
            // component as spelled.
            const QString spelled = errno == ENOENT ? FolderNames(folder).spelling(part) : QString();
            // Once one component is not found, the walk stops and the rest is kept as it is.
            if (spelled.isEmpty())
                break;
            changed = changed || spelled != part;
            part = spelled;
        }
        folder += QLatin1Char('/') + part;
    }
    if (changed)
        relative = parts.join(QLatin1Char('/'));
    return changed;
}

} // namespace dbsame
