// zovadu: numbers and letter case as the C locale has them, whatever locale
// the process runs in (C++ only; the program uses it too, for its frame-rate
// texts and the timed-text reader's numbers). A program's user may run it under
// a comma-decimal locale, where printf writes "24,00" and strtod stops at
// "10.5"'s point, or a Turkish one, where tolower('I') is not 'i': numbers
// that files, documents and tables hold, and names compared without regard
// to case, must not follow it.
#pragma once

#include <cstddef>

namespace zovadu {

// ASCII letter case folding: 'A'..'Z' become 'a'..'z', every other byte
// stays.
inline int asciiLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// strcasecmp(a, b) == 0 of the C locale: equal but for the case of ASCII
// letters.
bool asciiEqualIgnoringCase(const char *a, const char *b);
// The same for `text` starting with `prefix`.
bool asciiStartsIgnoringCase(const char *text, const char *prefix);

// strtod and strtol of the C locale: '.' is the decimal point.
double cStrtod(const char *text, char **end);
long cStrtol(const char *text, char **end, int base);

// snprintf of the C locale: "%f" and its kin write '.'.
int cSnprintf(char *buffer, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

} // namespace zovadu
