// Distinguished names' texts read into the crypto library's name objects,
// and the older one-line text written of a name.
#include "name_readers.h"

#include <zovadu/cxx/c_locale.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cctype>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zovadu {

namespace {

// The short and long names of the crypto library's objects, in lower case,
// made once: attribute types are matched in any letter case.
const std::unordered_map<std::string, int> &namesInLowerCase()
{
    static const std::unordered_map<std::string, int> names = [] {
        std::unordered_map<std::string, int> map;
        ERR_set_mark();
        const int count = OBJ_new_nid(0);
        for (int nid = 1; nid < count; ++nid) {
            for (const char *name : {OBJ_nid2sn(nid), OBJ_nid2ln(nid)})
                if (name != nullptr)
                    map.emplace(lowerCase(name), nid); // the lowest number keeps a name
        }
        ERR_pop_to_mark();
        return map;
    }();
    return names;
}

// The object of an attribute type: a numeric OID (also after "OID."), or a
// short or long name in any letter case. NULL when unknown.
ASN1_OBJECT *attributeType(std::string type)
{
    if (type.size() > 4 && zovadu::asciiStartsIgnoringCase(type.c_str(), "oid.")
        && std::isdigit(static_cast<unsigned char>(type[4])))
        type.erase(0, 4);
    if (type.empty())
        return nullptr;
    ERR_set_mark();
    ASN1_OBJECT *object = nullptr;
    if (std::isdigit(static_cast<unsigned char>(type[0]))) {
        if (type.find_first_not_of("0123456789.") == std::string::npos)
            object = OBJ_txt2obj(type.c_str(), 1);
    } else {
        int nid = OBJ_txt2nid(type.c_str());
        if (nid == NID_undef) {
            const auto &names = namesInLowerCase();
            const auto found = names.find(lowerCase(type.c_str()));
            nid = found != names.end() ? found->second : NID_undef;
        }
        if (nid != NID_undef)
            object = OBJ_dup(OBJ_nid2obj(nid));
    }
    ERR_pop_to_mark();
    return object;
}

// The string types a name's value may carry when given as '#' and its DER
// form: the directory strings and the other character strings names use.
bool isNameStringType(int type)
{
    switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_T61STRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_NUMERICSTRING: return true;
    default: return false;
    }
}

class NameReader
{
public:
    explicit NameReader(const char *text) : m_p(text) {}

    bool read(std::vector<Rdn> &rdns)
    {
        skipBlanks();
        if (*m_p == '\0')
            return false;
        for (;;) {
            Rdn rdn;
            for (;;) {
                Pair pair;
                if (!readPair(pair))
                    return false;
                rdn.push_back(std::move(pair));
                skipBlanks();
                if (*m_p != '+')
                    break;
                ++m_p;
            }
            rdns.push_back(std::move(rdn));
            if (*m_p == '\0')
                return true;
            if (*m_p != ',' && *m_p != ';')
                return false;
            ++m_p;
        }
    }

private:
    void skipBlanks()
    {
        while (isBlank(*m_p))
            ++m_p;
    }

    bool readPair(Pair &pair)
    {
        skipBlanks();
        const char *start = m_p;
        while (*m_p != '\0' && *m_p != '=' && !isBlank(*m_p) && *m_p != ',' && *m_p != '+' && *m_p != ';')
            ++m_p;
        pair.type.reset(attributeType(std::string(start, static_cast<size_t>(m_p - start))));
        skipBlanks();
        if (!pair.type || *m_p != '=')
            return false;
        ++m_p;
        skipBlanks();
        if (*m_p == '#')
            return readDer(pair);
        if (*m_p == '"')
            return readQuoted(pair.value);
        return readString(pair.value);
    }

    // A backslash and what it stands for: two hexadecimal digits give a
    // byte, any other character itself.
    bool readEscape(std::string &out)
    {
        ++m_p;
        if (*m_p == '\0')
            return false;
        const int high = hexValue(m_p[0]);
        const int low = high >= 0 ? hexValue(m_p[1]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            m_p += 2;
        } else {
            out += *m_p++;
        }
        return true;
    }

