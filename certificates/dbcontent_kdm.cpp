// The KDM kind of the database: KDM entries from KDM files, and their
// removal.
#include "certificates/dbcontent.h"

#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/db_content_reader.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_names.h"
#include "certificates/kdm_file_facts.h"

#include "dci_xmlsig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hard link cannot be made because the file system has none (or does
// not offer them here), or this user may not give this file one.
bool withoutHardLinks(int code)
{
    return code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK;
}

// True when the folder `folder` holds entries of both names exactly: two
// names of one file, not one entry that a file system ignoring case finds
// under either spelling.
bool twoEntries(const QString &folder, const QString &a, const QString &b)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return names.contains(a) && names.contains(b);
}

// How a KDM file holds its new name while a rename's lists follow.
enum class NewName {
    Same,     // the new path is the old one: nothing on disk changes
    OneEntry, // one entry found under both spellings: renamed first
    Second,   // already another name or a whole copy of the file: kept
    Made,     // a hard link or a whole copy made now
};

// The audio mark choice of a KDM: 16 (marking on every channel) without any
// flag, 0 when the disable flag is set, n when marking stops above channel n.
qint32 audioChoice(const s_kdm_file_facts &facts)
{
    if (facts.audioForensic == 1)
        return 0;
    return facts.audioForensicChannel > 0 ? facts.audioForensicChannel : 16;
}

QDateTime validityDate(const QString &text)
{
    QDateTime date = QDateTime::fromString(text.left(text.size() - 6), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    date.setTimeSpec(Qt::LocalTime);
    return date;
}

// The KDM the database lists already in place of `entry`: one of the same
// name anywhere, or, for an add (`renamed` null), the same KDM (its message
// id) anywhere, as the working list or the folders' content files
// (`scanned`) list them. In a rename, `renamed` is the KDM as listed before
// it: a record of its name or of its file is passed over. Null when there is
// none.
const s_kdm_srv_struct *listedAs(const QList<s_kdm_srv_struct> &entries, const QList<s_kdm_srv_struct> &scanned,
                                 const s_kdm_srv_struct &entry, const s_kdm_srv_struct *renamed)
{
    const QString &uuid = entry.props.kdmUuid;
    const bool byId = renamed == nullptr && !uuid.isEmpty();
    for (const QList<s_kdm_srv_struct> *list : {&entries, &scanned}) {
        for (const s_kdm_srv_struct &e : *list) {
            if (renamed != nullptr
                && (e.kdmName == renamed->kdmName
                    || (!renamed->props.kdmDir.isEmpty() && e.props.kdmDir == renamed->props.kdmDir)))
                continue;
            if (e.kdmName == entry.kdmName || (byId && e.props.kdmUuid == uuid))
                return &e;
        }
    }
    return nullptr;
}

// True when the regular files at `a` and `b` hold the same bytes (each read
// up to the size of a signed document).
bool sameFile(const QString &a, const QString &b)
{
    QByteArray first;
    QByteArray second;
    return readRegularFile(a, DCI_XMLSIG_MAX_DOCUMENT, first) == ReadResult::Ok
           && readRegularFile(b, DCI_XMLSIG_MAX_DOCUMENT, second) == ReadResult::Ok && first == second;
}

} // namespace

