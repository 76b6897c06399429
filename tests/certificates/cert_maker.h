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
};

// Writes a self-signed PEM certificate file into the test program's work
// folder under `fileName` and returns its path (empty on failure).
QString make(const QString &fileName, const CertTemplate &tmpl);

// Same, with a serial of 9 bytes (longer than 64 bits).
QString makeLongSerial(const QString &fileName, const char *cn, unsigned char lastByte);

// The PEM file of the private key that every certificate made here is for.
QString keyFile();

} // namespace certmaker
