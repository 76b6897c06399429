// Content files in the entry folders are read by the rebuild and rewritten
// by every add: both paths must take any bytes, and a rebuild must never
// write an index it cannot read back. The reader of the bytes must give what
// the reader of the parsed document gives.
#include "app/base/xml_guard.h"
#include "certificates/db_content_reader.h"
#include "certificates/dbcontent.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir &workFolder()
{
    static QTemporaryDir dir;
    return dir;
}

bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    return true;
}

// Every field; dates a reader takes from the clock may differ a little.
bool sameEntries(const QList<s_kdm_srv_struct> &a, const QList<s_kdm_srv_struct> &b)
{
    const auto text = [](const s_kdm_srv_struct &e) {
        const s_kdm_prop_struct &p = e.props;
        QStringList parts({e.kdmName, e.serverName, e.certName, e.certLocation, e.cplName, e.cplContentTitle,
                           e.dkdmName, p.label, p.annotation, p.timeZone, p.kdmDir, p.cplDir, p.kdmUuid, p.dkdmDir,
                           QString::number(p.pictureWatermark), QString::number(p.audioWatermark),
                           QString::number(p.standard), QString::number(p.smpteCertSelection),
                           QString::number(e.projectors.size())});
        for (const s_server_cert_prop_struct &c : e.serverCerts)
            parts << c.name << c.relativePath << c.algorithm << c.commonName << c.subjectName << c.keyUsage
                  << c.validFrom << c.validTo << c.issuerName << c.issuerCommonName << c.serialNumber
                  << QString::number(c.isProjector);
        return parts;
    };
    const auto dates = [](const QDateTime &x, const QDateTime &y) {
        return x.isValid() == y.isValid() && (!x.isValid() || qAbs(x.secsTo(y)) <= 60);
    };
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (text(a.at(i)) != text(b.at(i)) || !dates(a.at(i).props.startValidity, b.at(i).props.startValidity)
            || !dates(a.at(i).props.endValidity, b.at(i).props.endValidity))
            return false;
    }
    return true;
}

void compareReaders(const QByteArray &bytes)
{
    QDomDocument document;
    const bool parsed = parseXmlBytes(bytes, document);
    for (const DbKind kind : {DbKind::Certificates, DbKind::Kdms}) {
        for (const ContentRead mode : {ContentRead::Update, ContentRead::Scan}) {
            QList<s_kdm_srv_struct> read;
            if (dbfile::readContentBytes(bytes, kind, mode, read) != parsed)
                std::abort();
            if (parsed && !sameEntries(read, dbfile::readContent(document, kind, mode)))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    compareReaders(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QString db = workFolder().path();
    QDir().mkpath(db + "/E");
    for (const bool kdm : {false, true}) {
        CDbContent content(kdm, db, true);
        const QString path = db + (kdm ? "/E/kdm_content.dbc" : "/E/serCrt_content.dbc");
        if (!writeFile(path, data, size))
            return 0;
        QList<s_kdm_srv_struct> scanned;
        content.scan_content_files(scanned);

        s_kdm_srv_struct entry;
        entry.init();
        entry.serverName = "E";
        entry.kdmName = "k.xml";
        entry.props.kdmDir = "E/k.xml";
        s_server_cert_prop_struct cert;
        cert.name = "c.pem";
        cert.relativePath = "E/c.pem";
        entry.serverCerts.append(cert);
        content.write_content_file(entry);

        if (content.rebuild(nullptr, true) && !content.read_index())
            std::abort();
        QFile::remove(path);
        QFile::remove(content.index_path);
    }
    return 0;
}
