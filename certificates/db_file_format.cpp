/*
 * Writes the index and content files of the certificate and KDM databases as UTF-8 text, one
 * element or field per line, and reads them back from parsed documents. write builds the bytes in
 * a Writer from the root name, each entry's template and a closing comment; readIndex and
 * readContent walk the document's root elements and hand field names to the dbfields setters, so
 * both directions agree on the element names. indexReadsBack says whether writing an index and
 * reading it back would give the same list, by checking that every field the index leaves out is
 * empty or default and that every text survives the trip.
 */
#include "certificates/db_file_format.h"

#include "app/base/file_utils.h"
#include "app/base/settings.h"
#include "app/base/xml_text.h"
#include "certificates/db_fields.h"
#include "certificates/db_names.h"

#include <QDomDocument>

namespace dbfile {

const char *const kCertIndexName = "serCrt_db_content.xml";
const char *const kKdmIndexName = "kdm_db_content.xml";
const char *const kCertContentName = "serCrt_content.dbc";
const char *const kKdmContentName = "kdm_content.dbc";

namespace {

// Written into the comment that ends each file.
const char *const kXmlTaskVersion = "3.0";

// ---- writing ----

// The text of a file, made straight as UTF-8: one leaf per line from the
// element's template, every text escaped as escapeXml escapes it.
class Writer
{
public:
    // Reserves the expected size up front so that appends rarely reallocate.
    explicit Writer(int sizeHint) { m_bytes.reserve(sizeHint); }

    void line(const QByteArray &text)
    {
        m_bytes += text;
        m_bytes += '\n';
    }

    void leaf(const char *name, const QString &value)
    {
        open(name);
        escaped(value);
        close(name);
    }

    void leaf(const char *name, int value)
    {
        open(name);
        m_bytes += QByteArray::number(value);
        close(name);
    }

    // Moves the text out, so it is called once, after the last line.
    QByteArray take() { return std::move(m_bytes); }

private:
    void open(const char *name)
    {
        m_bytes += '<';
        m_bytes += name;
        m_bytes += '>';
    }

    void close(const char *name)
    {
        m_bytes += "</";
        m_bytes += name;
        m_bytes += ">\n";
    }

    // Plain ASCII that needs no escape goes as it is; from the first other
    // character on, the rest goes through escapeXml and UTF-8.
    void escaped(const QString &value)
    {
        // Example: "AB&é" writes A and B byte by byte, then hands "&é" to escapeXml and appends
        // its UTF-8, so even plain characters after the first special one take that path. Tab and
        // line feed are not plain here either.
        const QChar *text = value.constData();
        const int n = value.size();
        for (int i = 0; i < n; ++i) {
            const ushort c = text[i].unicode();
            const bool plain = c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
            if (!plain) {
                m_bytes += escapeXml(QString::fromRawData(text + i, n - i)).toUtf8();
                return;
            }
            m_bytes += char(c);
        }
    }

