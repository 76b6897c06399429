// The KDM kind of the database: KDM entries from KDM files, and their
// removal.
#include "certificates/dbcontent.h"

#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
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
#include <QUuid>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A link cannot be made because the file system has no second names, or
// this user may not give this file one.
bool withoutSecondNames(int code)
{
    return code == EPERM || code == ENOTSUP || code == EOPNOTSUPP || code == EMLINK;
}

// A rename cut short after giving the KDM file its second name left `to` as
// another name of `from`: that name goes, so the rename can be made again.
void removeSecondName(const QByteArray &from, const QByteArray &to)
{
    struct stat kept;
    struct stat second;
    if (::lstat(from.constData(), &kept) == 0 && ::lstat(to.constData(), &second) == 0 && S_ISREG(second.st_mode)
        && kept.st_dev == second.st_dev && kept.st_ino == second.st_ino)
        ::unlink(to.constData());
}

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

// The name under which a KDM the database lists already stands for
// `entry`: one of the same name anywhere, or the same KDM (its UUID) in its
// folder, as the working list or the folder's content file at `content`
// lists them; a KDM named `renamed` is passed over. Null when there is none.
QString listedAs(const QList<s_kdm_srv_struct> &entries, const s_kdm_srv_struct &entry, const QString &content,
                 const QString &renamed)
{
    const QString folder = dbnames::folderPart(entry.props.kdmDir);
    const QString &uuid = entry.props.kdmUuid;
    const auto same = [&](const s_kdm_srv_struct &e, bool inFolder) {
        if (!renamed.isNull() && e.kdmName == renamed)
            return false;
        return e.kdmName == entry.kdmName || (inFolder && !uuid.isEmpty() && e.props.kdmUuid == uuid);
    };
    for (const s_kdm_srv_struct &e : entries) {
        if (same(e, dbnames::folderPart(e.props.kdmDir) == folder))
            return e.kdmName;
    }
    QByteArray bytes;
    QList<s_kdm_srv_struct> listed;
    if (!content.isEmpty() && readRegularFile(content, dbfile::kMaxContentBytes, bytes) == ReadResult::Ok
        && dbfile::readContentBytes(bytes, DbKind::Kdms, ContentRead::Update, listed)) {
        for (const s_kdm_srv_struct &e : qAsConst(listed)) {
            if (same(e, true))
                return e.kdmName;
        }
    }
    return QString();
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

QString CDbContent::kdm_name_refusal(const s_kdm_srv_struct &entry, const QString &renamed)
{
    // A KDM named like the content file would be written over by it.
    if (!dbnames::isNewName(entry.kdmName) || entry.kdmName == QLatin1String(dbfile::kKdmContentName))
        return QStringLiteral("Error: Invalid name %1").arg(entry.kdmName);
    // A KDM of a name already listed, or the same KDM again, is refused
    // before anything is written: its file would not be the one listed, and
    // the lists, keyed by the name, would make one record of the two.
    const QString content = dbnames::pathInside(
        db_dir, dbnames::renamedInFolder(entry.props.kdmDir, QLatin1String(dbfile::kKdmContentName)));
    const QString listed = listedAs(entries, entry, content, renamed);
    if (listed.isNull())
        return QString();
    QString told = QStringLiteral("kdm %1 seems to already exist").arg(entry.kdmName);
    if (listed != entry.kdmName)
        told += QStringLiteral(" as %1").arg(listed);
    return told;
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
            last_error = QStringLiteral("Error: Invalid name %1").arg(entry.props.kdmDir);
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
            last_error = QStringLiteral("kdm %1 seems to already exist").arg(entry.kdmName);
            return false;
        }
        // Only a regular file is copied: a FIFO or device would block the
        // copy. The file was read as a KDM, which is no larger.
        if (!placed && !dbfile::copyIn(kdm_file, kdmPath, DCI_XMLSIG_MAX_DOCUMENT)) {
            if (folderIsNew)
                QDir().rmdir(folderPath);
            last_error = QStringLiteral("Error: Failed to copy %1").arg(kdm_file);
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
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(old_name);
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
    // The file is given its new name as a second name, which replaces
    // nothing; the index and the content file follow, and only then does
    // the old name go. The next refresh trusts the content files, and cut
    // short at any step they name a file that is there. When a list cannot
    // be written, the lists and the second name go back. A file system
    // without second names has the file moved first, and back on failure.
    const QByteArray fromNative = QFile::encodeName(from);
    const QByteArray toNative = QFile::encodeName(to);
    removeSecondName(fromNative, toNative);
    const bool twoNames = ::link(fromNative.constData(), toNative.constData()) == 0;
    if (!twoNames && (!withoutSecondNames(errno) || !dbfile::moveToNewName(fromNative, toNative))) {
        const int code = errno;
        last_error = QStringLiteral("Error: Failed to rename %1. %2").arg(from, systemReason(code));
        return false;
    }
    const QList<s_kdm_srv_struct> previous = entries;
    s_kdm_srv_struct &entry = entries[index];
    entry.props.kdmDir = newDir;
    entry.kdmName = new_name;
    bool done = write_and_reload(previous);
    if (done && !update_content_file(content, entries.at(index), true, old_name, new_name)) {
        put_back_index(previous);
        done = false;
    }
    if (done) {
        if (twoNames)
            ::unlink(fromNative.constData());
        return true;
    }
    if (twoNames)
        ::unlink(toNative.constData());
    else if (!dbfile::moveToNewName(toNative, fromNative))
        tell_not_moved_back(to, from);
    return false;
}

bool CDbContent::remove_kdm(const QString &kdm_name)
{
    const int index = index_of_kdm(kdm_name);
    if (index < 0) {
        last_error = QStringLiteral("Error: failed to find KDM %1").arg(kdm_name);
        return false;
    }
    // One folder throughout: the KDM's own folder inside this database.
    const QString folder = dbnames::folderPart(entries.at(index).props.kdmDir);
    const QString folderPath = dbnames::pathInside(db_dir, folder);
    if (folderPath.isEmpty()) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(folder);
        return false;
    }
    if (!dbnames::isSafeComponent(kdm_name)) {
        last_error = QStringLiteral("Error: Invalid name %1").arg(kdm_name);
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
            last_error = QStringLiteral("Error: Failed to delete %1").arg(kdmPath);
            return false;
        }
        if (!rewrite_content_file(contentPath, others)) {
            last_error = QStringLiteral("Error: Failed to rewrite %1").arg(contentPath);
            return false;
        }
    }
    entries.removeAt(index);
    const QList<s_kdm_srv_struct> copy = entries;
    return write_index(copy);
}
