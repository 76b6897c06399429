// Adding certificate files to the database as servers or projectors.
#include "certificates/dbcontent.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"
#include "certificates/cert_file_record.h"
#include "certificates/db_file_format.h"
#include "certificates/db_file_write.h"
#include "certificates/db_names.h"

#include "dbcert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

QString vantor()
{
    return QLatin1String(kApplicationName);
}

// The line a refusal's box ends with when its text does not name the file.
QString notAdded(const QString &file, const QString &kind)
{
    return QStringLiteral("\nCertificate file %1 : No %2 Added").arg(file, kind);
}

// The security library reads no larger certificate file.
constexpr qint64 kMaxCertificateFileBytes = qint64(32) << 20;

// Why no certificate came from the file, for its box: what stops it being
// opened (with the system's reason), or, when it opens, that it holds none.
QString unreadableText(const QString &file, const QString &kind)
{
    RegularFileReader reader;
    const ReadResult result = reader.open(file, kMaxCertificateFileBytes);
    const int code = errno;
    if (result == ReadResult::Ok)
        return QStringLiteral("Error: Certificate file %1 chosen is not valid : No %2 Added\nNo certificate can be "
                              "read from it: a PEM \"CERTIFICATE\" block, base64 DER or DER is expected.")
            .arg(file, kind);
    const QString reason = result == ReadResult::Failed ? QString::fromLocal8Bit(std::strerror(code))
                                                        : readRefusal(file, result, kMaxCertificateFileBytes);
    return QStringLiteral("Error: Input file %1 cannot be read: %2").arg(file, reason);
}

QString roleOf(const QString &cn)
{
    return cn.section(QLatin1Char('.'), 0, 0);
}

QString entryNameOf(const QString &cn, bool projector, const QString &suffix)
{
    QString name = cn.contains(QLatin1Char('.')) ? cn.section(QLatin1Char('.'), 1, 1) : QString();
    if (projector)
        name += QLatin1Char('_') + suffix;
    else
        name.remove(QStringLiteral("_MPEG"));
    return name;
}

} // namespace

void CDbContent::refuse(const QString &title, const QString &silentText, const QString &boxText)
{
    last_error = silentText;
    if (!silent)
        Dialogs::critical(nullptr, title, boxText);
}

