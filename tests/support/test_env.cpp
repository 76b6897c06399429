#include "test_env.h"
#include "runtime_folder.h"
#include "user_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>

bool lumoraPrepareTestProcess(QTemporaryDir &home, const RuntimeFolder &run)
{
    if (!home.isValid() || run.path().isEmpty())
        return false;
    const QByteArray homePath = QFile::encodeName(home.path());
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(run.path()).constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LUMORA_DIALOGS", "auto", 1);
    enterUserEnvironment();
    return true;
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
    std::unique_ptr<RuntimeFolder> run;
    if (::testing::GTEST_FLAG(internal_run_death_test).empty()) {
        home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lumora-test-home-XXXXXX"));
        run = std::make_unique<RuntimeFolder>(home->path());
        if (!lumoraPrepareTestProcess(*home, *run))
            return 2;
    }
    std::unique_ptr<QApplication> app(makeApp ? makeApp(argc, argv) : new QApplication(argc, argv));
    return RUN_ALL_TESTS();
}
