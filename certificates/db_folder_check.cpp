#include "certificates/db_folder_check.h"

#include "app/base/regular_file.h"
#include "app/base/system_reason.h"
#include "certificates/cert_acceptance.h"
#include "certificates/cert_file_record.h"
#include "certificates/db_file_format.h"
#include "certificates/db_names.h"
#include "certificates/db_set_aside.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfolder {

namespace {

// An unlisted certificate file that a refresh lists, and the name an add
// gives its copy.
struct Found {
    s_server_cert_prop_struct cert;
    QString copyName;
};

// True when an add of the file `file` at `path` would have put it into the
// entry `name` (`projector` as check takes it), and it is such a copy: its
// certificates and nothing else, no private key above all. Then `found`
// holds its record under the name it has.
bool takenByAdd(const QString &path, const QString &file, const QString &name, int projector, Found &found)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || !dbnames::isNewName(file))
        return false;
    QByteArray bytes;
    if (readRegularFile(path, certaccept::kMaxCertificateFileBytes, bytes) != ReadResult::Ok)
        return false;
    const certrecord::CertificateFile source(path);
    if (source.first() == nullptr || source.blocks() != bytes)
        return false;
    for (const bool asProjector : {false, true}) {
        if (projector >= 0 && asProjector != (projector != 0))
            continue;
        const certaccept::Judgement judged = certaccept::judge(source.first(), asProjector);
        if (judged.entryName != name)
            continue;
        // Only the user answers the role question: a copy whose role does
        // not fit the kind is taken where an add names it, once they went on.
        if (!judged.acceptable() || (judged.roleQuestion && file != judged.fileName))
            return false;
        found.cert = judged.cert;
        found.cert.name = file;
        found.cert.relativePath = name + QLatin1Char('/') + file;
        found.copyName = judged.fileName;
        return true;
    }
    return false;
}

// What a listed file holds now, held against the certificate its record
// names.
enum class Holding {
    Same,
    // Another certificate, or none: the file is judged as an unlisted one.
    Another,
    // Nothing readable (a link to nothing, a file out of reach): it stays
    // listed, as its certificate may be readable again, and is reported.
    Unreadable
};

// What the listed file at `path` (a link when `link`) holds; for
// Unreadable, `why` receives the reason.
Holding holding(const QString &path, const s_server_cert_prop_struct &cert, bool link, QString &why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (link) {
        const bool reached = ::stat(native.constData(), &st) == 0;
        if (!reached || !S_ISREG(st.st_mode)) {
            const QString reason = reached ? QStringLiteral("Not a regular file") : systemReason(errno);
            why = QStringLiteral("Error: Failed to open file %1. %2").arg(path, reason);
            return Holding::Unreadable;
        }
    }
    const certrecord::CertificateFile now(path);
    if (now.first() != nullptr)
        return certrecord::names(cert, now.first()) ? Holding::Same : Holding::Another;
    // Nothing read: the file holds no certificate, or it cannot be opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return Holding::Another;
    }
    why = QStringLiteral("Error: Failed to open file %1. %2").arg(path, systemReason(errno));
    return Holding::Unreadable;
}

} // namespace

Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector)
{
    Checked checked;
    s_kdm_srv_struct &entry = checked.entry;
    entry.serverName = name;
    checked.changed = listed.size() > 1 || (listed.size() == 1 && listed.first().serverName != name);

    // The certificates listed whose files are there and still hold them,
    // each once. A link stays listed as long as it is there: what it points
    // to may be back later. A file that now holds another certificate (or
    // none) is judged below as an unlisted one is; the file is not touched.
    certaccept::EntryPlaces places;
    QSet<QString> kept;
    for (const s_kdm_srv_struct &e : listed) {
        for (s_server_cert_prop_struct cert : e.serverCerts) {
            const QString path = folder + QLatin1Char('/') + cert.name;
            const QByteArray native = QFile::encodeName(path);
            struct stat st;
            const bool there = !kept.contains(cert.name) && dbnames::isSafeComponent(cert.name)
                               && ::lstat(native.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
            if (!there) {
                checked.changed = true;
                continue;
            }
            QString why;
            const Holding holds = holding(path, cert, S_ISLNK(st.st_mode), why);
            if (holds == Holding::Another) {
                checked.changed = true;
                continue;
            }
            if (holds == Holding::Unreadable)
                checked.problems << why;
            kept.insert(cert.name);
            const QString relative = name + QLatin1Char('/') + cert.name;
            if (cert.relativePath != relative) {
                cert.relativePath = relative;
                checked.changed = true;
            }
            places.hold(cert, cert.name);
            entry.serverCerts.append(cert);
        }
    }
    if (!entry.serverCerts.isEmpty())
        projector = entry.serverCerts.first().isProjector != 0 ? 1 : 0;

    // The regular files there that no certificate kept names (links are
    // not the database's: a link is listed only as it was added). Hidden
    // names are never certificates: what the database writes is hidden
    // until it is complete.
    QStringList names;
    bool visible = false;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        const QString contentName = QLatin1String(dbfile::kCertContentName);
        while (const dirent *item = ::readdir(listing)) {
            const QString file = QFile::decodeName(item->d_name);
            if (file == QLatin1String(".") || file == QLatin1String(".."))
                continue;
            // A name the content file lists is never taken for one a change
            // set aside.
            if (dbaside::isSetAside(file) && !kept.contains(file))
                checked.setAside.append(folder + QLatin1Char('/') + file);
            else if (file.startsWith(QLatin1Char('.')))
                checked.hidden = true;
            else
                visible = true;
            if (item->d_type != DT_DIR && !file.startsWith(QLatin1Char('.')) && !kept.contains(file)
                && file != contentName)
                names.append(file);
        }
        ::closedir(listing);
    }
    checked.unused = !hasContent && !visible;

    // What an add would take, as an add would: at most one certificate of a
    // kind, standard and role, none while one kept holds it, and a file
    // under another name than an add gives it only while nothing stands
    // there. Copies under that name come first: an add that was taken and
    // cut short left them.
    QList<Found> found;
    for (const QString &file : qAsConst(names)) {
        Found one;
        if (takenByAdd(folder + QLatin1Char('/') + file, file, name, projector, one))
            found.append(one);
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        const bool aOwn = a.cert.name == a.copyName;
        const bool bOwn = b.cert.name == b.copyName;
        return aOwn != bOwn ? aOwn : a.cert.name < b.cert.name;
    });
    for (const Found &one : qAsConst(found)) {
        if (one.cert.name != one.copyName && certaccept::alreadyHeld(folder, one.copyName))
            continue;
        if (places.judge(one.cert, one.cert.name) != certaccept::EntryPlaces::Verdict::Free)
            continue;
        places.hold(one.cert, one.cert.name);
        entry.serverCerts.append(one.cert);
        checked.changed = true;
    }
    if (!hasContent && entry.serverCerts.isEmpty())
        checked.changed = false;
    return checked;
}

} // namespace dbfolder
