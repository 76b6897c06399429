#include "certificates/db_folder_check.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"
#include "certificates/cert_acceptance.h"
#include "certificates/cert_file_record.h"
#include "certificates/db_file_format.h"
#include "certificates/db_names.h"
#include "certificates/db_same_name.h"
#include "certificates/db_set_aside.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfolder {

namespace {

// An unlisted certificate file that a refresh lists, the name an add gives
// its copy, and the listed certificates whose files are gone that it holds.
struct Found {
    s_server_cert_prop_struct cert;
    QString copyName;
    QList<int> goneHeld;
};

// True when an add of one of the certificates of `source` (the file `file`)
// would have put it into the entry `name` (`projector` as check takes it):
// the file is judged by each certificate it holds, in its order, so that a
// chain with the leaf last is judged by its leaf. A file under the name an
// add gives its copy, or one where a list kept a certificate of the same
// place (`listedPlace`: the place of the certificate a list named
// the file by, or of a listed one whose file is gone and that this file
// holds), is taken in any form an add reads, and its role was answered
// when it was listed; any other only when it holds certificates and nothing
// else (never a private key). `addsHere` tells whether an add of an entry
// of the name it is given uses this folder. Then `found` holds the record of
// the first certificate taken, under the name the file has.
bool takenByAdd(const certrecord::CertificateFile &source, const QString &file, const QString &name, int projector,
                const QString &listedPlace, const std::function<bool(const QString &)> &addsHere, Found &found)
{
    if (!dbnames::isNewName(file))
        return false;
    for (const bool asProjector : {false, true}) {
        if (projector >= 0 && asProjector != (projector != 0))
            continue;
        for (const dbcert *node : source.all()) {
            const certaccept::Judgement judged = certaccept::judge(node, asProjector);
            if (!addsHere(judged.entryName))
                continue;
            const bool placeListed = !listedPlace.isEmpty() && certaccept::placeOf(judged.cert) == listedPlace;
            const bool addsName = file == judged.fileName;
            // Only the user answers the role question: a copy whose role
            // does not fit the kind is taken where an add names it, once
            // they went on. A file under a name of the user's own holds
            // certificates only, never a private key.
            if (!judged.acceptable() || (judged.roleQuestion && !addsName && !placeListed)
                || (!addsName && !placeListed && !source.holdsOnlyCertificates()))
                continue;
            found.cert = judged.cert;
            found.cert.name = file;
            found.cert.relativePath = name + QLatin1Char('/') + file;
            found.copyName = judged.fileName;
            return true;
        }
    }
    return false;
}

} // namespace

QString noLongerListed(const QString &path, const QString &why)
{
    return QStringLiteral("Error: %1 is no longer listed: %2").arg(shownPath(path), why);
}

QString fileGone(const QString &path)
{
    return noLongerListed(path, QStringLiteral("the file is gone"));
}