    // A string up to the next separator that is not escaped; blanks that
    // are not escaped at its end are not part of it.
    bool readString(std::string &out)
    {
        size_t kept = 0;
        while (*m_p != '\0' && *m_p != ',' && *m_p != '+' && *m_p != ';') {
            if (*m_p == '\\') {
                if (!readEscape(out))
                    return false;
                kept = out.size();
            } else {
                out += *m_p++;
                if (!isBlank(out.back()))
                    kept = out.size();
            }
        }
        out.resize(kept);
        return true;
    }

    bool readQuoted(std::string &out)
    {
        ++m_p;
        while (*m_p != '"') {
            if (*m_p == '\0')
                return false;
            if (*m_p == '\\') {
                if (!readEscape(out))
                    return false;
            } else {
                out += *m_p++;
            }
        }
        ++m_p;
        return true;
    }

    // '#' and the hexadecimal DER form of one string value.
    bool readDer(Pair &pair)
    {
        ++m_p;
        std::string der;
        while (hexValue(m_p[0]) >= 0) {
            const int low = hexValue(m_p[1]);
            if (low < 0)
                return false;
            der += static_cast<char>(hexValue(m_p[0]) * 16 + low);
            m_p += 2;
        }
        if (der.empty())
            return false;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
        ERR_set_mark();
        ASN1_TYPE *value = d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(der.size()));
        ERR_pop_to_mark();
        const bool whole = value != nullptr && p == reinterpret_cast<const unsigned char *>(der.data()) + der.size()
                           && isNameStringType(value->type);
        if (whole) {
            const ASN1_STRING *s = value->value.asn1_string;
            pair.valueType = value->type;
            pair.value.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                              static_cast<size_t>(ASN1_STRING_length(s)));
        }
        ASN1_TYPE_free(value);
        return whole;
    }

    const char *m_p;
};

// The reader of the X509_NAME_oneline text (readOneLineText).
class OneLineReader
{
public:
    explicit OneLineReader(const char *text) : m_p(text) {}

    using Value = OneLineValue;
    using Readings = OneLineReadings;

    bool read(std::vector<Pair> &pairs, Readings &readings)
    {
        while (isBlank(*m_p))
            ++m_p;
        if (*m_p != '/')
            return false;
        while (*m_p == '/') {
            Pair pair;
            const char *equals = typeEnd(m_p + 1);
            if (equals == nullptr)
                return false;
            pair.type.reset(attributeType(std::string(m_p + 1, static_cast<size_t>(equals - m_p - 1))));
            if (!pair.type)
                return false;
            m_p = equals + 1;
            readings.values.push_back(readValue(pair.value, readings));
            pairs.push_back(std::move(pair));
        }
        while (isBlank(*m_p))
            ++m_p;
        return *m_p == '\0';
    }

private:
    // Where the '=' after an attribute type starting at `p` stands; NULL
    // when no type and '=' start there.
    static const char *typeEnd(const char *p)
    {
        const char *end = p;
        while (std::isalnum(static_cast<unsigned char>(*end)) || *end == '.' || *end == '-')
            ++end;
        return end != p && *end == '=' ? end : nullptr;
    }

    // True when a known attribute type and '=' follow the separator at `p`.
    static bool startsAttribute(const char *p)
    {
        const char *equals = typeEnd(p + 1);
        if (equals == nullptr)
            return false;
        std::unique_ptr<ASN1_OBJECT, ObjectFree> type(
            attributeType(std::string(p + 1, static_cast<size_t>(equals - p - 1))));
        return type != nullptr;
    }

    // The same with a value after the '=': names hold no empty value, so
    // "/c=" or "+c=" ending a base64 dnQualifier (blanks after it are the
    // text's), or standing before the next attribute, starts none.
    static bool startsFilledAttribute(const char *p)
    {
        if (!startsAttribute(p))
            return false;
        const char *value = typeEnd(p + 1) + 1;
        const char *after = value;
        while (isBlank(*after))
            ++after;
        return *after != '\0' && !((*value == '/' || *value == '+') && startsAttribute(value));
    }

    // A byte the crypto library writes as "\\x" and two upper-case digits.
    static bool writtenAsHex(const char *digits)
    {
        const int byte = hexValue(digits[0]) * 16 + hexValue(digits[1]);
        return (byte < ' ' || byte > '~') && !std::islower(static_cast<unsigned char>(digits[0]))
               && !std::islower(static_cast<unsigned char>(digits[1]));
    }