bool CDbContent::import_kdm_facts(const s_kdm_file_facts &facts, const QString &kdm_file, s_kdm_srv_struct &out,
                                  const QString &cpl_file, const QString &folder_tag, QString &error)
{
    out.kdmName = QFileInfo(kdm_file).fileName();
    out.serverName = facts.recipientCommonName.section(QLatin1Char('.'), 1, 1);
    out.serverName.remove(QStringLiteral("_MPEG"));
    out.cplContentTitle = facts.contentTitle;
    const QString folder = QStringLiteral("%1-%2").arg(dbnames::titleFolderPart(facts.contentTitle), folder_tag);
    if (!cpl_file.isEmpty()) {
        out.cplName = QFileInfo(cpl_file).fileName();
        out.props.cplDir = folder + QLatin1Char('/') + out.cplName;
    } else {
        out.cplName.clear();
        out.props.cplDir.clear();
    }
    out.props.kdmDir = folder + QLatin1Char('/') + out.kdmName;
    out.props.label = QStringLiteral("Unknown");
    out.props.annotation = facts.annotation;
    out.props.pictureWatermark = facts.pictureForensic == 2;
    out.props.audioWatermark = audioChoice(facts);
    out.props.standard = facts.messageType.contains(QLatin1String("smpte")) ? 1 : 0;
    out.props.smpteCertSelection = 0;
    if (out.props.standard == 1) {
        if (!facts.hasSigner) {
            error = QStringLiteral("Error: Failed to load signer cert");
            return false;
        }
        out.props.smpteCertSelection =
            facts.signerCommonName.section(QLatin1Char('.'), 0, 0).contains(QLatin1String("SM")) ? 1 : 0;
    }
    out.props.timeZone = facts.notValidBefore.right(6);
    out.props.startValidity = validityDate(facts.notValidBefore);
    out.props.endValidity = validityDate(facts.notValidAfter);
    out.props.kdmUuid =
        facts.messageId.size() == 16 ? QUuid::fromRfc4122(facts.messageId).toString(QUuid::WithoutBraces) : QString();
    return true;
}

QString CDbContent::kdm_name_refusal(const s_kdm_srv_struct &entry, const s_kdm_srv_struct *renamed)
{
    // A KDM named like the content file would be written over by it.
    if (!dbnames::isNewName(entry.kdmName) || entry.kdmName == QLatin1String(dbfile::kKdmContentName))
        return QStringLiteral("Error: Invalid name %1").arg(shownText(entry.kdmName));
    // A KDM of a name already listed, or the same KDM again, is refused
    // before anything is written: its file would not be the one listed, the
    // lists, keyed by the name, would make one record of the two, and one
    // KDM is listed once in the whole database.
    const QString error = last_error;
    QList<s_kdm_srv_struct> scanned;
    scan_content_files(scanned); // what could be read counts
    last_error = error;
    const s_kdm_srv_struct *listed = listedAs(entries, scanned, entry, renamed);
    if (listed == nullptr)
        return QString();
    return QStringLiteral("kdm %1 seems to already exist as %2")
        .arg(shownText(entry.kdmName), shownPath(db_dir + QLatin1Char('/') + listed->props.kdmDir));
}

int CDbContent::index_of_kdm(const QString &name) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).kdmName == name)
            return i;
    }
    return -1;
}

bool CDbContent::add_kdm_entry(const s_kdm_srv_struct &entry, const QString &kdm_file)
{
    last_error = kdm_name_refusal(entry);
    if (!last_error.isEmpty())
        return false;
    if (content_path(entry).isEmpty() || db_file(index_path).isEmpty())
        return false;
    if (silent) {
        // The KDM's place is built from its folder and its own name.
        const QString folder = dbnames::folderPart(entry.props.kdmDir);
        if (!dbnames::isSafeRelativePath(entry.props.kdmDir)) {
            last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(entry.props.kdmDir));
            return false;
        }
        const QString kdmPath = db_file(db_dir + QLatin1Char('/') + entry.props.kdmDir);
        if (kdmPath.isEmpty())
            return false;
        const QString folderPath = db_dir + QLatin1Char('/') + folder;
        const bool folderIsNew = folder != QLatin1String(".") && !QFileInfo::exists(folderPath);
        if (folderIsNew)
            createFolder(folderPath);
        // A file no list names may stand at the KDM's place (an add cut
        // short): it is taken only when it is this KDM.
        const bool placed = QFileInfo::exists(kdmPath);
        if (placed && !sameFile(kdmPath, kdm_file)) {
            last_error = QStringLiteral("kdm %1 seems to already exist: %2 is there and no list names it")
                             .arg(shownText(entry.kdmName), shownPath(kdmPath));
            return false;
        }
        // Only a regular file is copied: a FIFO or device would block the
        // copy. The file was read as a KDM, which is no larger.
        if (!placed && !dbfile::copyIn(kdm_file, kdmPath, DCI_XMLSIG_MAX_DOCUMENT)) {
            if (folderIsNew)
                QDir().rmdir(folderPath);
            last_error = QStringLiteral("Error: Failed to copy %1").arg(shownPath(kdm_file));
            return false;
        }
    }
    add_entry(entry);
    if (!reload())
        return false;
    const bool written = write_content_file(entry);
    if (written && silent)
        return rebuild(nullptr, true);
    return written;
}