    QByteArray m_bytes;
};

void writeCert(Writer &out, const s_server_cert_prop_struct &c)
{
    out.line("<CERT>");
    out.leaf("NAME", c.name);
    out.leaf("RELATIVE_PATH", c.relativePath);
    out.leaf("ALGO", c.algorithm);
    out.leaf("COMMON_NAME", c.commonName);
    out.leaf("SUBJECT_NAME", c.subjectName);
    out.leaf("KEY_USAGE", c.keyUsage);
    out.leaf("VALID_FROM", c.validFrom);
    out.leaf("VALID_TO", c.validTo);
    out.leaf("ISSUER_NAME", c.issuerName);
    out.leaf("ISSUER_COMMON_NAME", c.issuerCommonName);
    out.leaf("SERIAL_NUMBER", c.serialNumber);
    // Left out when unknown, so that a record of another writer is written
    // back as it came.
    if (!c.thumbprint.isEmpty())
        out.leaf("THUMBPRINT", c.thumbprint);
    // Written as a number, which setCertField reads back through readKdmInt.
    out.leaf("PROJECTOR_CERT", int(c.isProjector));
    out.line("</CERT>");
}

void writeKdm(Writer &out, const s_kdm_srv_struct &e)
{
    const s_kdm_prop_struct &p = e.props;
    out.line("<KDM>");
    out.leaf("NAME", e.kdmName);
    out.leaf("KDM_RELATIVE_LOCATION", p.kdmDir);
    out.leaf("SERVER_NAME", e.serverName);
    out.leaf("CERT_NAME", e.certName);
    out.leaf("CERT_RELATIVE_LOCATION", e.certLocation);
    out.leaf("CPL_NAME", e.cplName);
    out.leaf("CPL_CONTENT_TITLE", e.cplContentTitle);
    out.leaf("CPL_RELATIVE_LOCATION", p.cplDir);
    // An empty label is left out; the readers set a field only when its element is present.
    if (!p.label.isEmpty())
        out.leaf("FILE_NAME_LABEL", p.label);
    out.leaf("ANNOTATION_TEXT", p.annotation);
    // Dates go out as kdmDateText makes them and come back through readKdmDate.
    out.leaf("START_OF_VALIDITY", kdmDateText(p.startValidity));
    out.leaf("END_OF_VALIDITY", kdmDateText(p.endValidity));
    out.leaf("TIME_ZONE", p.timeZone);
    out.leaf("PICTURE_WATERMARK", p.pictureWatermark ? 1 : 0);
    out.leaf("AUDIO_WATERMARK", p.audioWatermark);
    out.leaf("STANDARD", p.standard);
    out.leaf("SMPTE_CERT_SELECTION", p.smpteCertSelection);
    out.leaf("KDM_UUID", p.kdmUuid);
    // Only while a rename of the KDM's file is under way.
    if (!e.renamingTo.isEmpty())
        out.leaf("RENAMING_TO", e.renamingTo);
    // Only projector certificates are written, each as a PROJ_NAME then PROJ_RELATIVE_PATH pair,
    // since EntryFields adds a projector on its path; their other fields and any other certificate
    // are not written.
    for (const s_server_cert_prop_struct &c : e.serverCerts) {
        if (c.isProjector == 0)
            continue;
        out.leaf("PROJ_NAME", c.name);
        out.leaf("PROJ_RELATIVE_PATH", c.relativePath);
    }
    out.line("</KDM>");
}

// Example: certificates with DbFile::Index give SRV_CRT_DB_LIST; the KDM kind's content file gives
// KDM_LIST.
const char *rootName(DbKind kind, DbFile file)
{
    if (kind == DbKind::Certificates)
        return file == DbFile::Index ? "SRV_CRT_DB_LIST" : "SERVER_LIST";
    return file == DbFile::Index ? "KDM_DB_LIST" : "KDM_LIST";
}

// ---- reading back ----

// A text a file carries unchanged: every character one that XML keeps as it
// is (control characters but tab and line feed, carriage returns, lone
// surrogates and the two non-characters are dropped or changed), and at
// least one that no reader takes for white space.
bool carried(const QString &text)
{
    // An empty text is written empty and read back empty.
    if (text.isEmpty())
        return true;
    bool visible = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        // Printable ASCII other than the space.
        if (c > 0x20 && c < 0x7F) {
            visible = true;
            continue;
        }
        // A well-formed surrogate pair is one visible character.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            visible = true;
            ++i;
            continue;
        }
        // XML drops or changes these, so the text would not come back the same.
        if ((c < 0x20 && c != '\t' && c != '\n') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return false;
        // Other characters count as visible unless Qt calls them white space, as it does U+00A0.
        if (!QChar::isSpace(c))
            visible = true;
    }
    // White space alone is read back as empty, so it is not carried.
    return visible;
}

bool certificateReadsBack(const s_server_cert_prop_struct &c)
{
    // A non-empty path that isSafeRelativePath refuses would be read back empty by readRelative.
    const bool pathTaken = c.relativePath.isEmpty() || dbnames::isSafeRelativePath(c.relativePath);
    return pathTaken && carried(c.name) && carried(c.relativePath) && carried(c.algorithm) && carried(c.commonName)
           && carried(c.subjectName) && carried(c.keyUsage) && carried(c.validFrom) && carried(c.validTo)
           && carried(c.issuerName) && carried(c.issuerCommonName) && carried(c.serialNumber) && carried(c.thumbprint);
}

// The fields the certificate-kind index leaves out hold what a record read
// from it holds.
bool holdsOnlyIndexFields(const s_kdm_srv_struct &e)
{
    const s_kdm_prop_struct &p = e.props;
    // The defaults to compare with, as a freshly constructed record holds them.
    const s_kdm_prop_struct none;
    return e.kdmName.isEmpty() && e.certName.isEmpty() && e.certLocation.isEmpty() && e.cplName.isEmpty()
           && e.cplContentTitle.isEmpty() && e.dkdmName.isEmpty() && e.renamingTo.isEmpty() && e.projectors.isEmpty()
           && p.label.isEmpty() && p.annotation.isEmpty() && p.timeZone.isEmpty() && p.kdmDir.isEmpty()
           && p.cplDir.isEmpty() && p.kdmUuid.isEmpty() && p.dkdmDir.isEmpty() && p.startValidity.isNull()
           && p.endValidity.isNull() && p.pictureWatermark == none.pictureWatermark
           && p.audioWatermark == none.audioWatermark && p.standard == none.standard
           && p.smpteCertSelection == none.smpteCertSelection;
}

} // namespace

