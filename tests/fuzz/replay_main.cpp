// Replays a fuzz target's seed corpus: every regular file under the folders
// given on the command line is fed to LLVMFuzzerTestOneInput once, then an
// empty input. A replay that replays nothing fails, naming why: no folder
// given, a folder that is missing or cannot be walked, a file that cannot
// be read, or folders that hold no file at all.
// Like every test program, a replay runs in a user's environment
// (user_environment.h); the target takes its locale from there as it starts
// (LLVMFuzzerInitialize, which libFuzzer calls too).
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
    size_t count = 0;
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
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++count;
        }
        if (error)
            return failure("cannot walk", folder, error);
    }
    if (count == 0)
        return failure("no input in the corpus", argv[1]);
    // An empty input is always part of the replay.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %zu inputs\n", count + 1);
    return 0;
}
