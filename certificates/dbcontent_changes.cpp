// Renaming and removing entries and certificates on disk, for the pages:
// every path is built inside the database folder, every file written or
// removed is checked before anything changes, and each change is all or
// nothing as the lists and the index see it: what is removed is first moved
// aside and deleted only once the index no longer names it, a content file
// is rewritten with its old one kept aside as a hard link (a copy where
// there are no hard links), and every move is undone when the index cannot
// follow it.
#include "certificates/dbcontent.h"

#include "app/base/file_utils.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/cert_acceptance.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/db_set_aside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A removal refused: the path the user asked to remove and the system's
// reason.
QString removalError(const QString &path, int code)
{
    return QStringLiteral("Error: Failed to remove %1. %2").arg(shownPath(path), systemReason(code));
}

} // namespace

bool CDbContent::finish_change(bool done, const QString &operation, const QString &named)
{
    if (done) {
        last_error.clear();
        return true;
    }
    // Refusals that name what they refuse stand as they are; any other
    // failure, and a name refused, is told as the change the user asked
    // for, then its own words.
    const QString error = QStringLiteral("Error: ");
    const QString told = error + QStringLiteral("Failed to %1 %2").arg(operation, shownPath(named));
    const bool wrap = (last_error.startsWith(error + QStringLiteral("Failed to "))
                       || last_error.startsWith(error + QStringLiteral("Invalid name ")))
                      && !last_error.startsWith(told);
    if (wrap)
        last_error = told + QStringLiteral(". ") + last_error.mid(error.size());
    return false;
}

QString CDbContent::path_in_db(const QString &relative)
{
    const QString path = dbnames::pathInside(db_dir, relative);
    if (path.isEmpty())
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(relative));
    return path;
}

bool CDbContent::write_and_reload(const QList<s_kdm_srv_struct> &previous)
{
    const QList<s_kdm_srv_struct> previousIndex = index_entries;
    index_entries = entries;
    merge_lists();
    const QList<s_kdm_srv_struct> copy = index_entries;
    if (write_index(copy))
        return true;
    const QString error = last_error;
    entries = previous;
    index_entries = previousIndex;
    const QList<s_kdm_srv_struct> restore = previous;
    write_index(restore);
    last_error = error;
    return false;
}

QString CDbContent::entry_folder(const QString &entry_name)
{
    if (!dbnames::isSafeComponent(entry_name)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(entry_name));
        return QString();
    }
    // The folder as the database folder spells it: one whose name is
    // another spelling of the entry's (a Mac's) is the entry's own.
    QString spelled = entry_name;
    dbsame::spelledOnDisk(db_dir, spelled);
    return db_dir + QLatin1Char('/') + spelled;
}

QString CDbContent::file_in_entry(const QString &entry_name, const QString &file_name) const
{
    QString relative = entry_name + QLatin1Char('/') + file_name;
    dbsame::spelledOnDisk(db_dir, relative);
    return db_dir + QLatin1Char('/') + relative;
}

bool CDbContent::judge_new_name(const QString &from, const QString &new_name, dbsame::NewName &how)
{
    if (dbsame::FolderNames(QFileInfo(from).path()).judge(QFileInfo(from).fileName(), new_name, how))
        return true;
    last_error = QStringLiteral("Error: Failed to rename %1. %2").arg(shownPath(from), systemReason(errno));
    return false;
}

void CDbContent::put_back(const QString &aside, const QString &path)
{
    if (dbaside::moveBack(aside, path))
        return;
    if (aside.isEmpty())
        last_error += QStringLiteral("\nError: Failed to remove %1. %2").arg(shownPath(path), systemReason(errno));
    else
        tell_not_moved_back(aside, path);
}

void CDbContent::tell_not_moved_back(const QString &kept, const QString &path)
{
    const int code = errno;
    last_error += QStringLiteral("\nError: Failed to move %1 back to %2. %3")
                      .arg(shownPath(kept), shownPath(path), systemReason(code));
}

