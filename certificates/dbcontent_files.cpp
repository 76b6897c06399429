// The database object's index file and the content files of its entry
// folders.
#include "certificates/dbcontent.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "app/base/xml_guard.h"
#include "certificates/db_content_reader.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_folder_check.h"
#include "certificates/db_listing.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/db_set_aside.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A database file that cannot be read, named with the reason.
QString parseError(const QString &path, const QString &reason)
{
    return QStringLiteral("Error: Unable to successfully parse the db file %1 (%2)").arg(shownPath(path), reason);
}

DbKind kindOf(bool kdm)
{
    return kdm ? DbKind::Kdms : DbKind::Certificates;
}

// The entries of the content file at `path`, read with `result` into
// `bytes`; false with the message in `error` when they cannot be had.
bool readContentFile(const QString &path, ReadResult result, const QByteArray &bytes, bool kdm, ContentRead mode,
                     QList<s_kdm_srv_struct> &out, QString &error)
{
    QString reason;
    if (result != ReadResult::Ok)
        reason = readRefusal(path, result, dbfile::kMaxContentBytes);
    else if (dbfile::readContentBytes(bytes, kindOf(kdm), mode, out, &reason))
        return true;
    error = parseError(path, reason);
    return false;
}

bool existsAtAll(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// 0 when, below `folder`, every existing component of `relative` but the
// last is a real folder and the last is missing or a regular file (or, when
// `link` allows it, a link): no link anywhere on the way. Otherwise the
// system's error number for what stands in the way.
int plainPathBelow(const QString &folder, const QString &relative, bool link)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = folder;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        const bool last = i == parts.size() - 1;
        if (S_ISLNK(st.st_mode) && !(last && link))
            return ELOOP;
        if (last ? !(S_ISREG(st.st_mode) || (link && S_ISLNK(st.st_mode))) : !S_ISDIR(st.st_mode))
            return S_ISDIR(st.st_mode) ? EISDIR : last ? EINVAL : ENOTDIR;
    }
    return 0;
}

// Why the entry folder `folder`, a link, gives nothing: what the system says
// of its content file `path` reached through it, or, when that opens, that
// the folder is a link and where it leads. The folder is not read either way.
QString linkedFolderText(const QString &folder, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Error: Failed to open file %1. %2").arg(shownPath(path), systemReason(errno));
    ::close(fd);
    return QStringLiteral("Error: Entry folder %1 is a link to %2 and is not read. Its entry stays as listed")
        .arg(shownPath(folder), shownPath(QFile::symLinkTarget(folder)));
}

} // namespace

QString CDbContent::db_file(const QString &path, Target target)
{
    const QString prefix = db_dir + QLatin1Char('/');
    QString relative;
    if (path.startsWith(prefix)) {
        relative = path.mid(prefix.size());
    } else {
        const QString folder = QDir::cleanPath(QDir(db_dir).absolutePath()) + QLatin1Char('/');
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (absolute.startsWith(folder))
            relative = absolute.mid(folder.size());
    }
    if (!relative.isEmpty() && !dbnames::isSafeRelativePath(relative)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(relative));
        return QString();
    }
    // A link at the end is taken as itself: only the folders up to it must
    // lie inside the database folder.
    const bool link = target == Target::FileOrLink;
    const QString folder = link ? dbnames::folderPart(relative) : relative;
    const bool inside = (link && folder == QLatin1String(".")) || !dbnames::pathInside(db_dir, folder).isEmpty();
    // Outside the folder is where a link on the way leads.
    const int code = relative.isEmpty() ? EINVAL : !inside ? ELOOP : plainPathBelow(db_dir, relative, link);
    if (code != 0) {
        last_error = QStringLiteral("Error: Failed to write file %1. %2").arg(shownPath(path), systemReason(code));
        return QString();
    }
    return prefix + relative;
}

// ---- index ----

bool CDbContent::FileStamp::operator==(const FileStamp &other) const
{
    return valid && other.valid && device == other.device && inode == other.inode && size == other.size
           && modified == other.modified && changed == other.changed;
}

CDbContent::FileStamp CDbContent::stamp_of(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    constexpr qint64 kNanoseconds = 1000000000;
    stamp.valid = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * kNanoseconds + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * kNanoseconds + st.st_ctim.tv_nsec;
    return stamp;
}

void CDbContent::remember_written_index(const QList<s_kdm_srv_struct> &list)
{
    const bool exact = !is_kdm_db && dbfile::indexReadsBack(list);
    m_indexStamp = exact ? stamp_of(index_path) : FileStamp();
    m_indexOnDisk = exact ? list : QList<s_kdm_srv_struct>();
}

bool CDbContent::write_index(const QList<s_kdm_srv_struct> &list)
{
    if (db_file(index_path).isEmpty())
        return false;
    QString error;
    if (!dbfile::save(index_path, dbfile::write(list, kindOf(is_kdm_db), DbFile::Index), error)) {
        last_error = error;
        return false;
    }
    remember_written_index(list);
    return true;
}

