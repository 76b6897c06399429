// Content files in the entry folders are read by the rebuild and rewritten
// by every add: both paths must take any bytes, and a rebuild must never
// write an index it cannot read back. The reader of the bytes must give what
// the reader of the parsed document gives.
#include "app/base/xml_guard.h"
#include "certificates/db_content_reader.h"
#include "certificates/dbcontent.h"
#include "db_entry_compare.h"
#include "work_folder.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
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
            QString difference;
            if (parsed && !sameEntries(read, dbfile::readContent(document, kind, mode), difference))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    compareReaders(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QString db = fuzzWorkFolder().path();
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
