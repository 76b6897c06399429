// Entry point of every test program: a private home folder, a headless
// QApplication and modal boxes answered automatically.
#include "test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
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
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
