// The memory a settings file's reading takes, as a ratio of the file's size,
// for files the size limit takes in the shapes that make the most entries,
// sections, replaced lines or list items: tiny lines of one key, one key
// written again and again, one section that comes back, many sections, many
// keys, keys of one letter in many sections (the most entries a file can
// make), keys and sections whose names Qt's string hash gives one value,
// and one key holding a list of one-letter items, of distinct items, or with
// an "@" item (which makes every item a value of its own). Each file is taken in three
// ways: the bare document (the guarded read, the parse, then the key's
// value), the settings file as the program opens it (the same through
// SettingsFile), and that settings file rewritten with one key changed
// (setValue and sync, which reads the file again under its lock and
// replaces it). Each runs in a child process of its own, whose peak
// resident memory above what it held before is the figure; "peak_ratio" is
// that over the file's size (the file's bytes themselves count as 1).
//
// Then the time a reading takes, against QSettings reading the same file
// (the bare library doing the same work), for files of 1 and 2 MiB in the
// shapes that make the most names (many sections, many keys, keys of one
// letter in many sections) and in names that Qt's string hash gives one
// value, as keys and as sections: the document parsed and one key read,
// against a QSettings object of its own reading every key of the file and
// that one. Names are found in near-linear work, whatever they are, when
// "ratio_to_qsettings" stays flat as the file doubles and is no higher for
// names of one hash than for others.
//
// Then what OK waits for on each settings file it writes: the file opened,
// one key set and synced (which reads the file again before and under its
// lock), for files of 2 MiB in the shapes that make the most names, against
// the bare document reading the same file once ("ratio_to_reading").
#include "app/base/ini_document.h"
#include "app/base/settings_file.h"
#include "thread_timing.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <utility>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Shape {
    kTinyLines,
    kRepeatedKey,
    kRepeatedSection,
    kManySections,
    kManyKeys,
    kShortKeys,
    kCollidingKeys,
    kCollidingSections,
    kList,
    kDistinctList,
    kListWithAt
};

// The key each shape's reading asks for.
const char *keyRead(Shape shape)
{
    return shape == kList || shape == kDistinctList || shape == kListWithAt ? "MainWindow_qsLastSubtitleFile"
                                                                            : "lumora_settings/Core";
}

// A file of about `size` bytes in the given shape.
QByteArray fileText(Shape shape, qint64 size)
{
    QByteArray text = "[lumora_settings]\nCore=4\n";
    text.reserve(int(size));
    if (shape == kList || shape == kDistinctList || shape == kListWithAt)
        text = shape == kListWithAt ? "MainWindow_qsLastSubtitleFile=@a" : "MainWindow_qsLastSubtitleFile=a";
    // Keys of one letter, as many as a section takes.
    static const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int n = 0;
    while (text.size() + 32 < size) {
        switch (shape) {
        case kTinyLines:
            if (n++ == 0)
                text += "[s]\n";
            text += "=\n";
            break;
        case kRepeatedKey: text += "LutType=a value written again\n"; break;
        case kRepeatedSection: text += "[s]\nk=1\n"; break;
        case kManySections: text += "[s" + QByteArray::number(n++, 36) + "]\n"; break;
        case kManyKeys: text += "k" + QByteArray::number(n++, 36) + "=1\n"; break;
        case kShortKeys:
            if (n % letters.size() == 0)
                text += "[" + QByteArray::number(n / letters.size(), 36) + "]\n";
            text += letters.at(n++ % letters.size());
            text += "=\n";
            break;
        case kCollidingKeys:
        case kCollidingSections:
            // "Aa" and "BB" hash alike, and so do all names of 16 such blocks.
            if (shape == kCollidingSections)
                text += "[";
            for (int block = 0; block < 16; ++block)
                text += (n >> block) & 1 ? "BB" : "Aa";
            text += shape == kCollidingSections ? "]\nk=\n" : "=\n";
            ++n;
            break;
        case kList:
        case kListWithAt: text += ",a"; break;
        case kDistinctList: text += "," + QByteArray::number(n++, 36); break;
        }
    }
    return text;
}

// A line of /proc/self/status in KiB.
qint64 statusKiB(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

enum Taken {
    kDocument, // the bare document
    kOpened,   // a SettingsFile
    kRewritten // a SettingsFile, one key set, synced
};

// Takes the settings file at `path` in the way `taken` says, and the value of
// `key`; false when it could not be read or written.
bool take(const QString &path, const char *key, Taken taken)
{
    if (taken == kDocument) {
        QByteArray bytes;
        QString reason;
        if (readSettingsFile(path, bytes, reason) != SettingsRead::Read)
            return false;
        const IniDocument document(bytes);
        benchmark::DoNotOptimize(document.value(QLatin1String(key)).toString());
        return true;
    }
    SettingsFile file(path);
    benchmark::DoNotOptimize(file.value(QLatin1String(key)).toString());
    if (!file.wasRead())
        return false;
    if (taken == kOpened)
        return true;
    file.setValue(QStringLiteral("lumora_settings/Validity"), QStringLiteral("2031-01-01"));
    return file.sync();
}

// The peak resident memory, in bytes, that taking `path` and the value of
// `key` added in a child process; -1 when it could not be measured.
qint64 readingPeak(const QString &path, const char *key, Taken taken)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Memory the parent freed goes back to the system, so that the
        // reading cannot reuse it unseen; the peak starts again from what
        // the process holds now.
        ::malloc_trim(0);
        QFile clear("/proc/self/clear_refs");
        const bool cleared = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const qint64 before = statusKiB("VmRSS:");
        const qint64 grown = cleared && take(path, key, taken) ? (statusKiB("VmHWM:") - before) * 1024 : -1;
        const ssize_t written = ::write(fds[1], &grown, sizeof grown);
        ::_exit(written == sizeof grown ? 0 : 1);
    }
    ::close(fds[1]);
    qint64 grown = -1;
    if (pid < 0 || ::read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return grown;
}

