// Index files of the certificate database can be edited or damaged by hand:
// the reader must take any bytes. What it reads must survive a write: a
// reader that never saw the file before reads back every field the index
// carries, as it was read, and the reader that wrote the file (which keeps
// what it wrote) reads it back as that fresh reader does. Records made from
// the input's lines, every field set, must come back the same way: a reader
// that leaves out or changes a field alike at every read would pass the
// first check unseen.
#include "certificates/db_fields.h"
#include "certificates/dbcontent.h"
#include "db_entry_compare.h"
#include "work_folder.h"
#include "xml_carried.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QVector>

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
    out.renamingTo = xmlCarried(e.renamingTo);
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

// Writes `list` as the index and reads it back with a reader that never saw
// it, then with the writer's own.
void writeAndReadBack(CDbContent &writer, const QList<s_kdm_srv_struct> &list, bool kdm)
{
    if (!writer.write_index(list))
        std::abort();
    CDbContent fresh(kdm, writer.db_dir, true);
    if (!fresh.read_index())
        std::abort();
    QList<s_kdm_srv_struct> expected;
    for (const s_kdm_srv_struct &e : list)
        expected.append(carriedRecord(e, kdm));
    mustBeSame(expected, fresh.index_entries, "the written index read back otherwise");

    if (!writer.read_index())
        std::abort();
    mustBeSame(fresh.index_entries, writer.index_entries, "the writer's own reader read its index otherwise");
}

// A span of clock times that a zone skips as its clocks go forward, its
// start in the UTC form.
struct SkippedHour {
    QDateTime start;
    int seconds = 0;
};

// The spans the process's zone skips from 2000 on, the years the dates
// below take; none in a zone without daylight saving. Kept by zone, since
// the replays take turns between two.
const QVector<SkippedHour> &skippedHours()
{
    static QHash<QByteArray, QVector<SkippedHour>> byZone;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const auto known = byZone.constFind(zone);
    if (known != byZone.constEnd())
        return *known;
    QVector<SkippedHour> &hours = byZone[zone];
    const QTimeZone here = QTimeZone::systemTimeZone();
    const QDateTime from(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QTimeZone::OffsetData &change : here.transitions(from, from.addYears(110))) {
        const int before = here.offsetFromUtc(change.atUtc.addSecs(-1));
        if (change.offsetFromUtc <= before)
            continue;
        const QDateTime clock = change.atUtc.addSecs(before);
        hours.append({QDateTime(clock.date(), clock.time(), Qt::UTC), change.offsetFromUtc - before});
    }
    return hours;
}

// The input's lines in turn, each after a number of its own, so that no two
// fields hold the same text and none is blank.
class FieldTexts
{
public:
    explicit FieldTexts(const uint8_t *data, size_t size)
        : m_lines(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n')))
    {}

    QString text()
    {
        // Long texts are the first check's; here the file stays small.
        constexpr int kMaxChars = 512;
        ++m_taken;
        return QStringLiteral(" %1 ").arg(m_taken) + m_lines.at(m_taken % m_lines.size()).left(kMaxChars);
    }

    // A path below the database folder, when the line makes a safe one.
    QString path() { return QLatin1String("d/") + text().trimmed(); }

    qint32 number() { return qint32(qHash(text())); }

    // A date the files hold to the second, or none, held as the readers
    // hold one: its clock time as written, in the UTC form, so that every
    // clock time of any zone is one. The first is a clock time that the
    // process's own zone skips, where it skips any: a reader that reads a
    // date in that zone loses or moves it.
    QDateTime date()
    {
        const quint32 n = quint32(number());
        const QVector<SkippedHour> &skipped = skippedHours();
        if (m_dates++ == 0 && !skipped.isEmpty()) {
            const SkippedHour &hour = skipped.at(int(n % quint32(skipped.size())));
            return hour.start.addSecs(qint64(n / quint32(skipped.size()) % quint32(hour.seconds)));
        }
        if (n % 8 == 0)
            return QDateTime();
        constexpr quint32 kDays = 40000;
        constexpr quint32 kHours = 12;
        return QDateTime(QDate(2000, 1, 1).addDays(n % kDays),
                         QTime(8 + int(n / kDays % kHours), int(n / 7 % 60), int(n / 11 % 60)), Qt::UTC);
    }

private:
    QStringList m_lines;
    int m_taken = 0;
    int m_dates = 0;
};

s_server_cert_prop_struct madeCertificate(FieldTexts &in, qint32 isProjector)
{
    s_server_cert_prop_struct c;
    for (QString *text : {&c.name, &c.algorithm, &c.commonName, &c.subjectName, &c.keyUsage, &c.validFrom, &c.validTo,
                          &c.issuerName, &c.issuerCommonName, &c.serialNumber})
        *text = in.text();
    c.relativePath = in.path();
    c.isProjector = isProjector;
    return c;
}

// Two records with every field set, one projector certificate and one other
// in each.
QList<s_kdm_srv_struct> madeRecords(const uint8_t *data, size_t size)
{
    FieldTexts in(data, size);
    QList<s_kdm_srv_struct> list;
    for (int i = 0; i < 2; ++i) {
        s_kdm_srv_struct e;
        s_kdm_prop_struct &p = e.props;
        for (QString *text : {&e.kdmName, &e.serverName, &e.certName, &e.cplName, &e.cplContentTitle, &e.dkdmName,
                              &e.renamingTo, &p.label, &p.annotation, &p.timeZone, &p.kdmUuid})
            *text = in.text();
        for (QString *path : {&e.certLocation, &p.kdmDir, &p.cplDir, &p.dkdmDir})
            *path = in.path();
        p.startValidity = in.date();
        p.endValidity = in.date();
        p.pictureWatermark = (in.number() & 1) != 0;
        p.audioWatermark = in.number();
        p.standard = in.number();
        p.smpteCertSelection = in.number();
        e.projectors.append({in.text(), in.text(), in.path()});
        e.serverCerts.append(madeCertificate(in, in.number() | 1));
        e.serverCerts.append(madeCertificate(in, 0));
        list.append(e);
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString db = fuzzWorkFolder().path();
    const QList<s_kdm_srv_struct> made = madeRecords(data, size);
    for (const bool kdm : {false, true}) {
        CDbContent content(kdm, db, true);
        QFile file(content.index_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
        file.close();
        if (content.read_index()) {
            const QList<s_kdm_srv_struct> first = content.index_entries;
            writeAndReadBack(content, first, kdm);
        }

        CDbContent writer(kdm, db, true);
        writeAndReadBack(writer, made, kdm);
        QFile::remove(content.index_path);
    }
    return 0;
}
