/*
 * Imports the demo server certificate and then the demo projector certificate into a silent
 * certificate database in `dbFolder`, creating the folder first, and copies the resulting names
 * into a KDM recipient. The projector import must also yield at least one server-certificate copy,
 * whose relative path gives the projector's entry, name and location.
 */
#include "examples/sample_job/demo_database.h"

#include "certificates/dbcontent.h"

#include <QDir>

namespace {

const bool kCertificateKind = false;
const bool kSilent = true;
const bool kServer = false;
const bool kProjector = true;

// The entry a certificate copy lies in: the first part of its location.
QString entryOf(const QString &relativePath)
{
    // Example: "srv/cert.pem" gives "srv"; a path without a slash comes back whole.
    return relativePath.section(QLatin1Char('/'), 0, 0);
}

} // namespace

bool addDemoRecipient(const QString &dbFolder, const DemoCertificateFiles &files, s_kdm_srv_struct &recipient,
                      QString &error)
{
    if (!QDir().mkpath(dbFolder)) {
        error = QStringLiteral("cannot create the folder %1").arg(dbFolder);
        return false;
    }
    // Silent: refusals come back as text, and nothing asks.
    CDbContent db(kCertificateKind, dbFolder, kSilent);
    s_kdm_srv_struct server;
    if (!db.add_certificate_file(files.server, kServer, &server)) {
        error = db.last_error;
        return false;
    }
    s_kdm_srv_struct projector;
    // An import that succeeds but leaves no server-certificate copy is refused too, because
    // first() below needs one.
    if (!db.add_certificate_file(files.projector, kProjector, &projector) || projector.serverCerts.isEmpty()) {
        error = db.last_error;
        return false;
    }

    recipient.serverName = entryOf(server.certLocation);
    recipient.certName = server.certName;
    recipient.certLocation = server.certLocation;
    const s_server_cert_prop_struct &copy = projector.serverCerts.first();
    recipient.projectors = {{entryOf(copy.relativePath), copy.name, copy.relativePath}};
    return true;
}