void BM_ReadingMemory(benchmark::State &state, Shape shape, Taken taken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantor.conf"));
    qint64 size = 0;
    {
        // Room is left for the key a rewrite adds.
        const QByteArray text = fileText(shape, kMaxSettingsFileBytes - 64);
        size = text.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != size) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    qint64 peak = -1;
    for (auto _ : state)
        peak = readingPeak(path, keyRead(shape), taken);
    if (peak < 0) {
        state.SkipWithError("cannot measure the reading");
        return;
    }
    state.counters["file_MiB"] = double(size) / (1 << 20);
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    state.counters["peak_ratio"] = double(peak) / double(size);
}

// The document against QSettings, for a file of range(0) MiB in the given
// shape, alternating, in thread CPU time. QSettings keeps what it read of a
// file by its name, so each of its readings has a copy of its own.
void BM_ReadingTime(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    const QByteArray bytes = fileText(shape, (qint64(state.range(0)) << 20) - 64);
    const QString key = QLatin1String(keyRead(shape));
    double document = 0;
    double bare = 0;
    bool read = true;
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("copy%1.ini").arg(++copies));
        QFile file(path);
        read = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && read;
        file.close();
        state.ResumeTiming();
        double start = threadSeconds();
        {
            const IniDocument parsed(bytes);
            read = parsed.value(key).isValid() && read;
        }
        document += threadSeconds() - start;
        start = threadSeconds();
        {
            // QSettings reads a section when a key asks for it: all keys
            // ask for every section, as the document reads them all.
            QSettings settings(path, QSettings::IniFormat);
            benchmark::DoNotOptimize(settings.allKeys());
            read = settings.value(key).isValid() && read;
        }
        bare += threadSeconds() - start;
        QFile::remove(path);
    }
    if (!read)
        state.SkipWithError("the key was not read");
    state.counters["ratio_to_qsettings"] = document / bare;
    state.counters["document_ms"] = document * 1e3 / double(state.iterations());
    state.counters["qsettings_ms"] = bare * 1e3 / double(state.iterations());
}

// A rewrite as OK makes it against one reading of the same file, in thread
// CPU time, each on a copy of its own.
void BM_RewriteTime(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    const QByteArray bytes = fileText(shape, kMaxSettingsFileBytes - 64);
    const QString key = QLatin1String(keyRead(shape));
    constexpr int kCopies = 5;
    for (int copy = 0; copy < kCopies; ++copy) {
        QFile file(dir.filePath(QStringLiteral("copy%1.ini").arg(copy)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    double rewrite = 0;
    double reading = 0;
    bool done = true;
    int copy = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("copy%1.ini").arg(copy++ % kCopies));
        double start = threadSeconds();
        {
            QByteArray read;
            QString reason;
            done = readSettingsFile(path, read, reason) == SettingsRead::Read && done;
            const IniDocument parsed(read);
            done = parsed.value(key).isValid() && done;
        }
        reading += threadSeconds() - start;
        start = threadSeconds();
        {
            SettingsFile file(path);
            done = file.value(key).isValid() && done;
            file.setValue(QStringLiteral("lumora_settings/Validity"), QStringLiteral("2031-01-01"));
            done = file.sync() && done;
        }
        rewrite += threadSeconds() - start;
    }
    if (!done)
        state.SkipWithError("the file was not read or rewritten");
    reportSides(state, "ratio_to_reading", rewrite, "rewrite_ms", reading, "reading_ms");
}

const bool kRegistered = [] {
    const std::pair<Shape, const char *> shapes[] = {
        {kTinyLines, "tiny_lines"},
        {kRepeatedKey, "repeated_key"},
        {kRepeatedSection, "repeated_section"},
        {kManySections, "many_sections"},
        {kManyKeys, "many_keys"},
        {kShortKeys, "short_keys"},
        {kCollidingKeys, "colliding_keys"},
        {kCollidingSections, "colliding_sections"},
        {kList, "list"},
        {kDistinctList, "distinct_list"},
        {kListWithAt, "list_with_at"},
    };
    const std::pair<Taken, const char *> ways[] = {
        {kDocument, "document"}, {kOpened, "opened"}, {kRewritten, "rewritten"}};
    for (const auto &shape : shapes)
        for (const auto &way : ways)
            benchmark::RegisterBenchmark((std::string("BM_ReadingMemory/") + shape.second + "/" + way.second).c_str(),
                                         BM_ReadingMemory, shape.first, way.first)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    const std::pair<Shape, const char *> timed[] = {
        {kManySections, "many_sections"},
        {kManyKeys, "many_keys"},
        {kShortKeys, "short_keys"},
        {kCollidingKeys, "colliding_keys"},
        {kCollidingSections, "colliding_sections"},
    };
    for (const auto &shape : timed)
        benchmark::RegisterBenchmark((std::string("BM_ReadingTime/") + shape.second).c_str(), BM_ReadingTime,
                                     shape.first)
            ->Arg(1)
            ->Arg(2)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    for (const auto &shape : timed)
        benchmark::RegisterBenchmark((std::string("BM_RewriteTime/") + shape.second).c_str(), BM_RewriteTime,
                                     shape.first)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