bool CDbContent::write_content_and_index(const QString &content, int index, const QList<s_kdm_srv_struct> &previous,
                                         const QString &goes, const QString &named)
{
    // The old content file keeps a hard link (or a copy) until the index is
    // written.
    // What goes is removed last, once neither file names it: cut short at
    // any step, no list names a file that is gone, and a refresh lists again
    // a file that stays.
    QString contentAside;
    int code = 0;
    if (!dbaside::linkAside(content, db_dir, contentAside, code)) {
        last_error = named.isEmpty()
                         ? QStringLiteral("Error: Failed to set aside %1. %2").arg(content, systemReason(code))
                         : removalError(named, code);
        entries = previous;
        return false;
    }
    if (rewrite_content_file(content, {entries.at(index)}) && write_and_reload(previous)) {
        if (goes.isEmpty() || remove_file(goes)) {
            removePath(contentAside);
            return true;
        }
        put_back_index(previous);
    }
    entries = previous;
    put_back(contentAside, content);
    return false;
}

void CDbContent::putBack(const QString &aside, const QString &path)
{
    put_back(aside, path);
}

void CDbContent::restoreContent(const QString &path, const QList<s_kdm_srv_struct> &listed, bool wasLost)
{
    const QString error = last_error;
    const bool restored = wasLost ? ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT
                                  : rewrite_content_file(path, listed);
    last_error = restored ? error : error + QLatin1Char('\n') + last_error;
}

void CDbContent::putBackIndex(const QList<s_kdm_srv_struct> &previous)
{
    put_back_index(previous);
}

void CDbContent::tellNotMovedBack(const QString &kept, const QString &path)
{
    tell_not_moved_back(kept, path);
}

void CDbContent::put_back_index(const QList<s_kdm_srv_struct> &previous)
{
    const QString error = last_error;
    entries = previous;
    const bool written = write_and_reload(previous);
    last_error = written ? error : error + QLatin1Char('\n') + last_error;
}

bool CDbContent::remove_file(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    last_error = removalError(path, errno);
    return false;
}

bool CDbContent::folders_take_changes(const QString &what, const QStringList &folders, const QString &goes)
{
    for (const QString &folder : folders) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0) {
            last_error = removalError(what, errno);
            return false;
        }
    }
    // A sticky folder keeps another user's entry from everyone but its
    // owners.
    const int refused = folderRefusalOf(goes);
    if (refused != 0)
        last_error = removalError(what, refused);
    return refused == 0;
}

bool CDbContent::remove_server(const QString &entry_name, const QString &named)
{
    const QString what = named.isEmpty() ? db_dir + QLatin1Char('/') + entry_name : named;
    return finish_change(remove_server_steps(entry_name, named), QStringLiteral("remove"), what);
}

bool CDbContent::remove_server_steps(const QString &entry_name, const QString &named)
{
    const int index = index_of_server(entry_name);
    const QString folder = entry_folder(entry_name);
    if (folder.isEmpty())
        return false;
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(entry_name));
        return false;
    }
    if (db_file(index_path).isEmpty())
        return false;
    // Nothing in use goes. A folder that is a link goes as a link: what it
    // points to is not the database's.
    if (!QFileInfo(folder).isSymLink() && isPathInUse(folder, &last_error))
        return false;
    const QString what = named.isEmpty() ? folder : named;
    if (!folders_take_changes(what, {db_dir}, folder))
        return false;
    const QList<s_kdm_srv_struct> previous = entries;
    if (QFileInfo(folder).isSymLink()) {
        // A link goes first, as one rename: cut short after it, the index
        // names an entry whose folder is gone, which a refresh drops (a link
        // that no list names would be passed over), and what it left aside
        // is deleted. What it points to is not touched.
        QString aside;
        int code = 0;
        if (!dbaside::moveAside(folder, db_dir, aside, code)) {
            last_error = removalError(what, code);
            return false;
        }
        entries.removeAt(index);
        if (!write_and_reload(previous)) {
            put_back(aside, folder);
            return false;
        }
        dbaside::deleteAside(aside);
        return true;
    }
    // The index no longer names the entry before its folder goes: cut short
    // in between, the folder stays whole and a refresh lists it again.
    entries.removeAt(index);
    if (!write_and_reload(previous))
        return false;
    QString aside;
    int code = 0;
    if (!dbaside::moveAside(folder, db_dir, aside, code)) {
        last_error = removalError(what, code);
        put_back_index(previous);
        return false;
    }
    // Only this folder: what another removal left may still be named by an
    // index that an older version wrote; a refresh deletes it once its index
    // no longer can.
    removePath(aside);
    return true;
}

