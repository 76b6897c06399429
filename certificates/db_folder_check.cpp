#include "certificates/db_folder_check.h"

#include "certificates/cert_file_record.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_names.h"
#include "certificates/db_set_aside.h"

#include <QFile>
#include <QHash>
#include <QPair>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

namespace dbfolder {

namespace {

using FileId = QPair<quint64, quint64>; // device, inode

bool statOf(const QString &path, struct stat &st, bool follow)
{
    const QByteArray native = QFile::encodeName(path);
    return (follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) == 0;
}

} // namespace

Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector)
{
    Checked checked;
    s_kdm_srv_struct &entry = checked.entry;
    entry.serverName = name;
    checked.changed = listed.size() > 1 || (listed.size() == 1 && listed.first().serverName != name);

    // The certificates listed whose files are there, each once.
    QSet<QString> kept;
    QHash<FileId, QString> keptFiles;
    for (const s_kdm_srv_struct &e : listed) {
        for (s_server_cert_prop_struct cert : e.serverCerts) {
            const QString path = folder + QLatin1Char('/') + cert.name;
            // A regular file, or a link to one.
            struct stat st;
            const bool there =
                !kept.contains(cert.name) && dbnames::isSafeComponent(cert.name) && statOf(path, st, false)
                && (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && statOf(path, st, true) && S_ISREG(st.st_mode)));
            if (!there) {
                checked.changed = true;
                continue;
            }
            kept.insert(cert.name);
            keptFiles.insert({st.st_dev, st.st_ino}, cert.name);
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
    // not the database's: a link is listed only as it was added).
    QStringList names;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        const QString contentName = QLatin1String(dbfile::kCertContentName);
        while (const dirent *item = ::readdir(listing)) {
            const QString file = QFile::decodeName(item->d_name);
            const QString path = folder + QLatin1Char('/') + file;
            if (dbaside::isSetAside(file))
                checked.setAside.append(path);
            else if ((item->d_type == DT_REG || item->d_type == DT_UNKNOWN) && dbfile::isLeftover(file, contentName))
                checked.leftovers.append(path);
            else if (item->d_type != DT_DIR && !file.startsWith(QLatin1Char('.')) && !kept.contains(file)
                     && !file.startsWith(contentName))
                names.append(file);
        }
        ::closedir(listing);
    }
    names.sort();
    for (const QString &file : qAsConst(names)) {
        const QString path = folder + QLatin1Char('/') + file;
        struct stat st;
        if (!statOf(path, st, false) || !S_ISREG(st.st_mode))
            continue;
        // A second name of a listed file (through a link, the file it points
        // to) is no certificate of its own.
        if (st.st_nlink > 1 && keptFiles.contains({st.st_dev, st.st_ino})) {
            checked.secondNames.append(path);
            continue;
        }
        s_server_cert_prop_struct cert;
        if (!dbnames::isNewName(file) || !certrecord::read(path, cert))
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
