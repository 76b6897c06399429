// A certificate database of 2,000 entries, each operation against the bare
// work measured in the same run:
// - adding one certificate through the certificate manager page (its Add
//   button with the file dialog answered: the add and everything the page
//   does after it), and through the database alone, against a DOM parse and
//   serialise of the same index;
// - refreshing from the folders, through the page's Refresh button (the
//   rebuild and the trees) and through the database alone, against a DOM
//   parse of every content file.
// The ratio counters are the operation's time over the bare work's. Every
// timed part starts on a settled heap, so that the allocator's deferred work
// for what the untimed set-up freed (the page reads the index when it opens)
// is not charged to it.
#include "app/base/dialogs.h"
#include "app/base/settings.h"
#include "certificates/dbcontent.h"
#include "certificates/dlgservercert.h"
#include "ui_dlgservercert.h"

#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

constexpr int kEntries = 2000;
const char *const kNewEntry = "NEWSERVER";

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// One application on the offscreen platform with a private home (the page
// keeps an INI file) and every dialog answered without showing it.
void application()
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "bench_cert_database";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
        qInstallMessageHandler(quiet);
        auto *created = new QApplication(argc, argv);
        g_settings.setDefaults(QStringLiteral("Vantor"));
        QDir().mkpath(g_settings.getSettingsFolder());
        Dialogs::setAutomatic(true);
        dci_init();
        return created;
    }();
    (void)app;
}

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

// A request of this size makes the allocator merge the small blocks freed
// before (it would do so at the next such request, inside a timed part); the
// memory stays with the process.
void settleHeap()
{
    void *block = std::malloc(std::size_t(1) << 16);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) * 1e-9;
}

struct Fixture {
    QTemporaryDir dir;
    QString root; // the folder the page is given
    QString db;   // its "DB" folder
    QString certFile;
    QByteArray index;

    Fixture()
    {
        application();
        root = dir.path();
        db = root + QStringLiteral("/DB");
        QDir().mkpath(db);
        CDbContent content(false, db, true);
        for (int i = 0; i < kEntries; ++i) {
            const s_kdm_srv_struct e = entryNumber(i);
            QDir().mkpath(db + QLatin1Char('/') + e.serverName);
            content.rewrite_content_file(db + QLatin1Char('/') + e.serverName + QStringLiteral("/serCrt_content.dbc"),
                                         {e});
            // A refresh lists only certificates whose files are there.
            QFile cert(db + QLatin1Char('/') + e.serverCerts.first().relativePath);
            cert.open(QIODevice::WriteOnly);
            cert.write("certificate");
        }
        // The index as a refresh writes it: the folders in their reading order.
        content.rebuild(nullptr, true);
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
        dbcert *issuer = dbcert_new();
        dbcert *leaf = dbcert_new();
        for (dbcert *n : {issuer, leaf}) {
            dbcert_set_o(n, "Example Org");
            dbcert_set_ou(n, "Unit");
            dbcert_set_not_before(n, "2021-01-01T00:00:00+00:00");
            dbcert_set_not_after(n, "2040-01-01T00:00:00+00:00");
            dbcert_set_path_length(n, DBCERT_PATH_LENGTH_NONE);
            dbcert_set_digest(n, "sha256");
        }
        dbcert_set_cn(issuer, ".root");
        dbcert_set_key_usage(issuer, "keyCertSign,cRLSign");
        dbcert_set_cn(leaf, "SM.NEWSERVER");
        dbcert_set_key_usage(leaf, "digitalSignature,keyEncipherment");
        dbcert_set_serial(leaf, 77);
        const QString path = dir.path() + QStringLiteral("/new.pem");
        const bool ok = dbcert_generate(issuer, key, nullptr, key) == 0 && dbcert_generate(leaf, key, issuer, key) == 0
                        && dbcert_save_pem_path(leaf, QFile::encodeName(path).constData()) == 0;
        dbcert_free(issuer);
        dbcert_free(leaf);
        dbkey_free(key);
        return ok ? path : QString();
    }

    bool added() const
    {
        return QFileInfo::exists(db + QLatin1Char('/') + QLatin1String(kNewEntry)
                                 + QStringLiteral("/cert_smpte_SM.pem"));
    }

