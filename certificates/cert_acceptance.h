// The rules by which a certificate file is taken into the database as a
// server's or a projector's: its standard by the signature digest, the entry
// its common name names, whether its role fits the kind, whether it is for
// encryption, and the name its copy has in the entry folder. An add tells
// the user what they decide; a refresh lists an unlisted file only when
// they would have let an add put it where it lies.
#pragma once

#include "certificates/kdm_records.h"

#include <QString>

struct dbcert;

namespace certaccept {

// The security library reads no larger certificate file.
constexpr qint64 kMaxCertificateFileBytes = qint64(32) << 20;

enum class Standard { Interop, Smpte, Other };

struct Judgement {
    // The certificate's texts, with the copy's name and relative path and
    // the projector flag of the kind.
    s_server_cert_prop_struct cert;
    // The role part of the common name (before its first ".").
    QString role;
    // The entry the common name names: its second part, without "_MPEG"
    // for a server, with "_" and the serial (or the thumbprint) for a
    // projector.
    QString entryName;
    // The copy's file name: "cert_smpte_%1.pem", "cert_interop_%1.pem" or
    // "projo_%1.pem" with the role part.
    QString fileName;
    Standard standard = Standard::Other;
    // A projector must be SMPTE.
    bool interopProjector = false;
    // The role does not fit the kind: an add asks whether to go on.
    bool roleQuestion = false;
    // An authority's certificate for signing, not for encryption: refused.
    bool authority = false;
    // Neither for encryption nor an authority's: an add to a server warns.
    bool usageUnknown = false;
    // The entry name can name a folder of the database.
    bool usableName = false;

    // True when nothing refuses the certificate outright (the role question
    // aside, which only the user answers).
    bool acceptable() const;
};

// Judges the certificate `node` as a projector's or a server's.
Judgement judge(const dbcert *node, bool projector);

// True when the entry whose folder is `entryFolder` already holds a
// certificate of the kind, standard and role whose copy is named
// `fileName` (Judgement::fileName): something stands under that name, a
// file, a link or anything else. An add is refused then; a refresh lists a
// file that stands under another name only when it is not so, as an add of
// it would be taken. The one duplicate rule of both.
bool alreadyHeld(const QString &entryFolder, const QString &fileName);

} // namespace certaccept
