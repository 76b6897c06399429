#include "certificates/db_set_aside.h"

#include "app/base/file_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbaside {

namespace {

const char *const kPrefix = ".removed-";
constexpr int kNameAttempts = 8;
constexpr int kHexBase = 16;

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
                                  + QString::number(QRandomGenerator::system()->generate64(), kHexBase);
        if (!present(candidate))
            return candidate;
    }
    return QString();
}

// What a removal that failed was removing: its texts differ.
enum class Kind { File, Folder };

QString failedText(const QString &path, Kind kind, int code)
{
    if (kind == Kind::Folder)
        return QStringLiteral("Error: Failed to remove %1").arg(path);
    return QStringLiteral("Error: Failed to remove %1. %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

bool moveAside(const QString &path, const QString &dbDir, QString &aside, QString &error)
{
    aside.clear();
    const QByteArray from = QFile::encodeName(path);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return true;
        error = failedText(path, Kind::File, code);
        return false;
    }
    // The database folder first, where the next refresh finds what stays;
    // beside the path when that is another file system.
    int code = EEXIST;
    for (const QString &place : {dbDir, QFileInfo(path).path()}) {
        const QString target = freshName(place);
        if (target.isEmpty())
            break;
        if (::rename(from.constData(), QFile::encodeName(target).constData()) == 0) {
            aside = target;
            return true;
        }
        code = errno;
        if (code != EXDEV)
            break;
    }
    error = failedText(path, S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File, code);
    return false;
}

bool moveBack(const QString &aside, const QString &path)
{
    const QByteArray to = QFile::encodeName(path);
    if (aside.isEmpty())
        return ::unlink(to.constData()) == 0 || errno == ENOENT;
    return ::rename(QFile::encodeName(aside).constData(), to.constData()) == 0;
}

void deleteSetAside(const QString &folder)
{
    // Names only: a database folder holds thousands of entry folders, and
    // every refresh looks.
    QStringList names;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strncmp(entry->d_name, kPrefix, std::strlen(kPrefix)) == 0)
                names << QFile::decodeName(entry->d_name);
        }
        ::closedir(listing);
    }
    for (const QString &name : qAsConst(names))
        removePath(folder + QLatin1Char('/') + name);
}

} // namespace dbaside
