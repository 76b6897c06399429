/*
 * Builds test certificate files inside one temporary folder that lasts for the whole test program.
 * The two RSA keys are made once by `openssl genrsa` and cached in function statics. The roots are
 * self-issued authorities over those keys. `make` has the library issue a certificate, puts the
 * requested common name in as UTF-8, and re-signs it with the key read from key.pem. It then
 * writes PEM into the work folder and returns the path, or an empty string on failure.
 */
#include "cert_maker.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace certmaker {

namespace {

const QTemporaryDir &work()
{
    // A function-local static, so every file lands in the same folder, which is removed when the
    // program exits.
    static QTemporaryDir dir;
    return dir;
}

dbkey *newKey(const QString &fileName)
{
    dci_init();
    const QString path = work().path() + QLatin1Char('/') + fileName;
    // `execute` blocks until openssl exits, and its status is not checked. `-traditional` asks for
    // the PKCS#1 PEM form.
    QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genrsa"), QStringLiteral("-traditional"),
                                                  QStringLiteral("-out"), path, QStringLiteral("2048")});
    return dbkey_load_path(nullptr, QFile::encodeName(path).constData(), nullptr);
}

dbkey *key()
{
    // Made on the first call only. The key.pem it writes also backs `signingKey` and `keyFile`.
    static dbkey *made = newKey(QStringLiteral("key.pem"));
    return made;
}

dbkey *otherKey()
{
    static dbkey *made = newKey(QStringLiteral("other_key.pem"));
    return made;
}

dbcert *newTemplate(const CertTemplate &tmpl)
{
    dbcert *node = dbcert_new();
    dbcert_set_o(node, "Example Org");
    dbcert_set_ou(node, "Test Unit");
    dbcert_set_cn(node, tmpl.cn);
    dbcert_set_key_usage(node, tmpl.usage);
    dbcert_set_path_length(node, DBCERT_PATH_LENGTH_NONE);
    dbcert_set_digest(node, tmpl.digest);
    dbcert_set_not_before(node, tmpl.notBefore);
    dbcert_set_not_after(node, tmpl.notAfter);
    dbcert_set_serial(node, tmpl.serial);
    return node;
}

// An authority that issues leaf certificates, for `authorityKey`.
dbcert *newRoot(dbkey *authorityKey)
{
    CertTemplate tmpl;
    tmpl.cn = ".root";
    tmpl.usage = "keyCertSign,cRLSign";
    tmpl.serial = 1;
    dbcert *node = newTemplate(tmpl);
    // The span 2020 to 2045 encloses the template defaults of 2021 to 2040, so issued leaves fall
    // inside the root's validity.
    dbcert_set_not_before(node, "2020-01-01T00:00:00+00:00");
    dbcert_set_not_after(node, "2045-01-01T00:00:00+00:00");
    if (dbcert_generate(node, authorityKey, nullptr, authorityKey) != 0) {
        dbcert_free(node);
        return nullptr;
    }
    return node;
}

// The authority that issues the leaf certificates (same key, for speed).
const dbcert *root()
{
    static dbcert *made = newRoot(key());
    return made;
}

// The same authority for the second key.
const dbcert *otherRoot()
{
    static dbcert *made = newRoot(otherKey());
    return made;
}

dbcert *generate(const CertTemplate &tmpl)
{
    using Twin = CertTemplate::Twin;
    dbcert *node = newTemplate(tmpl);
    // Any usage naming keyCertSign is issued with no issuer, by its own subject. For example,
    // IssuerKey gives subject key `key()`, issuer `otherRoot()` and signer `otherKey()`. OwnKey
    // gives subject `otherKey()`, issuer `root()` and signer `key()`.
    const bool selfSigned = QByteArray(tmpl.usage).contains("keyCertSign");
    const bool ownKey = tmpl.twin == Twin::KeyOnly || tmpl.twin == Twin::OwnKey;
    const bool issuerKey = tmpl.twin == Twin::IssuerKey;
    const dbcert *issuer = selfSigned ? nullptr : issuerKey ? otherRoot() : root();
    if (dbcert_generate(node, ownKey ? otherKey() : key(), issuer, issuerKey ? otherKey() : key()) != 0) {
        dbcert_free(node);
        return nullptr;
    }
    return node;
}

