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

QString spelledIn(const QStringList &names, const QString &name)
{
    if (names.contains(name))
        return name;
    QString found;
    for (const QString &entry : names) {
        if (!sameName(entry, name))
            continue;
        if (!found.isEmpty())
            return QString();
        found = entry;
    }
    return found;
}

bool entriesOf(const QString &folder, QStringList &names)
{
    int code = 0;
    if (dblisting::namesIn(folder, names, code))
        return true;
    errno = code;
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
            QStringList names;
            const QString spelled = errno == ENOENT && entriesOf(folder, names) ? spelledIn(names, part) : QString();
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

OneFile oneFile(const QString &folder, const QString &a, const QString &b, const QStringList &names)
{
    const bool aEntry = names.contains(a);
    const bool bEntry = names.contains(b);
    if (aEntry && bEntry)
        return sameNode(folder + QLatin1Char('/') + a, folder + QLatin1Char('/') + b) ? OneFile::TwoEntries
                                                                                      : OneFile::No;
    if (aEntry == bEntry || !oneSpelling(a, b))
        return OneFile::No;
    // The spelling that is no entry reaches the one that is.
    struct stat st;
    return lstatOf(folder + QLatin1Char('/') + (aEntry ? b : a), st) ? OneFile::OneEntry : OneFile::No;
}

QString entryReached(const QString &folder, const QString &name, const QStringList &names)
{
    const QString spelled = spelledIn(names, name);
    if (!spelled.isEmpty())
        return spelled;
    // No entry is spelled so: the folder finds the name only where it
    // ignores case, and then as the entry it spells otherwise.
    struct stat st;
    if (!lstatOf(folder + QLatin1Char('/') + name, st))
        return QString();
    for (const QString &entry : names) {
        if (oneSpelling(entry, name))
            return entry;
    }
    return QString();
}

bool judgeNewName(const QString &folder, const QString &from, const QString &to, NewName &how)
{
    if (from == to) {
        how = NewName::Same;
        return true;
    }
    struct stat st;
    if (!lstatOf(folder + QLatin1Char('/') + to, st)) {
        how = NewName::Free;
        return errno == ENOENT;
    }
    QStringList names;
    if (!entriesOf(folder, names))
        return false;
    switch (oneFile(folder, from, to, names)) {
    case OneFile::TwoEntries: how = NewName::HardLinked; break;
    // Respelled, or the folder spells it so already.
    case OneFile::OneEntry: how = names.contains(from) ? NewName::Respelled : NewName::Same; break;
    case OneFile::No: how = NewName::Taken; break;
    }
    return true;
}

bool giveNewName(NewName how, const QByteArray &from, const QByteArray &to)
{
    switch (how) {
    case NewName::Free: return dbfile::moveToNewName(from, to);
    case NewName::Respelled: return std::rename(from.constData(), to.constData()) == 0;
    case NewName::Same:
    case NewName::HardLinked: return true;
    case NewName::Taken: break;
    }
    errno = EEXIST;
    return false;
}

} // namespace dbsame
