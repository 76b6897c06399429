// Replays a fuzz target's seed corpus: every regular file under the folders
// given on the command line is fed to LLVMFuzzerTestOneInput once, then an
// empty input. A replay that replays nothing fails, naming why: no folder
// given, a folder that is missing or cannot be walked, a file that cannot
// be read, or folders that hold no file at all.
// Like every test program, a replay runs in a user's environment
// (user_environment.h); the target takes its locale from there as it starts
// (LLVMFuzzerInitialize, which libFuzzer calls too). The inputs take turns
// between two clocks, Tokyo's and one with daylight saving, so that a date
// read in the machine's own zone trips a target whatever zone the machine
// is in, and the seeds are still replayed once each.
#include "scoped_time_zone.h"
#include "user_environment.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

const char *const kClocks[] = {userenv::kEastOfUtc, userenv::kDaylightSaving};

// Feeds inputs to the target in the two clocks in turn.
class ClockTurns
{
public:
    void replay(const uint8_t *data, size_t size)
    {
        const size_t turn = count() % 2;
        const ScopedTimeZone clock(kClocks[turn]);
        LLVMFuzzerTestOneInput(data, size);
        ++m_counts[turn];
    }
    size_t count() const { return m_counts[0] + m_counts[1]; }
    size_t count(size_t turn) const { return m_counts[turn]; }

private:
    size_t m_counts[2] = {0, 0};
};

int failure(const char *what, const fs::path &path, const std::error_code &error = {})
{
    std::fprintf(stderr, "replay: %s: %s%s%s\n", what, path.c_str(), error ? ": " : "",
                 error ? error.message().c_str() : "");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder...\n", argv[0]);
        return 2;
    }
    enterUserEnvironment();
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    ClockTurns clocks;
    for (int i = 1; i < argc; ++i) {
        const fs::path folder = argv[i];
        std::error_code error;
        if (!fs::is_directory(folder, error))
            return failure("no corpus folder", folder, error);
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code type;
            if (!entry->is_regular_file(type)) {
                if (type)
                    return failure("cannot read", entry->path(), type);
                continue;
            }
            std::ifstream in(entry->path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.is_open() || in.bad())
                return failure("cannot read", entry->path());
            clocks.replay(bytes.data(), bytes.size());
        }
        if (error)
            return failure("cannot walk", folder, error);
    }
    if (clocks.count() == 0)
        return failure("no input in the corpus", argv[1]);
    // An empty input is always part of the replay.
    clocks.replay(nullptr, 0);
    std::printf("replayed %zu inputs: %zu in %s's clock, %zu in %s's\n", clocks.count(), clocks.count(0), kClocks[0],
                clocks.count(1), kClocks[1]);
    return 0;
}
