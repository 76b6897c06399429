// What the certificate database keeps of a certificate file: the texts of
// its first certificate, and the copy that an entry folder holds.
#pragma once

#include "app/base/regular_file.h"
#include "certificates/kdm_records.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct dbcert;
struct dbcert_list;

namespace certrecord {

// The security library reads no larger certificate file.
constexpr qint64 kMaxFileBytes = qint64(32) << 20;

// Fills the texts of `cert` that come from the certificate: the digest as
// the algorithm, the common name, subject name, key usage, validity, issuer
// name and common name, the thumbprint, and the serial as unsigned decimal
// text (its full value, however long). `suffix` receives what a projector's
// entry name carries after "_": the serial, or the certificate's SHA-1
// thumbprint in hex when the serial does not fit 64 bits, so that two such
// projectors never share a name.
void fill(const dbcert *node, s_server_cert_prop_struct &cert, QString &suffix);

// True when `record` still names the certificate `node`: every text the
// record holds that tells one certificate from another agrees, the
// thumbprint (when the record has one), the digest, the subject (with its
// dnQualifier, the key's digest) and common name, the issuer and its common
// name, the validity and the serial number. A serial is compared by its
// value, also as the signed 64-bit decimal that other writers of the
// database keep ("-1" for one longer than 8 bytes).
bool matchesCertificate(const s_server_cert_prop_struct &record, const dbcert *node);

// The certificates a file holds at this moment, read once, as an add reads
// the file it is given and a refresh each file of an entry folder: a regular
// file of at most kMaxFileBytes, every certificate from its start in PEM,
// base64 DER or DER (line ends of either kind), whatever stands beside them
// in PEM (a private key). A file that cannot be read is told apart from one
// that holds no certificate.
class CertificateFile
{
public:
    explicit CertificateFile(const QString &path);
    ~CertificateFile();
    CertificateFile(const CertificateFile &) = delete;
    CertificateFile &operator=(const CertificateFile &) = delete;

    // Ok when the bytes were read, else why not.
    ReadResult readResult() const;
    // Why the file could not be read, in the system's words ("Input/output
    // error", "Permission denied", "larger than 32 MiB"); empty when it was.
    QString readFailure() const;
    // The first certificate, or NULL when none can be read.
    const dbcert *first() const;
    // Every certificate, in the file's order.
    QVector<const dbcert *> all() const;
    // The certificate of the file that `record` names (see matchesCertificate), or NULL.
    const dbcert *find(const s_server_cert_prop_struct &record) const;
    // Every certificate as a PEM block: what the database keeps of the file.
    // Whatever else the file holds (a private key beside the certificate,
    // attribute lines) stays out. Empty when there is none or memory runs out.
    QByteArray blocks() const;
    // True when the file holds certificates and nothing else, each in any
    // form an add reads (PEM with either line end, base64 DER, DER), with
    // blanks and line ends between them: no private key, no other PEM
    // block, no attribute lines.
    bool holdsOnlyCertificates() const;

private:
    dbcert_list *m_list;
    const dbcert *m_first;
    ReadResult m_read;
    QString m_failure;
    QByteArray m_bytes;
    bool m_onlyCertificates = false;
};

} // namespace certrecord
