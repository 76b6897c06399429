// The database object: its two lists, their merge, reload and rebuild.
#include "certificates/dbcontent.h"

#include "app/base/dialogs.h"
#include "app/base/file_replace.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "certificates/db_file_format.h"
#include "certificates/db_folder_check.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/db_set_aside.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVector>
#include <QTreeView>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

bool sameCertificate(const s_server_cert_prop_struct &a, const s_server_cert_prop_struct &b)
{
    return a.name == b.name && a.relativePath == b.relativePath && a.algorithm == b.algorithm
           && a.commonName == b.commonName && a.subjectName == b.subjectName && a.keyUsage == b.keyUsage
           && a.validFrom == b.validFrom && a.validTo == b.validTo && a.issuerName == b.issuerName
           && a.issuerCommonName == b.issuerCommonName && a.serialNumber == b.serialNumber
           && a.thumbprint == b.thumbprint && a.isProjector == b.isProjector;
}

} // namespace

CDbContent::CDbContent(bool is_kdm_db, const QString &db_dir, bool silent)
    : is_kdm_db(is_kdm_db),
      silent(silent),
      db_dir(db_dir),
      index_path(db_dir + QLatin1Char('/') + QLatin1String(is_kdm_db ? dbfile::kKdmIndexName : dbfile::kCertIndexName))
{}

CDbContent::~CDbContent() = default;

void CDbContent::add_entry(const s_kdm_srv_struct &record)
{
    if (entries.isEmpty()) {
        entries.append(record);
        return;
    }
    bool entryFound = false;
    bool certFound = false;
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const s_kdm_srv_struct &e = entries.at(i);
        if (is_kdm_db) {
            if (e.kdmName == record.kdmName)
                entryFound = true;
            continue;
        }
        if (e.serverName != record.serverName)
            continue;
        entryFound = true;
        found = i;
        for (const s_server_cert_prop_struct &have : e.serverCerts) {
            for (const s_server_cert_prop_struct &add : record.serverCerts) {
                if (have.name == add.name)
                    certFound = true;
            }
        }
    }
    if (!entryFound) {
        entries.append(record);
    } else if (is_kdm_db) {
        last_error = QStringLiteral("kdm %1 seems to already exist").arg(shownText(record.kdmName));
    } else if (!certFound && !record.serverCerts.isEmpty()) {
        entries[found].serverCerts.append(record.serverCerts.first());
    }
}

void CDbContent::append_index_entries()
{
    entries += index_entries;
}

void CDbContent::merge_lists()
{
    if (index_entries.isEmpty()) {
        index_entries = entries;
        return;
    }
    // Every index record of a key, found by hash instead of a walk of the
    // whole index for each working entry (the lists hold thousands).
    const auto keyOf = [this](const s_kdm_srv_struct &e) { return is_kdm_db ? e.kdmName : e.serverName; };
    QHash<QString, QVector<int>> byKey;
    for (int i = 0; i < index_entries.size(); ++i)
        byKey[keyOf(index_entries.at(i))].append(i);
    for (const s_kdm_srv_struct &e : qAsConst(entries)) {
        const auto found = byKey.constFind(keyOf(e));
        if (found == byKey.constEnd()) {
            byKey[keyOf(e)].append(index_entries.size());
            index_entries.append(e);
            continue;
        }
        for (const int index : found.value()) {
            if (is_kdm_db) {
                index_entries[index] = e;
                continue;
            }
            // Only a certificate that differs is copied: the lists share
            // their records until one of them changes.
            for (const s_server_cert_prop_struct &c : e.serverCerts) {
                bool certFound = false;
                for (int k = 0; k < index_entries.at(index).serverCerts.size(); ++k) {
                    const s_server_cert_prop_struct &x = index_entries.at(index).serverCerts.at(k);
                    if (x.name != c.name)
                        continue;
                    certFound = true;
                    if (!sameCertificate(x, c))
                        index_entries[index].serverCerts[k] = c;
                }
                if (!certFound)
                    index_entries[index].serverCerts.append(c);
            }
        }
    }
}

bool CDbContent::reload()
{
    if (!read_index())
        return false;
    merge_lists();
    const QList<s_kdm_srv_struct> copy = index_entries;
    return write_index(copy);
}

