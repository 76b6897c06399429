// The KDM kind of the database: KDM entries from KDM files, their renames
// and removal, and what a refresh makes of their folders.
#include "certificates/dbcontent.h"

#include "app/base/file_replace.h"
#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/db_content_reader.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_folder_check.h"
#include "certificates/db_listing.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/db_set_aside.h"
#include "certificates/kdm_folder.h"
#include "certificates/kdm_file_facts.h"
#include "certificates/utc_offset.h"

#include <zovadu/dci_xmlsig.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a KDM whose folder's content file records an unfinished rename is
// neither renamed nor removed: the refresh finishes it first.
const char *const kRenameUnderWay = "A rename in its folder was cut short; Refresh finishes it first";

bool renameUnderWay(const QList<s_kdm_srv_struct> &listed)
{
    return std::any_of(listed.cbegin(), listed.cend(),
                       [](const s_kdm_srv_struct &e) { return !e.renamingTo.isEmpty(); });
}

// The audio mark choice of a KDM: 16 (marking on every channel) without any
// flag, 0 when the disable flag is set, n when marking stops above channel n.
qint32 audioChoice(const s_kdm_file_facts &facts)
{
    if (facts.audioForensic == 1)
        return 0;
    return facts.audioForensicChannel > 0 ? facts.audioForensicChannel : 16;
}

// A validity text of a KDM as the instant it names: an ISO 8601 date and
// time with its UTC offset ("+01:00", "+0100" or "Z"). A text without an
// offset names no instant and reads as no date.
QDateTime kdmInstant(const QString &text)
{
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODate);
    return instant.timeSpec() == Qt::LocalTime ? QDateTime() : instant;
}

// A date of the KDM as the clock of the record's zone, `zone` seconds east
// of UTC, shows it (the KDM may give its end in another offset than its
// start, as across a change to summer time), held in Qt::UTC as every KDM
// record holds its dates: no clock time is lost to a gap of this machine's
// own zone.
QDateTime validityDate(const QDateTime &instant, int zone)
{
    if (!instant.isValid())
        return QDateTime();
    const QDateTime there = instant.toOffsetFromUtc(zone);
    return QDateTime(there.date(), there.time(), Qt::UTC);
}

// The KDM the database lists already in place of `entry`: one of the same
// name (in any spelling, dbsame::sameName) anywhere, or, for an add
// (`renamed` null), the same KDM (its message id) anywhere, as the working
// list or the folders' content files (`scanned`) list them; a name a rename
// is giving a file counts as listed. In a rename, `renamed` is the KDM as
// listed before it: a record of its name or of its file is passed over. Null
// when there is none.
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
            if (dbsame::sameName(e.kdmName, entry.kdmName) || dbsame::sameName(e.renamingTo, entry.kdmName)
                || (byId && e.props.kdmUuid == uuid))
                return &e;
        }
    }
    return nullptr;
}

// True when the regular files at `a` and `b` hold the same bytes (each read
// up to the size of a signed document): equal bytes make a copy, never a hard
// link or another spelling of the same file.
bool sameBytes(const QString &a, const QString &b)
{
    QByteArray first;
    QByteArray second;
    return readRegularFile(a, DCI_XMLSIG_MAX_DOCUMENT, first) == ReadResult::Ok
           && readRegularFile(b, DCI_XMLSIG_MAX_DOCUMENT, second) == ReadResult::Ok && first == second;
}

