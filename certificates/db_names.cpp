#include "certificates/db_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace dbnames {

namespace {

bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

// True when `path` equals `folder` or lies below it (both cleaned, absolute).
bool isBelow(const QString &path, const QString &folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

} // namespace

bool isSafeComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || isControl(c))
            return false;
    }
    return true;
}

QString roleFilePart(const QString &role)
{
    QString part = role;
    for (QChar &c : part) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || isControl(c))
            c = QLatin1Char('_');
    }
    return part;
}

bool isSafeRelativePath(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!isSafeComponent(part))
            return false;
    }
    return true;
}

QString pathInside(const QString &dbDir, const QString &relative)
{
    if (dbDir.isEmpty() || !isSafeRelativePath(relative))
        return QString();
    const QString folder = QDir::cleanPath(QDir(dbDir).absolutePath());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    if (!isBelow(path, folder))
        return QString();
    // What exists of the path must stay inside once links are followed: an
    // entry folder that is a link to elsewhere is not part of the database.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (!realFolder.isEmpty()) {
        QString probe = path;
        while (isBelow(probe, folder)) {
            const QFileInfo info(probe);
            if (info.exists() || info.isSymLink()) {
                const QString real = info.canonicalFilePath();
                if (real.isEmpty() || !isBelow(real, realFolder))
                    return QString();
                break;
            }
            probe = QFileInfo(probe).path();
        }
    }
    return dbDir + QLatin1Char('/') + relative;
}

QString folderPart(const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : relative.left(slash);
}

} // namespace dbnames
