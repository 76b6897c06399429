// Adding one certificate to a database of 2,000 entries and refreshing it
// from its folders, each against the bare work it cannot avoid: a DOM parse
// and serialise of the same index (add) and the same parse of every content
// file (refresh). The ratio counter is the operation's time over the bare
// work's, measured in the same run.
#include "certificates/dbcontent.h"

#include "dbcert.h"
#include "dbkey.h"
#include "dbreq.h"
#include "dci.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kEntries = 2000;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

s_kdm_srv_struct entryNumber(int i)
{
    s_kdm_srv_struct e;
    e.serverName = QStringLiteral("SERVER_%1").arg(i, 4, 10, QLatin1Char('0'));
    s_server_cert_prop_struct c;
    c.name = QStringLiteral("cert_smpte_SM.pem");
    c.relativePath = e.serverName + QLatin1Char('/') + c.name;
    c.algorithm = QStringLiteral("sha256");
    c.commonName = QStringLiteral("SM.") + e.serverName;
    c.subjectName = QStringLiteral("dnQualifier=abc,CN=SM.%1,OU=Unit,O=Example Org").arg(e.serverName);
    c.keyUsage = QStringLiteral("Digital Signature, Key Encipherment");
    c.validFrom = QStringLiteral("2021-01-01T00:00:00+00:00");
    c.validTo = QStringLiteral("2040-01-01T00:00:00+00:00");
    c.issuerName = QStringLiteral("CN=.root,OU=Unit,O=Example Org");
    c.issuerCommonName = QStringLiteral(".root");
    c.serialNumber = QString::number(i);
    e.serverCerts.append(c);
    return e;
}

struct Fixture {
    QTemporaryDir dir;
    QString db;
    QString certFile;
    QByteArray index;

    Fixture()
    {
        qInstallMessageHandler(quiet);
        dci_init();
        db = dir.path() + QStringLiteral("/DB");
        QDir().mkpath(db);
        CDbContent content(false, db, true);
        for (int i = 0; i < kEntries; ++i) {
            const s_kdm_srv_struct e = entryNumber(i);
            QDir().mkpath(db + QLatin1Char('/') + e.serverName);
            content.rewrite_content_file(db + QLatin1Char('/') + e.serverName + QStringLiteral("/serCrt_content.dbc"),
                                         {e});
            content.entries.append(e);
        }
        content.write_index(content.entries);
        QFile f(content.index_path);
        f.open(QIODevice::ReadOnly);
        index = f.readAll();
        certFile = makeCertificate();
    }

    QString makeCertificate()
    {
        dbkey *key = dbkey_new();
        if (dbkey_generate(key) != 0)
            return QString();
        dbcert *root = dbcert_new();
        dbcert *leaf = dbcert_new();
        for (dbcert *n : {root, leaf}) {
            dbcert_set_o(n, "Example Org");
            dbcert_set_ou(n, "Unit");
            dbcert_set_not_before(n, "2021-01-01T00:00:00+00:00");
            dbcert_set_not_after(n, "2040-01-01T00:00:00+00:00");
            dbcert_set_path_length(n, DBCERT_PATH_LENGTH_NONE);
            dbcert_set_digest(n, "sha256");
        }
        dbcert_set_cn(root, ".root");
        dbcert_set_key_usage(root, "keyCertSign,cRLSign");
        dbcert_set_cn(leaf, "SM.NEWSERVER");
        dbcert_set_key_usage(leaf, "digitalSignature,keyEncipherment");
        dbcert_set_serial(leaf, 77);
        const QString path = dir.path() + QStringLiteral("/new.pem");
        const bool ok = dbcert_generate(root, key, nullptr, key) == 0 && dbcert_generate(leaf, key, root, key) == 0
                        && dbcert_save_pem_path(leaf, QFile::encodeName(path).constData()) == 0;
        dbcert_free(root);
        dbcert_free(leaf);
        dbkey_free(key);
        return ok ? path : QString();
    }

    // Seconds of one DOM parse and serialise of the index.
    double bareIndexSeconds() const
    {
        QElapsedTimer timer;
        timer.start();
        QDomDocument document;
        document.setContent(index, true);
        benchmark::DoNotOptimize(document.toByteArray());
        return double(timer.nsecsElapsed()) * 1e-9;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_AddCertificateTo2000(benchmark::State &state)
{
    Fixture &f = fixture();
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        CDbContent db(false, f.db, false);
        db.read_index();
        db.append_index_entries();
        QElapsedTimer timer;
        timer.start();
        const bool added = db.add_certificate_file(f.certFile, false);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        total += seconds;
        bare += f.bareIndexSeconds();
        if (!added)
            state.SkipWithError("the certificate was not added");
        QDir(f.db + QStringLiteral("/NEWSERVER")).removeRecursively();
        QFile::remove(db.index_path);
        QFile out(db.index_path);
        out.open(QIODevice::WriteOnly);
        out.write(f.index);
    }
    state.counters["ratio_vs_bare_parse_serialise"] = total / bare;
}
BENCHMARK(BM_AddCertificateTo2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshAt2000(benchmark::State &state)
{
    Fixture &f = fixture();
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        CDbContent db(false, f.db, false);
        QElapsedTimer timer;
        timer.start();
        const bool rebuilt = db.rebuild(nullptr, true);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (!rebuilt)
            state.SkipWithError("the refresh failed");
        // The bare work: parse every content file once.
        timer.restart();
        for (int i = 0; i < kEntries; ++i) {
            QFile file(f.db + QStringLiteral("/SERVER_%1/serCrt_content.dbc").arg(i, 4, 10, QLatin1Char('0')));
            file.open(QIODevice::ReadOnly);
            QDomDocument document;
            document.setContent(file.readAll(), true);
            benchmark::DoNotOptimize(document);
        }
        bare += double(timer.nsecsElapsed()) * 1e-9;
    }
    state.counters["ratio_vs_bare_content_parse"] = total / bare;
}
BENCHMARK(BM_RefreshAt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareIndexParseSerialise(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        state.SetIterationTime(f.bareIndexSeconds());
}
BENCHMARK(BM_BareIndexParseSerialise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
