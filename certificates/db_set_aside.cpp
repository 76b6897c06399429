#include "certificates/db_set_aside.h"

#include "app/base/fd_io.h"
#include "app/base/file_replace.h"
#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include <zovadu/cxx/file_in_place.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbaside {

namespace {

// Every name a change sets aside has this one form: the prefix, then a
// 64-bit number in exactly 16 lower-case hex digits, zeros in front. A
// refresh deletes no other name, so that a user's ".removed-2024" stays.
const char *const kPrefix = ".removed-lumora-";
constexpr int kNameAttempts = 8;
constexpr int kHexBase = 16;
constexpr int kHexDigits = 16;

bool present(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

// A hidden name in `folder` that nothing has yet; empty when none was found.
QString freshName(const QString &folder)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate = folder + QLatin1Char('/') + QLatin1String(kPrefix)
                                  + QString::number(QRandomGenerator::system()->generate64(), kHexBase)
                                        .rightJustified(kHexDigits, QLatin1Char('0'));
        if (!present(candidate))
            return candidate;
    }
    return QString();
}

// True when the folder `folder` would refuse this user the removal of a
// link to the file of status `st` made there (zovadu::folderRefusal).
bool keepsLinkTo(const QString &folder, const struct stat &st)
{
    const OpenFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && zovadu::folderRefusal(fd.get(), st) != 0;
}

// True when the regular file at `path` is rewritten in place, its folder
// keeping it from being replaced (as replaceFileContent judges it).
bool rewrittenInPlace(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && folderRefusalOf(path) != 0;
}

// How a path is set aside: moved, or given a hard link.
enum class How { Move, Link };

// Sets `path` aside under a fresh hidden name: in the database folder
// first, where the next refresh finds what stays; beside the path when that
// is another file system (only the change that set it aside deletes it
// there). 0 with `aside` the new name, else the error.
int setAside(const QByteArray &from, const QString &path, const QString &dbDir, How how, QString &aside)
{
    int code = EEXIST;
    for (const QString &place : {dbDir, QFileInfo(path).path()}) {
        const QString target = freshName(place);
        if (target.isEmpty())
            break;
        const QByteArray to = QFile::encodeName(target);
        const int result =
            how == How::Link ? ::link(from.constData(), to.constData()) : ::rename(from.constData(), to.constData());
        if (result == 0) {
            aside = target;
            return 0;
        }
        code = errno;
        if (code != EXDEV)
            break;
    }
    return code;
}

} // namespace

bool moveAside(const QString &path, const QString &dbDir, QString &aside, int &error)
{
    aside.clear();
    const QByteArray from = QFile::encodeName(path);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) {
        error = errno;
        return error == ENOENT;
    }
    error = setAside(from, path, dbDir, How::Move, aside);
    return error == 0;
}

bool linkAside(const QString &path, const QString &dbDir, QString &aside, int &error)
{
    aside.clear();
    // A hard link keeps nothing of a file rewritten in place, and one to
    // another user's file in a sticky database folder could not be deleted
    // again by this user: a copy is kept instead.
    struct stat st;
    const bool copied = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                        && (rewrittenInPlace(path) || keepsLinkTo(dbDir, st));
    const int code = copied ? EPERM : setAside(QFile::encodeName(path), path, dbDir, How::Link, aside);
    if (code == 0)
        return true;
    if (code != EPERM && code != ENOSYS && code != EOPNOTSUPP && code != EMLINK)
        return moveAside(path, dbDir, aside, error);
    // No hard links here (a FAT or exFAT disk, many shares): a copy is kept
    // aside, and the file stays at its path until it is replaced.
    QByteArray bytes;
    switch (readRegularFile(path, dbfile::kMaxContentBytes, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::NotRegular:
        // Nothing there, or no file a copy could be kept of.
        return moveAside(path, dbDir, aside, error);
    case ReadResult::TooLarge: error = EFBIG; return false;
    case ReadResult::Failed: error = errno != 0 ? errno : EIO; return false;
    }
    const QString target = freshName(dbDir);
    if (target.isEmpty()) {
        error = EEXIST;
        return false;
    }
    if (!dbfile::placeCopy(bytes, target, &error))
        return false;
    aside = target;
    return true;
}

bool moveBack(const QString &aside, const QString &path)
{
    const QByteArray to = QFile::encodeName(path);
    if (aside.isEmpty())
        return ::unlink(to.constData()) == 0 || errno == ENOENT;
    const QByteArray from = QFile::encodeName(aside);
    // A file that its folder keeps from being replaced takes the old content
    // back in place, from the copy that was kept of it.
    if (rewrittenInPlace(path)) {
        QByteArray bytes;
        QString error;
        if (readRegularFile(aside, dbfile::kMaxContentBytes, bytes) != ReadResult::Ok
            || !dbfile::save(path, bytes, error))
            return false;
        return ::unlink(from.constData()) == 0 || errno == ENOENT;
    }
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    // Two hard links to one file (a hard link nothing replaced yet): the
    // rename leaves both, and the second goes.
    return ::unlink(from.constData()) == 0 || errno == ENOENT;
}

bool isSetAside(const QString &name)
{
    // Exactly what freshName makes. A user's ".removed-photos" or
    // ".removed-cafe" is not one.
    const int prefix = int(std::strlen(kPrefix));
    if (!name.startsWith(QLatin1String(kPrefix)) || name.size() != prefix + kHexDigits)
        return false;
    for (int i = prefix; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

void deleteAside(const QString &aside)
{
    // A link goes as itself, whatever state what it points to is in.
    const QByteArray native = QFile::encodeName(aside);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(native.constData());
    else
        removePath(aside);
}

QStringList setAsideIn(const QString &folder, const QSet<QString> &listed)
{
    // Names only: a database folder holds thousands of entry folders, and
    // every refresh looks.
    QStringList paths;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strncmp(entry->d_name, kPrefix, std::strlen(kPrefix)) != 0)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (isSetAside(name) && !listed.contains(name))
                paths << folder + QLatin1Char('/') + name;
        }
        ::closedir(listing);
    }
    return paths;
}

bool explains(const QStringList &setAside, const QString &fileName,
              const std::function<bool(const QString &path)> &holds)
{
    for (const QString &path : setAside) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString candidate = path;
        if (S_ISDIR(st.st_mode)) {
            candidate += QLatin1Char('/') + fileName;
            if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
                || fileName.contains(QLatin1Char('/')) || ::lstat(QFile::encodeName(candidate).constData(), &st) != 0)
                continue;
        }
        if (holds(candidate))
            return true;
    }
    return false;
}

void deleteSetAside(const QString &folder, const QSet<QString> &listed)
{
    for (const QString &path : setAsideIn(folder, listed))
        deleteAside(path);
    // A copy set aside is written under a name of its own first (see
    // dbfile::placeCopy): a change cut short before the copy had its name
    // left it unfinished.
    removeUnfinishedReplacements(folder,
                                 [&listed](const QString &name) { return isSetAside(name) && !listed.contains(name); });
}

} // namespace dbaside
