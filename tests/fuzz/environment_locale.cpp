// Every fuzz target reads in the locale its environment names, as the
// program does (its application object takes that locale as it starts):
// fuzzed under LANG=de_DE.UTF-8 the C library reads and writes numbers with
// a decimal comma, under tr_TR.UTF-8 it folds 'i' and 'I' as Turkish does.
// A locale that is not on the machine stops the target before its first
// input: it would otherwise fuzz in the C locale, not the one asked for.
// The replays under CTest run in the user's environment of the test
// programs (replay_main.cpp).
#include <clocale>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (std::setlocale(LC_ALL, "") == nullptr) {
        const char *lang = std::getenv("LANG");
        const char *all = std::getenv("LC_ALL");
        std::fprintf(stderr,
                     "fuzz target: a locale the environment names (LANG=%s, LC_ALL=%s, or an LC_ variable) is not on "
                     "this machine (locale -a lists those that are); not fuzzing in the C locale instead\n",
                     lang ? lang : "", all ? all : "");
        std::exit(1);
    }
    return 0;
}
