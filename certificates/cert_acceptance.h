// The rules by which a certificate file is taken into the database as a
// server's or a projector's: its standard by the signature digest, the entry
// its common name names, whether its role fits the kind, whether it is for
// encryption, and the name its copy has in the entry folder. An add tells
// the user what they decide; a refresh lists an unlisted file only when
// they would have let an add put it where it lies.
#pragma once

#include "certificates/kdm_records.h"

#include <QHash>
#include <QString>

struct dbcert;

namespace certaccept {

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

// Judges the certificate `node` as a projector's or a server's: the one way
// an add and a refresh judge a certificate. An add judges the first
// certificate of the file it is given; a refresh judges a file it finds in
// an entry folder by each certificate the file holds, in the file's order,
// so that a chain saved with its leaf last is judged by its leaf.
Judgement judge(const dbcert *node, bool projector);

// The place a certificate takes in its entry: the name an add gives its
// copy, which says its kind, standard and role. Read from the certificate's
// own texts (the projector flag, the digest, the common name), never from the
// name its file has now. Empty for a digest of neither standard.
QString placeOf(const s_server_cert_prop_struct &cert);

// Who a name of the form an add gives its copies is kept for ("an interop
// cert with the common name 'SM'"); empty for a name of no such form.
QString keptFor(const QString &fileName);

// The certificates of one entry by the place each takes. An entry holds at
// most one certificate of a kind, standard and role, whatever its files are
// called: an add, a refresh and a rename all judge by it.
class EntryPlaces
{
public:
    enum class Verdict {
        Free,
        // A certificate held takes the place.
        PlaceHeld,
        // The file name is the one an add gives the copy of another kind,
        // standard or role.
        NameOfAnother
    };

    // Records the place `cert` takes, as the file `fileName`.
    void hold(const s_server_cert_prop_struct &cert, const QString &fileName);
    // Whether `cert` may stand in the entry as the file `fileName` beside
    // the certificates held. For PlaceHeld, `holder` (when given) receives
    // the file name of the certificate that holds the place.
    Verdict judge(const s_server_cert_prop_struct &cert, const QString &fileName, QString *holder = nullptr) const;

private:
    QHash<QString, QString> m_holders; // place -> file name
};

// True when something (a file, a link or anything else) stands under
// `fileName` in the entry folder `entryFolder`: an add cannot place a copy
// there, and a refresh lists a file under another name only when an add of
// it could.
bool alreadyHeld(const QString &entryFolder, const QString &fileName);

} // namespace certaccept
