// What the certificate database keeps of a certificate file: the texts of
// its first certificate, and the copy that an entry folder holds.
#pragma once

#include "certificates/kdm_records.h"

#include <QByteArray>
#include <QString>

struct dbcert;
struct dbcert_list;

namespace certrecord {

// Fills the texts of `cert` that come from the certificate: the digest as
// the algorithm, the common name, subject name, key usage, validity, issuer
// name and common name, and the serial as unsigned decimal text (its full
// value, however long). `suffix` receives what a projector's entry name
// carries after "_": the serial, or the certificate's SHA-1 thumbprint in hex
// when the serial does not fit 64 bits, so that two such projectors never
// share a name.
void fill(const dbcert *node, s_server_cert_prop_struct &cert, QString &suffix);

// True when `record` still names the certificate `node`: the same digest,
// common name, issuer's common name, validity and serial number. A serial
// is compared by its value, also as the signed 64-bit decimal that other
// writers of the database keep ("-1" for one longer than 8 bytes).
bool names(const s_server_cert_prop_struct &record, const dbcert *node);

// The certificates of the regular file at `path`, read once.
class CertificateFile
{
public:
    explicit CertificateFile(const QString &path);
    ~CertificateFile();
    CertificateFile(const CertificateFile &) = delete;
    CertificateFile &operator=(const CertificateFile &) = delete;

    // The first certificate, or NULL when none can be read.
    const dbcert *first() const;
    // Every certificate as a PEM block: what the database keeps of the file.
    // Whatever else the file holds (a private key beside the certificate,
    // attribute lines) stays out. Empty when there is none or memory runs out.
    QByteArray blocks() const;

private:
    dbcert_list *m_list;
    const dbcert *m_first;
};

} // namespace certrecord
