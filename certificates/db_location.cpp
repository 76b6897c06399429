/*
 * Finds the folder that holds a database's "DB" folder, and judges whether a named folder can be
 * opened as a certificate database by whether that folder and its index file exist.
 */
#include "certificates/db_location.h"

#include "certificates/db_file_format.h"

#include <QFileInfo>

namespace dblocation {

QString locationOf(const QString &folder)
{
    // Only a trailing "/DB" is cut: "/x/DB" gives "/x", while "/x/DBS" stays.
    return folder.endsWith(QLatin1String("/DB")) ? folder.left(folder.size() - 3) : folder;
}

QString indexPathOf(const QString &folder)
{
    return locationOf(folder) + QStringLiteral("/DB/") + QLatin1String(dbfile::kCertIndexName);
}

Verdict judge(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(locationOf(folder)).isDir())
        return Verdict::Missing;
    // A folder at the index's name gives NoDatabase.
    return QFileInfo(indexPathOf(folder)).isFile() ? Verdict::Usable : Verdict::NoDatabase;
}

QString told(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Missing: return QStringLiteral("cannot be found");
    case Verdict::NoDatabase: return QStringLiteral("holds no certificate database");
    case Verdict::Usable: break;
    }
    return QString();
}

} // namespace dblocation
