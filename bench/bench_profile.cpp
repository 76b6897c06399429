// Writing and reading a profile whose colour filter embeds three LUT files of
// 65,536 lines each, against a plain DOM parse of the same profile file.
#include "profiles/profile.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Wall-clock and CPU seconds of the calling thread; saving ends with a sync
// to disk whose wait shows in the wall clock only.
struct Stamp {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = threadCpu();

    static double threadCpu()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    double wallTo(const Stamp &later) const { return std::chrono::duration<double>(later.wall - wall).count(); }
    double cpuTo(const Stamp &later) const { return later.cpu - cpu; }
};

struct Fixture {
    QTemporaryDir dir;
    CProfile profile{QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA")};
    QString fileName = QStringLiteral("Big LUT.pro");

    Fixture()
    {
        qInstallMessageHandler(quiet);
        profile.name = QStringLiteral("Big LUT");
        profile.color_enabled = true;
        profile.color.lut_type = s_filter_color::LUT_CUSTOM;
        profile.color.common_rgb_lut = false;
        for (int c = 0; c < 3; ++c) {
            const QString path = dir.path() + QStringLiteral("/lut%1.csv").arg(c);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            QByteArray text;
            for (int i = 0; i < 65536; ++i)
                text += QByteArray::number((i * (c + 1)) % 65536) + '\n';
            f.write(text);
            profile.color.lut[c].use_file = true;
            profile.color.lut[c].csv_file = path;
        }
        profile.save(dir.path());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ProfileSave(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        CProfile p = f.profile;
        benchmark::DoNotOptimize(p.save(f.dir.path()));
    }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMillisecond);

void BM_ProfileLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        CProfile p{QString(), QString()};
        benchmark::DoNotOptimize(p.load(f.dir.path(), f.fileName));
    }
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMillisecond);

void BM_DomParse(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QFile file(f.dir.path() + QLatin1Char('/') + f.fileName);
        file.open(QIODevice::ReadOnly);
        QDomDocument doc;
        benchmark::DoNotOptimize(doc.setContent(&file, true));
    }
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

// Load, and save followed by load, each divided by the plain parse of the
// same file; as wall-clock and as CPU ratios.
void BM_RatiosToDomParse(benchmark::State &state)
{
    Fixture &f = fixture();
    double loadWall = 0, loadCpu = 0, saveWall = 0, saveCpu = 0, parseWall = 0, parseCpu = 0;
    for (auto _ : state) {
        // Each step owns its objects, so that every figure includes the
        // release of what the step built (a parsed document among them).
        const Stamp s0;
        {
            CProfile p = f.profile;
            p.save(f.dir.path());
        }
        const Stamp s1;
        {
            CProfile q{QString(), QString()};
            q.load(f.dir.path(), f.fileName);
        }
        const Stamp s2;
        {
            QFile file(f.dir.path() + QLatin1Char('/') + f.fileName);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file, true);
        }
        const Stamp s3;
        saveWall += s0.wallTo(s1);
        saveCpu += s0.cpuTo(s1);
        loadWall += s1.wallTo(s2);
        loadCpu += s1.cpuTo(s2);
        parseWall += s2.wallTo(s3);
        parseCpu += s2.cpuTo(s3);
    }
    if (parseWall > 0 && parseCpu > 0) {
        state.counters["load/parse"] = loadWall / parseWall;
        state.counters["load/parse_cpu"] = loadCpu / parseCpu;
        state.counters["save+load/parse"] = (saveWall + loadWall) / parseWall;
        state.counters["save+load/parse_cpu"] = (saveCpu + loadCpu) / parseCpu;
        const double n = double(state.iterations());
        state.counters["save_ms"] = saveWall * 1e3 / n;
        state.counters["save_cpu_ms"] = saveCpu * 1e3 / n;
        state.counters["load_ms"] = loadWall * 1e3 / n;
        state.counters["parse_ms"] = parseWall * 1e3 / n;
    }
}
BENCHMARK(BM_RatiosToDomParse)->Unit(benchmark::kMillisecond);

// Save against a bare QDom serialise of the same document (the saved file,
// parsed once beforehand): CPU and wall-clock ratios. The wall clock of the
// save includes its sync to disk.
void BM_SaveRatioToDomSerialise(benchmark::State &state)
{
    Fixture &f = fixture();
    QDomDocument doc;
    {
        QFile file(f.dir.path() + QLatin1Char('/') + f.fileName);
        file.open(QIODevice::ReadOnly);
        doc.setContent(&file, true);
    }
    double saveWall = 0, saveCpu = 0, domWall = 0, domCpu = 0;
    for (auto _ : state) {
        const Stamp s0;
        {
            CProfile p = f.profile;
            p.save(f.dir.path());
        }
        const Stamp s1;
        {
            const QByteArray bytes = doc.toByteArray();
            benchmark::DoNotOptimize(bytes.size());
        }
        const Stamp s2;
        saveWall += s0.wallTo(s1);
        saveCpu += s0.cpuTo(s1);
        domWall += s1.wallTo(s2);
        domCpu += s1.cpuTo(s2);
    }
    if (domWall > 0 && domCpu > 0) {
        const double n = double(state.iterations());
        state.counters["save/serialise_cpu"] = saveCpu / domCpu;
        state.counters["save/serialise"] = saveWall / domWall;
        state.counters["save_cpu_ms"] = saveCpu * 1e3 / n;
        state.counters["serialise_cpu_ms"] = domCpu * 1e3 / n;
    }
}
BENCHMARK(BM_SaveRatioToDomSerialise)->Unit(benchmark::kMillisecond);

} // namespace