    // Back to the 2,000 entries.
    void restore() const
    {
        QDir(db + QLatin1Char('/') + QLatin1String(kNewEntry)).removeRecursively();
        QFile out(db + QStringLiteral("/serCrt_db_content.xml"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(index);
    }

    // Seconds of one DOM parse and serialise of the index.
    double bareIndexSeconds() const
    {
        settleHeap();
        QDomDocument document;
        QElapsedTimer timer;
        timer.start();
        document.setContent(index, true);
        benchmark::DoNotOptimize(document.toByteArray());
        return secondsOf(timer);
    }

    // Seconds of one DOM parse of every content file.
    double bareContentSeconds() const
    {
        settleHeap();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kEntries; ++i) {
            QFile file(db + QStringLiteral("/SERVER_%1/serCrt_content.dbc").arg(i, 4, 10, QLatin1Char('0')));
            file.open(QIODevice::ReadOnly);
            QDomDocument document;
            document.setContent(file.readAll(), true);
            benchmark::DoNotOptimize(document);
        }
        return secondsOf(timer);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_PageAddAt2000(benchmark::State &state)
{
    Fixture &f = fixture();
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        {
            DlgServerCert page(nullptr, f.root, true);
            Dialogs::clearRequests();
            Dialogs::queueText(f.certFile);
            settleHeap();
            QElapsedTimer timer;
            timer.start();
            page.ui->pbAdd->click();
            const double seconds = secondsOf(timer);
            state.SetIterationTime(seconds);
            total += seconds;
            if (!f.added() || page.ui->tw_server_cert_mngmt->topLevelItemCount() != kEntries + 1)
                state.SkipWithError("the page does not show the added certificate");
        }
        bare += f.bareIndexSeconds();
        f.restore();
    }
    state.counters["ratio_vs_bare_parse_serialise"] = total / bare;
}
BENCHMARK(BM_PageAddAt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DatabaseAddAt2000(benchmark::State &state)
{
    Fixture &f = fixture();
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        {
            CDbContent db(false, f.db, false);
            db.read_index();
            db.append_index_entries();
            settleHeap();
            QElapsedTimer timer;
            timer.start();
            const bool added = db.add_certificate_file(f.certFile, false);
            const double seconds = secondsOf(timer);
            state.SetIterationTime(seconds);
            total += seconds;
            if (!added)
                state.SkipWithError("the certificate was not added");
        }
        bare += f.bareIndexSeconds();
        f.restore();
    }
    state.counters["ratio_vs_bare_parse_serialise"] = total / bare;
}
BENCHMARK(BM_DatabaseAddAt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PageRefreshAt2000(benchmark::State &state)
{
    Fixture &f = fixture();
    DlgServerCert page(nullptr, f.root, true);
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        Dialogs::clearRequests();
        Dialogs::queueButton(QMessageBox::Ok); // the question before a refresh
        settleHeap();
        QElapsedTimer timer;
        timer.start();
        page.ui->pbRefresh->click();
        const double seconds = secondsOf(timer);
        state.SetIterationTime(seconds);
        total += seconds;
        if (page.ui->tw_server_cert_mngmt->topLevelItemCount() != kEntries || Dialogs::requests().size() != 1)
            state.SkipWithError("the refresh failed");
        bare += f.bareContentSeconds();
    }
    state.counters["ratio_vs_bare_content_parse"] = total / bare;
}
BENCHMARK(BM_PageRefreshAt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DatabaseRebuildAt2000(benchmark::State &state)
{
    Fixture &f = fixture();
    double total = 0;
    double bare = 0;
    for (auto _ : state) {
        CDbContent db(false, f.db, false);
        settleHeap();
        QElapsedTimer timer;
        timer.start();
        const bool rebuilt = db.rebuild(nullptr, true);
        const double seconds = secondsOf(timer);
        state.SetIterationTime(seconds);
        total += seconds;
        if (!rebuilt || db.entries.size() != kEntries)
            state.SkipWithError("the rebuild failed");
        bare += f.bareContentSeconds();
    }
    state.counters["ratio_vs_bare_content_parse"] = total / bare;
}
BENCHMARK(BM_DatabaseRebuildAt2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareIndexParseSerialise(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        state.SetIterationTime(f.bareIndexSeconds());
}
BENCHMARK(BM_BareIndexParseSerialise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareContentParse(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        state.SetIterationTime(f.bareContentSeconds());
}
BENCHMARK(BM_BareContentParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
