/*
 * Turns named elements into record fields, and the children of a content file's root into entries,
 * for both the document reader and the byte reader. setCertField and EntryFields::set each map one
 * element name to one field and skip names they do not know; paths go through readRelative.
 * ContentEntries expects, for each root, beginRoot, then name, beginKdm with endKdm, and cert in
 * document order, then endRoot, and take once at the end. Its running entry is shared across these
 * calls, and in Update mode across roots too, since only Scan resets it.
 */
#include "certificates/db_fields.h"

#include "certificates/db_names.h"

namespace dbfields {

QString readRelative(const QString &text)
{
    // An unsafe path is read as empty rather than failing the whole read.
    return dbnames::isSafeRelativePath(text) ? text : QString();
}

bool isIndexRoot(QStringView name)
{
    return name == QLatin1String("SRV_CRT_DB_LIST") || name == QLatin1String("KDM_DB_LIST");
}

bool isContentRoot(QStringView name)
{
    return name == QLatin1String("SERVER_LIST") || name == QLatin1String("KDM_LIST");
}

void setCertField(s_server_cert_prop_struct &c, QStringView name, const QString &value)
{
    // A name given twice keeps its last value.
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
    else if (name == QLatin1String("THUMBPRINT"))
        c.thumbprint = value;
    else if (name == QLatin1String("PROJECTOR_CERT"))
        c.isProjector = readKdmInt(value);
}

EntryFields::EntryFields(s_kdm_srv_struct &record, NameField nameField) : m_record(record), m_nameField(nameField) {}

void EntryFields::set(QStringView name, const QString &value)
{
    s_kdm_srv_struct &record = m_record;
    s_kdm_prop_struct &p = record.props;
    if (name == QLatin1String("NAME")) {
        // NAME fills the server name or the KDM name, as the constructor's nameField says.
        if (m_nameField == NameField::Server)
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
    else if (name == QLatin1String("RENAMING_TO"))
        record.renamingTo = value;
    else if (name == QLatin1String("PROJ_NAME"))
        m_projector.name = value;
    else if (name == QLatin1String("PROJ_RELATIVE_PATH")) {
        // The pending projector keeps its name after it is added: PROJ_NAME A, PROJ_RELATIVE_PATH
        // x, PROJ_RELATIVE_PATH y adds two certificates both named A, and a path with no PROJ_NAME
        // before it adds one with an empty name.
        m_projector.relativePath = readRelative(value);
        m_projector.isProjector = 1;
        record.serverCerts.append(m_projector);
    }
}

ContentEntries::ContentEntries(DbKind kind, ContentRead mode) : m_kind(kind), m_mode(mode) {}

void ContentEntries::beginRoot()
{
    // Update mode keeps the running entry, so the CERT rows of several roots gather into one
    // entry.
    if (m_mode == ContentRead::Scan)
        m_running = s_kdm_srv_struct();
    m_kdms.clear();
}

void ContentEntries::name(const QString &value)
{
    // A KDM-kind file's NAME is ignored.
    if (m_kind == DbKind::Certificates)
        m_running.serverName = value;
}

s_kdm_srv_struct &ContentEntries::beginKdm()
{
    // The caller fills the running entry itself through the returned reference.
    m_running.init();
    return m_running;
}

void ContentEntries::endKdm()
{
    // The entry goes in as it stands at the KDM's end, kept apart from later resets of the running
    // entry.
    m_kdms.append(m_running);
}

void ContentEntries::cert(const s_server_cert_prop_struct &cert)
{
    m_running.serverCerts.append(cert);
}

void ContentEntries::endRoot()
{
    // This root's KDMs go out in Update mode or for the KDM kind; a Scan of certificates gives the
    // running entry, and only when it holds a certificate, so a root with a NAME alone gives
    // nothing.
    if (m_mode == ContentRead::Update || m_kind == DbKind::Kdms)
        m_out += m_kdms;
    else if (!m_running.serverCerts.isEmpty())
        m_out.append(m_running);
}

QList<s_kdm_srv_struct> ContentEntries::take()
{
    // In Update mode for certificates, the running entry is added here once, even when it holds no
    // certificate.
    if (m_mode == ContentRead::Update && m_kind == DbKind::Certificates)
        m_out.append(m_running);
    return m_out;
}

} // namespace dbfields
