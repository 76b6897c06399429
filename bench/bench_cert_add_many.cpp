// One Add of many certificate files into an empty certificate database, as
// the certificate manager page hands the files it was given: 400 and 2,000
// new servers in the same run, each against the bare work on the same files
// (the security library reads each file's certificate and the file is copied
// into a folder of its own). Counters: milliseconds per file at each size,
// the time per file at 2,000 over that at 400 (1 when the add grows linearly
// with the number of files), and each add's time over the bare work's.
#include "app/base/dialogs.h"
#include "certificates/dbcontent.h"

#include "dbcert.h"
#include "dbkey.h"
#include "dbreq.h"
#include "dci.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

constexpr int kFewFiles = 400;
constexpr int kManyFiles = 2000;

// kManyFiles server certificates, each of a server of its own, issued by one
// authority with one key (only the signatures differ in cost).
struct CertificateFiles {
    QTemporaryDir dir;
    QStringList paths;

    CertificateFiles()
    {
        dci_init();
        Dialogs::setAutomatic(true);
        dbkey *key = dbkey_new();
        dbcert *issuer = dbcert_new();
        const auto common = [](dbcert *node, const char *usage) {
            dbcert_set_o(node, "Example Org");
            dbcert_set_ou(node, "Bench Unit");
            dbcert_set_key_usage(node, usage);
            dbcert_set_path_length(node, DBCERT_PATH_LENGTH_NONE);
            dbcert_set_digest(node, "sha256");
            dbcert_set_not_before(node, "2021-01-01T00:00:00+00:00");
            dbcert_set_not_after(node, "2040-01-01T00:00:00+00:00");
        };
        common(issuer, "keyCertSign,cRLSign");
        dbcert_set_cn(issuer, ".bench-root");
        // The authority's validity covers its certificates'.
        dbcert_set_not_before(issuer, "2020-01-01T00:00:00+00:00");
        dbcert_set_not_after(issuer, "2045-01-01T00:00:00+00:00");
        if (dbkey_generate(key) != 0 || dbcert_generate(issuer, key, nullptr, key) != 0)
            return;
        for (int i = 0; i < kManyFiles; ++i) {
            dbcert *leaf = dbcert_new();
            common(leaf, "digitalSignature,keyEncipherment");
            // A PrintableString: no "_".
            const QByteArray cn = QStringLiteral("SM.BENCH-%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
            dbcert_set_cn(leaf, cn.constData());
            dbcert_set_serial(leaf, uint64_t(i) + 1);
            const QString path = dir.path() + QStringLiteral("/server_%1.pem").arg(i);
            if (dbcert_generate(leaf, key, issuer, key) == 0
                && dbcert_save_pem_path(leaf, QFile::encodeName(path).constData()) == 0)
                paths << path;
            dbcert_free(leaf);
        }
        dbcert_free(issuer);
        dbkey_free(key);
    }
};

const CertificateFiles &certificateFiles()
{
    static const CertificateFiles files;
    return files;
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

// Seconds of one add of the first `count` files into an empty database;
// negative when not every file was added.
double addSeconds(int count)
{
    const QStringList files = certificateFiles().paths.mid(0, count);
    QTemporaryDir root;
    CDbContent db(false, root.path() + QStringLiteral("/DB"), false);
    QElapsedTimer timer;
    timer.start();
    const bool added = db.add_certificate_files(files, false);
    const double seconds = secondsOf(timer);
    return added && db.entries.size() == count ? seconds : -1;
}

// Seconds of reading the certificate of each of the first `count` files and
// copying the file into a folder of its own.
double bareSeconds(int count)
{
    const QStringList &files = certificateFiles().paths;
    QTemporaryDir root;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QByteArray native = QFile::encodeName(files.at(i));
        dbcert_free(dbcert_add_file(nullptr, native.constData()));
        const QString folder = root.path() + QLatin1Char('/') + QString::number(i);
        QDir().mkdir(folder);
        QFile::copy(files.at(i), folder + QStringLiteral("/cert.pem"));
    }
    return secondsOf(timer);
}

void BM_AddManyFiles(benchmark::State &state)
{
    if (certificateFiles().paths.size() != kManyFiles) {
        state.SkipWithError("the certificate files could not be made");
        return;
    }
    double few = 0;
    double many = 0;
    double fewBare = 0;
    double manyBare = 0;
    for (auto _ : state) {
        const double fewAdd = addSeconds(kFewFiles);
        const double manyAdd = addSeconds(kManyFiles);
        if (fewAdd < 0 || manyAdd < 0) {
            state.SkipWithError("not every file was added");
            return;
        }
        few += fewAdd;
        many += manyAdd;
        fewBare += bareSeconds(kFewFiles);
        manyBare += bareSeconds(kManyFiles);
        state.SetIterationTime(fewAdd + manyAdd);
    }
    const double runs = double(state.iterations());
    const double fewPerFile = few / runs / kFewFiles;
    const double manyPerFile = many / runs / kManyFiles;
    state.counters["ms_per_file_at_400"] = fewPerFile * 1e3;
    state.counters["ms_per_file_at_2000"] = manyPerFile * 1e3;
    state.counters["per_file_2000_over_400"] = manyPerFile / fewPerFile;
    state.counters["ratio_vs_bare_parse_copy_at_400"] = few / fewBare;
    state.counters["ratio_vs_bare_parse_copy_at_2000"] = many / manyBare;
}
BENCHMARK(BM_AddManyFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