bool CDbContent::rename_kdm(const QString &old_name, const QString &new_name)
{
    const int index = index_of_kdm(old_name);
    const QString what = db_dir + QLatin1Char('/') + (index >= 0 ? entries.at(index).props.kdmDir : old_name);
    return finish_change(rename_kdm_steps(old_name, new_name), QStringLiteral("rename"), what);
}

bool CDbContent::rename_kdm_steps(const QString &old_name, const QString &new_name)
{
    last_error = rename_refusal(old_name, QString(), new_name);
    if (!last_error.isEmpty())
        return false;
    const int index = index_of_kdm(old_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(shownText(old_name));
        return false;
    }
    const s_kdm_srv_struct before = entries.at(index);
    const QString newDir = dbnames::renamedInFolder(before.props.kdmDir, new_name);
    // Every file the rename moves or writes is a file of the database,
    // never reached through a link, before anything changes.
    const QString from = db_file(db_dir + QLatin1Char('/') + before.props.kdmDir);
    const QString to = from.isEmpty() ? QString() : db_file(db_dir + QLatin1Char('/') + newDir);
    const QString content = to.isEmpty() ? QString() : content_path(before);
    if (content.isEmpty() || db_file(index_path).isEmpty())
        return false;
    const QByteArray fromNative = QFile::encodeName(from);
    const QByteArray toNative = QFile::encodeName(to);
    const auto refused = [this, &from](const QString &reason) {
        last_error = QStringLiteral("Error: Failed to rename %1. %2").arg(shownPath(from), reason);
        return false;
    };
    // The file holds its new name beside the old one while the index and
    // the content file follow, and only then does the old name go: cut
    // short at any step, the content files, which the next refresh trusts,
    // name a file that is there, and the refresh removes the other name.
    // The new name is a hard link, or, where the file system has none, a
    // whole copy; either replaces nothing. A new path that already is this
    // file (its own name, another name of it, one entry that a file system
    // ignoring case finds under both spellings) or a whole copy of it is
    // taken as it is: no name of the file is ever removed but the old one.
    struct stat kept;
    if (::lstat(fromNative.constData(), &kept) != 0)
        return refused(systemReason(errno));
    NewName how = NewName::Made;
    struct stat there;
    if (from == to) {
        how = NewName::Same;
    } else if (::lstat(toNative.constData(), &there) == 0) {
        const QString folder = QFileInfo(from).path();
        if (there.st_dev == kept.st_dev && there.st_ino == kept.st_ino)
            how = twoEntries(folder, QFileInfo(from).fileName(), QFileInfo(to).fileName()) ? NewName::Second
                                                                                           : NewName::OneEntry;
        else if (S_ISREG(there.st_mode) && sameFile(from, to))
            how = NewName::Second;
        else
            return refused(QStringLiteral("%1 is there and no list names it").arg(shownPath(to)));
    } else if (errno != ENOENT) {
        return refused(systemReason(errno));
    }
    if (how == NewName::Made && ::link(fromNative.constData(), toNative.constData()) != 0
        && (!withoutHardLinks(errno) || !dbfile::copyIn(from, to, DCI_XMLSIG_MAX_DOCUMENT)))
        return refused(systemReason(errno));
    if (how == NewName::OneEntry && ::rename(fromNative.constData(), toNative.constData()) != 0)
        return refused(systemReason(errno));
    const QList<s_kdm_srv_struct> previous = entries;
    s_kdm_srv_struct &entry = entries[index];
    entry.props.kdmDir = newDir;
    entry.kdmName = new_name;
    bool done = write_and_reload(previous);
    if (done && !update_content_file(content, entries.at(index), true, old_name, new_name)) {
        put_back_index(previous);
        done = false;
    }
    const bool hardLinked = how == NewName::Made || how == NewName::Second;
    if (done) {
        if (hardLinked)
            ::unlink(fromNative.constData());
        return true;
    }
    if (how == NewName::Made)
        ::unlink(toNative.constData());
    else if (how == NewName::OneEntry && ::rename(toNative.constData(), fromNative.constData()) != 0)
        tell_not_moved_back(to, from);
    return false;
}

