#include "certificates/cert_file_record.h"

#include <zovadu/dbcert.h>

#include <algorithm>
#include <cstdlib>

namespace certrecord {

namespace {

// dbcert_key_usage_text's output room, as the database has always used it.
constexpr int kKeyUsageBufferSize = 255;

QString text(const char *value)
{
    return QString::fromUtf8(value != nullptr ? value : "");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when the bytes hold nothing but blanks and line ends.
bool isBlank(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return isBlank(c); });
}

// True when `span`, the bytes the reader took for one certificate, holds
// that certificate and nothing else: the PEM reader passes over whatever
// stands before a certificate block (another block, a key, text lines).
// DER and base64 DER are taken as they stand.
bool isCertificateOnly(const QByteArray &span)
{
    static const QByteArray kBegin = QByteArrayLiteral("-----BEGIN ");
    const int begin = span.indexOf(kBegin);
    if (begin < 0)
        return true;
    if (!isBlank(span.left(begin)) || span.indexOf(kBegin, begin + 1) >= 0)
        return false;
    const int labelAt = begin + kBegin.size();
    const QByteArray label = span.mid(labelAt, span.indexOf("-----", labelAt) - labelAt);
    return label == "CERTIFICATE" || label == "X509 CERTIFICATE";
}

} // namespace

void fill(const dbcert *node, s_server_cert_prop_struct &cert, QString &suffix)
{
    cert.algorithm = text(dbcert_get_digest(node));
    cert.commonName = text(dbcert_get_cn(node));
    cert.subjectName = text(dbcert_get_subject(node));
    char usage[kKeyUsageBufferSize + 1] = {};
    dbcert_key_usage_text(node, usage, kKeyUsageBufferSize);
    cert.keyUsage = text(usage);
    char notBefore[DBCERT_VALIDITY_BUFFER_SIZE] = {};
    char notAfter[DBCERT_VALIDITY_BUFFER_SIZE] = {};
    dbcert_get_validity(node, notBefore, notAfter);
    cert.validFrom = text(notBefore);
    cert.validTo = text(notAfter);
    cert.issuerName = text(dbcert_get_issuer(node));
    cert.issuerCommonName = text(dbcert_get_issuer_cn(node));

    unsigned char thumbprint[DBCERT_ID_BYTES] = {};
    const int length = dbcert_get_thumbprint(node, thumbprint);
    cert.thumbprint = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(thumbprint), length).toHex());

    const uint64_t serial = dbcert_get_serial(node);
    if (serial != DBCERT_SERIAL_UNKNOWN) {
        cert.serialNumber = QString::number(static_cast<qulonglong>(serial));
        suffix = cert.serialNumber;
        return;
    }
    char *full = dbcert_serial_text(node);
    cert.serialNumber = text(full);
    std::free(full);
    suffix = cert.thumbprint;
}

bool matchesCertificate(const s_server_cert_prop_struct &record, const dbcert *node)
{
    s_server_cert_prop_struct now;
    QString suffix;
    fill(node, now, suffix);
    if ((!record.thumbprint.isEmpty() && record.thumbprint.compare(now.thumbprint, Qt::CaseInsensitive) != 0)
        || record.algorithm != now.algorithm || record.subjectName != now.subjectName
        || record.commonName != now.commonName || record.issuerName != now.issuerName
        || record.issuerCommonName != now.issuerCommonName || record.validFrom != now.validFrom
        || record.validTo != now.validTo)
        return false;
    if (record.serialNumber == now.serialNumber)
        return true;
    bool isNumber = false;
    const qlonglong value = record.serialNumber.toLongLong(&isNumber);
    return isNumber && static_cast<uint64_t>(value) == dbcert_get_serial(node);
}

CertificateFile::CertificateFile(const QString &path)
    : m_list(dbcert_list_new(nullptr)),
      m_first(nullptr),
      m_read(ReadResult::Failed)
{
    // The bytes are read here, once, so that a read that fails is told as
    // such and never taken for a file without a certificate.
    m_read = readRegularFile(path, kMaxFileBytes, m_bytes);
    if (m_read != ReadResult::Ok) {
        m_failure = readRefusal(path, m_read, kMaxFileBytes);
        return;
    }
    if (m_list == nullptr)
        return;
    // Certificate after certificate, each in the form it has, up to the
    // first that cannot be read: as the library reads a file.
    const auto *data = reinterpret_cast<const unsigned char *>(m_bytes.constData());
    int at = 0;
    bool only = true;
    while (at < m_bytes.size()) {
        int consumed = 0;
        const dbcert *node = dbcert_add_memory(m_list, data + at, m_bytes.size() - at, &consumed);
        if (node == nullptr || consumed <= 0)
            break;
        if (m_first == nullptr)
            m_first = node;
        only = only && isCertificateOnly(m_bytes.mid(at, consumed));
        at += consumed;
    }
    m_onlyCertificates = m_first != nullptr && only && isBlank(m_bytes.mid(at));
}

CertificateFile::~CertificateFile()
{
    dbcert_list_free(m_list);
}

ReadResult CertificateFile::readResult() const
{
    return m_read;
}

QString CertificateFile::readFailure() const
{
    return m_failure;
}

const dbcert *CertificateFile::first() const
{
    return m_first;
}

QVector<const dbcert *> CertificateFile::all() const
{
    QVector<const dbcert *> nodes;
    for (const dbcert *node = m_first; node != nullptr; node = dbcert_next(m_list, node))
        nodes.append(node);
    return nodes;
}

const dbcert *CertificateFile::find(const s_server_cert_prop_struct &record) const
{
    for (const dbcert *node : all()) {
        if (matchesCertificate(record, node))
            return node;
    }
    return nullptr;
}

QByteArray CertificateFile::blocks() const
{
    unsigned char *buffer = nullptr;
    int length = 0;
    if (m_first == nullptr || dbcert_export(m_list, &buffer, &length, DBCERT_EXPORT_PEM) != 0)
        return QByteArray();
    const QByteArray blocks(reinterpret_cast<const char *>(buffer), length);
    std::free(buffer);
    return blocks;
}

bool CertificateFile::holdsOnlyCertificates() const
{
    return m_onlyCertificates;
}

} // namespace certrecord
