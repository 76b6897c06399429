// Serial numbers that ETM and KDM documents give: decimal texts read as
// values or compared in full, and the certificates they name.
#include "dbetm_serial.h"

#include <zovadu/dbetm.h>
#include "dbetm_internal.h"
#include <zovadu/dci_xml_read.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A decimal integer: whether a sign was written, its sign and its digits
// without leading zeros.
struct Decimal {
    bool signWritten = false;
    bool negative = false;
    const char *digits = nullptr;
    size_t length = 0;
};

// Reads a decimal integer text, blanks around it allowed; false when the
// text is no such number.
bool parseDecimal(const char *text, Decimal &out)
{
    if (text == nullptr)
        return false;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    const bool signWritten = *text == '-' || *text == '+';
    if (signWritten)
        ++text;
    const char *start = text;
    while (std::isdigit(static_cast<unsigned char>(*text)))
        ++text;
    const char *end = text;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (start == end || *text != '\0')
        return false;
    while (end - start > 1 && *start == '0')
        ++start;
    out.signWritten = signWritten;
    out.digits = start;
    out.length = static_cast<size_t>(end - start);
    out.negative = negative && !(out.length == 1 && *start == '0');
    return true;
}

// True when both texts are decimal integers of the same value.
bool sameDecimal(const char *a, const char *b)
{
    Decimal x;
    Decimal y;
    return parseDecimal(a, x) && parseDecimal(b, y) && x.negative == y.negative && x.length == y.length
           && std::memcmp(x.digits, y.digits, x.length) == 0;
}

} // namespace

namespace zovadu {

uint64_t leadingDecimal(const char *&text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    uint64_t value = 0;
    const char *start = text;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return DBCERT_SERIAL_UNKNOWN;
        value = value * 10 + digit;
    }
    return text == start ? DBCERT_SERIAL_UNKNOWN : value;
}

uint64_t decimalSerial(const char *text)
{
    Decimal number;
    if (!parseDecimal(text, number) || number.signWritten)
        return DBCERT_SERIAL_UNKNOWN;
    const char *digits = number.digits;
    return leadingDecimal(digits);
}

bool serialNames(uint64_t serial, const char *text, const dbcert *cert)
{
    if (cert == nullptr)
        return false;
    if (serial != DBCERT_SERIAL_UNKNOWN)
        return cert->serial == serial;
    char *own = dbcert_serial_text(cert);
    const bool same = sameDecimal(text, own);
    std::free(own);
    return same;
}

bool sameSerialText(const char *text, uint64_t other, const char *otherText)
{
    char number[DBETM_NUMBER_BUFFER];
    if (otherText == nullptr && other != DBCERT_SERIAL_UNKNOWN) {
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(other));
        otherText = number;
    }
    return sameDecimal(text, otherText);
}

dbcert *findNamed(IssuerSearch &issuer, uint64_t serial, const char *serialText, const dbcert *start, const dbcert *end)
{
    for (dbcert *node = issuer.next(serial, start, end); node != nullptr; node = issuer.next(serial, node, end)) {
        if (serialNames(serial, serialText, node))
            return node;
    }
    return nullptr;
}

char *serialTextOf(const dci_xml_node *element)
{
    return trimmedText(dci_xml_get_text(element));
}

} // namespace zovadu