// Copies the KDM file `source` to its place `destination` in the database,
// named as every add names what it makes (dbnames::namingFailure). Only a
// regular file is copied, a FIFO or a device would block the copy; the file
// was read as a KDM, which is no larger than a signed document. The empty
// text when it is copied; else why not.
QString copyRefusal(const QString &source, const QString &destination)
{
    QByteArray bytes;
    if (readRegularFile(source, DCI_XMLSIG_MAX_DOCUMENT, bytes) != ReadResult::Ok)
        return QStringLiteral("Error: Failed to copy %1").arg(shownPath(source));
    int code = 0;
    if (dbfile::placeCopy(bytes, destination, &code))
        return QString();
    const QFileInfo copy(destination);
    return QStringLiteral("Error: Failed to copy %1 into %2. %3")
        .arg(shownPath(source), shownPath(copy.path()), dbnames::namingFailure(copy.fileName(), code));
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
    // The record's zone is the offset of the start; without one it is left
    // empty, which reads as UTC.
    const QDateTime start = kdmInstant(facts.notValidBefore);
    const int zone = start.isValid() ? start.offsetFromUtc() : 0;
    out.props.timeZone = start.isValid() ? utcOffsetText(zone) : QString();
    out.props.startValidity = validityDate(start, zone);
    out.props.endValidity = validityDate(kdmInstant(facts.notValidAfter), zone);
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
    // A KDM lies in a folder of the database: a refresh reads no content
    // file beside the index, and would unlist one at the top at once.
    const QString folder = dbnames::folderPart(entry.props.kdmDir);
    if (folder == QLatin1String(".")) {
        last_error = QStringLiteral("Error: Invalid name %1: a KDM lies in a folder of the database")
                         .arg(shownText(entry.props.kdmDir));
        return false;
    }
    const QString content = content_path(entry);
    if (content.isEmpty() || db_file(index_path).isEmpty())
        return false;
    KdmFolderJournal steps(*this);
    if (silent) {
        // The KDM's place is built from its folder and its own name.
        if (!dbnames::isSafeRelativePath(entry.props.kdmDir)) {
            last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(entry.props.kdmDir));
            return false;
        }
        // In its folder as the database folder spells it (a Mac's copy).
        QString place = entry.props.kdmDir;
        dbsame::spelledOnDisk(db_dir, place);
        const QString kdmPath = db_file(db_dir + QLatin1Char('/') + place);
        if (kdmPath.isEmpty())
            return false;
        // The folder and the file take their names as every add and rename
        // gives a name: a disk that cannot hold a character of it (a title
        // with ":" on exFAT) is named with that character.
        const QString folderPath = db_dir + QLatin1Char('/') + dbnames::folderPart(place);
        if (!QFileInfo::exists(folderPath)) {
            const QString refusal = dbnames::makeFolder(folderPath);
            if (!refusal.isEmpty()) {
                last_error =
                    QStringLiteral("Error: Failed to create folder %1. %2").arg(shownPath(folderPath), refusal);
                return false;
            }
            steps.madeFolder(folderPath);
        }
        // A file no list names may stand at the KDM's place (an add cut
        // short): it is taken only when it is this KDM.
        const bool placed = QFileInfo::exists(kdmPath);
        if (placed && !sameBytes(kdmPath, kdm_file)) {
            last_error = QStringLiteral("kdm %1 seems to already exist: %2 is there and no list names it")
                             .arg(shownText(entry.kdmName), shownPath(kdmPath));
            return false;
        }
        if (!placed) {
            last_error = copyRefusal(kdm_file, kdmPath);
            if (!last_error.isEmpty())
                return steps.undo();
            steps.copiedIn(kdmPath);
        }
    }
    // The folder's content file lists the KDM before the index does: cut
    // short in between, the next refresh lists it from there. Should the
    // index not follow, the content file lists again what it listed, and
    // the copy made goes.
    // A content file that is lost is written anew with what the index lists
    // in the folder, so that the KDMs listed there stay listed.
    QList<s_kdm_srv_struct> listedBefore;
    bool contentLost = false;
    if (!folder_kdms(dbnames::folderPart(entry.props.kdmDir), content, listedBefore, contentLost))
        return false;
    const QList<s_kdm_srv_struct> before = entries;
    add_entry(entry);
    if (contentLost ? !rewrite_content_file(content, listedBefore + QList<s_kdm_srv_struct>{entry})
                    : !write_content_file(entry)) {
        entries = before;
        return steps.undo();
    }
    steps.wroteContent(content, listedBefore, contentLost);
    if (!reload()) {
        entries = before;
        return steps.undo();
    }
    return !silent || rebuild(nullptr, true);
}

bool CDbContent::rename_kdm(const QString &old_name, const QString &new_name)
{
    const int index = index_of_kdm(old_name);
    const QString what = db_dir + QLatin1Char('/') + (index >= 0 ? entries.at(index).props.kdmDir : old_name);
    return finish_change(rename_kdm_steps(old_name, new_name), QStringLiteral("rename"), what);
}