    // Reads one value and tells how it reads.
    Value readValue(std::string &out, Readings &readings)
    {
        bool bytes = false;
        bool two = false;
        size_t kept = 0;
        while (*m_p != '\0' && !(*m_p == '/' && startsFilledAttribute(m_p))) {
            if (m_p[0] == '\\' && m_p[1] == 'x' && hexValue(m_p[2]) >= 0 && hexValue(m_p[3]) >= 0) {
                if (writtenAsHex(m_p + 2))
                    bytes = true;
                else
                    two = true;
                out += static_cast<char>(hexValue(m_p[2]) * 16 + hexValue(m_p[3]));
                m_p += 4;
            } else if (m_p[0] == '\\' && (m_p[1] == '/' || m_p[1] == '+')) {
                if (startsFilledAttribute(m_p + 1)) {
                    // Also a backslash ending the value before the next
                    // attribute, which the crypto library writes alike.
                    two = true;
                    readings.twoStructures = true;
                }
                out += m_p[1];
                m_p += 2;
            } else {
                if (*m_p == '+' && startsFilledAttribute(m_p)) {
                    // The crypto library's start of the RDN's next
                    // attribute; read as part of the value.
                    two = true;
                    readings.twoStructures = true;
                }
                out += *m_p++;
            }
            if (!isBlank(out.back()))
                kept = out.size();
        }
        // Blanks after the last value are the text's, not the value's.
        if (*m_p == '\0')
            out.resize(kept);
        return two ? Value::TwoWays : bytes ? Value::BytesAsWritten : Value::OneWay;
    }

    const char *m_p;
};

} // namespace

bool readNameText(const char *text, std::vector<Rdn> &rdns)
{
    return NameReader(text).read(rdns);
}

bool readOneLineText(const char *text, std::vector<Pair> &pairs, OneLineReadings &readings)
{
    return OneLineReader(text).read(pairs, readings);
}

std::string olderOneLine(const X509_NAME *name)
{
    std::string out;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT *object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        const char *shortName = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
        char numeric[80];
        if (shortName == nullptr) {
            if (OBJ_obj2txt(numeric, sizeof numeric, object, 0) < 0)
                numeric[0] = '\0';
            shortName = numeric;
        }
        out += '/';
        out += shortName;
        out += '=';
        const ASN1_STRING *value = X509_NAME_ENTRY_get_data(entry);
        const unsigned char *bytes = ASN1_STRING_get0_data(value);
        const int length = ASN1_STRING_length(value);
        bool shown[4] = {true, true, true, true};
        if (ASN1_STRING_type(value) == V_ASN1_GENERALSTRING && length % 4 == 0) {
            bool used[4] = {false, false, false, false};
            for (int j = 0; j < length; ++j)
                used[j & 3] = used[j & 3] || bytes[j] != 0;
            if (!used[0] && !used[1] && !used[2])
                shown[0] = shown[1] = shown[2] = false;
        }
        for (int j = 0; j < length; ++j) {
            if (!shown[j & 3])
                continue;
            const unsigned char byte = bytes[j];
            if (byte < ' ' || byte > '~') {
                constexpr char kDigits[] = "0123456789ABCDEF";
                out += "\\x";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0x0F];
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
    return out;
}

NamePtr entriesOf(const std::vector<Rdn> &rdns, RdnOrder order)
{
    NamePtr name(X509_NAME_new());
    if (!name)
        return nullptr;
    const size_t count = rdns.size();
    for (size_t i = 0; i < count; ++i) {
        const Rdn &rdn = rdns[order == RdnOrder::LastFirst ? count - 1 - i : i];
        for (size_t j = 0; j < rdn.size(); ++j) {
            const Pair &pair = rdn[j];
            const auto *bytes = reinterpret_cast<const unsigned char *>(pair.value.data());
            // A new RDN for the first pair, the same one for the others.
            const int set = j == 0 ? 0 : -1;
            ERR_set_mark();
            const int added = X509_NAME_add_entry_by_OBJ(name.get(), pair.type.get(), pair.valueType, bytes,
                                                         static_cast<int>(pair.value.size()), -1, set);
            ERR_pop_to_mark();
            if (added != 1)
                return nullptr;
        }
    }
    return name;
}

NamePtr encoded(const X509_NAME *name)
{
    if (name == nullptr)
        return nullptr;
    ERR_set_mark();
    NamePtr ordered(X509_NAME_dup(name));
    ERR_pop_to_mark();
    return ordered;
}

} // namespace zovadu