bool CDbContent::remove_certificate(const QString &entry_name, const QString &cert_name)
{
    const QString what = db_dir + QLatin1Char('/') + entry_name + QLatin1Char('/') + cert_name;
    return finish_change(remove_certificate_steps(entry_name, cert_name), QStringLiteral("remove"), what);
}

bool CDbContent::remove_certificate_steps(const QString &entry_name, const QString &cert_name)
{
    const int index = index_of_server(entry_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(entry_name));
        return false;
    }
    const QList<s_server_cert_prop_struct> &certs = entries.at(index).serverCerts;
    int certIndex = -1;
    for (int i = 0; i < certs.size() && certIndex < 0; ++i) {
        if (certs.at(i).name == cert_name)
            certIndex = i;
    }
    if (certIndex < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(cert_name));
        return false;
    }
    // The only certificate takes its entry along; a refusal names it all
    // the same.
    if (certs.size() == 1)
        return remove_server_steps(entry_name, db_dir + QLatin1Char('/') + entry_name + QLatin1Char('/') + cert_name);
    // A certificate file that is a link goes as the link.
    const QString file = db_file(file_in_entry(entry_name, cert_name), Target::FileOrLink);
    const QString folder = QFileInfo(file).path() + QLatin1Char('/');
    const QString content = file.isEmpty() ? QString() : db_file(folder + QLatin1String(dbfile::kCertContentName));
    if (content.isEmpty() || db_file(index_path).isEmpty())
        return false;
    const bool isLink = QFileInfo(file).isSymLink();
    if (!isLink && isPathInUse(file, &last_error))
        return false;
    if (!folders_take_changes(file, {db_dir, folder}, file))
        return false;
    const QList<s_kdm_srv_struct> previous = entries;
    entries[index].serverCerts.removeAt(certIndex);
    if (!isLink)
        return write_content_and_index(content, index, previous, file, file);
    // A link goes first, as one rename out of the folder: cut short after
    // it, the lists name a file that is gone, which a refresh drops (a link
    // that no list names would never be listed again). What it points to is
    // not touched.
    QString aside;
    int code = 0;
    if (!dbaside::moveAside(file, db_dir, aside, code)) {
        entries = previous;
        last_error = removalError(file, code);
        return false;
    }
    if (!write_content_and_index(content, index, previous, QString(), file)) {
        put_back(aside, file);
        return false;
    }
    dbaside::deleteAside(aside);
    return true;
}

bool CDbContent::rename_server(const QString &old_name, const QString &typed_name, const FolderVerdict *judged)
{
    const QString what = db_dir + QLatin1Char('/') + old_name;
    return finish_change(rename_server_steps(old_name, typed_name, judged), QStringLiteral("rename"), what);
}