bool CDbContent::rename_kdm_steps(const QString &old_name, const QString &new_name)
{
    last_error = renameRefusal(old_name, QString(), new_name);
    if (!last_error.isEmpty())
        return false;
    const int index = index_of_kdm(old_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(shownText(old_name));
        return false;
    }
    s_kdm_srv_struct before = entries.at(index);
    // Its folder and file as the disk spells them (a Mac's copy).
    dbsame::spelledOnDisk(db_dir, before.props.kdmDir);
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
    QList<s_kdm_srv_struct> listed;
    bool contentLost = false;
    if (!folder_kdms(dbnames::folderPart(before.props.kdmDir), content, listed, contentLost))
        return false;
    if (renameUnderWay(listed))
        return refused(QLatin1String(kRenameUnderWay));
    // What the new path already is decides how the file takes it: no name
    // of a file is ever removed but the old name of the KDM's own, and a
    // name is never taken for the KDM's because it reads the same bytes.
    // One entry the folder finds under both spellings (a file system
    // ignoring case) is told by the folder's entries, not by inode numbers,
    // which some such systems give each spelling of their own: the one rule
    // of every rename (dbsame::FolderNames::judge).
    struct stat kept;
    if (::lstat(fromNative.constData(), &kept) != 0)
        return refused(systemReason(errno));
    const QString folder = QFileInfo(from).path();
    const QString fromName = QFileInfo(from).fileName();
    const QString toName = QFileInfo(to).fileName();
    using dbsame::NewName;
    NewName how = NewName::Free;
    if (!dbsame::FolderNames(folder).judge(fromName, toName, how))
        return refused(systemReason(errno));
    if (how == NewName::Taken)
        return refused(QStringLiteral("%1 is there and no list names it").arg(shownPath(to)));

    // The content file, which the next refresh trusts, records the new name
    // before it is made: cut short at any step, that refresh finishes the
    // rename from the record, and removes no name the database did not
    // record making. The index follows the file, then the content file
    // names the KDM by its new name and the record goes. Undone, the
    // content file lists again what it listed, or is gone again.
    KdmFolderJournal steps(*this);
    if (how != NewName::Same) {
        if (!write_kdm_rename(content, listed, before, before.kdmName, toName))
            return false;
        steps.wroteContent(content, listed, contentLost);
    }
    if (!dbsame::FolderNames::give(how, fromNative, toNative)) {
        refused(dbnames::namingFailure(toName, errno));
        return steps.undo();
    }
    steps.gaveName(how, from, to);
    const QList<s_kdm_srv_struct> previous = entries;
    s_kdm_srv_struct &entry = entries[index];
    entry.props.kdmDir = newDir;
    entry.kdmName = new_name;
    if (!write_and_reload(previous))
        return steps.undo();
    steps.wroteIndex(previous);
    if (how == NewName::HardLinked) {
        if (!remove_file(from))
            return steps.undo();
        steps.removedOldName(from, to);
    }
    if (!write_kdm_rename(content, listed, before, new_name, QString()))
        return steps.undo();
    return true;
}

bool CDbContent::write_kdm_rename(const QString &content, QList<s_kdm_srv_struct> listed, const s_kdm_srv_struct &kdm,
                                  const QString &name, const QString &renamingTo)
{
    bool found = false;
    for (s_kdm_srv_struct &e : listed) {
        if (e.kdmName != kdm.kdmName && e.props.kdmDir != kdm.props.kdmDir)
            continue;
        found = true;
        e.kdmName = name;
        e.props.kdmDir = dbnames::renamedInFolder(e.props.kdmDir, name);
        e.renamingTo = renamingTo;
    }
    if (!found) {
        s_kdm_srv_struct e = kdm;
        e.kdmName = name;
        e.props.kdmDir = dbnames::renamedInFolder(kdm.props.kdmDir, name);
        e.renamingTo = renamingTo;
        listed.append(e);
    }
    return rewrite_content_file(content, listed);
}

