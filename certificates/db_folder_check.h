// An entry folder of a certificate database held against what its content
// file lists, for a refresh: what the file lists must be there and still
// hold the certificate its record names, and every certificate file there
// must be listed.
#pragma once

#include "certificates/kdm_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dbfolder {

struct Checked {
    // The entry as the folder holds it, named after the folder: the
    // certificates listed whose files are there and still hold them (each
    // with the folder's relative path), then the certificate files there
    // that are not (or no longer) listed and that an add would have taken.
    s_kdm_srv_struct entry;
    // The content file does not list exactly that: it is to be written
    // afresh.
    bool changed = false;
    // What the refresh tells of the folder: listed certificate files that
    // stay listed although they cannot be read or hold no certificate now
    // (a symbolic link to no readable file, a read error, a file being
    // saved), and every certificate given up, with the file and why, also
    // one whose file is gone. Not told: a certificate found again under
    // another name (a rename cut short), or whose file a removal set aside
    // (a removal cut short, finished so).
    QStringList problems;
    // What changes set aside there (names of exactly their form that the
    // content file does not list): to be deleted once no list can name it.
    QStringList setAside;
    // The folder holds hidden files, among which may be what writes cut
    // short left (see removeUnfinishedReplacements).
    bool hidden = false;
    // The folder has no content file and holds no file but hidden ones (an
    // add cut short after making it): to be removed once it is empty.
    bool unused = false;
    // The paths of the listed files whose records it gave up and told, and
    // of those found again under another name: nothing more is told of them.
    QStringList accounted;
};

// How a refresh tells a record it gives up, of either kind: "Error: %1 is no
// longer listed: %2" with the listed file's path and why.
QString noLongerListed(const QString &path, const QString &why);
// The same for a listed file that is gone from the disk.
QString fileGone(const QString &path);

// True when what was set aside (`setAside`) holds the certificate `cert`
// under its file's name (see dbaside::explains): a removal cut short took
// its file, and the record goes without a word.
bool setAsideHolds(const QStringList &setAside, const s_server_cert_prop_struct &cert);

// Checks the folder `folder` of the entry `name`. `listed` is what its
// content file gave (read as a refresh reads it), `hasContent` whether there
// is one. Every listed file is read again and judged by the certificates it
// holds, in any form an add reads (certrecord::CertificateFile): it stays
// listed while it holds the certificate its record names (certrecord::matchesCertificate)
// or while it cannot be read or holds none at this moment; one that holds
// another certificate is judged as a file found unlisted is. Such a file
// comes in only when an add of one of the certificates it holds
// (certaccept::judge, each in turn) would have put it into this entry: in
// any form when it stands under the name an add gives its copy, where a list
// named a certificate of the same place (a renewal), or holds a listed
// certificate whose file is gone (a rename cut short); under another name
// only when it holds certificates and nothing else, in any form an add reads
// (never a private key). It is judged as a projector's when the certificates listed
// say so; when none is listed, `projector` says it (1 or 0), or, when it is
// -1, the kind whose entry name is the folder's. As an add would, it comes
// in only when no certificate kept takes its place (kind, standard and role:
// certaccept::EntryPlaces), under a name that is not another place's, and,
// under another name than an add gives its copy, only when nothing stands
// under that name (certaccept::alreadyHeld); the role question an add asks
// is taken as answered only for a file under that name or at a listed place.
// `setAside` names what changes set aside in the database folder: a listed
// certificate it holds went with a removal cut short.
Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector, const QStringList &setAside);

} // namespace dbfolder
