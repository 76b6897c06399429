#include "editor/subtitles/subtitle_time.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>

namespace {

struct Field {
    uint32_t value = 0;
    size_t begin = 0; // first character of the number (sign included)
    size_t end = 0;   // one past its last digit
};

// Reads one "%u" field at pos: leading white space, an optional sign, at
// least one digit. Negative numbers and numbers above 2^32 - 1 read as
// 0xFFFFFFFF, which every caller treats as out of range.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool readField(std::string_view text, size_t &pos, Field &field)
{
    // A digit is never white space: most fields need no look-up.
    while (pos < text.size() && !isDigit(text[pos]) && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    field.begin = pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t digits = pos;
    uint64_t value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (value <= UINT32_MAX)
            value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        ++pos;
    }
    if (pos == digits)
        return false;
    field.end = pos;
    if (value > UINT32_MAX || (negative && value != 0))
        field.value = UINT32_MAX;
    else
        field.value = static_cast<uint32_t>(value);
    return true;
}

// Reads four fields separated by the three given characters.
bool readFour(std::string_view text, const char separators[3], Field fields[4])
{
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (!readField(text, pos, fields[i]))
            return false;
        if (i < 3) {
            if (pos >= text.size() || text[pos] != separators[i])
                return false;
            ++pos;
        }
    }
    return true;
}

int64_t saturatingMul(int64_t a, int64_t b)
{
    int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
    return result;
}

// A field as DLPTimeToTicks counts it: 2^31 and above (negatives included)
// count as 0.
int64_t tickField(uint32_t value)
{
    return value >= 0x80000000u ? 0 : static_cast<int64_t>(value);
}

int ticksOfFields(int64_t hours, int64_t minutes, int64_t seconds, int64_t ticks)
{
    return clampTicks(ticks + seconds * TicksPerSecond + (hours * 3600 + minutes * 60) * TicksPerSecond);
}

} // namespace

int clampTicks(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int addTicks(int a, int64_t b)
{
    int64_t result = 0;
    if (__builtin_add_overflow(static_cast<int64_t>(a), b, &result))
        return b < 0 ? INT_MIN : INT_MAX;
    return clampTicks(result);
}

bool readsAsFourNumbers(std::string_view text, char a, char b, char c)
{
    const char separators[3] = {a, b, c};
    Field fields[4];
    return readFour(text, separators, fields);
}

int DLPTimeToTicks(const char *text)
{
    return text ? tickTimeToTicks(text) : 0;
}

int tickTimeToTicks(std::string_view text)
{
    const char separators[3] = {':', ':', ':'};
    Field f[4];
    if (!readFour(text, separators, f))
        return 0;
    return ticksOfFields(tickField(f[0].value), tickField(f[1].value), tickField(f[2].value), tickField(f[3].value));
}

int editTimeToTicks(std::string_view text, int numerator, int denominator)
{
    const char separators[3] = {':', ':', ':'};
    Field f[4];
    if (numerator == 0 || !readFour(text, separators, f))
        return tickTimeToTicks(text);
    // The rewritten last field reads back as itself when it is in 0 .. 2^31 - 1;
    // a negative or larger one is printed as a value that counts as 0.
    const int64_t scaled = saturatingMul(saturatingMul(TicksPerSecond, f[3].value), denominator);
    const int64_t ticks = (scaled == INT64_MIN && numerator == -1) ? INT64_MAX : scaled / numerator;
    const int64_t last = ticks >= 0 && ticks < 0x80000000LL ? ticks : 0;
    return ticksOfFields(tickField(f[0].value), tickField(f[1].value), tickField(f[2].value), last);
}

int milliTimeToTicks(std::string_view text)
{
    static const char dotted[3] = {'.', '.', '.'};
    static const char mixed[3] = {':', ':', '.'};
    Field f[4];
    if (!readFour(text, dotted, f) && !readFour(text, mixed, f))
        return tickTimeToTicks(text);
    // The rewritten fields are printed as unsigned numbers and read back unchanged.
    return ticksOfFields(tickField(f[0].value), tickField(f[1].value), tickField(f[2].value), f[3].value / 4);
}

std::string fromEditToTicks(const std::string &text, int numerator, int denominator)
{
    const char separators[3] = {':', ':', ':'};
    Field f[4];
    if (numerator == 0 || !readFour(text, separators, f))
        return text;
    const int64_t scaled = saturatingMul(saturatingMul(TicksPerSecond, f[3].value), denominator);
    const int64_t ticks = (scaled == INT64_MIN && numerator == -1) ? INT64_MAX : scaled / numerator;
    char printed[32];
    std::snprintf(printed, sizeof printed, "%03lld", static_cast<long long>(ticks));
    std::string result(text);
    result.replace(f[3].begin, f[3].end - f[3].begin, printed);
    return result;
}

std::string fromMilliToTicks(const std::string &text)
{
    static const char dotted[3] = {'.', '.', '.'};
    static const char mixed[3] = {':', ':', '.'};
    Field f[4];
    if (!readFour(text, dotted, f) && !readFour(text, mixed, f))
        return text;
    // "%u:%u:%u:%03u" without the cost of printf.
    char printed[64];
    char *end = printed + sizeof printed;
    char *at = printed;
    for (int i = 0; i < 3; ++i) {
        at = std::to_chars(at, end, f[i].value).ptr;
        *at++ = ':';
    }
    const uint32_t ticks = f[3].value / 4;
    if (ticks < 100)
        *at++ = '0';
    if (ticks < 10)
        *at++ = '0';
    at = std::to_chars(at, end, ticks).ptr;
    return std::string(printed, at);
}
