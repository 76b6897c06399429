#include <zovadu/cxx/c_locale.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

namespace zovadu {

namespace {

// The C locale as an object of its own, made once.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// This thread works in the C locale while the object lives. Should the
// locale object be missing (no memory at the first use), the thread's
// locale stays as it is.
class InCLocale
{
public:
    InCLocale() : m_previous(cLocale() != static_cast<locale_t>(0) ? uselocale(cLocale()) : static_cast<locale_t>(0)) {}
    ~InCLocale()
    {
        if (m_previous != static_cast<locale_t>(0))
            uselocale(m_previous);
    }
    InCLocale(const InCLocale &) = delete;
    InCLocale &operator=(const InCLocale &) = delete;

private:
    locale_t m_previous;
};

} // namespace

bool asciiEqualIgnoringCase(const char *a, const char *b)
{
    for (; *a != '\0' && asciiLower(static_cast<unsigned char>(*a)) == asciiLower(static_cast<unsigned char>(*b));
         ++a, ++b) {}
    return asciiLower(static_cast<unsigned char>(*a)) == asciiLower(static_cast<unsigned char>(*b));
}

bool asciiStartsIgnoringCase(const char *text, const char *prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (asciiLower(static_cast<unsigned char>(*text)) != asciiLower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

double cStrtod(const char *text, char **end)
{
    const InCLocale c;
    return std::strtod(text, end);
}

long cStrtol(const char *text, char **end, int base)
{
    const InCLocale c;
    return std::strtol(text, end, base);
}

int cSnprintf(char *buffer, size_t size, const char *format, ...)
{
    const InCLocale c;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

} // namespace zovadu