bool CDbContent::finish_kdm_folder(QList<s_kdm_srv_struct> &listed, FolderScan &scan)
{
    bool changed = false;
    for (int i = 0; i < listed.size();) {
        s_kdm_srv_struct &e = listed[i];
        if (!dbnames::isSafeRelativePath(e.props.kdmDir)) {
            ++i;
            continue;
        }
        if (!e.renamingTo.isEmpty()) {
            // Where the folder cannot be listed now, the record stays for
            // a later refresh, and so does the KDM as listed.
            const QString was = db_dir + QLatin1Char('/') + e.props.kdmDir;
            QString why;
            if (!finish_kdm_rename(e, why)) {
                scan.problems << why;
                ++i;
                continue;
            }
            scan.accounted.insert(was);
            changed = true;
        }
        // A record names its file whatever the normalization of either name
        // (a Mac's copy): it takes the file's spelling.
        QString spelled = e.props.kdmDir;
        if (dbsame::spelledOnDisk(db_dir, spelled)) {
            if (e.kdmName == e.props.kdmDir.section(QLatin1Char('/'), -1))
                e.kdmName = spelled.section(QLatin1Char('/'), -1);
            e.props.kdmDir = spelled;
            changed = true;
        }
        // A KDM whose file is gone is unlisted, and told unless a removal
        // set it aside (a removal cut short, finished so); one that cannot
        // be looked at now stays.
        const QString path = db_dir + QLatin1Char('/') + e.props.kdmDir;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            if (!set_aside_by_removal(e, nullptr, scan.inDb))
                scan.problems << dbfolder::fileGone(path);
            scan.accounted.insert(path);
            listed.removeAt(i);
            changed = true;
            continue;
        }
        ++i;
    }
    return changed;
}

bool CDbContent::finish_kdm_rename(s_kdm_srv_struct &kdm, QString &why)
{
    const QString newName = kdm.renamingTo;
    const QString oldName = kdm.props.kdmDir.section(QLatin1Char('/'), -1);
    // The folder and both names as the disk spells them (a Mac's copy).
    QString relativeFolder = dbnames::folderPart(kdm.props.kdmDir);
    dbsame::spelledOnDisk(db_dir, relativeFolder);
    const QString folder = db_dir + QLatin1Char('/') + relativeFolder;
    // The rename was cut short before, while or after the file took its
    // new name, or before its old name (a hard link) went: the folder's
    // entries tell which, and only a listing read whole.
    dbsame::FolderNames names(folder);
    if (!names.listed()) {
        why = QStringLiteral("Error: Failed to list folder %1. %2. The rename of %3 recorded there stays unfinished")
                  .arg(shownPath(folder), systemReason(errno), shownText(oldName));
        return false;
    }
    kdm.renamingTo.clear();
    if (!dbnames::isNewName(newName) || newName == QLatin1String(dbfile::kKdmContentName) || newName == oldName)
        return true;
    // Each name as the folder spells it (a Mac's copy); a rename to its own
    // name in another normalization goes by the two exact spellings.
    const bool ownName = dbsame::sameName(oldName, newName);
    const auto onDisk = [&names, ownName](const QString &name) {
        const QString spelled = ownName ? QString() : names.spelling(name);
        return spelled.isEmpty() ? name : spelled;
    };
    const QString fromName = onDisk(oldName);
    const QString toName = onDisk(newName);
    const bool fromEntry = names.names().contains(fromName);
    const bool toEntry = names.names().contains(toName);
    const QByteArray fromNative = QFile::encodeName(folder + QLatin1Char('/') + fromName);
    const QByteArray toNative = QFile::encodeName(folder + QLatin1Char('/') + toName);
    struct stat st;
    bool done = false;
    if (toEntry && fromEntry) {
        // The new name is the database's only when it is this file: a file
        // of another's under it stays, and so does the KDM as it was.
        done = names.oneFile(fromName, toName) == dbsame::OneFile::TwoEntries && ::unlink(fromNative.constData()) == 0;
    } else if (toEntry) {
        done = true;
    } else if (fromEntry) {
        if (::lstat(toNative.constData(), &st) == 0)
            done = names.oneFile(fromName, toName) == dbsame::OneFile::OneEntry
                   && ::rename(fromNative.constData(), toNative.constData()) == 0;
        else
            done = errno == ENOENT && dbfile::moveToNewName(fromNative, toNative);
    } else {
        done = ::lstat(toNative.constData(), &st) == 0;
    }
    if (!done)
        return true;
    kdm.kdmName = newName;
    kdm.props.kdmDir = dbnames::renamedInFolder(kdm.props.kdmDir, newName);
    return true;
}

