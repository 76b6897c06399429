// The environment of a user, rather than the C locale and UTC of a build
// machine, in which the tests run the library, the window and the real
// program: numbers and dates of a comma-decimal locale, the letter case of a
// Turkish one (where 'i' and 'I' are not each other's case), the clock nine
// hours east of UTC. Messages stay in English. The locales are built for the
// tests into the build folder (tests/support/CMakeLists.txt).
#pragma once

#include <clocale>
#include <string>

namespace userenv {

const char *const kCommaDecimal = "de_DE.UTF-8";
const char *const kTurkish = "tr_TR.UTF-8";
// A locale whose digits are not ASCII (Persian).
const char *const kOtherDigits = "fa_IR.UTF-8";
const char *const kEastOfUtc = "Asia/Tokyo";
const int kEastOfUtcSeconds = 9 * 3600;
// A clock that skips an hour each spring and goes over one twice each
// autumn, for the runs that take turns between the two (the fuzz replays).
const char *const kDaylightSaving = "America/Los_Angeles";

} // namespace userenv

// Puts this process in the user's environment: the locale categories and
// the time zone above, LANG=C.UTF-8 for the other categories (the locale
// variables of the developer's own are removed), and the folder of the
// built locales (LOCPATH), which the programs it starts inherit. Call before
// any QApplication exists (it sets the C library's locale from the
// environment).
void enterUserEnvironment();

// The folder of the locales built for the tests.
const char *testLocalesFolder();

// One category of this process's C-library locale set for a scope; active()
// tells whether the locale was there to be set.
class ScopedLocale
{
public:
    ScopedLocale(int category, const char *name) : m_category(category)
    {
        const char *old = std::setlocale(category, nullptr);
        m_old = old ? old : "C";
        m_active = std::setlocale(category, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(m_category, m_old.c_str()); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

    bool active() const { return m_active; }

private:
    int m_category;
    std::string m_old;
    bool m_active = false;
};

// A ScopedLocale that fails the test when the locale is not there.
#define SET_LOCALE(variable, category, name)                                                                           \
    ScopedLocale variable(category, name);                                                                             \
    ASSERT_TRUE(variable.active()) << "the locale " << (name) << " is not in " << testLocalesFolder()                  \
                                   << " (it is built from the package locales, which scripts/install-deps installs)"
