// Subtitle loading: the timed-text loader on Interop files of 1k to 100k
// spots, plain and overlapping, and on files whose one text element carries
// one huge attribute or a million attributes, against a bare Expat parse of
// the same bytes, with the loader's peak heap; and the overlap rules on a
// chain of overlapping spots.
#include "editor/subtitles/reel_parser.h"
#include "editor/timed_text.h"
#include "thread_timing.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <malloc.h>

// Heap accounting for the peak-memory figure: malloc and free of the whole
// program pass through here while a HeapPeak is alive.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void countAdd(void *p)
{
    if (!p || !g_counting.load(std::memory_order_relaxed))
        return;
    const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
    long long seen = g_peak.load(std::memory_order_relaxed);
    while (now > seen && !g_peak.compare_exchange_weak(seen, now)) {}
}

void countRemove(void *p)
{
    if (p && g_counting.load(std::memory_order_relaxed))
        g_live -= static_cast<long long>(malloc_usable_size(p));
}

// Peak of the heap bytes allocated (less those freed) since construction.
class HeapPeak
{
public:
    HeapPeak()
    {
        g_live = 0;
        g_peak = 0;
        g_counting = true;
    }
    ~HeapPeak() { g_counting = false; }
    size_t peak() const { return static_cast<size_t>(std::max(0LL, g_peak.load())); }
};
} // namespace

extern "C" void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    countAdd(p);
    return p;
}

extern "C" void *calloc(size_t n, size_t size)
{
    void *p = __libc_calloc(n, size);
    countAdd(p);
    return p;
}

extern "C" void *realloc(void *old, size_t size)
{
    countRemove(old);
    void *p = __libc_realloc(old, size);
    countAdd(p);
    if (!p && size)
        countAdd(old); // the old block stays
    return p;
}

extern "C" void free(void *p)
{
    countRemove(p);
    __libc_free(p);
}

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
    const double start = threadSeconds();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    return threadSeconds() - start;
}

// A reel of one spot whose first text carries, besides its placement, one
// attribute of `mebibytes` MiB or `attributes` attributes of its own.
std::string oneItemDocument(int mebibytes, int attributes)
{
    std::string item = " Note=\"" + std::string(size_t(mebibytes) << 20, 'n') + "\"";
    for (int i = 0; i < attributes; ++i)
        item += " a" + std::to_string(i) + "=\"1\"";
    const std::string spot = interopDocument(1, 500, 400);
    const std::string anchor = "<Text VAlign=\"bottom\" VPosition=\"10\"";
    const size_t at = spot.find(anchor) + anchor.size();
    return spot.substr(0, at) + item + spot.substr(at);
}

// The timed-text loader on `bytes`, written to a file, against a bare Expat
// parse of the same bytes, alternating. Reports the time ratio and the
// loader's peak heap over the file size; returns the loader's seconds.
double loadAgainstExpat(benchmark::State &state, const std::string &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/reel.xml";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    double loader = 0;
    double expat = 0;
    size_t peak = 0;
    bool loaded = true;
    for (auto _ : state) {
        const double start = threadSeconds();
        HeapPeak heap;
        {
            s_timed_text_struct entry;
            entry.file = path;
            QString error;
            loaded = entry.load(&error) && loaded;
        }
        peak = std::max(peak, heap.peak());
        loader += threadSeconds() - start;
        expat += bareExpatSeconds(bytes);
    }
    if (!loaded)
        state.SkipWithError("the loader refused the file");
    state.counters["ratio_to_bare_expat"] = loader / expat;
    state.counters["peak_over_file"] = double(peak) / double(bytes.size());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    return loader;
}

// The timed-text loader on a file of range(0) spots, range(1) = 1 for a chain
// of overlapping spots (each overlaps the one before by 50 ticks), with the
// loader's time per spot.
void BM_LoadInterop(benchmark::State &state)
{
    const int spots = static_cast<int>(state.range(0));
    const bool overlapping = state.range(1) != 0;
    const std::string bytes = overlapping ? interopDocument(spots, 100, 150) : interopDocument(spots, 500, 400);
    const double loader = loadAgainstExpat(state, bytes);
    state.counters["us_per_spot"] = loader * 1e6 / double(state.iterations()) / spots;
}
BENCHMARK(BM_LoadInterop)
    ->ArgsProduct({{1000, 10000, 100000}, {0}})
    // A chain of 100k overlapping spots passes the reel's element cap
    // (XMLReelParser::MaxElements) and is refused: 50k is the largest here.
    ->ArgsProduct({{1000, 10000, 50000}, {1}})
    ->ArgNames({"spots", "overlap"})
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

// One huge item: a text element with one attribute of range(0) MiB and
// range(1) thousand attributes of its own. Reading stays linear when the
// ratio stays flat as the item grows.
void BM_LoadOneItem(benchmark::State &state)
{
    loadAgainstExpat(state, oneItemDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)) * 1000));
}
BENCHMARK(BM_LoadOneItem)
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({0, 250})
    ->Args({0, 1000})
    ->ArgNames({"attribute_mib", "kilo_attributes"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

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