bool CDbContent::remove_kdm(const QString &kdm_name)
{
    const int index = index_of_kdm(kdm_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(shownText(kdm_name));
        return false;
    }
    // One folder throughout: the KDM's own folder inside this database, and
    // the file its record names there, whatever the KDM is called.
    s_kdm_srv_struct kdm = entries.at(index);
    dbsame::spelledOnDisk(db_dir, kdm.props.kdmDir); // as the disk spells them (a Mac's copy)
    const QString folder = dbnames::folderPart(kdm.props.kdmDir);
    const QString fileName = kdm.props.kdmDir.section(QLatin1Char('/'), -1);
    const QString folderPath = dbnames::pathInside(db_dir, folder);
    if (folderPath.isEmpty()) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(folder));
        return false;
    }
    if (!dbnames::isSafeComponent(fileName)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(shownText(fileName));
        return false;
    }
    // Every file this removal deletes or writes is checked before any changes.
    const QString kdmPath = db_file(folderPath + QLatin1Char('/') + fileName);
    const QString contentPath =
        kdmPath.isEmpty() ? QString() : db_file(folderPath + QLatin1Char('/') + QLatin1String(dbfile::kKdmContentName));
    if (contentPath.isEmpty() || db_file(index_path).isEmpty())
        return false;
    const QList<s_kdm_srv_struct> previous = entries;
    // A folder that a removal set aside whole and did not delete (cut short
    // before the index followed), or one that is gone otherwise, leaves
    // nothing to change on disk: only the lists follow, and the next refresh
    // deletes what was set aside.
    struct stat st;
    if (::lstat(QFile::encodeName(folderPath).constData(), &st) != 0 && errno == ENOENT) {
        entries.removeAt(index);
        return write_and_reload(previous);
    }
    QList<s_kdm_srv_struct> listed;
    bool contentLost = false;
    if (!folder_kdms(folder, contentPath, listed, contentLost))
        return false;
    if (renameUnderWay(listed)) {
        last_error =
            QStringLiteral("Error: Failed to remove %1. %2").arg(shownPath(kdmPath), QLatin1String(kRenameUnderWay));
        return false;
    }
    // The other KDMs of the folder stay listed.
    QList<s_kdm_srv_struct> others;
    for (const s_kdm_srv_struct &e : qAsConst(listed)) {
        if (e.kdmName != kdm_name && e.props.kdmDir != kdm.props.kdmDir)
            others.append(e);
    }

    // The folder goes with its last KDM only when nothing else is left in
    // it but the database's own files, all at once: moved aside, then the
    // index, then deleted. Anything else there (another KDM, whatever its
    // name, or a file of the user's) keeps it.
    if (others.isEmpty() && folder != QLatin1String(".") && holds_only_kdm(folderPath, fileName)) {
        QString aside;
        int code = 0;
        if (!dbaside::moveAside(folderPath, db_dir, aside, code)) {
            last_error =
                QStringLiteral("Error: Failed to remove %1. %2").arg(shownPath(folderPath), systemReason(code));
            return false;
        }
        // What came into the folder between the look and the move keeps it:
        // it goes back whole, and only the KDM's file goes. Where it cannot
        // go back, only the database's files go from where it was set aside.
        const bool whole = aside.isEmpty() || holds_only_kdm(aside, fileName);
        if (whole || !dbaside::moveBack(aside, folderPath)) {
            KdmFolderJournal steps(*this);
            steps.setAside(aside, folderPath);
            entries.removeAt(index);
            if (!write_and_reload(previous))
                return steps.undo();
            return aside.isEmpty() || delete_kdm_folder_aside(aside, {fileName}, folderPath);
        }
    }
    // The KDM's file is set aside first, where a refresh after a removal cut
    // short finds it and knows the KDM was removed; the lists drop the KDM
    // only once its file has left its name, and it is deleted last.
    QString aside;
    int code = 0;
    if (!dbaside::moveAside(kdmPath, db_dir, aside, code)) {
        last_error = QStringLiteral("Error: Failed to delete %1. %2").arg(shownPath(kdmPath), systemReason(code));
        return false;
    }
    KdmFolderJournal steps(*this);
    steps.setAside(aside, kdmPath);
    if (!rewrite_content_file(contentPath, others)) {
        last_error = QStringLiteral("Error: Failed to rewrite %1. ").arg(shownPath(contentPath))
                     + last_error.mid(int(qstrlen("Error: ")));
        return steps.undo();
    }
    steps.wroteContent(contentPath, listed, contentLost);
    entries.removeAt(index);
    if (!write_and_reload(previous))
        return steps.undo();
    if (!aside.isEmpty())
        dbaside::deleteAside(aside);
    return true;
}

