#include "test_env.h"
#include "runtime_folder.h"
#include "user_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

namespace {

// Qt's platform plugin keeps a few allocations of its own to the end of the
// process (the screens it adds as the application object is made), which
// the leak checker lists on every exit and then suppresses by name, reading
// its own debug information to do so: a quarter of a short test's time. A
// plain QApplication is made with the checker looking away, so its one-time
// allocations are none of a test's leaks and the exit check has nothing to
// name. A program's own application object (makeApp) is watched as always:
// its constructor is our code.
QApplication *makeApplication(LumoraMakeApplication makeApp, int &argc, char **argv)
{
    if (makeApp)
        return makeApp(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler qtsOwn;
#endif
    return new QApplication(argc, argv);
}

} // namespace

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
    std::unique_ptr<QApplication> app(makeApplication(makeApp, argc, argv));
    return RUN_ALL_TESTS();
}
