#include "certificates/db_file_format.h"

#include "app/base/fd_io.h"
#include "app/base/regular_file.h"
#include "app/base/settings.h"
#include "app/base/xml_text.h"
#include "certificates/db_names.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfile {

const char *const kCertIndexName = "serCrt_db_content.xml";
const char *const kKdmIndexName = "kdm_db_content.xml";
const char *const kCertContentName = "serCrt_content.dbc";
const char *const kKdmContentName = "kdm_content.dbc";

namespace {

const char *const kXmlTaskVersion = "3.0";
constexpr mode_t kCopyMode = 0644;
constexpr size_t kCopyChunk = 16384;

// ---- writing ----

QString certXml(const s_server_cert_prop_struct &c)
{
    QString xml = QStringLiteral("<CERT>\n");
    xml += xmlLeaf("NAME", c.name);
    xml += xmlLeaf("RELATIVE_PATH", c.relativePath);
    xml += xmlLeaf("ALGO", c.algorithm);
    xml += xmlLeaf("COMMON_NAME", c.commonName);
    xml += xmlLeaf("SUBJECT_NAME", c.subjectName);
    xml += xmlLeaf("KEY_USAGE", c.keyUsage);
    xml += xmlLeaf("VALID_FROM", c.validFrom);
    xml += xmlLeaf("VALID_TO", c.validTo);
    xml += xmlLeaf("ISSUER_NAME", c.issuerName);
    xml += xmlLeaf("ISSUER_COMMON_NAME", c.issuerCommonName);
    xml += xmlLeaf("SERIAL_NUMBER", c.serialNumber);
    xml += xmlLeaf("PROJECTOR_CERT", int(c.isProjector));
    xml += QStringLiteral("</CERT>\n");
    return xml;
}

QString kdmXml(const s_kdm_srv_struct &e)
{
    const s_kdm_prop_struct &p = e.props;
    QString xml = QStringLiteral("<KDM>\n");
    xml += xmlLeaf("NAME", e.kdmName);
    xml += xmlLeaf("KDM_RELATIVE_LOCATION", p.kdmDir);
    xml += xmlLeaf("SERVER_NAME", e.serverName);
    xml += xmlLeaf("CERT_NAME", e.certName);
    xml += xmlLeaf("CERT_RELATIVE_LOCATION", e.certLocation);
    xml += xmlLeaf("CPL_NAME", e.cplName);
    xml += xmlLeaf("CPL_CONTENT_TITLE", e.cplContentTitle);
    xml += xmlLeaf("CPL_RELATIVE_LOCATION", p.cplDir);
    if (!p.label.isEmpty())
        xml += xmlLeaf("FILE_NAME_LABEL", p.label);
    xml += xmlLeaf("ANNOTATION_TEXT", p.annotation);
    xml += xmlLeaf("START_OF_VALIDITY", kdmDateText(p.startValidity));
    xml += xmlLeaf("END_OF_VALIDITY", kdmDateText(p.endValidity));
    xml += xmlLeaf("TIME_ZONE", p.timeZone);
    xml += xmlLeaf("PICTURE_WATERMARK", p.pictureWatermark ? 1 : 0);
    xml += xmlLeaf("AUDIO_WATERMARK", p.audioWatermark);
    xml += xmlLeaf("STANDARD", p.standard);
    xml += xmlLeaf("SMPTE_CERT_SELECTION", p.smpteCertSelection);
    xml += xmlLeaf("KDM_UUID", p.kdmUuid);
    for (const s_server_cert_prop_struct &c : e.serverCerts) {
        if (c.isProjector == 0)
            continue;
        xml += xmlLeaf("PROJ_NAME", c.name);
        xml += xmlLeaf("PROJ_RELATIVE_PATH", c.relativePath);
    }
    xml += QStringLiteral("</KDM>\n");
    return xml;
}

const char *rootName(DbKind kind, DbFile file)
{
    if (kind == DbKind::Certificates)
        return file == DbFile::Index ? "SRV_CRT_DB_LIST" : "SERVER_LIST";
    return file == DbFile::Index ? "KDM_DB_LIST" : "KDM_LIST";
}

// ---- reading ----

// A relative path taken from a file: refused (read as empty) when it could
// lead out of the database folder.
QString readRelative(const QString &text)
{
    return dbnames::isSafeRelativePath(text) ? text : QString();
}

s_server_cert_prop_struct readCert(const QDomNode &cert)
{
    s_server_cert_prop_struct c;
    for (const QDomElement &n : DomChildElements(cert)) {
        const QString name = domLocalName(n);
        const QString value = domLeafValue(n);
        if (name == QLatin1String("NAME"))
            c.name = value;
        else if (name == QLatin1String("RELATIVE_PATH"))
            c.relativePath = readRelative(value);
        else if (name == QLatin1String("ALGO"))
            c.algorithm = value;
        else if (name == QLatin1String("COMMON_NAME"))
            c.commonName = value;
        else if (name == QLatin1String("SUBJECT_NAME"))
            c.subjectName = value;
        else if (name == QLatin1String("KEY_USAGE"))
            c.keyUsage = value;
        else if (name == QLatin1String("VALID_FROM"))
            c.validFrom = value;
        else if (name == QLatin1String("VALID_TO"))
            c.validTo = value;
        else if (name == QLatin1String("ISSUER_NAME"))
            c.issuerName = value;
        else if (name == QLatin1String("ISSUER_COMMON_NAME"))
            c.issuerCommonName = value;
        else if (name == QLatin1String("SERIAL_NUMBER"))
            c.serialNumber = value;
        else if (name == QLatin1String("PROJECTOR_CERT"))
            c.isProjector = readKdmInt(value);
    }
    return c;
}

enum class NameField { Server, Kdm };
enum class CertElements { Read, Skip };

// The field elements of a SERVER or KDM element.
void readFields(const QDomNode &element, s_kdm_srv_struct &record, NameField nameField, CertElements certs)
{
    s_kdm_prop_struct &p = record.props;
    s_server_cert_prop_struct projector;
    for (const QDomElement &n : DomChildElements(element)) {
        const QString name = domLocalName(n);
        const QString value = domLeafValue(n);
        if (name == QLatin1String("NAME")) {
            if (nameField == NameField::Server)
                record.serverName = value;
            else
                record.kdmName = value;
        } else if (name == QLatin1String("KDM_RELATIVE_LOCATION"))
            p.kdmDir = readRelative(value);
        else if (name == QLatin1String("SERVER_NAME"))
            record.serverName = value;
        else if (name == QLatin1String("CERT_NAME"))
            record.certName = value;
        else if (name == QLatin1String("CERT_RELATIVE_LOCATION"))
            record.certLocation = readRelative(value);
        else if (name == QLatin1String("CPL_NAME"))
            record.cplName = value;
        else if (name == QLatin1String("CPL_CONTENT_TITLE"))
            record.cplContentTitle = value;
        else if (name == QLatin1String("CPL_RELATIVE_LOCATION"))
            p.cplDir = readRelative(value);
        else if (name == QLatin1String("FILE_NAME_LABEL"))
            p.label = value;
        else if (name == QLatin1String("ANNOTATION_TEXT"))
            p.annotation = value;
        else if (name == QLatin1String("START_OF_VALIDITY"))
            p.startValidity = readKdmDate(value);
        else if (name == QLatin1String("END_OF_VALIDITY"))
            p.endValidity = readKdmDate(value);
        else if (name == QLatin1String("TIME_ZONE"))
            p.timeZone = value;
        else if (name == QLatin1String("PICTURE_WATERMARK"))
            p.pictureWatermark = readKdmInt(value) != 0;
        else if (name == QLatin1String("AUDIO_WATERMARK"))
            p.audioWatermark = readKdmInt(value);
        else if (name == QLatin1String("STANDARD"))
            p.standard = readKdmInt(value);
        else if (name == QLatin1String("SMPTE_CERT_SELECTION"))
            p.smpteCertSelection = readKdmInt(value);
        else if (name == QLatin1String("KDM_UUID"))
            p.kdmUuid = value;
        else if (name == QLatin1String("PROJ_NAME"))
            projector.name = value;
        else if (name == QLatin1String("PROJ_RELATIVE_PATH")) {
            projector.relativePath = readRelative(value);
            projector.isProjector = 1;
            record.serverCerts.append(projector);
        } else if (name == QLatin1String("CERT") && certs == CertElements::Read)
            record.serverCerts.append(readCert(n));
    }
}

bool isRootOf(const QDomNode &node, DbFile file)
{
    if (!node.isElement())
        return false;
    const QString name = domLocalName(node);
    if (file == DbFile::Index)
        return name == QLatin1String("SRV_CRT_DB_LIST") || name == QLatin1String("KDM_DB_LIST");
    return name == QLatin1String("SERVER_LIST") || name == QLatin1String("KDM_LIST");
}

} // namespace