bool CDbContent::rebuild(QWidget *parent, bool bDoNotdisplayMsg)
{
    last_error.clear();
    if (!bDoNotdisplayMsg) {
        const QMessageBox::StandardButton answer = Dialogs::warning(
            parent, QLatin1String(kApplicationName),
            QStringLiteral("Please make sure that there is no activity related to the current database"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
    }
    // The index must be writable before the lists are replaced.
    const QString refresh = QStringLiteral("refresh");
    if (db_file(index_path).isEmpty())
        return finish_change(false, refresh, db_dir);
    QList<s_kdm_srv_struct> scanned;
    FolderScan scan;
    if (!scan_folders(scanned, &scan))
        return false;

    // A folder that the index knows but that cannot be read (a link, or no
    // content file and no listing) keeps its index entry: the certificates
    // may still be there, only the folder cannot be read.
    QStringList problems;
    for (const QPair<QString, QString> &folder : qAsConst(scan.unread)) {
        // A KDM of a folder that is no link is looked for all the same.
        const bool lookedFor = is_kdm_db && !QFileInfo(db_dir + QLatin1Char('/') + folder.first).isSymLink();
        for (const QList<s_kdm_srv_struct> *source : {&index_entries, &entries}) {
            bool taken = false;
            QList<s_kdm_srv_struct> kept;
            for (const s_kdm_srv_struct &e : *source) {
                const QString name = is_kdm_db ? e.props.kdmDir.section(QLatin1Char('/'), 0, -2) : e.serverName;
                if (dbsame::sameName(name, folder.first)) {
                    kept.append(e);
                    taken = true;
                }
            }
            if (lookedFor)
                finish_kdm_folder(kept, scan);
            scanned += kept;
            if (taken) {
                if (!kept.isEmpty())
                    problems.append(folder.second);
                break;
            }
        }
    }
    problems += scan.problems;
    problems += dropped_untold(scanned, scan);

    // Never a name the lists hold, before or after, whatever it looks like.
    QSet<QString> listed;
    const auto noteNames = [this, &listed](const QList<s_kdm_srv_struct> &list) {
        for (const s_kdm_srv_struct &e : list) {
            listed.insert(is_kdm_db ? dbnames::folderPart(e.props.kdmDir) : e.serverName);
            if (is_kdm_db)
                listed.insert(e.kdmName);
        }
    };
    noteNames(entries);
    noteNames(index_entries);
    entries.clear();
    index_entries.clear();
    entries = scanned;
    merge_lists();
    noteNames(index_entries);
    // The content files first, so that they list what the index will; a
    // refresh cut short leaves nothing the next one does not put right.
    for (const QPair<QString, QList<s_kdm_srv_struct>> &rewrite : qAsConst(scan.rewrites)) {
        if (!rewrite_content_file(rewrite.first, rewrite.second)) {
            finish_change(false, refresh, db_dir);
            problems.append(last_error);
        }
    }
    const QList<s_kdm_srv_struct> copy = index_entries;
    if (!write_index(copy))
        return finish_change(false, refresh, db_dir);
    // What removals set aside goes only now that the index names none of it
    // (the scan skips hidden names); before, a removal cut short may have
    // left an entry's folder there with the index still naming the entry.
    // write_index cleared the index's own; a KDM database also keeps KDM
    // copies and content files in its folder.
    if (is_kdm_db) {
        delete_kdm_set_aside(db_dir, listed);
        removeUnfinishedReplacements(db_dir);
    } else {
        dbaside::deleteSetAside(db_dir, listed);
    }
    for (const QString &folder : qAsConst(scan.folders)) {
        if (is_kdm_db)
            delete_kdm_set_aside(folder, listed);
        removeUnfinishedReplacements(folder);
    }
    for (const QString &path : qAsConst(scan.setAside))
        dbaside::deleteAside(path);
    for (const QString &folder : qAsConst(scan.unused))
        QDir().rmdir(folder);
    if (!problems.isEmpty()) {
        last_error = problems.join(QLatin1Char('\n'));
        return false;
    }
    // What the scan noted on the way (a folder without a content file) is
    // no failure of the refresh.
    last_error.clear();
    return true;
}

QStringList CDbContent::dropped_untold(const QList<s_kdm_srv_struct> &kept, const FolderScan &scan) const
{
    // What the refresh lists, by place and, for certificates, by what they
    // are: a certificate found again under another name was not dropped,
    // nor a record whose file is spelled otherwise (dbsame::sameName).
    QSet<QString> places;
    const auto placeKey = [](const QString &name) { return dbsame::nameKey(name); };
    QSet<QString> held;
    const auto identities = [](const s_server_cert_prop_struct &c) {
        QStringList keys{QStringLiteral("texts ") + c.subjectName + QLatin1Char('\n') + c.issuerName + QLatin1Char('\n')
                         + c.serialNumber + QLatin1Char('\n') + c.validFrom + QLatin1Char('\n') + c.validTo};
        if (!c.thumbprint.isEmpty())
            keys << QStringLiteral("thumbprint ") + c.thumbprint;
        return keys;
    };
    for (const s_kdm_srv_struct &e : kept) {
        if (is_kdm_db) {
            places << placeKey(e.props.kdmDir) << QStringLiteral("name ") + placeKey(e.kdmName);
            continue;
        }
        for (const s_server_cert_prop_struct &c : e.serverCerts) {
            places << placeKey(e.serverName + QLatin1Char('/') + c.name);
            for (const QString &key : identities(c))
                held << key;
        }
    }
    QStringList told;
    QSet<QString> seen;
    const auto judge = [&](const s_kdm_srv_struct &e, const s_server_cert_prop_struct *cert) {
        const QString relative = cert != nullptr ? e.serverName + QLatin1Char('/') + cert->name : e.props.kdmDir;
        const QString path = db_dir + QLatin1Char('/') + relative;
        if (places.contains(placeKey(relative)) || seen.contains(path) || scan.accounted.contains(path))
            return;
        seen.insert(path);
        if (cert != nullptr) {
            const QStringList keys = identities(*cert);
            if (std::any_of(keys.cbegin(), keys.cend(), [&held](const QString &key) { return held.contains(key); }))
                return;
        } else if (places.contains(QStringLiteral("name ") + placeKey(e.kdmName))) {
            return;
        }
        if (!dbnames::isSafeRelativePath(relative)) {
            told << dbfolder::noLongerListed(path, QStringLiteral("it names no file of the database"));
            return;
        }
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
            told << dbfolder::noLongerListed(path, QStringLiteral("no content file lists it"));
        else if (!set_aside_by_removal(e, cert, scan.inDb))
            told << dbfolder::fileGone(path);
    };
    for (const QList<s_kdm_srv_struct> *list : {&index_entries, &entries}) {
        for (const s_kdm_srv_struct &e : *list) {
            if (is_kdm_db)
                judge(e, nullptr);
            for (const s_server_cert_prop_struct &c : e.serverCerts) {
                if (!is_kdm_db)
                    judge(e, &c);
            }
        }
    }
    return told;
}

bool CDbContent::set_aside_by_removal(const s_kdm_srv_struct &record, const s_server_cert_prop_struct *cert,
                                      const QStringList &inDb) const
{
    const QString relative = cert != nullptr ? record.serverName + QLatin1Char('/') + cert->name : record.props.kdmDir;
    const QString folder = dbnames::folderPart(relative);
    QStringList setAside = inDb;
    if (folder != QLatin1String("."))
        setAside += dbaside::setAsideIn(db_dir + QLatin1Char('/') + folder);
    if (cert != nullptr)
        return dbfolder::setAsideHolds(setAside, *cert);
    // A KDM is told by its message id, whatever its file is called.
    const QString uuid = record.props.kdmUuid;
    return !uuid.isEmpty()
           && dbaside::explains(setAside, relative.section(QLatin1Char('/'), -1), [&uuid](const QString &path) {
                  s_kdm_srv_struct read;
                  QString error;
                  return import_kdm_file(path, read, QString(), QString(), error) && read.props.kdmUuid == uuid;
              });
}

void CDbContent::clear_lists()
{
    entries.clear();
    index_entries.clear();
}

int CDbContent::index_of_server(const QString &name) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).serverName == name)
            return i;
    }
    return -1;
}

int find_server_cert(const QList<s_kdm_srv_struct> &list, QTreeWidgetItem *item, int &server_index, int &cert_index)
{
    server_index = -1;
    cert_index = -1;
    if (item == nullptr || item->parent() == nullptr)
        return 0;
    const QString server = item->parent()->text(0);
    const QString cert = item->text(1);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).serverName != server)
            continue;
        server_index = i;
        const QList<s_server_cert_prop_struct> &certs = list.at(i).serverCerts;
        for (int j = 0; j < certs.size(); ++j) {
            if (certs.at(j).name == cert) {
                cert_index = j;
                return 2;
            }
        }
        return 1;
    }
    return 0;
}

void toggle_tree_column(QTreeView *view, QAction *action, bool show)
{
    if (view == nullptr || action == nullptr)
        return;
    view->setColumnHidden(action->data().toInt(), !show);
}
