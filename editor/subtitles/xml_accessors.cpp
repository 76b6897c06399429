// Attribute accessors and string helpers of the XML parser.
#include "editor/subtitles/xml_parser.h"

#include <zovadu/cxx/c_locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The lookup is a linear scan with a case-insensitive name match, and the first match wins. Every
// GetAttr accessor below goes through it and gets null when the attribute is absent.
const XMLProperty *findAttribute(const XMLNode &node, std::string_view name)
{
    for (const XMLProperty &attribute : node.attributes) {
        if (equalsIgnoringCase(attribute.name, name))
            return &attribute;
    }
    return nullptr;
}

// True when the key reads "name.value", letters in any case. Most keys
// differ in their first letters: no key is measured.
bool keyReads(const char *key, std::string_view name, std::string_view value)
{
    // The lambda advances key through its reference capture, so the later checks continue from
    // where the name ended. Reaching the end of key early is a mismatch.
    const auto follows = [&key](std::string_view part) {
        for (const char c : part) {
            if (*key == '\0' || zovadu::asciiLower(*key) != zovadu::asciiLower(c))
                return false;
            ++key;
        }
        return true;
    };
    // For example, the key "Position.after" matches name "position" with value "AFTER". With value
    // "aft" it fails, because the key is not used up.
    if (!follows(name) || *key != '.')
        return false;
    ++key;
    return follows(value) && *key == '\0';
}

double toDouble(const std::string &text)
{
    return zovadu::cStrtod(text.c_str(), nullptr);
}

} // namespace

// strtoll gives 0 for text that does not start with a number and saturates at the long long range.
// The result is then clamped to int, so "3000000000" gives INT_MAX.
int toIntClamped(const std::string &text)
{
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The pointer is into the node's attribute list, so it lives only as long as that node.
const std::string *GetAttrValue(const XMLNode &node, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? &attribute->value : nullptr;
}

// out is left untouched when the attribute is absent.
bool GetAttrString(const XMLNode &node, std::string &out, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    out = attribute->value;
    return true;
}

std::string GetAttrStringOr(const XMLNode &node, std::string_view name, const char *defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (attribute)
        return attribute->value;
    // A null default gives an empty string.
    return defaultValue ? defaultValue : "";
}

// A present but non-numeric value gives 0, and the function still returns true.
bool GetAttrInt(const XMLNode &node, int &out, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    out = toIntClamped(attribute->value);
    return true;
}

int GetAttrIntOr(const XMLNode &node, std::string_view name, int defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? toIntClamped(attribute->value) : defaultValue;
}

bool GetAttrIntBase(const XMLNode &node, uint32_t &out, std::string_view name, int base)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    // Base 0 lets strtoull pick the base from a prefix such as 0x; any other base outside 2 .. 36
    // falls back to 10.
    if (base != 0 && (base < 2 || base > 36))
        base = 10;
    // strtoull negates a leading minus, so "-1" becomes ULLONG_MAX and is stored as UINT32_MAX.
    const unsigned long long value = std::strtoull(attribute->value.c_str(), nullptr, base);
    out = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
    return true;
}

bool GetAttrDoubleClamped(const XMLNode &node, double &out, std::string_view name, double minimum, double maximum)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    double value = toDouble(attribute->value);
    // Clamping applies only when minimum < maximum. Equal bounds, such as the 0, 0 the reel parser
    // passes, keep the value as read.
    if (minimum < maximum) {
        if (value < minimum)
            value = minimum;
        if (value > maximum)
            value = maximum;
    }
    out = value;
    return true;
}

double GetAttrDoubleOr(const XMLNode &node, std::string_view name, double defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? toDouble(attribute->value) : defaultValue;
}

// A value matching neither word, or a null word, leaves out unchanged, yet the function returns
// true because the attribute exists.
bool GetAttrBool(const XMLNode &node, bool &out, std::string_view name, const char *falseWord, const char *trueWord)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    const std::string &value = attribute->value;
    if (falseWord && equalsIgnoringCase(value, falseWord))
        out = false;
    else if (trueWord && equalsIgnoringCase(value, trueWord))
        out = true;
    return true;
}

bool GetAttrEnum(const XMLNode &node, int &out, std::string_view name, const AttrEnumEntry *table)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    // The table ends at a row with a null key, and a null table has no rows. The first matching
    // row wins, and no match leaves out unchanged.
    for (const AttrEnumEntry *row = table; row && row->key; ++row) {
        if (keyReads(row->key, name, attribute->value)) {
            out = row->value;
            break;
        }
    }
    return true;
}

std::string GetText(const XMLNode &node)
{
    return node.text;
}

void GetTextString(const XMLNode &node, std::string &out)
{
    out = node.text;
}

void GetTextInt(const XMLNode &node, unsigned int &out)
{
    // A negative number converts to a large unsigned value; for example, -1 becomes UINT_MAX.
    out = static_cast<unsigned int>(toIntClamped(node.text));
}

int TextToInt(const XMLNode &node)
{
    return toIntClamped(node.text);
}

// ---- string helpers ----

std::string trim(const std::string &text)
{
    static const char *const blanks = " \t\r\n";
    // Only space, tab, CR and LF are trimmed, and an all-blank text gives an empty string.
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string trim_eol(const std::string &text)
{
    // Only trailing CR and LF go; "\nab\r\n" gives "\nab".
    const size_t last = text.find_last_not_of("\r\n");
    if (last == std::string::npos)
        return std::string();
    return text.substr(0, last + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Only ASCII letters are folded; the sizes must match exactly.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (zovadu::asciiLower(a[i]) != zovadu::asciiLower(b[i]))
            return false;
    return true;
}

std::string toLower(const std::string &text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(zovadu::asciiLower(c));
    return lower;
}

bool endswith(const std::string &text, const std::string &suffix)
{
    if (suffix.size() > text.size())
        return false;
    // The suffix is compared without regard to case.
    return equalsIgnoringCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

bool contains(const std::string &text, const std::string &part)
{
    if (part.size() > text.size())
        return false;
    // The scan tries every start position. An empty part matches at position 0, even in an empty
    // text.
    for (size_t start = 0; start + part.size() <= text.size(); ++start)
        if (equalsIgnoringCase(std::string_view(text).substr(start, part.size()), part))
            return true;
    return false;
}