bool setAsideHolds(const QStringList &setAside, const s_server_cert_prop_struct &cert)
{
    return dbaside::explains(setAside, cert.name, [&cert](const QString &path) {
        return certrecord::CertificateFile(path).find(cert) != nullptr;
    });
}

Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector, const QStringList &setAside)
{
    Checked checked;
    s_kdm_srv_struct &entry = checked.entry;
    entry.serverName = name;
    checked.changed = listed.size() > 1 || (listed.size() == 1 && listed.first().serverName != name);

    // The certificates listed whose files are there and still hold them,
    // each once. A file is judged by the certificates it holds, in any form
    // an add reads, never by its bytes. One that cannot be read now, or
    // holds no certificate now (a read error, an editor saving it), stays
    // listed and is reported: it may hold it again. So does a link as long
    // as it is there: what it points to may be back later. A file that now
    // holds another certificate is judged below as an unlisted one is; the
    // file is not touched.
    certaccept::EntryPlaces places;
    QSet<QString> kept;
    // Listed certificates whose files hold another certificate now (by file
    // name): one given up is told. And those whose files are gone: one is
    // found again under another name (a rename cut short), or was set aside
    // by a removal cut short, which is finished so; any other is told.
    QMap<QString, s_server_cert_prop_struct> replaced;
    QList<s_server_cert_prop_struct> gone;
    const auto drop = [&checked, &folder](const QString &file, const QString &why) {
        checked.problems << noLongerListed(folder + QLatin1Char('/') + file, why);
        checked.accounted << folder + QLatin1Char('/') + file;
    };
    int listedProjector = -1;
    // The folder's own spellings: a listed name that is not there as spelled
    // names the file that is the same name (a Mac's spelling).
    dbsame::FolderNames spellings(folder);
    for (const s_kdm_srv_struct &e : listed) {
        for (s_server_cert_prop_struct cert : e.serverCerts) {
            if (listedProjector < 0)
                listedProjector = cert.isProjector != 0 ? 1 : 0;
            if (kept.contains(cert.name) || replaced.contains(cert.name)) {
                checked.changed = true;
                continue;
            }
            QString path = folder + QLatin1Char('/') + cert.name;
            QByteArray native = QFile::encodeName(path);
            struct stat st;
            const bool safe = dbnames::isSafeComponent(cert.name);
            int found = !safe ? EINVAL : ::lstat(native.constData(), &st) == 0 ? 0 : errno;
            if (found == ENOENT) {
                const QString spelled = spellings.spelling(cert.name);
                if (!spelled.isEmpty() && spelled != cert.name) {
                    checked.changed = true;
                    if (kept.contains(spelled) || replaced.contains(spelled))
                        continue;
                    cert.name = spelled;
                    path = folder + QLatin1Char('/') + cert.name;
                    native = QFile::encodeName(path);
                    found = ::lstat(native.constData(), &st) == 0 ? 0 : errno;
                }
            }
            if (found == ENOENT || found == EINVAL || (found == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))) {
                checked.changed = true;
                if (found == ENOENT) {
                    gone.append(cert);
                } else {
                    drop(cert.name, found == EINVAL ? QStringLiteral("it names no file of its folder")
                                                    : QStringLiteral("it is no file"));
                }
                continue;
            }
            QString why;
            if (found != 0) {
                why = QStringLiteral("Error: Failed to open file %1. %2").arg(shownPath(path), systemReason(found));
            } else if (S_ISLNK(st.st_mode) && (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))) {
                const QString reason = S_ISLNK(st.st_mode) ? systemReason(errno) : QStringLiteral("Not a regular file");
                why = QStringLiteral("Error: Failed to open file %1. %2").arg(shownPath(path), reason);
            } else {
                const certrecord::CertificateFile now(path);
                if (now.readResult() != ReadResult::Ok) {
                    why = QStringLiteral("Error: Failed to read file %1. %2. It stays listed")
                              .arg(shownPath(path), now.readFailure());
                } else if (now.first() == nullptr) {
                    why = QStringLiteral("Error: No certificate can be read from %1 now. It stays listed")
                              .arg(shownPath(path));
                } else if (now.find(cert) == nullptr) {
                    checked.changed = true;
                    if (S_ISLNK(st.st_mode))
                        drop(cert.name, QStringLiteral("it holds another certificate"));
                    else
                        replaced.insert(cert.name, cert);
                    continue;
                }
            }
            if (!why.isEmpty())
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
    // The kind is what the certificates kept say, else what the content
    // file listed, else what the caller knows.
    if (!entry.serverCerts.isEmpty())
        projector = entry.serverCerts.first().isProjector != 0 ? 1 : 0;
    else if (listedProjector >= 0)
        projector = listedProjector;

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
    // An add of an entry of the name uses this folder where the name is the
    // folder's in any normalization, or where the database folder finds this
    // folder under it (one folder ignoring case; its listing read once, when
    // needed).
    const QString dbFolder = QFileInfo(folder).path();
    dbsame::FolderNames inDb(dbFolder);
    const auto addsHere = [&](const QString &entryName) {
        if (dbsame::sameName(entryName, name))
            return true;
        // Else only a folder ignoring case can find this one under it.
        if (!dbsame::oneSpelling(entryName, name))
            return false;
        return inDb.reached(entryName) == name;
    };
    QList<Found> found;
    for (const QString &file : qAsConst(names)) {
        const QString path = folder + QLatin1Char('/') + file;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const certrecord::CertificateFile source(path);
        QString listedPlace = certaccept::placeOf(replaced.value(file));
        Found one;
        for (int i = 0; i < gone.size(); ++i) {
            if (source.find(gone.at(i)) == nullptr)
                continue;
            one.goneHeld.append(i);
            if (listedPlace.isEmpty())
                listedPlace = certaccept::placeOf(gone.at(i));
        }
        if (takenByAdd(source, file, name, projector, listedPlace, addsHere, one))
            found.append(one);
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        const bool aOwn = a.cert.name == a.copyName;
        const bool bOwn = b.cert.name == b.copyName;
        return aOwn != bOwn ? aOwn : a.cert.name < b.cert.name;
    });
    QSet<QString> taken;
    QSet<int> foundAgain;
    for (const Found &one : qAsConst(found)) {
        const s_server_cert_prop_struct &cert = one.cert;
        if (cert.name != one.copyName && certaccept::alreadyHeld(folder, one.copyName))
            continue;
        if (places.judge(cert, cert.name) != certaccept::EntryPlaces::Verdict::Free)
            continue;
        places.hold(cert, cert.name);
        entry.serverCerts.append(cert);
        taken.insert(cert.name);
        foundAgain.unite(QSet<int>(one.goneHeld.cbegin(), one.goneHeld.cend()));
        checked.changed = true;
    }
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        if (!taken.contains(it.key()))
            drop(it.key(), QStringLiteral("it holds another certificate, which an add would not list there"));
    }
    // A removal of a link moves it aside first: what it set aside holds the
    // certificate still (through the link), and the lists follow it now.
    // Whatever else went (a file moved away for a moment, a sync that has
    // not delivered it yet) is told: the record goes with this refresh.
    QStringList removed = setAside;
    removed += checked.setAside;
    for (int i = 0; i < gone.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + gone.at(i).name;
        checked.accounted << path;
        if (!foundAgain.contains(i) && !setAsideHolds(removed, gone.at(i)))
            checked.problems << fileGone(path);
    }
    if (!hasContent && entry.serverCerts.isEmpty())
        checked.changed = false;
    return checked;
}

} // namespace dbfolder