bool CDbContent::create_empty_index()
{
    const QString kept = last_error;
    const bool allowed = !db_file(index_path).isEmpty();
    last_error = kept;
    if (!allowed)
        return false;
    QString error;
    if (!dbfile::save(index_path, dbfile::write({}, kindOf(is_kdm_db), DbFile::Index), error))
        return false;
    remember_written_index({});
    return true;
}

bool CDbContent::read_index()
{
    index_entries.clear();
    if (!existsAtAll(index_path)) {
        if (create_empty_index())
            return true;
        last_error = QStringLiteral("Error: Unable to create the db file");
        return false;
    }
    // Taken before the read: a file replaced while it is read is read again
    // next time.
    const FileStamp stamp = stamp_of(index_path);
    if (!is_kdm_db && stamp == m_indexStamp) {
        index_entries = m_indexOnDisk;
        return true;
    }
    m_indexStamp = FileStamp();
    m_indexOnDisk.clear();
    QDomDocument document;
    QString reason;
    if (!parseXmlFile(index_path, document, dbfile::kMaxIndexBytes, &reason)) {
        last_error = parseError(index_path, reason);
        return false;
    }
    index_entries = dbfile::readIndex(document, kindOf(is_kdm_db));
    if (!is_kdm_db) {
        m_indexStamp = stamp;
        m_indexOnDisk = index_entries;
    }
    return true;
}

// ---- content files ----

QString CDbContent::content_path(const s_kdm_srv_struct &entry)
{
    const QString fileName = QLatin1String(is_kdm_db ? dbfile::kKdmContentName : dbfile::kCertContentName);
    QString folder = is_kdm_db ? dbnames::folderPart(entry.props.kdmDir) : entry.serverName;
    QString relative = folder == QLatin1String(".") ? fileName : folder + QLatin1Char('/') + fileName;
    if (!dbnames::isSafeRelativePath(relative)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(folder));
        return QString();
    }
    // In the folder as the database folder spells it (a Mac's copy).
    dbsame::spelledOnDisk(db_dir, relative);
    return db_file(db_dir + QLatin1Char('/') + relative);
}

bool CDbContent::read_content_for_update(const QString &path, QList<s_kdm_srv_struct> &list)
{
    list.clear();
    if (!existsAtAll(path))
        return true;
    if (!isRegularFile(path)) {
        last_error = QStringLiteral("Error: Failed to open file %1").arg(shownPath(path));
        return false;
    }
    QByteArray bytes;
    const ReadResult result = readRegularFile(path, dbfile::kMaxContentBytes, bytes);
    return readContentFile(path, result, bytes, is_kdm_db, ContentRead::Update, list, last_error);
}

bool CDbContent::update_content_file(const QString &path, const s_kdm_srv_struct &entry)
{
    if (db_file(path).isEmpty())
        return false;
    QList<s_kdm_srv_struct> list;
    if (!read_content_for_update(path, list))
        return false;
    const bool wasEmpty = list.isEmpty();

    if (!is_kdm_db) {
        // A single-entry file belongs to its folder, whatever name it kept
        // from before a rename.
        const QString folderName = QFileInfo(path).dir().dirName();
        if (list.size() == 1)
            list[0].serverName = folderName;
        bool matched = false;
        for (s_kdm_srv_struct &e : list) {
            if (!dbsame::sameName(e.serverName, entry.serverName))
                continue;
            matched = true;
            for (const s_server_cert_prop_struct &c : qAsConst(entry.serverCerts)) {
                bool found = false;
                for (s_server_cert_prop_struct &x : e.serverCerts) {
                    if (x.name != c.name)
                        continue;
                    found = true;
                    const qint32 flag = x.isProjector;
                    x = c;
                    x.isProjector = flag;
                }
                if (!found)
                    e.serverCerts.append(c);
            }
        }
        if (!wasEmpty && !matched) {
            last_error =
                QStringLiteral("Error: %1 holds no entry %2").arg(shownPath(path), shownText(entry.serverName));
            return false;
        }
    } else {
        bool sameUuid = false;
        for (const s_kdm_srv_struct &e : qAsConst(list)) {
            if (silent && e.props.kdmUuid == entry.props.kdmUuid)
                sameUuid = true;
        }
        if (!wasEmpty && !(silent && sameUuid))
            list.append(entry);
    }
    if (wasEmpty)
        list.append(entry);
    return rewrite_content_file(path, list);
}

bool CDbContent::rewrite_content_file(const QString &path, const QList<s_kdm_srv_struct> &list)
{
    if (db_file(path).isEmpty())
        return false;
    QString error;
    if (!dbfile::save(path, dbfile::write(list, kindOf(is_kdm_db), DbFile::Content), error)) {
        last_error = error;
        return false;
    }
    return true;
}