QString CDbContent::renameRefusal(const QString &entry_name, const QString &cert_name, const QString &typed_name,
                                  FolderVerdict *verdict)
{
    QString what = db_dir + QLatin1Char('/') + entry_name;
    if (!cert_name.isEmpty())
        what += QLatin1Char('/') + cert_name;
    // A name is refused only by the disk that cannot hold it, when the
    // rename gives it (dbnames::namingFailure), as an add is.
    if (is_kdm_db) {
        // A KDM's new name is one file name in its own folder, never a path,
        // and free as an add of it would find it.
        const int index = index_of_kdm(entry_name);
        s_kdm_srv_struct before;
        before.kdmName = entry_name;
        if (index >= 0) {
            before = entries.at(index);
            what = db_dir + QLatin1Char('/') + before.props.kdmDir;
        }
        s_kdm_srv_struct renamed = before;
        renamed.kdmName = typed_name;
        if (index >= 0)
            renamed.props.kdmDir = dbnames::renamedInFolder(before.props.kdmDir, typed_name);
        // Every refusal says it was this rename, with the KDM's path.
        QString refusal = kdm_name_refusal(renamed, &before);
        if (refusal.isEmpty())
            return refusal;
        const QString error = QStringLiteral("Error: ");
        if (refusal.startsWith(error))
            refusal.remove(0, error.size());
        return QStringLiteral("Error: Failed to rename %1. %2").arg(shownPath(what), refusal);
    }
    const QString told = QStringLiteral("Error: Failed to rename %1. ").arg(shownPath(what));
    // The name is taken whole: a path is no name, and no part of it is
    // taken for one.
    const QString &new_name = typed_name;
    // An entry's folder is judged first, as the folder takes the new name:
    // another spelling of its own name (a file system ignoring case) is no
    // other entry.
    const QString exists = QStringLiteral("The file name entered %1 already exists").arg(shownText(new_name));
    if (cert_name.isEmpty() && dbnames::isSafeComponent(new_name)) {
        if (new_name == entry_name)
            return exists;
        // Another listed entry's name in any spelling, its folder there or
        // not: two spellings are one name, whatever the folder takes them
        // for.
        for (const s_kdm_srv_struct &e : qAsConst(entries)) {
            if (e.serverName != entry_name && dbsame::sameName(e.serverName, new_name))
                return exists;
        }
        // Judged once for a rename: a verdict given is not judged again.
        FolderVerdict judged = verdict != nullptr ? *verdict : FolderVerdict();
        if (judged.folder.isEmpty()) {
            const QString kept = last_error;
            judged.folder = entry_folder(entry_name);
            QString refusal;
            if (judged.folder.isEmpty())
                refusal = told + QStringLiteral("Invalid name %1").arg(shownText(entry_name));
            else if (!judge_new_name(judged.folder, new_name, judged.how))
                refusal = last_error;
            last_error = kept;
            if (!refusal.isEmpty())
                return refusal;
        }
        if (judged.how == dbsame::NewName::Taken || judged.how == dbsame::NewName::HardLinked)
            return exists;
        if (verdict != nullptr)
            *verdict = judged;
    }
    if (new_name.contains(QLatin1Char('/')))
        return told + QStringLiteral("Invalid name %1: \"/\" cannot stand in a name").arg(shownText(new_name));
    if (!dbnames::isNewName(new_name))
        return told + QStringLiteral("Invalid name %1").arg(shownText(new_name));
    const int index = cert_name.isEmpty() ? -1 : index_of_server(entry_name);
    if (index < 0)
        return QString();
    // Another listed certificate's name of the entry, in any spelling.
    for (const s_server_cert_prop_struct &cert : entries.at(index).serverCerts) {
        if (cert.name != cert_name && dbsame::sameName(cert.name, new_name))
            return exists;
    }
    // A copy keeps its place whatever it is called, so it never takes the
    // name another kind's, standard's or role's copy is added under.
    for (const s_server_cert_prop_struct &cert : entries.at(index).serverCerts) {
        if (cert.name == cert_name
            && certaccept::EntryPlaces().judge(cert, new_name) == certaccept::EntryPlaces::Verdict::NameOfAnother)
            return told
                   + QStringLiteral("The name %1 is kept for %2")
                         .arg(shownText(new_name), certaccept::keptFor(new_name));
    }
    return QString();
}

bool CDbContent::rename_server_steps(const QString &old_name, const QString &typed_name, const FolderVerdict *judged)
{
    // The folder (as the database folder spells it) and how it takes the
    // new name, judged by renameRefusal, now or for the caller's check.
    FolderVerdict verdict = judged != nullptr ? *judged : FolderVerdict();
    last_error = renameRefusal(old_name, QString(), typed_name, &verdict);
    if (!last_error.isEmpty())
        return false;
    const QString &new_name = typed_name;
    const int index = index_of_server(old_name);
    const QString &from = verdict.folder;
    const QString to = path_in_db(new_name);
    if (to.isEmpty())
        return false;
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(old_name));
        return false;
    }
    // The content file is rewritten under the new name: it must be a file of
    // the database before anything moves.
    const QString content = QLatin1Char('/') + QLatin1String(dbfile::kCertContentName);
    if (db_file(from + content).isEmpty() || db_file(index_path).isEmpty())
        return false;
    // As the folder takes the new name: moved to a free one (replacing
    // nothing, should something have come there since it was judged),
    // respelled when it is the entry under another spelling (the lists
    // follow, cut short too: a refresh lists the folder under the name it
    // has).
    const dbsame::NewName how = verdict.how;
    const QByteArray fromNative = QFile::encodeName(from);
    const QByteArray toNative = QFile::encodeName(to);
    if (!dbsame::FolderNames::give(how, fromNative, toNative)) {
        last_error = QStringLiteral("Error: Failed to rename %1. %2")
                         .arg(shownPath(from), dbnames::namingFailure(new_name, errno));
        return false;
    }
    const QList<s_kdm_srv_struct> previous = entries;
    s_kdm_srv_struct &entry = entries[index];
    entry.serverName = new_name;
    for (s_server_cert_prop_struct &cert : entry.serverCerts)
        cert.relativePath = new_name + QLatin1Char('/') + cert.name;
    if (!write_content_and_index(to + content, index, previous)) {
        if (dbsame::FolderNames::give(how, toNative, fromNative))
            last_error.replace(to + QLatin1Char('/'), from + QLatin1Char('/')); // where its files are again
        else
            tell_not_moved_back(to, from);
        return false;
    }
    return true;
}