void CDbContent::remove_second_names(const QStringList &folders)
{
    // The files each folder lists, by their place.
    QHash<QString, QStringList> listedIn;
    for (const s_kdm_srv_struct &e : qAsConst(entries)) {
        if (dbnames::isSafeRelativePath(e.props.kdmDir))
            listedIn[db_dir + QLatin1Char('/') + dbnames::folderPart(e.props.kdmDir)].append(
                e.props.kdmDir.section(QLatin1Char('/'), -1));
    }
    const QString contentName = QLatin1String(dbfile::kKdmContentName);
    for (const QString &folder : folders) {
        const QStringList listed = listedIn.value(folder);
        if (listed.isEmpty())
            continue;
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks);
        for (const QString &name : names) {
            if (name == contentName || listed.contains(name))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            const QByteArray native = QFile::encodeName(path);
            struct stat other;
            if (::lstat(native.constData(), &other) != 0 || !S_ISREG(other.st_mode))
                continue;
            for (const QString &kept : listed) {
                const QString keptPath = folder + QLatin1Char('/') + kept;
                struct stat file;
                if (::lstat(QFile::encodeName(keptPath).constData(), &file) != 0 || !S_ISREG(file.st_mode))
                    continue;
                const bool sameNode = file.st_dev == other.st_dev && file.st_ino == other.st_ino;
                // One entry found under two spellings is the listed file.
                if (sameNode ? names.contains(kept) : file.st_size == other.st_size && sameFile(keptPath, path)) {
                    ::unlink(native.constData());
                    break;
                }
            }
        }
    }
}

bool CDbContent::remove_kdm(const QString &kdm_name)
{
    const int index = index_of_kdm(kdm_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(shownText(kdm_name));
        return false;
    }
    // One folder throughout: the KDM's own folder inside this database.
    const QString folder = dbnames::folderPart(entries.at(index).props.kdmDir);
    const QString folderPath = dbnames::pathInside(db_dir, folder);
    if (folderPath.isEmpty()) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(folder));
        return false;
    }
    if (!dbnames::isSafeComponent(kdm_name)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(kdm_name));
        return false;
    }
    // Every file this removal deletes or writes is checked before any changes.
    const QString kdmPath = db_file(folderPath + QLatin1Char('/') + kdm_name);
    const QString contentPath =
        kdmPath.isEmpty() ? QString() : db_file(folderPath + QLatin1Char('/') + QLatin1String(dbfile::kKdmContentName));
    if (contentPath.isEmpty() || db_file(index_path).isEmpty())
        return false;
    QList<s_kdm_srv_struct> scanned;
    if (!scan_content_files(scanned))
        return false;
    QList<s_kdm_srv_struct> others;
    for (const s_kdm_srv_struct &e : qAsConst(scanned)) {
        if (dbnames::folderPart(e.props.kdmDir) == folder && e.kdmName != kdm_name)
            others.append(e);
    }
    const QStringList kdmFiles = QDir(folderPath).entryList({QStringLiteral("*.xml")}, QDir::Files);
    int otherFiles = 0;
    for (const QString &name : kdmFiles) {
        if (name != kdm_name)
            ++otherFiles;
    }

    // The files go first: the index drops the KDM only once they are gone.
    if (otherFiles == 0) {
        QString error;
        if (!removePath(folderPath, &error)) {
            last_error = error;
            return false;
        }
    } else {
        if (!removePath(kdmPath)) {
            last_error = QStringLiteral("Error: Failed to delete %1").arg(shownPath(kdmPath));
            return false;
        }
        if (!rewrite_content_file(contentPath, others)) {
            last_error = QStringLiteral("Error: Failed to rewrite %1").arg(shownPath(contentPath));
            return false;
        }
    }
    entries.removeAt(index);
    const QList<s_kdm_srv_struct> copy = entries;
    return write_index(copy);
}
