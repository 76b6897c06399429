// Adding certificate files to the database as servers or projectors.
#include "certificates/dbcontent.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/cert_acceptance.h"
#include "certificates/cert_file_record.h"
#include "certificates/db_content_reader.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"

#include <zovadu/dbcert.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString vantor()
{
    return QLatin1String(kApplicationName);
}

QString kindWord(bool projector)
{
    return projector ? QStringLiteral("Projector") : QStringLiteral("Server");
}

// The line a refusal's box ends with when its text does not name the file.
QString notAdded(const QString &file, const QString &kind)
{
    return QStringLiteral("\nCertificate file %1 : No %2 Added").arg(shownPath(file), kind);
}

// Why no certificate came from the file, for its box: what stopped the
// read (with the system's reason), or, when it was read, that it holds none.
QString unreadableText(const certrecord::CertificateFile &source, const QString &file, const QString &kind)
{
    if (source.readResult() == ReadResult::Ok)
        return QStringLiteral("Error: Certificate file %1 chosen is not valid : No %2 Added\nNo certificate can be "
                              "read from it: a PEM \"CERTIFICATE\" block, base64 DER or DER is expected.")
            .arg(shownPath(file), kind);
    return QStringLiteral("Error: Input file %1 cannot be read: %2").arg(shownPath(file), source.readFailure());
}

// Why the chosen file is no regular file to read: missing (or a link to
// nothing), out of reach, or something else. Empty when it is one.
QString inputRefusal(const QString &file)
{
    if (file.isEmpty())
        return QStringLiteral("Error: Input file does not exist");
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return QStringLiteral("Error: Input file does not exist: %1. %2").arg(shownPath(file), systemReason(code));
        return QStringLiteral("Error: Input file %1 cannot be read: %2").arg(shownPath(file), systemReason(code));
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Error: Input file %1 is not a regular file").arg(shownPath(file));
    return QString();
}

// The places the certificates of the entry `name` take, as the working
// list and the entry's content file at `content` list them; `listed`
// receives the file names they list.
certaccept::EntryPlaces placesOf(const QList<s_kdm_srv_struct> &entries, const QString &name, const QString &content,
                                 QSet<QString> &listed)
{
    certaccept::EntryPlaces places;
    const auto holdAll = [&places, &name, &listed](const QList<s_kdm_srv_struct> &list) {
        for (const s_kdm_srv_struct &e : list) {
            if (e.serverName != name)
                continue;
            for (const s_server_cert_prop_struct &cert : e.serverCerts) {
                places.hold(cert, cert.name);
                listed.insert(cert.name);
            }
        }
    };
    holdAll(entries);
    QByteArray bytes;
    QList<s_kdm_srv_struct> inContent;
    if (readRegularFile(content, dbfile::kMaxContentBytes, bytes) == ReadResult::Ok
        && dbfile::readContentBytes(bytes, DbKind::Certificates, ContentRead::Update, inContent)) {
        // A content file names the entry of its folder, whatever name it
        // kept.
        for (s_kdm_srv_struct &e : inContent)
            e.serverName = name;
        holdAll(inContent);
    }
    return places;
}

} // namespace

// A copy an add placed, and what the lists are to record of it.
struct CDbContent::PlacedCopy {
    QString file;        // the file the user chose
    QString destination; // the copy
    QString entryFolder; // absolute, made by this add when `newFolder`
    bool newFolder = false;
    s_kdm_srv_struct entry;
};

void CDbContent::refuse(const QString &title, const QString &silentText, const QString &boxText)
{
    last_error = silentText;
    if (!silent)
        Dialogs::critical(nullptr, title, boxText);
}

QString CDbContent::entry_spelling(const QString &name) const
{
    if (index_of_server(name) >= 0)
        return name;
    const QString key = dbsame::nameKey(name);
    for (const s_kdm_srv_struct &e : entries) {
        if (dbsame::nameKey(e.serverName) == key)
            return e.serverName;
    }
    // The folder the add uses, as the database folder finds it under the
    // name: the entry listed of that folder, else the folder as spelled.
    dbsame::FolderNames inDb(db_dir);
    if (!dbnames::isSafeComponent(name) || !inDb.listed())
        return name;
    const QString folder = inDb.reached(name);
    if (folder.isEmpty())
        return name;
    if (index_of_server(folder) >= 0)
        return folder;
    for (const s_kdm_srv_struct &e : entries) {
        if (dbsame::sameName(e.serverName, folder))
            return e.serverName;
    }
    return folder;
}

