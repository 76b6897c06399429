// Server and projector certificates for the database tests, made with the
// security library's generator. One RSA key per test program (made once by
// `openssl genrsa`, which is quick even when the tests run sanitized).
#pragma once

#include <QString>

#include <cstdint>

namespace certmaker {

struct CertTemplate {
    const char *cn;
    const char *digest = "sha256";
    const char *usage = "digitalSignature,keyEncipherment";
    uint64_t serial = 1234;
    // How it differs from the certificate of the same texts that every other
    // one is: not at all, or as a twin for a second key.
    enum class Twin {
        None,
        // A second key, with the subject (dnQualifier and all) of the usual
        // key's certificate: only the key tells the two apart.
        KeyOnly,
        // A second key with the subject it gives (its dnQualifier is that
        // key's digest), as a certificate renewed for a new key is.
        OwnKey,
        // Issued by an authority of the same name and texts for a second
        // key: the issuer's dnQualifier differs.
        IssuerKey,
    };
    Twin twin = Twin::None;
    // The validity, as ISO 8601 texts.
    const char *notBefore = "2021-01-01T00:00:00+00:00";
    const char *notAfter = "2040-01-01T00:00:00+00:00";
};

// Writes a self-signed PEM certificate file into the test program's work
// folder under `fileName` and returns its path (empty on failure).
QString make(const QString &fileName, const CertTemplate &tmpl);

// Same, with a serial of 9 bytes (longer than 64 bits).
QString makeLongSerial(const QString &fileName, const char *cn, unsigned char lastByte);

// The PEM file of the private key that every certificate made here is for.
QString keyFile();

// The PEM file of the authority that issues the certificates made here.
QString issuerFile();

// The first certificate of a file in DER form; empty when there is none.
QByteArray derOf(const QString &path);

// The SHA-1 of that DER form in lower-case hex.
QString thumbprintOf(const QString &path);

} // namespace certmaker