bool CDbContent::rename_certificate(const QString &entry_name, const QString &old_cert_name, const QString &typed_name)
{
    const QString what = db_dir + QLatin1Char('/') + entry_name + QLatin1Char('/') + old_cert_name;
    return finish_change(rename_certificate_steps(entry_name, old_cert_name, typed_name), QStringLiteral("rename"),
                         what);
}

bool CDbContent::rename_certificate_steps(const QString &entry_name, const QString &old_cert_name,
                                          const QString &typed_name)
{
    last_error = renameRefusal(entry_name, old_cert_name, typed_name);
    if (!last_error.isEmpty())
        return false;
    const QString &new_name = typed_name;
    const int index = index_of_server(entry_name);
    if (entry_folder(entry_name).isEmpty())
        return false;
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(entry_name));
        return false;
    }
    int certIndex = -1;
    for (int i = 0; i < entries.at(index).serverCerts.size() && certIndex < 0; ++i) {
        if (entries.at(index).serverCerts.at(i).name == old_cert_name)
            certIndex = i;
    }
    if (certIndex < 0) {
        last_error = QStringLiteral("Error: failed to find %1").arg(shownText(old_cert_name));
        return false;
    }
    // Both files must be files of the database, never reached through a
    // link, before anything moves.
    const QString from = db_file(file_in_entry(entry_name, old_cert_name));
    const QString folder = QFileInfo(from).path();
    const QString to = folder + QLatin1Char('/') + new_name;
    const QString content = folder + QLatin1Char('/') + QLatin1String(dbfile::kCertContentName);
    if (from.isEmpty() || db_file(content).isEmpty() || db_file(index_path).isEmpty())
        return false;
    // As the folder takes the new name (see rename_server_steps). A hard
    // link of the file already under it is kept and the old name goes, as a
    // move would take it: cut short then, the lists name a file that is gone
    // and a refresh finds it again under the new name.
    dbsame::NewName how = dbsame::NewName::Free;
    if (!judge_new_name(from, new_name, how))
        return false;
    if (how == dbsame::NewName::Taken) {
        last_error = QStringLiteral("The file name entered %1 already exists").arg(shownText(new_name));
        // Nothing the page lists stands there: the user is told where it is.
        const QList<s_server_cert_prop_struct> &certs = entries.at(index).serverCerts;
        if (std::none_of(certs.cbegin(), certs.cend(), [&new_name](const s_server_cert_prop_struct &c) {
                return dbsame::sameName(c.name, new_name);
            }))
            last_error += QStringLiteral(": %1 is not listed in the database").arg(shownPath(to));
        return false;
    }
    // The file takes its new name first, in one rename that replaces
    // nothing, and the lists follow: cut short in between, they name a file
    // that is gone and not the one that is there, and a refresh drops the
    // one and lists the other under its name.
    const QByteArray fromNative = QFile::encodeName(from);
    const QByteArray toNative = QFile::encodeName(to);
    const bool linked = how == dbsame::NewName::HardLinked;
    if (linked ? ::unlink(fromNative.constData()) != 0 : !dbsame::FolderNames::give(how, fromNative, toNative)) {
        const int code = errno;
        last_error = QStringLiteral("Error: Failed to rename %1. %2")
                         .arg(shownPath(from), linked ? systemReason(code) : dbnames::namingFailure(new_name, code));
        return false;
    }
    const QList<s_kdm_srv_struct> previous = entries;
    s_server_cert_prop_struct &cert = entries[index].serverCerts[certIndex];
    cert.name = new_name;
    cert.relativePath = entry_name + QLatin1Char('/') + new_name;
    if (!write_content_and_index(content, index, previous)) {
        if (linked ? ::link(toNative.constData(), fromNative.constData()) != 0
                   : !dbsame::FolderNames::give(how, toNative, fromNative))
            tell_not_moved_back(to, from);
        return false;
    }
    return true;
}