bool CDbContent::add_certificate_file(const QString &file, bool projector, s_kdm_srv_struct *out)
{
    return add_certificate_files({file}, projector, out);
}

bool CDbContent::place_certificate(const QString &file, bool projector, s_kdm_srv_struct *out,
                                   QList<PlacedCopy> &placed)
{
    last_error.clear();
    const QString kind = kindWord(projector);
    // Every refusal's box names the file and says why.
    const QString notReadable = inputRefusal(file);
    if (!notReadable.isEmpty()) {
        refuse(vantor(), notReadable, notReadable);
        return false;
    }
    const certrecord::CertificateFile source(file);
    if (source.first() == nullptr) {
        refuse(vantor(), QStringLiteral("Error: dbcert_add_file() failed"), unreadableText(source, file, kind));
        return false;
    }

    // The file's first certificate is the one added.
    const certaccept::Judgement judged = certaccept::judge(source.first(), projector);
    s_server_cert_prop_struct cert = judged.cert;
    // The entry the common name names, as the lists or its folder spell it.
    const QString entryName = entry_spelling(judged.entryName);
    cert.relativePath = entryName + QLatin1Char('/') + judged.fileName;
    if (judged.interopProjector) {
        last_error =
            QStringLiteral("Error: Certificate file %1 chosen is not a SHA256 Certificate").arg(shownPath(file));
        if (!silent)
            Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add Projector"),
                         QStringLiteral("Certificate file %1 chosen is not a SHA256 Certificate : No Projector Added")
                             .arg(shownPath(file)),
                         {QStringLiteral("&OK")});
        return false;
    }
    if (judged.standard == certaccept::Standard::Other) {
        last_error = QStringLiteral("Error: Certificate file %1 chosen is not valid").arg(shownPath(file));
        if (!silent)
            Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                         QStringLiteral("Certificate file %1 chosen is not valid : No %2 Added\nIts signature digest "
                                        "is %3; only sha1 (Interop) and sha256 (SMPTE) are taken.")
                             .arg(shownPath(file), kind, cert.algorithm),
                         {QStringLiteral("&OK")});
        return false;
    }

    if (judged.roleQuestion) {
        if (silent) {
            last_error =
                QStringLiteral("Info: An attempt to add a non %1 cert that seems to have an unfamiliar common name")
                    .arg(kind);
        } else {
            // "&No" is the default: Enter does not add the certificate.
            const int kNo = 1;
            const int answer = Dialogs::ask(
                nullptr, QMessageBox::Information, vantor(),
                QStringLiteral("An attempt to add a non %1 cert that seems to have an unfamiliar common name \"%2\". "
                               "Continue ?")
                    .arg(kind, shownText(judged.role)),
                {QStringLiteral("&Yes"), QStringLiteral("&No")}, kNo);
            if (answer != 0)
                return false;
        }
    }

    if (judged.authority) {
        const QString reason =
            QStringLiteral("Certificate file %1 is for Authentication, not for encryption. \n Most likely a "
                           "certificate from the root chain")
                .arg(shownPath(file));
        last_error = QStringLiteral("Error: ") + reason;
        if (!silent)
            Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                         reason + QStringLiteral(" : No %1 Added").arg(kind), {QStringLiteral("&OK")});
        return false;
    }
    if (judged.usageUnknown && !projector && !silent)
        Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                     QStringLiteral("The usage of the certificate is unknown, might have problems generating the KDM"),
                     {QStringLiteral("&OK")});

    // The common name names a folder: it must be one plain folder name that
    // the index can spell.
    if (!judged.usableName) {
        refuse(vantor(),
               QStringLiteral("Error: Certificate file %1 has no usable name \"%2\"")
                   .arg(shownPath(file), shownText(entryName)),
               QStringLiteral("Error: Certificate file %1 has no usable name \"%2\"")
                   .arg(shownPath(file), shownText(entryName)));
        return false;
    }
    const QString dbAbsolute = QDir(db_dir).absolutePath();
    if (!QFileInfo::exists(dbAbsolute)) {
        const QString reason = dbnames::makeFolder(dbAbsolute);
        if (!reason.isEmpty()) {
            const QString message =
                QStringLiteral("Error: Failed to create folder %1. %2").arg(shownPath(dbAbsolute), reason);
            refuse(vantor(), message, message + notAdded(file, kind));
            return false;
        }
    }
    // Named by where it stands in the database, also when it is a link to
    // elsewhere (then it is no folder of the database), as the database
    // folder spells it (a Mac's copy).
    QString folderName = entryName;
    dbsame::spelledOnDisk(db_dir, folderName);
    const QString entryFolder = dbnames::pathInside(db_dir, folderName);
    const QString entryAbsolute = dbAbsolute + QLatin1Char('/') + folderName;
    const bool entryIsNew = !entryFolder.isEmpty() && !QFileInfo::exists(entryAbsolute);
    const QString folderRefusal = entryFolder.isEmpty() ? systemReason(ELOOP)
                                  : entryIsNew          ? dbnames::makeFolder(entryAbsolute)
                                                        : QString();
    if (!folderRefusal.isEmpty()) {
        const QString message =
            QStringLiteral("Error: Failed to create folder %1. %2").arg(shownPath(entryAbsolute), folderRefusal);
        refuse(vantor(), message, message + notAdded(file, kind));
        return false;
    }
    // A folder made for a certificate that is not added goes again.
    const auto dropNewFolder = [&]() {
        if (entryIsNew)
            QDir().rmdir(entryAbsolute);
    };

    const QString &fileName = judged.fileName;
    const QString destination = entryFolder + QLatin1Char('/') + fileName;

    if (silent && out != nullptr) {
        if (projector) {
            out->serverCerts.append(cert);
        } else {
            out->certName = cert.name;
            out->certLocation = cert.relativePath;
        }
    }

    if (!isRegularFile(file)) {
        dropNewFolder();
        refuse(vantor(), QStringLiteral("Error: Source certificate file %1 does not exist").arg(shownPath(file)),
               QStringLiteral("Error: Source certificate file %1 does not exist, failed to add").arg(shownPath(file)));
        return false;
    }
    // One certificate of a kind, standard and role in an entry, whatever its
    // file is called now; and no copy over anything that stands under the
    // name.
    const QString content = entryFolder + QLatin1Char('/') + QLatin1String(dbfile::kCertContentName);
    QString holder;
    QSet<QString> listedNames;
    const bool placeHeld = placesOf(entries, entryName, content, listedNames).judge(cert, fileName, &holder)
                           != certaccept::EntryPlaces::Verdict::Free;
    const bool nameTaken = certaccept::alreadyHeld(entryFolder, fileName);
    if (!placeHeld && nameTaken && !listedNames.contains(fileName)) {
        // Nothing the page lists can be removed to make room: the user is
        // told where the file stands.
        dropNewFolder();
        const QString message = QStringLiteral("Error: The file %1 stands where the copy goes and is not listed in "
                                               "the database. Move or delete it and try again")
                                    .arg(shownPath(entryAbsolute + QLatin1Char('/') + fileName));
        refuse(vantor(), message, message + notAdded(file, kind));
        return false;
    }
    if (placeHeld || nameTaken) {
        dropNewFolder();
        const QString word = !projector && !fileName.contains(QLatin1String("cert_smpte")) ? QStringLiteral("interop")
                                                                                           : QStringLiteral("smpte");
        const QString message =
            QStringLiteral("Error: A %1 certificate already exist or was recently added in %2. It seems like the %1 "
                           "cert present and the one that is being added have a matching common name '%3'. Only one "
                           "%1 cert is allowed with the same common name. Remove the existing %4 cert and try again")
                .arg(word, entryAbsolute,
                     dbnames::roleFilePart(judged.role).replace(QLatin1Char('_'), QLatin1Char(' ')),
                     placeHeld ? holder : fileName);
        refuse(vantor(), message, message + QLatin1Char('?') + notAdded(file, kind));
        return false;
    }
    // Every file this add writes must be a file of the database before the
    // copy is made.
    if (db_file(destination).isEmpty() || db_file(content).isEmpty() || db_file(index_path).isEmpty()) {
        dropNewFolder();
        refuse(vantor(), last_error, last_error + notAdded(file, kind));
        return false;
    }
    // The copy keeps the file's certificates and nothing else: a private key
    // that came with them never enters the shared database folder.
    const QByteArray blocks = source.blocks();
    if (blocks.isEmpty()) {
        // Memory ran out.
        dropNewFolder();
        refuse(vantor(), QStringLiteral("Error: dbcert_add_file() failed"), unreadableText(source, file, kind));
        return false;
    }
    int code = 0;
    if (!dbfile::placeCopy(blocks, destination, &code)) {
        dropNewFolder();
        // The file was read: what refused the copy is the entry folder.
        const QString message =
            QStringLiteral("Error: Failed to copy %1 into %2. %3")
                .arg(shownPath(file), shownPath(entryAbsolute), dbnames::namingFailure(fileName, code));
        refuse(vantor(), message, message);
        return false;
    }

    PlacedCopy copy;
    copy.file = file;
    copy.destination = destination;
    copy.entryFolder = entryAbsolute;
    copy.newFolder = entryIsNew;
    copy.entry.serverName = entryName;
    copy.entry.serverCerts.append(cert);
    add_entry(copy.entry);
    placed.append(copy);
    return true;
}

