#include "user_environment.h"

#include <cstdlib>
#include <ctime>

const char *testLocalesFolder()
{
    return LUMORA_TEST_LOCALES;
}

void enterUserEnvironment()
{
    setenv("LOCPATH", testLocalesFolder(), 1);
    // No locale variable of the developer's own stays: the C library takes
    // all categories or none, and with LOCPATH it finds only the locales
    // built for the tests (and C.UTF-8), so one LANG=en_US.UTF-8 or
    // LC_PAPER=en_GB.UTF-8 would leave the whole process in the C locale.
    for (const char *name : {"LC_ALL", "LC_COLLATE", "LC_MONETARY", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                             "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANGUAGE"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_MESSAGES", "C.UTF-8", 1);
    setenv("LC_NUMERIC", userenv::kCommaDecimal, 1);
    setenv("LC_TIME", userenv::kCommaDecimal, 1);
    setenv("LC_CTYPE", userenv::kTurkish, 1);
    setenv("TZ", userenv::kEastOfUtc, 1);
    tzset();
}
