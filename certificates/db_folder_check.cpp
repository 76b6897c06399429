#include "certificates/db_folder_check.h"

#include "certificates/cert_file_record.h"
#include "certificates/db_file_format.h"
#include "certificates/db_names.h"
#include "certificates/db_set_aside.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace dbfolder {

Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector)
{
    Checked checked;
    s_kdm_srv_struct &entry = checked.entry;
    entry.serverName = name;
    checked.changed = listed.size() > 1 || (listed.size() == 1 && listed.first().serverName != name);

    // The certificates listed whose files are there, each once. A link stays
    // listed as long as it is there: what it points to may be back later.
    QSet<QString> kept;
    for (const s_kdm_srv_struct &e : listed) {
        for (s_server_cert_prop_struct cert : e.serverCerts) {
            const QString path = folder + QLatin1Char('/') + cert.name;
            const QByteArray native = QFile::encodeName(path);
            struct stat st;
            const bool there = !kept.contains(cert.name) && dbnames::isSafeComponent(cert.name)
                               && ::lstat(native.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
            if (!there) {
                checked.changed = true;
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                const bool reached = ::stat(native.constData(), &st) == 0;
                if (!reached || !S_ISREG(st.st_mode)) {
                    const QString reason =
                        reached ? QStringLiteral("Not a regular file") : QString::fromLocal8Bit(std::strerror(errno));
                    checked.problems << QStringLiteral("Error: Failed to open file %1. %2").arg(path, reason);
                }
            }
            kept.insert(cert.name);
            const QString relative = name + QLatin1Char('/') + cert.name;
            if (cert.relativePath != relative) {
                cert.relativePath = relative;
                checked.changed = true;
            }
            entry.serverCerts.append(cert);
        }
    }
    if (!entry.serverCerts.isEmpty())
        projector = entry.serverCerts.first().isProjector != 0 ? 1 : 0;

    // The regular files there that no certificate listed names (links are
    // not the database's: a link is listed only as it was added). Hidden
    // names are never certificates: what the database writes is hidden
    // until it is complete.
    QStringList names;
    bool visible = false;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        const QString contentName = QLatin1String(dbfile::kCertContentName);
        while (const dirent *item = ::readdir(listing)) {
            const QString file = QFile::decodeName(item->d_name);
            if (file == QLatin1String(".") || file == QLatin1String(".."))
                continue;
            if (dbaside::isSetAside(file))
                checked.setAside.append(folder + QLatin1Char('/') + file);
            else if (file.startsWith(QLatin1Char('.')))
                checked.hidden = true;
            else
                visible = true;
            if (item->d_type != DT_DIR && !file.startsWith(QLatin1Char('.')) && !kept.contains(file)
                && file != contentName)
                names.append(file);
        }
        ::closedir(listing);
    }
    checked.unused = !hasContent && !visible;
    names.sort();
    for (const QString &file : qAsConst(names)) {
        const QString path = folder + QLatin1Char('/') + file;
        struct stat st;
        s_server_cert_prop_struct cert;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || !dbnames::isNewName(file)
            || !certrecord::read(path, cert))
            continue;
        cert.name = file;
        cert.relativePath = name + QLatin1Char('/') + file;
        const bool isProjector = projector >= 0 ? projector != 0 : file.startsWith(QLatin1String("projo_"));
        cert.isProjector = isProjector ? 1 : 0;
        entry.serverCerts.append(cert);
        checked.changed = true;
    }
    if (!hasContent && entry.serverCerts.isEmpty())
        checked.changed = false;
    return checked;
}

} // namespace dbfolder
