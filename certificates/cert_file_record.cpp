#include "certificates/cert_file_record.h"

#include "dbcert.h"

#include <QFile>

#include <cstdlib>

namespace certrecord {

namespace {

// dbcert_key_usage_text's output room, as the database has always used it.
constexpr int kKeyUsageBufferSize = 255;

QString text(const char *value)
{
    return QString::fromUtf8(value != nullptr ? value : "");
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

    const uint64_t serial = dbcert_get_serial(node);
    if (serial != DBCERT_SERIAL_UNKNOWN) {
        cert.serialNumber = QString::number(static_cast<qulonglong>(serial));
        suffix = cert.serialNumber;
        return;
    }
    char *full = dbcert_serial_text(node);
    cert.serialNumber = text(full);
    std::free(full);
    unsigned char thumbprint[DBCERT_ID_BYTES] = {};
    const int length = dbcert_get_thumbprint(node, thumbprint);
    suffix = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(thumbprint), length).toHex());
}

bool names(const s_server_cert_prop_struct &record, const dbcert *node)
{
    s_server_cert_prop_struct now;
    QString suffix;
    fill(node, now, suffix);
    if (record.algorithm != now.algorithm || record.commonName != now.commonName
        || record.issuerCommonName != now.issuerCommonName || record.validFrom != now.validFrom
        || record.validTo != now.validTo)
        return false;
    if (record.serialNumber == now.serialNumber)
        return true;
    bool isNumber = false;
    const qlonglong value = record.serialNumber.toLongLong(&isNumber);
    return isNumber && static_cast<uint64_t>(value) == dbcert_get_serial(node);
}

CertificateFile::CertificateFile(const QString &path) : m_list(dbcert_list_new(nullptr)), m_first(nullptr)
{
    if (m_list != nullptr)
        m_first = dbcert_add_file(m_list, QFile::encodeName(path).constData());
}

CertificateFile::~CertificateFile()
{
    dbcert_list_free(m_list);
}

const dbcert *CertificateFile::first() const
{
    return m_first;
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

} // namespace certrecord
