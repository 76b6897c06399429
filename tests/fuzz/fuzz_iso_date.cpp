// Feeds arbitrary text to the security library's date and UUID readers.
// A text the date reader takes must give the fields it read back from every
// other date function: the normalised text holds them, the 64-bit instant is
// what the calendar gives for them, and that instant written with the same
// offset is the normalised text again.
#include <zovadu/dci_date.h>
#include <zovadu/dci_uuid.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isLeapYear(long long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(long long year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar; a
// day beyond its month's end counts on into the next months.
long long daysSinceEpoch(long long year, int month, int day)
{
    const long long y = month <= 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The fields of a 25-character date text, read without the library.
bool readWritten(const char *written, dci_date &d, char &sign, int &offsetMinutes)
{
    int consumed = 0;
    int offsetHours = 0;
    if (std::strlen(written) != DCI_DATE_TEXT_LEN
        || std::sscanf(written, "%5d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &d.year, &d.month, &d.day, &d.hour, &d.minute,
                       &d.second, &sign, &offsetHours, &offsetMinutes, &consumed)
               != 9
        || consumed != DCI_DATE_TEXT_LEN)
        return false;
    offsetMinutes += offsetHours * 60;
    return true;
}

void checkDate(const char *text, const dci_date &d)
{
    // The normalised text holds the fields as read and the offset in whole
    // minutes, or is refused for an offset of 100 hours or more (the only
    // field that can be too wide: the year is read from four characters).
    const long long magnitude = d.offset >= 0 ? d.offset : -static_cast<long long>(d.offset);
    char *normal = static_cast<char *>(std::malloc(DCI_DATE_BUFFER_SIZE));
    normal[0] = '\0';
    const bool normalized = dci_date_normalize(text, normal) == 0;
    if (normalized != (magnitude < 100 * 3600) || (!normalized && normal[0] != '\0'))
        std::abort();
    if (normalized) {
        dci_date back;
        char sign = 0;
        int minutes = 0;
        if (!readWritten(normal, back, sign, minutes) || back.year != d.year || back.month != d.month
            || back.day != d.day || back.hour != d.hour || back.minute != d.minute || back.second != d.second
            || sign != (d.offset >= 0 ? '+' : '-') || minutes != magnitude / 60)
            std::abort();
    }

    // The instant: the calendar's count of seconds, -1 before 1970.
    const long long instant =
        daysSinceEpoch(d.year, d.month, d.day) * 86400 + d.hour * 3600LL + d.minute * 60LL + d.second - d.offset;
    const int64_t t64 = dci_date_to_time64(text);
    if (t64 != (instant < 0 ? -1 : instant))
        std::abort();

    // Written again with the same whole-minute offset, an instant of a day
    // its month has is the normalised text.
    char buf[DCI_DATE_BUFFER_SIZE];
    if (t64 >= 0 && d.offset % 60 == 0 && d.day <= daysInMonth(d.year, d.month)) {
        const char *written = dci_date_format64(t64, buf, d.offset);
        if ((written != nullptr) != normalized || (written != nullptr && std::strcmp(written, normal) != 0))
            std::abort();
        const time_t t = dci_date_to_time(text);
        // The platform's clock is taken up to 2037 only.
        if (d.year < 2038 && t != static_cast<time_t>(t64))
            std::abort();
        if (d.year < 2038 && t >= 0) {
            written = dci_date_format(t, buf, d.offset);
            if ((written != nullptr) != normalized || (written != nullptr && std::strcmp(written, normal) != 0))
                std::abort();
        }
    }
    std::free(normal);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that reads past the terminator are caught.
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (text == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(text, data, size);
    text[size] = '\0';

    dci_date d;
    if (dci_date_parse(text, &d) == 0)
        checkDate(text, d);

    unsigned char bytes[16];
    // Diagnostics of broken digit pairs are expected; keep them off the console.
    FILE *saved = stderr;
    static FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull != nullptr)
        stderr = devnull;
    dci_uuid_from_urn(bytes, text);
    stderr = saved;
    if (dci_uuid_parse(bytes, text) != nullptr) {
        char urn[DCI_UUID_URN_SIZE];
        unsigned char back[16];
        dci_uuid_to_urn(urn, bytes);
        if (dci_uuid_from_urn(back, urn) != 16 || std::memcmp(back, bytes, 16) != 0)
            std::abort();
    }
    if (size <= 64) {
        char *copy = static_cast<char *>(std::malloc(DCI_UUID_URN_SIZE > size + 1 ? DCI_UUID_URN_SIZE : size + 1));
        std::memcpy(copy, text, size + 1);
        dci_uuid_normalize_urn(copy);
        std::free(copy);
    }
    std::free(text);
    return 0;
}