bool CDbContent::record_placed(const QList<PlacedCopy> &placed, const QList<s_kdm_srv_struct> &before, bool projector)
{
    if (placed.isEmpty())
        return true;
    const QString kind = kindWord(projector);
    if (!reload()) {
        // Nothing may stay recorded of a certificate the index does not hold.
        entries = before;
        QString files;
        for (const PlacedCopy &copy : placed) {
            removePath(copy.destination);
            if (copy.newFolder)
                QDir().rmdir(copy.entryFolder);
            files += notAdded(copy.file, kind);
        }
        const QString message = QStringLiteral("Error: Failed to add server. %1").arg(last_error);
        last_error = message;
        if (!silent)
            Dialogs::warning(nullptr, vantor(), message + files);
        return false;
    }
    // Each entry's content file once, with every certificate this add gave
    // it.
    QList<s_kdm_srv_struct> touched;
    QHash<QString, int> byName;
    for (const PlacedCopy &copy : placed) {
        const auto found = byName.constFind(copy.entry.serverName);
        if (found == byName.constEnd()) {
            byName.insert(copy.entry.serverName, touched.size());
            touched.append(copy.entry);
        } else {
            touched[found.value()].serverCerts += copy.entry.serverCerts;
        }
    }
    bool all = true;
    QString failure;
    for (const s_kdm_srv_struct &entry : qAsConst(touched)) {
        if (write_content_file(entry))
            continue;
        const QString message = QStringLiteral("Error: Failed to create file.dbc. %1").arg(last_error);
        failure = message;
        all = false;
        if (!silent)
            Dialogs::warning(nullptr, vantor(), message);
    }
    last_error = failure;
    if (!all)
        return false;
    if (silent && !rebuild(nullptr, true)) {
        last_error = QStringLiteral("Error: Failed to update database.xml %1").arg(last_error);
        return false;
    }
    return true;
}

bool CDbContent::add_certificate_files(const QStringList &files, bool projector, s_kdm_srv_struct *out)
{
    // Each copy is placed (and synced) in turn; the lists follow once for
    // all of them. Cut short in between, the copies placed are what an add
    // would take, and the next refresh lists them.
    const QList<s_kdm_srv_struct> before = entries;
    QList<PlacedCopy> placed;
    bool all = true;
    QString refusal;
    for (const QString &file : files) {
        if (!place_certificate(file, projector, out, placed)) {
            all = false;
            refusal = last_error;
        }
    }
    if (!record_placed(placed, before, projector))
        return false;
    last_error = refusal;
    return all;
}

QString CDbContent::cert_entry_name(const QString &cert_file, bool projector)
{
    if (!isRegularFile(cert_file))
        return QString();
    const certrecord::CertificateFile source(cert_file);
    return source.first() == nullptr ? QString() : certaccept::judge(source.first(), projector).entryName;
}
