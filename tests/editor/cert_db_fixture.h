// Certificate databases for the main-window tests: entries whose certificate
// files are there, as the certificate manager page reads them.
#pragma once

#include "cert_maker.h"
#include "certificates/cert_file_record.h"
#include "certificates/dbcontent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

// Writes a certificate database below `folder` ("<folder>/DB") with these
// entries, as the certificate manager page reads it: the index, and for each
// certificate a file at its relative path, made for it (with its algorithm
// and, when the record gives them, its validity dates; without an end it
// is valid past any KDM window), whose texts the
// record then holds, as an add fills them. OK finds each file holding the
// certificate its record names.
inline bool writeCertificateIndex(const QString &folder, QList<s_kdm_srv_struct> entries)
{
    const QString db = folder + "/DB";
    QDir().mkpath(db);
    int made = 0;
    for (s_kdm_srv_struct &e : entries) {
        for (s_server_cert_prop_struct &c : e.serverCerts) {
            const QByteArray cn = ((c.isProjector != 0 ? "PR." : "SM.") + e.serverName).toUtf8();
            const QByteArray digest = c.algorithm.isEmpty() ? QByteArray("sha256") : c.algorithm.toUtf8();
            const QByteArray from = c.validFrom.toUtf8();
            const QByteArray to = c.validTo.toUtf8();
            certmaker::CertTemplate tmpl{cn.constData(), digest.constData()};
            if (!from.isEmpty())
                tmpl.notBefore = from.constData();
            // A record without an end is valid past any KDM window: a
            // certificate of its own authority, which ends when it will.
            if (to.isEmpty())
                tmpl.usage = "digitalSignature,keyEncipherment,keyCertSign";
            tmpl.notAfter = to.isEmpty() ? "2199-12-31T23:59:59+00:00" : to.constData();
            const QString file = certmaker::make(QStringLiteral("index_%1.pem").arg(++made), tmpl);
            const QString path = db + "/" + c.relativePath;
            QDir().mkpath(QFileInfo(path).path());
            QFile::remove(path);
            const certrecord::CertificateFile read(file);
            if (file.isEmpty() || read.first() == nullptr || !QFile::copy(file, path))
                return false;
            const s_server_cert_prop_struct kept = c;
            QString suffix;
            certrecord::fill(read.first(), c, suffix);
            c.name = kept.name;
            c.relativePath = kept.relativePath;
            c.isProjector = kept.isProjector;
        }
    }
    CDbContent index(false, db, true);
    return index.write_index(entries);
}

// What certificateEntry makes.
constexpr bool kServerEntry = false;
constexpr bool kProjectorEntry = true;

// One database entry with one certificate.
inline s_kdm_srv_struct certificateEntry(const QString &entry, const QString &cert, const QString &relativePath,
                                         bool projector)
{
    s_kdm_srv_struct e;
    e.serverName = entry;
    s_server_cert_prop_struct c;
    c.name = cert;
    c.relativePath = relativePath;
    c.algorithm = projector ? "sha256" : "sha1";
    c.isProjector = projector ? 1 : 0;
    e.serverCerts.append(c);
    return e;
}