EVP_PKEY *signingKey()
{
    // Runs once, and a null result stays cached. `generate` always calls `key()` as either the
    // subject or the signing key, so key.pem exists before `make` reaches here.
    static EVP_PKEY *pkey = [] {
        EVP_PKEY *loaded = nullptr;
        FILE *f = std::fopen(QFile::encodeName(work().path() + QStringLiteral("/key.pem")).constData(), "rb");
        if (f != nullptr) {
            loaded = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            std::fclose(f);
        }
        return loaded;
    }();
    return pkey;
}

const EVP_MD *digestOf(const char *name)
{
    const QByteArray n(name);
    // Only "sha1" and "md5" are told apart; any other name, such as "sha384", gives SHA-256.
    return n == "sha1" ? EVP_sha1() : n == "md5" ? EVP_md5() : EVP_sha256();
}

QString save(X509 *cert, const QString &fileName)
{
    const QString path = work().path() + QLatin1Char('/') + fileName;
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (out == nullptr)
        return QString();
    // `PEM_write_X509` returns 1 on success. A partly written file still yields an empty path.
    const bool written = PEM_write_X509(out, cert) == 1;
    std::fclose(out);
    return written ? path : QString();
}

} // namespace

QString make(const QString &fileName, const CertTemplate &tmpl)
{
    // The generator takes only PrintableString names; the common names of
    // the tests ("_MPEG", separators) go in as UTF8String afterwards.
    CertTemplate placeholder = tmpl;
    placeholder.cn = "placeholder";
    dbcert *node = generate(placeholder);
    if (node == nullptr)
        return QString();
    if (tmpl.twin == CertTemplate::Twin::KeyOnly) {
        // The subject of the usual key's certificate, dnQualifier and all.
        placeholder.twin = CertTemplate::Twin::None;
        // Made with Twin::None, so its subject is that of the usual key's certificate, and it is
        // copied over the second key's certificate.
        dbcert *twin = generate(placeholder);
        if (twin != nullptr)
            X509_set_subject_name(node->x509, X509_get_subject_name(twin->x509));
        dbcert_free(twin);
    }
    X509_NAME *name = X509_get_subject_name(node->x509);
    // Deleting and re-adding at the same index keeps the CN's place among the other names. A
    // length of -1 makes OpenSSL take the string up to its terminator.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    X509_NAME_ENTRY_free(X509_NAME_delete_entry(name, at));
    X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(tmpl.cn),
                               -1, at, 0);
    // The changed subject voids the library's signature, so this re-signing must come after every
    // edit.
    X509_sign(node->x509, signingKey(), digestOf(tmpl.digest));
    const QString path = save(node->x509, fileName);
    dbcert_free(node);
    return path;
}

QString makeLongSerial(const QString &fileName, const char *cn, unsigned char lastByte)
{
    CertTemplate tmpl;
    tmpl.cn = cn;
    dbcert *node = generate(tmpl);
    if (node == nullptr)
        return QString();
    // Re-sign the generated certificate with a 9-byte serial.
    X509 *cert = node->x509;
    ASN1_INTEGER *serial = ASN1_INTEGER_new();
    // Nine bytes with a nonzero lead byte, so the serial stays positive and exceeds 64 bits.
    const unsigned char bytes[9] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, lastByte};
    ASN1_STRING_set(serial, bytes, sizeof bytes);
    X509_set_serialNumber(cert, serial);
    // `X509_set_serialNumber` keeps its own copy, so the local integer is freed here.
    ASN1_INTEGER_free(serial);
    X509_sign(cert, signingKey(), EVP_sha256());
    const QString path = save(cert, fileName);
    dbcert_free(node);
    return path;
}

QString keyFile()
{
    // Called only so that key.pem is written before its path is handed out.
    key();
    return work().path() + QStringLiteral("/key.pem");
}

QString issuerFile()
{
    // Rewrites issuer.pem on every call.
    return root() != nullptr ? save(root()->x509, QStringLiteral("issuer.pem")) : QString();
}

QByteArray derOf(const QString &path)
{
    dbcert *node = dbcert_add_file(nullptr, QFile::encodeName(path).constData());
    unsigned char *buffer = nullptr;
    int length = 0;
    QByteArray der;
    if (node != nullptr && dbcert_get_der(node, &buffer, &length) == 0)
        der = QByteArray(reinterpret_cast<const char *>(buffer), length);
    std::free(buffer);
    if (node != nullptr)
        dbcert_free(node);
    return der;
}

QString thumbprintOf(const QString &path)
{
    // An unreadable file gives empty DER, so the result is the SHA-1 of empty input, not an empty
    // string.
    return QString::fromLatin1(QCryptographicHash::hash(derOf(path), QCryptographicHash::Sha1).toHex());
}

} // namespace certmaker