bool CDbContent::write_content_file(const s_kdm_srv_struct &entry)
{
    const QString path = content_path(entry);
    if (path.isEmpty())
        return false;
    return update_content_file(path, entry);
}

bool CDbContent::scan_content_files(QList<s_kdm_srv_struct> &out)
{
    return scan_folders(out, nullptr);
}

bool CDbContent::scan_folders(QList<s_kdm_srv_struct> &out, FolderScan *scan)
{
    const QString fileName = QLatin1String(is_kdm_db ? dbfile::kKdmContentName : dbfile::kCertContentName);
    // The entry folders, and which are links (hidden names are no entries).
    // A listing cut short would make every entry look gone: it fails the
    // scan instead; a database folder that is not there holds nothing.
    QStringList names;
    int code = 0;
    if (!dblisting::namesIn(db_dir, names, code) && code != ENOENT) {
        last_error = QStringLiteral("Error: Failed to list folder %1. %2").arg(shownPath(db_dir), systemReason(code));
        return false;
    }
    QVector<QPair<QString, bool>> folders;
    folders.reserve(names.size());
    for (const QString &name : qAsConst(names)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QByteArray native = QFile::encodeName(db_dir + QLatin1Char('/') + name);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0)
            continue;
        const bool linked = S_ISLNK(st.st_mode);
        if ((linked && ::stat(native.constData(), &st) != 0) || !S_ISDIR(st.st_mode))
            continue;
        folders.append({name, linked});
    }
    std::sort(folders.begin(), folders.end(), [](const auto &a, const auto &b) { return b.first < a.first; });
    // A refresh of the certificate kind holds each folder against its files;
    // a certificate file found unlisted is a projector's as its entry's
    // first certificate in the lists says.
    const bool check = scan != nullptr && !is_kdm_db;
    QHash<QString, int> projector;
    for (const QList<s_kdm_srv_struct> *source : {&entries, &index_entries}) {
        if (!check)
            break;
        for (int i = source->size() - 1; i >= 0; --i) {
            const s_kdm_srv_struct &e = source->at(i);
            if (!e.serverCerts.isEmpty())
                projector.insert(dbsame::nameKey(e.serverName), e.serverCerts.first().isProjector != 0 ? 1 : 0);
        }
    }
    // What removals set aside in the database folder: a listed file that
    // is gone may be there.
    if (scan != nullptr)
        scan->inDb = dbaside::setAsideIn(db_dir);
    QByteArray bytes;
    QList<s_kdm_srv_struct> read;
    for (const auto &folder : qAsConst(folders)) {
        const QString folderPath = db_dir + QLatin1Char('/') + folder.first;
        const QString path = folderPath + QLatin1Char('/') + fileName;
        // A folder that is a link is not part of the database: not read.
        const bool linked = folder.second;
        const ReadResult result =
            linked ? ReadResult::NotRegular : readRegularFile(path, dbfile::kMaxContentBytes, bytes);
        const bool missing = !linked && result == ReadResult::NotRegular && !existsAtAll(path);
        if (linked || missing) {
            last_error = linked ? linkedFolderText(folderPath, path)
                                : QStringLiteral("Error: File %1 does not exist").arg(shownPath(path));
            // Without a content file its certificate files still tell the
            // entry, when the folder can be listed.
            if (scan != nullptr && (linked || !check || !QDir(folderPath).isReadable()))
                scan->unread.append({folder.first, last_error});
            if (linked)
                continue;
            read.clear();
        } else if (!readContentFile(path, result, bytes, is_kdm_db, ContentRead::Scan, read, last_error)) {
            return false;
        }
        if (scan != nullptr && !check)
            scan->folders.append(folderPath);
        // A refresh finishes the renames the folder's content file records
        // and unlists the KDMs whose files are gone.
        if (scan != nullptr && is_kdm_db && !missing && finish_kdm_folder(read, *scan))
            scan->rewrites.append({path, read});
        if (check) {
            dbfolder::Checked checked = dbfolder::check(folderPath, folder.first, read, !missing,
                                                        projector.value(dbsame::nameKey(folder.first), -1), scan->inDb);
            if (!checked.entry.serverCerts.isEmpty())
                out.append(checked.entry);
            if (checked.changed)
                scan->rewrites.append({path, {checked.entry}});
            scan->problems += checked.problems;
            scan->accounted.unite(QSet<QString>(checked.accounted.cbegin(), checked.accounted.cend()));
            scan->setAside += checked.setAside;
            if (checked.hidden)
                scan->folders.append(folderPath);
            if (checked.unused)
                scan->unused.append(folderPath);
            continue;
        }
        if (!is_kdm_db) {
            // The folder names the entry: the file's NAME may be stale.
            for (s_kdm_srv_struct &e : read)
                e.serverName = folder.first;
        }
        out += read;
    }
    return true;
}
