// Every test program runs in the user's environment of user_environment.h:
// the C library and Qt write numbers with a comma, 'i' is no lower-case 'I',
// and the clock is east of UTC. Without the built locales the suite would
// pass in the C locale and see nothing of this.
#include "user_environment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <cctype>
#include <cstdio>

TEST(UserEnvironment, TheTestsRunInAUsersLocaleAndTimeZone)
{
    char number[16];
    std::snprintf(number, sizeof number, "%.2f", 24.0);
    EXPECT_STREQ(number, "24,00") << "the C library writes numbers in the locale "
                                  << std::setlocale(LC_NUMERIC, nullptr) << "; the test locales are in "
                                  << testLocalesFolder()
                                  << " (built from the package locales, which scripts/install-deps installs)";
    EXPECT_NE(std::toupper('i'), 'I') << "letter case follows " << std::setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(QLocale::system().decimalPoint(), QLatin1Char(','));
    EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), userenv::kEastOfUtcSeconds);

    // The locale of other digits is there for the tests that run the
    // program in it.
    SET_LOCALE(otherDigits, LC_ALL, userenv::kOtherDigits);
}
