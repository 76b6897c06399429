// Index files of the certificate database can be edited or damaged by hand:
// the reader must take any bytes. What it reads must survive a write: a
// reader that never saw the file before reads back every field the index
// carries, as it was read, and the reader that wrote the file (which keeps
// what it wrote) reads it back as that fresh reader does.
#include "certificates/db_fields.h"
#include "certificates/dbcontent.h"
#include "db_entry_compare.h"
#include "work_folder.h"
#include "xml_carried.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

s_server_cert_prop_struct carriedCertificate(const s_server_cert_prop_struct &c)
{
    s_server_cert_prop_struct out;
    out.name = xmlCarried(c.name);
    out.relativePath = dbfields::readRelative(xmlCarried(c.relativePath));
    out.algorithm = xmlCarried(c.algorithm);
    out.commonName = xmlCarried(c.commonName);
    out.subjectName = xmlCarried(c.subjectName);
    out.keyUsage = xmlCarried(c.keyUsage);
    out.validFrom = xmlCarried(c.validFrom);
    out.validTo = xmlCarried(c.validTo);
    out.issuerName = xmlCarried(c.issuerName);
    out.issuerCommonName = xmlCarried(c.issuerCommonName);
    out.serialNumber = xmlCarried(c.serialNumber);
    out.isProjector = c.isProjector;
    return out;
}

// The record that the index written from `e` holds: the certificate kind
// keeps a server's name and its certificates whole; the KDM kind keeps the
// KDM's fields and of its certificates the projectors' names and paths.
s_kdm_srv_struct carriedRecord(const s_kdm_srv_struct &e, bool kdm)
{
    s_kdm_srv_struct out;
    out.serverName = xmlCarried(e.serverName);
    if (!kdm) {
        for (const s_server_cert_prop_struct &c : e.serverCerts)
            out.serverCerts.append(carriedCertificate(c));
        return out;
    }
    const s_kdm_prop_struct &p = e.props;
    s_kdm_prop_struct &q = out.props;
    out.kdmName = xmlCarried(e.kdmName);
    out.certName = xmlCarried(e.certName);
    out.certLocation = dbfields::readRelative(xmlCarried(e.certLocation));
    out.cplName = xmlCarried(e.cplName);
    out.cplContentTitle = xmlCarried(e.cplContentTitle);
    q.kdmDir = dbfields::readRelative(xmlCarried(p.kdmDir));
    q.cplDir = dbfields::readRelative(xmlCarried(p.cplDir));
    q.label = xmlCarried(p.label);
    q.annotation = xmlCarried(p.annotation);
    q.timeZone = xmlCarried(p.timeZone);
    q.kdmUuid = xmlCarried(p.kdmUuid);
    q.startValidity = p.startValidity;
    q.endValidity = p.endValidity;
    q.pictureWatermark = p.pictureWatermark;
    q.audioWatermark = p.audioWatermark;
    q.standard = p.standard;
    q.smpteCertSelection = p.smpteCertSelection;
    for (const s_server_cert_prop_struct &c : e.serverCerts) {
        if (c.isProjector == 0)
            continue;
        s_server_cert_prop_struct projector;
        projector.name = xmlCarried(c.name);
        projector.relativePath = dbfields::readRelative(xmlCarried(c.relativePath));
        projector.isProjector = 1;
        out.serverCerts.append(projector);
    }
    return out;
}

void mustBeSame(const QList<s_kdm_srv_struct> &expected, const QList<s_kdm_srv_struct> &read, const char *what)
{
    QString difference;
    if (sameEntries(expected, read, difference, 0))
        return;
    std::fprintf(stderr, "%s:\n%s\n", what, qPrintable(difference));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString db = fuzzWorkFolder().path();
    for (const bool kdm : {false, true}) {
        CDbContent content(kdm, db, true);
        QFile file(content.index_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
        file.close();
        if (!content.read_index())
            continue;
        const QList<s_kdm_srv_struct> first = content.index_entries;
        if (!content.write_index(first))
            std::abort();

        CDbContent fresh(kdm, db, true);
        if (!fresh.read_index())
            std::abort();
        QList<s_kdm_srv_struct> expected;
        for (const s_kdm_srv_struct &e : first)
            expected.append(carriedRecord(e, kdm));
        mustBeSame(expected, fresh.index_entries, "the written index read back otherwise");

        if (!content.read_index())
            std::abort();
        mustBeSame(fresh.index_entries, content.index_entries, "the writer's own reader read its index otherwise");
        QFile::remove(content.index_path);
    }
    return 0;
}
