// One Add of many certificate files into an empty certificate database, as
// the certificate manager page hands the files it was given: 400 and 2,000
// new servers in the same run, each against the bare work on the same files
// (the security library reads each file's certificate and the file is copied
// into a folder of its own). Then a Refresh of each database so made, which
// reads every entry folder and every listed certificate file again, against
// the bare reading of each copy's certificate. Counters: milliseconds per
// file at each size, the time per file at 2,000 over that at 400 (1 when the
// work grows linearly with the number of files), and each one's time over
// the bare work's.
#include "app/base/dialogs.h"
#include "certificates/dbcontent.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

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

struct Timings {
    double add = -1;     // negative when not every file was added
    double refresh = -1; // negative when the refresh failed or lost an entry
    double bareRead = 0; // reading each copy's certificate
};

// Seconds of one add of the first `count` files into an empty database, and
// of a refresh of the database it made.
Timings addAndRefreshSeconds(int count)
{
    Timings timings;
    const QStringList files = certificateFiles().paths.mid(0, count);
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/DB");
    CDbContent db(false, folder, false);
    QElapsedTimer timer;
    timer.start();
    const bool added = db.add_certificate_files(files, false);
    const double seconds = secondsOf(timer);
    if (!added || db.entries.size() != count)
        return timings;
    timings.add = seconds;
    timer.restart();
    const bool refreshed = db.rebuild(nullptr, true);
    const double refresh = secondsOf(timer);
    timings.refresh = refreshed && db.entries.size() == count ? refresh : -1;
    timer.restart();
    for (const s_kdm_srv_struct &entry : qAsConst(db.entries)) {
        const QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + entry.serverCerts.at(0).relativePath);
        dbcert_free(dbcert_add_file(nullptr, native.constData()));
    }
    timings.bareRead = secondsOf(timer);
    return timings;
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

// The counters of one kind of work done on 400 and on 2,000 files: seconds
// of each run, and each over the bare work named `bare`.
void setCounters(benchmark::State &state, const std::string &prefix, double fewSeconds, double manySeconds,
                 double fewOverBare, double manyOverBare, const std::string &bare)
{
    const double fewPerFile = fewSeconds / kFewFiles;
    const double manyPerFile = manySeconds / kManyFiles;
    state.counters[prefix + "ms_per_file_at_400"] = fewPerFile * 1e3;
    state.counters[prefix + "ms_per_file_at_2000"] = manyPerFile * 1e3;
    state.counters[prefix + "per_file_2000_over_400"] = manyPerFile / fewPerFile;
    state.counters[prefix + "ratio_vs_" + bare + "_at_400"] = fewOverBare;
    state.counters[prefix + "ratio_vs_" + bare + "_at_2000"] = manyOverBare;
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
    double fewRefresh = 0;
    double manyRefresh = 0;
    double fewRead = 0;
    double manyRead = 0;
    for (auto _ : state) {
        const Timings fewRun = addAndRefreshSeconds(kFewFiles);
        const Timings manyRun = addAndRefreshSeconds(kManyFiles);
        if (fewRun.add < 0 || manyRun.add < 0) {
            state.SkipWithError("not every file was added");
            return;
        }
        if (fewRun.refresh < 0 || manyRun.refresh < 0) {
            state.SkipWithError("a refresh failed or lost an entry");
            return;
        }
        few += fewRun.add;
        many += manyRun.add;
        fewRefresh += fewRun.refresh;
        manyRefresh += manyRun.refresh;
        fewRead += fewRun.bareRead;
        manyRead += manyRun.bareRead;
        fewBare += bareSeconds(kFewFiles);
        manyBare += bareSeconds(kManyFiles);
        state.SetIterationTime(fewRun.add + manyRun.add);
    }
    const double runs = double(state.iterations());
    setCounters(state, "", few / runs, many / runs, few / fewBare, many / manyBare, "bare_parse_copy");
    setCounters(state, "refresh_", fewRefresh / runs, manyRefresh / runs, fewRefresh / fewRead, manyRefresh / manyRead,
                "bare_read");
}
BENCHMARK(BM_AddManyFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