bool indexReadsBack(const QList<s_kdm_srv_struct> &list)
{
    // An empty list reads back, so it gives true.
    for (const s_kdm_srv_struct &e : list) {
        if (!holdsOnlyIndexFields(e) || !carried(e.serverName))
            return false;
        for (const s_server_cert_prop_struct &c : e.serverCerts) {
            if (!certificateReadsBack(c))
                return false;
        }
    }
    return true;
}

QByteArray write(const QList<s_kdm_srv_struct> &list, DbKind kind, DbFile file)
{
    // Room for what an entry of the program's takes, so that the text grows
    // once or twice.
    constexpr int kBytesPerEntry = 1024;
    // Example: 100 entries reserve 102,400 bytes; from 65,536 entries on, the reserve stays at the
    // cap of 2^26, 67,108,864 bytes.
    Writer out(int(qMin(qint64(list.size()) * kBytesPerEntry, qint64(1) << 26)));
    const QByteArray root = rootName(kind, file);
    out.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.line("<" + root + ">");
    for (const s_kdm_srv_struct &entry : list) {
        // The KDM kind writes the same KDM elements in its index and its content file; only the
        // root name differs.
        if (kind == DbKind::Kdms) {
            writeKdm(out, entry);
            continue;
        }
        // Only the certificate index wraps an entry in SERVER; a content file puts NAME and CERT
        // straight under its root, as readContent expects.
        if (file == DbFile::Index)
            out.line("<SERVER>");
        out.leaf("NAME", entry.serverName);
        for (const s_server_cert_prop_struct &cert : entry.serverCerts)
            writeCert(out, cert);
        if (file == DbFile::Index)
            out.line("</SERVER>");
    }
    out.line("</" + root + ">");
    // The comment comes after the root's end tag, where the byte reader of content files accepts
    // comments.
    const QString comment =
        QStringLiteral("<!-- Generated with %1 version %2 (xml task version %3) -->")
            .arg(QLatin1String(kApplicationName), QLatin1String(kApplicationVersion), QLatin1String(kXmlTaskVersion));
    out.line(comment.toUtf8());
    return out.take();
}

namespace {

s_server_cert_prop_struct readCert(const QDomElement &cert)
{
    s_server_cert_prop_struct c;
    // Each child element goes to setCertField by domLocalName; names it does not know are skipped.
    for (const QDomElement &n : DomChildElements(cert))
        dbfields::setCertField(c, domLocalName(n), domLeafValue(n));
    return c;
}

enum class CertElements { Read, Skip };

// The field elements of a SERVER or KDM element.
void readFields(const QDomElement &element, s_kdm_srv_struct &record, dbfields::NameField nameField, CertElements certs)
{
    dbfields::EntryFields fields(record, nameField);
    for (const QDomElement &n : DomChildElements(element)) {
        const QString name = domLocalName(n);
        // With Skip, a CERT child goes to EntryFields::set, which has no CERT name and so ignores
        // it.
        if (name == QLatin1String("CERT") && certs == CertElements::Read)
            record.serverCerts.append(readCert(n));
        else
            fields.set(name, domLeafValue(n));
    }
}

} // namespace

QList<s_kdm_srv_struct> readIndex(const QDomDocument &document, DbKind kind)
{
    QList<s_kdm_srv_struct> out;
    const dbfields::NameField nameField = kind == DbKind::Kdms ? dbfields::NameField::Kdm : dbfields::NameField::Server;
    // Walks the document element and its following siblings; anything but an index root, such as
    // the trailing comment, is passed over.
    for (QDomNode top = document.documentElement(); !top.isNull(); top = top.nextSibling()) {
        if (!top.isElement() || !dbfields::isIndexRoot(domLocalName(top)))
            continue;
        for (const QDomElement &child : DomChildElements(top)) {
            const QString name = domLocalName(child);
            // Each SERVER or KDM child makes one record, whatever the kind; other children are
            // skipped.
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
    dbfields::ContentEntries entries(kind, mode);
    for (QDomNode top = document.documentElement(); !top.isNull(); top = top.nextSibling()) {
        if (!top.isElement() || !dbfields::isContentRoot(domLocalName(top)))
            continue;
        // Each content root is framed by beginRoot and endRoot, with its NAME, KDM and CERT
        // children fed in document order.
        entries.beginRoot();
        for (const QDomElement &child : DomChildElements(top)) {
            const QString name = domLocalName(child);
            if (name == QLatin1String("NAME")) {
                entries.name(domLeafValue(child));
            } else if (name == QLatin1String("KDM")) {
                readFields(child, entries.beginKdm(), dbfields::NameField::Kdm, CertElements::Skip);
                entries.endKdm();
            } else if (name == QLatin1String("CERT")) {
                entries.cert(readCert(child));
            }
        }
        entries.endRoot();
    }
    // Called once, after every root, as take requires.
    return entries.take();
}

} // namespace dbfile