bool CDbContent::folder_kdms(const QString &folder, const QString &content, QList<s_kdm_srv_struct> &listed,
                             bool &contentLost)
{
    struct stat st;
    contentLost = ::lstat(QFile::encodeName(content).constData(), &st) != 0 && errno == ENOENT;
    if (!contentLost)
        return read_content_for_update(content, listed);
    // The working list may spell the folder otherwise than the disk does
    // (a Mac's copy): one folder by its name.
    listed.clear();
    for (const s_kdm_srv_struct &e : qAsConst(entries)) {
        if (dbsame::sameName(dbnames::folderPart(e.props.kdmDir), folder))
            listed.append(e);
    }
    return true;
}

bool CDbContent::holds_only_kdm(const QString &folder, const QString &file_name)
{
    // What writes cut short left there is the database's own.
    removeUnfinishedReplacements(folder);
    // A listing that cannot be read whole, or one without the KDM's own
    // file, says nothing of what the folder holds.
    dbsame::FolderNames listing(folder);
    if (!listing.listed() || !listing.names().contains(file_name))
        return false;
    const QStringList &names = listing.names();
    return std::all_of(names.cbegin(), names.cend(), [&file_name](const QString &name) {
        return name == file_name || name == QLatin1String(dbfile::kKdmContentName) || dbaside::isSetAside(name);
    });
}

bool CDbContent::delete_kdm_folder_aside(const QString &aside, const QStringList &kdm_files, const QString &from)
{
    // Only the names the database gives its files go, one by one, and the
    // folder then only when it is empty: never what else it may hold. The
    // content file goes last: cut short before, it still names the KDM
    // files left for a refresh to delete.
    removeUnfinishedReplacements(aside);
    QStringList names;
    int code = 0;
    dblisting::namesIn(aside, names, code);
    const QString content = QLatin1String(dbfile::kKdmContentName);
    for (const QString &name : qAsConst(names)) {
        if (kdm_files.contains(name) && name != content)
            ::unlink(QFile::encodeName(aside + QLatin1Char('/') + name).constData());
    }
    for (const QString &name : qAsConst(names)) {
        if (dbaside::isSetAside(name) || name == content)
            ::unlink(QFile::encodeName(aside + QLatin1Char('/') + name).constData());
    }
    if (::rmdir(QFile::encodeName(aside).constData()) == 0 || errno == ENOENT)
        return true;
    // Something else is there: it goes back where it came from, or stays
    // where it is, and the user is told where.
    if (from.isEmpty() || !dbfile::moveToNewName(QFile::encodeName(aside), QFile::encodeName(from))) {
        if (!from.isEmpty()) {
            const int code = errno;
            last_error.clear();
            errno = code;
            tell_not_moved_back(aside, from);
            last_error.remove(0, 1); // the line break before it
        }
        return false;
    }
    return true;
}

void CDbContent::delete_kdm_set_aside(const QString &folder, const QSet<QString> &listed)
{
    for (const QString &path : dbaside::setAsideIn(folder, listed)) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            dbaside::deleteAside(path);
            continue;
        }
        // The KDM files of a folder set aside are those its content file
        // lists.
        QStringList kdmFiles;
        QByteArray bytes;
        QList<s_kdm_srv_struct> there;
        if (readRegularFile(path + QLatin1Char('/') + QLatin1String(dbfile::kKdmContentName), dbfile::kMaxContentBytes,
                            bytes)
                == ReadResult::Ok
            && dbfile::readContentBytes(bytes, DbKind::Kdms, ContentRead::Update, there)) {
            for (const s_kdm_srv_struct &e : qAsConst(there))
                kdmFiles << e.props.kdmDir.section(QLatin1Char('/'), -1);
        }
        delete_kdm_folder_aside(path, kdmFiles, QString());
    }
}
