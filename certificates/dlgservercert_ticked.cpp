// The certificate manager page's ticked certificates held against their
// files when the job is accepted: another user of the database may have
// renamed or removed a recipient since it was ticked.
#include "certificates/dlgservercert.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/cert_file_record.h"
#include "certificates/cert_tree_rows.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/dbcontent.h"
#include "ui_dlgservercert.h"

#include <QFile>
#include <QTreeWidgetItem>

#include <cerrno>
#include <map>

#include <sys/stat.h>

QString DlgServerCert::locationOnDisk(const QString &relative) const
{
    QString spelled = relative;
    if (dbnames::isSafeRelativePath(relative))
        dbsame::spelledOnDisk(m_db_folder, spelled);
    return spelled;
}

namespace {

// True when each folder and file of `relative` (as the disk spells it, see
// DlgServerCert::locationOnDisk) is an entry of its folder below `base`
// under that name, by the database's own rule (dbsame::FolderNames::spelling): on a
// disk that ignores letter case a path opens under a name no entry has
// (Salle1 for a folder a colleague renamed SALLE1), which the database
// lists no more. A folder that cannot be listed whole is left to the look
// at the file. `listings` keeps each folder's listing for the other
// recipients of one check, which share the database folder.
bool entriesThere(const QString &base, const QString &relative, std::map<QString, dbsame::FolderNames> &listings)
{
    QString folder = base;
    for (const QString &name : relative.split(QLatin1Char('/'))) {
        dbsame::FolderNames &names = listings.try_emplace(folder, folder).first->second;
        if (names.listed() && names.spelling(name) != name)
            return false;
        folder += QLatin1Char('/') + name;
    }
    return true;
}

} // namespace

QString DlgServerCert::recipientNotListed(const QString &entry, const QString &cert)
{
    return QStringLiteral("%1 (%2): the database no longer lists it").arg(shownText(entry), shownText(cert));
}

QStringList DlgServerCert::tickedCertificatesNotInPlace() const
{
    QStringList lines;
    if (!db_content)
        return lines;
    const QList<s_kdm_srv_struct> &entries = db_content->entries;
    std::map<QString, dbsame::FolderNames> listings;
    for (QTreeWidgetItem *row : certificateRows(ui->tw_server_cert_mngmt, ui->tw_projector_cert_mngmt)) {
        if (!isChecked(row))
            continue;
        const QString named = QStringLiteral("%1 (%2)").arg(shownText(row->parent()->text(0)), shownText(row->text(1)));
        int server = -1;
        int cert = -1;
        if (find_server_cert(entries, row, server, cert) != 2) {
            lines << recipientNotListed(row->parent()->text(0), row->text(1));
            continue;
        }
        // The file the task names, held against the certificate the job
        // ticked: by what it holds (its thumbprint, subject, issuer,
        // validity and serial as the record keeps them), never by its name.
        const s_server_cert_prop_struct &record = entries.at(server).serverCerts.at(cert);
        if (!dbnames::isSafeRelativePath(record.relativePath)) {
            lines << named + QStringLiteral(": %1 names no file of the database").arg(shownText(record.relativePath));
            continue;
        }
        const QString relative = locationOnDisk(record.relativePath);
        const QString path = m_db_folder + QLatin1Char('/') + relative;
        struct stat st;
        if (!entriesThere(m_db_folder, relative, listings)) {
            lines << named + QStringLiteral(": %1 is gone").arg(shownPath(path));
            continue;
        }
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            const int code = errno;
            lines << named
                         + (code == ENOENT || code == ENOTDIR
                                ? QStringLiteral(": %1 is gone").arg(shownPath(path))
                                : QStringLiteral(": %1 cannot be read. %2").arg(shownPath(path), systemReason(code)));
            continue;
        }
        const certrecord::CertificateFile file(path);
        if (file.readResult() != ReadResult::Ok)
            lines << named + QStringLiteral(": %1 cannot be read. %2").arg(shownPath(path), file.readFailure());
        else if (file.find(record) == nullptr)
            lines << named + QStringLiteral(": %1 holds another certificate now").arg(shownPath(path));
    }
    return lines;
}