QByteArray write(const QList<s_kdm_srv_struct> &list, DbKind kind, DbFile file)
{
    const QString root = QLatin1String(rootName(kind, file));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1>\n").arg(root);
    for (const s_kdm_srv_struct &entry : list) {
        if (kind == DbKind::Kdms) {
            xml += kdmXml(entry);
            continue;
        }
        if (file == DbFile::Index)
            xml += QStringLiteral("<SERVER>\n");
        xml += xmlLeaf("NAME", entry.serverName);
        for (const s_server_cert_prop_struct &cert : entry.serverCerts)
            xml += certXml(cert);
        if (file == DbFile::Index)
            xml += QStringLiteral("</SERVER>\n");
    }
    xml += QStringLiteral("</%1>\n").arg(root);
    xml +=
        QStringLiteral("<!-- Generated with %1 version %2 (xml task version %3) -->\n")
            .arg(QLatin1String(kApplicationName), QLatin1String(kApplicationVersion), QLatin1String(kXmlTaskVersion));
    return xml.toUtf8();
}

QList<s_kdm_srv_struct> readIndex(const QDomDocument &document, DbKind kind)
{
    QList<s_kdm_srv_struct> out;
    const NameField nameField = kind == DbKind::Kdms ? NameField::Kdm : NameField::Server;
    for (QDomNode top = document.documentElement(); !top.isNull(); top = top.nextSibling()) {
        if (!isRootOf(top, DbFile::Index))
            continue;
        for (const QDomElement &child : DomChildElements(top)) {
            const QString name = domLocalName(child);
            if (name != QLatin1String("SERVER") && name != QLatin1String("KDM"))
                continue;
            s_kdm_srv_struct record;
            readFields(child, record, nameField, CertElements::Read);
            out.append(record);
        }
    }
    return out;
}

