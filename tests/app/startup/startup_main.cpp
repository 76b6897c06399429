// Entry point of the start-up tests: a private home and the program's own
// application object (which the in-process tests look at).
#include "app/myapp.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (lumoraListingTests())
        return RUN_ALL_TESTS();

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumora-test-home-XXXXXX"));
    if (!lumoraPrepareTestProcess(home))
        return 2;
    myApp app(QStringLiteral("LumoraEditorTests/startup"), argc, argv);
    return RUN_ALL_TESTS();
}
