// Subtitle loading: the timed-text loader on a 10,000-spot Interop file
// against a bare Expat parse of the same bytes, and the overlap rules on a
// chain of overlapping spots.
#include "editor/subtitles/reel_parser.h"
#include "editor/timed_text.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>

namespace {

std::string interopDocument(int spots, int step, int length)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DCSubtitle Version=\"1.0\">\n"
                      "<SubtitleID>3f0e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b</SubtitleID>\n<MovieTitle>Bench</MovieTitle>\n"
                      "<Language>en</Language>\n<LoadFont Id=\"Font1\" URI=\"arial.ttf\"/>\n"
                      "<Font Id=\"Font1\" Color=\"FFFFFFFF\" Effect=\"border\" EffectColor=\"FF000000\" Size=\"42\">\n";
    for (int i = 0; i < spots; ++i) {
        const int in = i * step;
        xml += "<Subtitle SpotNumber=\"" + std::to_string(i + 1) + "\" TimeIn=\"0:0:0:" + std::to_string(in)
               + "\" TimeOut=\"0:0:0:" + std::to_string(in + length)
               + "\" FadeUpTime=\"20\" FadeDownTime=\"20\">\n"
                 "<Text VAlign=\"bottom\" VPosition=\"10\">Line one of spot "
               + std::to_string(i)
               + "</Text>\n"
                 "<Text VAlign=\"bottom\" VPosition=\"16\"><Font Italic=\"yes\">second</Font> line</Text>\n"
                 "</Subtitle>\n";
    }
    return xml + "</Font>\n</DCSubtitle>\n";
}

double bareExpatSeconds(const std::string &bytes)
{
    const auto start = std::chrono::steady_clock::now();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadInterop10k(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string bytes = interopDocument(10000, 500, 400);
    const QString path = dir.path() + "/reel.xml";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    double loader = 0;
    double expat = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s_timed_text_struct entry;
        entry.file = path;
        QString error;
        benchmark::DoNotOptimize(entry.load(&error));
        loader += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        expat += bareExpatSeconds(bytes);
    }
    state.counters["ratio_to_bare_expat"] = loader / expat;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadInterop10k)->Unit(benchmark::kMillisecond);

void BM_OverlapChain(benchmark::State &state)
{
    // Each spot overlaps the one before by 50 ticks: every spot is cut and
    // merged, giving two list entries per spot.
    const std::string bytes = interopDocument(static_cast<int>(state.range(0)), 100, 150);
    double spots = 0;
    double elements = 0;
    for (auto _ : state) {
        ReelSubtitle reel;
        XMLReelParser parser(reel);
        parser.Parse(bytes, nullptr);
        spots = static_cast<double>(reel.subtitles.size());
        elements = 0;
        for (const Subtitle &s : reel.subtitles)
            elements += static_cast<double>(s.texts.size() + s.images.size());
    }
    state.counters["spots"] = spots;
    state.counters["elements"] = elements;
    state.SetComplexityN(static_cast<int64_t>(elements));
}
BENCHMARK(BM_OverlapChain)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