QList<s_kdm_srv_struct> readContent(const QDomDocument &document, DbKind kind, ContentRead mode)
{
    QList<s_kdm_srv_struct> out;
    s_kdm_srv_struct running;
    for (QDomNode top = document.documentElement(); !top.isNull(); top = top.nextSibling()) {
        if (!isRootOf(top, DbFile::Content))
            continue;
        if (mode == ContentRead::Scan)
            running = s_kdm_srv_struct();
        QList<s_kdm_srv_struct> kdms;
        for (const QDomElement &child : DomChildElements(top)) {
            const QString name = domLocalName(child);
            if (name == QLatin1String("NAME")) {
                if (kind == DbKind::Certificates)
                    running.serverName = domLeafValue(child);
            } else if (name == QLatin1String("KDM")) {
                running.init();
                readFields(child, running, NameField::Kdm, CertElements::Skip);
                kdms.append(running);
            } else if (name == QLatin1String("CERT")) {
                running.serverCerts.append(readCert(child));
            }
        }
        if (mode == ContentRead::Update) {
            out += kdms;
        } else if (kind == DbKind::Kdms) {
            out += kdms;
        } else if (!running.serverCerts.isEmpty()) {
            out.append(running);
        }
    }
    if (mode == ContentRead::Update && kind == DbKind::Certificates)
        out.append(running);
    return out;
}

bool save(const QString &path, const QByteArray &bytes, QString &error)
{
    // QSaveFile would replace a link's target instead of the link.
    struct stat st;
    const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if ((present && !S_ISREG(st.st_mode)) || (!present && errno != ENOENT)) {
        error = QStringLiteral("Error: Failed to write file %1").arg(path);
        return false;
    }
    // Unbuffered: commit() does not notice a buffered tail that failed to
    // reach the disk, so every write is checked as it is made.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = QStringLiteral("Error: Failed to open file %1").arg(path);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        error = QStringLiteral("Error: Failed to write file %1").arg(path);
        return false;
    }
    return true;
}

bool copyIn(const QString &source, const QString &destination)
{
    RegularFileReader in;
    if (in.open(source, std::numeric_limits<qint64>::max()) != ReadResult::Ok)
        return false;
    // Made here (never through a link), at most 0644 as the umask leaves it.
    const QByteArray path = QFile::encodeName(destination);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode);
    if (fd < 0)
        return false;
    bool ok = true;
    char buffer[kCopyChunk];
    for (;;) {
        const long long n = in.read(buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeFully(fd, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    // Owner-writable whatever the umask, so that the database can remove it.
    struct stat st;
    ok = ok && ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.constData());
    return ok;
}

} // namespace dbfile