bool CDbContent::add_certificate_file(const QString &file, bool projector, s_kdm_srv_struct *out)
{
    last_error.clear();
    const QString kind = projector ? QStringLiteral("Projector") : QStringLiteral("Server");
    // Every refusal's box names the file and says why.
    if (file.isEmpty() || !isRegularFile(file)) {
        const bool present = !file.isEmpty() && (QFileInfo::exists(file) || QFileInfo(file).isSymLink());
        const QString box = file.isEmpty() ? QStringLiteral("Error: Input file does not exist")
                            : present      ? QStringLiteral("Error: Input file %1 is not a regular file").arg(file)
                                           : QStringLiteral("Error: Input file %1 does not exist").arg(file);
        refuse(vantor(), QStringLiteral("Error: Input file does not exist"), box);
        return false;
    }
    const certrecord::CertificateFile source(file);
    if (source.first() == nullptr) {
        refuse(vantor(), QStringLiteral("Error: dbcert_add_file() failed"), unreadableText(file, kind));
        return false;
    }

    s_server_cert_prop_struct cert;
    QString suffix;
    certrecord::fill(source.first(), cert, suffix);
    bool smpte = false;
    if (cert.algorithm == QLatin1String("sha1")) {
        if (projector) {
            last_error = QStringLiteral("Error: Certificate file %1 chosen is not a SHA256 Certificate").arg(file);
            if (!silent)
                Dialogs::ask(
                    nullptr, QMessageBox::Information, QStringLiteral("Add Projector"),
                    QStringLiteral("Certificate file %1 chosen is not a SHA256 Certificate : No Projector Added")
                        .arg(file),
                    {QStringLiteral("&OK")});
            return false;
        }
    } else if (cert.algorithm == QLatin1String("sha256")) {
        smpte = true;
    } else {
        last_error = QStringLiteral("Error: Certificate file %1 chosen is not valid").arg(file);
        if (!silent)
            Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                         QStringLiteral("Certificate file %1 chosen is not valid : No %2 Added\nIts signature digest "
                                        "is %3; only sha1 (Interop) and sha256 (SMPTE) are taken.")
                             .arg(file, kind, cert.algorithm),
                         {QStringLiteral("&OK")});
        return false;
    }

    const QString role = roleOf(cert.commonName);
    const QString entryName = entryNameOf(cert.commonName, projector, suffix);

    const bool hasProjectorRole = role.contains(QLatin1String("PR")) || role.contains(QLatin1String("LD"));
    if (projector != hasProjectorRole) {
        if (silent) {
            last_error =
                QStringLiteral("Info: An attempt to add a non %1 cert that seems to have an unfamiliar common name")
                    .arg(kind);
        } else {
            const int answer = Dialogs::ask(
                nullptr, QMessageBox::Information, vantor(),
                QStringLiteral("An attempt to add a non %1 cert that seems to have an unfamiliar common name \"%2\". "
                               "Continue ?")
                    .arg(kind, role),
                {QStringLiteral("&Yes"), QStringLiteral("&No")});
            if (answer != 0)
                return false;
        }
    }

    if (!cert.keyUsage.contains(QLatin1String("Key Encipherment"))) {
        if (cert.keyUsage.contains(QLatin1String("CA"))
            && cert.keyUsage.contains(QLatin1String("Certificate Signature"))) {
            const QString reason =
                QStringLiteral("Certificate file %1 is for Authentication, not for encryption. \n Most likely a "
                               "certificate from the root chain")
                    .arg(file);
            last_error = QStringLiteral("Error: ") + reason;
            if (!silent)
                Dialogs::ask(nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                             reason + QStringLiteral(" : No %1 Added").arg(kind), {QStringLiteral("&OK")});
            return false;
        }
        if (!projector && !silent)
            Dialogs::ask(
                nullptr, QMessageBox::Information, QStringLiteral("Add %1").arg(kind),
                QStringLiteral("The usage of the certificate is unknown, might have problems generating the KDM"),
                {QStringLiteral("&OK")});
    }

    // The common name names a folder: it must be one plain folder name that
    // the index can spell.
    if (!dbnames::isNewName(entryName)) {
        refuse(vantor(), QStringLiteral("Error: Certificate file %1 has no usable name \"%2\"").arg(file, entryName),
               QStringLiteral("Error: Certificate file %1 has no usable name \"%2\"").arg(file, entryName));
        return false;
    }
    const QString dbAbsolute = QDir(db_dir).absolutePath();
    if (!QFileInfo::exists(dbAbsolute) && !createFolder(dbAbsolute)) {
        const QString message = QStringLiteral("Error: Failed to create folder %1").arg(dbAbsolute);
        refuse(vantor(), message, message + notAdded(file, kind));
        return false;
    }
    // Named by where it stands in the database, also when it is a link to
    // elsewhere (then it is no folder of the database).
    const QString entryFolder = dbnames::pathInside(db_dir, entryName);
    const QString entryAbsolute = dbAbsolute + QLatin1Char('/') + entryName;
    const bool entryIsNew = !entryFolder.isEmpty() && !QFileInfo::exists(entryAbsolute);
    if (entryFolder.isEmpty() || (entryIsNew && !createFolder(entryAbsolute))) {
        const QString message = QStringLiteral("Error: Failed to create folder %1").arg(entryAbsolute);
        refuse(vantor(), message, message + notAdded(file, kind));
        return false;
    }
    // A folder made for a certificate that is not added goes again.
    const auto dropNewFolder = [&]() {
        if (entryIsNew)
            QDir().rmdir(entryAbsolute);
    };

    const QString rolePart = dbnames::roleFilePart(role);
    const QString pattern = projector
                                ? QStringLiteral("projo_%1.pem")
                                : (smpte ? QStringLiteral("cert_smpte_%1.pem") : QStringLiteral("cert_interop_%1.pem"));
    const QString fileName = pattern.arg(rolePart);
    const QString destination = entryFolder + QLatin1Char('/') + fileName;
    cert.relativePath = entryName + QLatin1Char('/') + fileName;
    cert.name = fileName;
    cert.isProjector = projector ? 1 : 0;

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
        refuse(vantor(), QStringLiteral("Error: Source certificate file %1 does not exist").arg(file),
               QStringLiteral("Error: Source certificate file %1 does not exist, failed to add").arg(file));
        return false;
    }
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        const QString word = !projector && !fileName.contains(QLatin1String("cert_smpte")) ? QStringLiteral("interop")
                                                                                           : QStringLiteral("smpte");
        const QString message =
            QStringLiteral("Error: A %1 certificate already exist or was recently added in %2. It seems like the %1 "
                           "cert present and the one that is being added have a matching common name '%3'. Only one "
                           "%1 cert is allowed with the same common name. Remove the existing %4 cert and try again")
                .arg(word, entryAbsolute, QString(rolePart).replace(QLatin1Char('_'), QLatin1Char(' ')), fileName);
        refuse(vantor(), message, message + QLatin1Char('?') + notAdded(file, kind));
        return false;
    }
    // Every file this add writes must be a file of the database before the
    // copy is made.
    const QString content = entryFolder + QLatin1Char('/') + QLatin1String(dbfile::kCertContentName);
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
        refuse(vantor(), QStringLiteral("Error: dbcert_add_file() failed"), unreadableText(file, kind));
        return false;
    }
    int code = 0;
    if (!dbfile::placeCopy(blocks, destination, &code)) {
        dropNewFolder();
        const QString message =
            QStringLiteral("Error: Failed to copy %1. %2").arg(file, QString::fromLocal8Bit(std::strerror(code)));
        refuse(vantor(), message, message);
        return false;
    }

    s_kdm_srv_struct entry;
    entry.serverName = entryName;
    entry.serverCerts.append(cert);
    const QList<s_kdm_srv_struct> before = entries;
    add_entry(entry);

    if (!reload()) {
        // Nothing may stay recorded of a certificate the index does not hold.
        entries = before;
        removePath(destination);
        dropNewFolder();
        const QString message = QStringLiteral("Error: Failed to add server. %1").arg(last_error);
        last_error = message;
        if (!silent)
            Dialogs::warning(nullptr, vantor(), message + notAdded(file, kind));
        return false;
    }
    if (!write_content_file(entry)) {
        const QString message = QStringLiteral("Error: Failed to create file.dbc. %1").arg(last_error);
        last_error = message;
        if (!silent)
            Dialogs::warning(nullptr, vantor(), message);
        return false;
    }
    if (silent && !rebuild(nullptr, true)) {
        last_error = QStringLiteral("Error: Failed to update database.xml %1").arg(last_error);
        return false;
    }
    return true;
}

bool CDbContent::add_certificate_files(const QStringList &files, bool projector, s_kdm_srv_struct *out)
{
    bool all = true;
    for (const QString &file : files) {
        if (!add_certificate_file(file, projector, out))
            all = false;
    }
    return all;
}

QString CDbContent::cert_entry_name(const QString &cert_file, bool projector)
{
    if (!isRegularFile(cert_file))
        return QString();
    const certrecord::CertificateFile source(cert_file);
    if (source.first() == nullptr)
        return QString();
    s_server_cert_prop_struct cert;
    QString suffix;
    certrecord::fill(source.first(), cert, suffix);
    return entryNameOf(cert.commonName, projector, suffix);
}
