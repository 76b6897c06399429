// Every test program runs in the user's environment of user_environment.h:
// the C library and Qt write numbers with a comma, 'i' is no lower-case 'I',
// and the clock is east of UTC. Without the built locales the suite would
// pass in the C locale and see nothing of this.
#include "user_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QProcess>

#include <cctype>
#include <cstdio>

TEST(UserEnvironment, TheTestsRunInAUsersLocaleAndTimeZone)
{
    char number[16];
    std::snprintf(number, sizeof number, "%.2f", 24.0);
    EXPECT_STREQ(number, "24,00") << "the C library writes numbers in the locale "
                                  << std::setlocale(LC_NUMERIC, nullptr) << "; the test locales are in "
                                  << testLocalesFolder()
                                  << " (built from the package locales, which scripts/install-deps installs);"
                                  << " a locale variable that names any other locale keeps every category in C";
    EXPECT_NE(std::toupper('i'), 'I') << "letter case follows " << std::setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(QLocale::system().decimalPoint(), QLatin1Char(','));
    EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), userenv::kEastOfUtcSeconds);

    // The locale of other digits is there for the tests that run the
    // program in it.
    SET_LOCALE(otherDigits, LC_ALL, userenv::kOtherDigits);
}

// A developer's own locale variables, here a LANG and one category of
// locales not built for the tests, leave the test programs in the user's
// environment all the same (the C library would take no category at all).
TEST(UserEnvironment, HoldsUnderTheDevelopersOwnLocaleVariables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LC_PAPER"), QStringLiteral("en_GB.UTF-8"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UserEnvironment.TheTestsRunInAUsersLocaleAndTimeZone")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the test program did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
