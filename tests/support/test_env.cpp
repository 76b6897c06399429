#include "test_env.h"
#include "user_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

bool lumoraPrepareTestProcess(QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    const QByteArray homePath = QFile::encodeName(home.path());
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (homePath + "/run").constData(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LUMORA_DIALOGS", "auto", 1);
    enterUserEnvironment();
    return true;
}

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

bool lumoraListingTests()
{
    return ::testing::GTEST_FLAG(list_tests);
}

int lumoraRunTests(int argc, char **argv, LumoraMakeApplication makeApp)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (lumoraListingTests())
        return RUN_ALL_TESTS();

    // A death test's child (run again from the start) exits without
    // unwinding, so it keeps the private home its parent made and removes.
    std::unique_ptr<QTemporaryDir> home;
    if (::testing::GTEST_FLAG(internal_run_death_test).empty()) {
        home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumora-test-home-XXXXXX"));
        if (!lumoraPrepareTestProcess(*home))
            return 2;
    }
    std::unique_ptr<QApplication> app(makeApp ? makeApp(argc, argv) : new QApplication(argc, argv));
    return RUN_ALL_TESTS();
}
