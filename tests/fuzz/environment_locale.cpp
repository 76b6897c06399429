// Every fuzz target reads in the locale its environment names, as the
// program does (its application object takes that locale as it starts):
// fuzzed under LANG=de_DE.UTF-8 the C library reads and writes numbers with
// a decimal comma, under tr_TR.UTF-8 it folds 'i' and 'I' as Turkish does.
// The replays under CTest run in the user's environment of the test
// programs (replay_main.cpp).
#include <clocale>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (std::setlocale(LC_ALL, "") == nullptr) {
        const char *lang = std::getenv("LANG");
        std::fprintf(stderr,
                     "fuzz target: a locale the environment names (LANG=%s, or LC_ALL or an LC_ variable) is not on "
                     "this machine (locale -a lists those that are); reading in the C locale\n",
                     lang ? lang : "");
    }
    return 0;
}
