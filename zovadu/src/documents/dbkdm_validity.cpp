// KDM validity texts: the strict reading of an ISO 8601 instant that the
// setters and the writer share, written in the 25-character form that the
// key blocks carry.
#include "dbkdm_internal.h"

#include <zovadu/dci_date.h>

#include <cctype>
#include <cstring>

namespace {

constexpr size_t kDateTimeLength = 19; // YYYY-MM-DDThh:mm:ss
constexpr size_t kFractionLength = 4;  // .fff
constexpr size_t kOffsetLength = 6;    // +hh:mm
constexpr int kMaxOffsetHours = 23;
constexpr int kMaxOffsetMinutes = 59;

bool digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool twoDigits(const char *p, int max)
{
    return digit(p[0]) && digit(p[1]) && (p[0] - '0') * 10 + (p[1] - '0') <= max;
}

// True when the text has exactly the shape of an instant; the field ranges
// are the date reader's to judge.
bool wellFormed(const char *text)
{
    static const char kShape[] = "dddd-dd-ddTdd:dd:dd"; // 'd': a decimal digit
    for (size_t i = 0; i < kDateTimeLength; ++i) {
        if (text[i] == '\0' || (kShape[i] == 'd' ? !digit(text[i]) : text[i] != kShape[i]))
            return false;
    }
    const char *rest = text + kDateTimeLength;
    if (*rest == '.') {
        if (!digit(rest[1]) || !digit(rest[2]) || !digit(rest[3]))
            return false;
        rest += kFractionLength;
    }
    if (*rest == '\0' || std::strcmp(rest, "Z") == 0)
        return true;
    return std::strlen(rest) == kOffsetLength && (rest[0] == '+' || rest[0] == '-')
           && twoDigits(rest + 1, kMaxOffsetHours) && rest[3] == ':' && twoDigits(rest + 4, kMaxOffsetMinutes);
}

} // namespace

namespace zovadu {

bool normalisedInstant(const char *text, char out[DCI_DATE_BUFFER_SIZE], int64_t &time)
{
    if (text == nullptr || !wellFormed(text))
        return false;
    char normal[DCI_DATE_BUFFER_SIZE];
    dci_date fields;
    if (dci_date_normalize(text, normal) != 0 || dci_date_parse(normal, &fields) != 0)
        return false;
    const int64_t instant = dci_date_to_time64(normal);
    if (instant < 0)
        return false;
    // Written back from its instant, a real date gives the same text; day 30
    // of February or a local time that a clock change skips does not.
    char again[DCI_DATE_BUFFER_SIZE];
    if (dci_date_format64(instant, again, fields.offset) == nullptr || std::strcmp(again, normal) != 0)
        return false;
    std::memcpy(out, normal, sizeof normal);
    time = instant;
    return true;
}

} // namespace zovadu
