/*
 * Makes the sample job's three demo certificates with the library's generator: it first makes the
 * folder and refuses if any of the three files or a link of that name is there, then generates all
 * three keys, then issues the root self-signed and the server and projector signed with the root's
 * key. Library objects are held in unique_ptrs whose deleters call the library's free functions,
 * so every return path releases them and the keys are never written. Work stops at the first
 * failed step, and files written before it stay on disk.
 */
#include "examples/sample_job/demo_certificates.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <memory>

namespace {

// The last valid day is firstDay plus this many years, both at midnight UTC: a first day D gives a
// not-after of D plus ten years, 00:00:00+00:00.
const int kValidYears = 10;
const char *const kOrganisation = "Lumora Demo";
const char *const kUnit = "Demo Certificates";
const char *const kDigest = "sha256";
// The root issues the leaves directly; a path length of 0 cannot be written
// by the generator, and a certificate authority needs one.
const int kRootPathLength = 1;

struct NodeFree {
    void operator()(dbcert *node) const { dbcert_free(node); }
};
using NodePtr = std::unique_ptr<dbcert, NodeFree>;

struct KeyFree {
    void operator()(dbkey *key) const { dbkey_free(key); }
};
using KeyPtr = std::unique_ptr<dbkey, KeyFree>;

struct Subject {
    const char *cn;
    const char *usage;
    uint64_t serial;
};

// The root has no role; the server is a security manager (SM), the projector
// a projector (PR). The part after the role names the database entry.
const Subject kRoot = {".Lumora Demo Root", "keyCertSign,cRLSign", 1};
// Each certificate has its own serial (1, 1001, 2001), so no two issued by the root share one.
const Subject kServer = {"SM.Demo Cinema Screen 1.lumora-demo", "digitalSignature,keyEncipherment", 1001};
const Subject kProjector = {"PR.Demo Projector 1.lumora-demo", "digitalSignature,keyEncipherment", 2001};

// The C locale keeps the digits and the pattern free of the user's locale settings, and the fixed
// suffix makes each bound midnight UTC.
QByteArray isoDay(const QDate &day)
{
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd")).toLatin1() + "T00:00:00+00:00";
}

KeyPtr newKey()
{
    // Null when allocation or generation fails; reset frees a key whose generation failed.
    KeyPtr key(dbkey_new());
    if (key && dbkey_generate(key.get()) != 0)
        key.reset();
    return key;
}

// Issues one certificate for `key`, signed by `issuer` (self-signed when it
// is null), and writes it as PEM to `path`.
NodePtr issue(const Subject &subject, const QDate &firstDay, const dbkey *key, const dbcert *issuer,
              const dbkey *issuerKey, const QString &path, QString &error)
{
    // A null issuer marks the root, which gets an authority path length; the leaves get none.
    const bool authority = issuer == nullptr;
    NodePtr node(dbcert_new());
    if (!node) {
        error = QStringLiteral("out of memory");
        return nullptr;
    }
    dbcert_set_o(node.get(), kOrganisation);
    dbcert_set_ou(node.get(), kUnit);
    dbcert_set_cn(node.get(), subject.cn);
    dbcert_set_key_usage(node.get(), subject.usage);
    dbcert_set_digest(node.get(), kDigest);
    dbcert_set_path_length(node.get(), authority ? kRootPathLength : DBCERT_PATH_LENGTH_NONE);
    dbcert_set_serial(node.get(), subject.serial);
    dbcert_set_not_before(node.get(), isoDay(firstDay).constData());
    dbcert_set_not_after(node.get(), isoDay(firstDay.addYears(kValidYears)).constData());
    // For the root, `key` and `issuerKey` are the same key, which makes it self-signed.
    if (dbcert_generate(node.get(), key, issuer, issuerKey) != 0) {
        error = QStringLiteral("cannot generate the certificate \"%1\"").arg(QLatin1String(subject.cn));
        return nullptr;
    }
    // encodeName gives the path in the platform's file-name encoding, as the C library expects.
    if (dbcert_save_pem_path(node.get(), QFile::encodeName(path).constData()) != 0) {
        error = QStringLiteral("cannot write %1").arg(path);
        return nullptr;
    }
    return node;
}

} // namespace

bool makeDemoCertificates(const QString &folder, const QDate &firstDay, DemoCertificateFiles &files, QString &error)
{
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    const QString dir = QDir(folder).absolutePath() + QLatin1Char('/');
    files.root = dir + QStringLiteral("root.pem");
    files.server = dir + QStringLiteral("server.pem");
    files.projector = dir + QStringLiteral("projector.pem");
    for (const QString &path : {files.root, files.server, files.projector}) {
        // exists() follows links and reports false for a dangling one, so the link is checked on
        // its own to keep any of the three names from being written through a link.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            error = QStringLiteral("%1 exists already").arg(path);
            return false;
        }
    }

    // All keys are made before any certificate, so a key failure leaves no file behind.
    const KeyPtr rootKey = newKey();
    const KeyPtr serverKey = newKey();
    const KeyPtr projectorKey = newKey();
    if (!rootKey || !serverKey || !projectorKey) {
        error = QStringLiteral("cannot generate an RSA key");
        return false;
    }
    const NodePtr root = issue(kRoot, firstDay, rootKey.get(), nullptr, rootKey.get(), files.root, error);
    // The && chain issues the server only after the root succeeded and the projector only after
    // the server, so `error` holds the reason of the first failure.
    return root && issue(kServer, firstDay, serverKey.get(), root.get(), rootKey.get(), files.server, error)
           && issue(kProjector, firstDay, projectorKey.get(), root.get(), rootKey.get(), files.projector, error);
}
