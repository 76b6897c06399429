// Distinguished names written as text, read into the crypto library's name
// objects and compared with certificates' names by meaning.
#include "dbcert_name_match.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace zovadu {

namespace {

// No distinguished name a document gives comes near this; longer texts are
// not read as names.
constexpr size_t kMaxNameText = 65536;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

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
    if (type.size() > 4 && strncasecmp(type.c_str(), "oid.", 4) == 0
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

struct ObjectFree {
    void operator()(ASN1_OBJECT *p) const { ASN1_OBJECT_free(p); }
};

// One attribute-value pair read from the text.
struct Pair {
    std::unique_ptr<ASN1_OBJECT, ObjectFree> type;
    int valueType = V_ASN1_UTF8STRING;
    std::string value;
};
using Rdn = std::vector<Pair>;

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

bool sameName(const X509_NAME *a, const X509_NAME *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // The comparison is of both names' canonical forms, which fold letter
    // case and blanks in string values; a value that cannot be put into that
    // form (not UTF-8, say) matches nothing.
    ERR_set_mark();
    const bool same = X509_NAME_cmp(a, b) == 0;
    ERR_pop_to_mark();
    return same;
}

} // namespace

NamePtr nameFromText(const char *text, NameOrder order)
{
    if (text == nullptr || std::strlen(text) > kMaxNameText)
        return nullptr;
    std::vector<Rdn> rdns;
    if (!NameReader(text).read(rdns))
        return nullptr;
    NamePtr name(X509_NAME_new());
    if (!name)
        return nullptr;
    const size_t count = rdns.size();
    for (size_t i = 0; i < count; ++i) {
        const Rdn &rdn = rdns[order == NameOrder::LastFirst ? count - 1 - i : i];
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

bool IssuerText::names(const dbcert *node)
{
    if (m_text == nullptr || node == nullptr)
        return false;
    if (node->issuer != nullptr && std::strcmp(node->issuer, m_text) == 0)
        return true;
    if (node->x509 == nullptr)
        return false;
    const X509_NAME *issuer = X509_get_issuer_name(node->x509);
    char *oneline = X509_NAME_oneline(issuer, nullptr, 0);
    const bool slashForm = oneline != nullptr && std::strcmp(oneline, m_text) == 0;
    OPENSSL_free(oneline);
    if (slashForm)
        return true;
    std::string forward;
    if (nameText(issuer, false, forward) && forward == m_text)
        return true;
    if (!m_parsed) {
        m_parsed = true;
        m_lastFirst = nameFromText(m_text, NameOrder::LastFirst);
        if (m_lastFirst && X509_NAME_entry_count(m_lastFirst.get()) > 1)
            m_certificateOrder = nameFromText(m_text, NameOrder::CertificateOrder);
    }
    return sameName(m_lastFirst.get(), issuer) || sameName(m_certificateOrder.get(), issuer);
}

bool sameNameText(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (std::strcmp(a, b) == 0)
        return true;
    const NamePtr x = nameFromText(a, NameOrder::LastFirst);
    const NamePtr y = x ? nameFromText(b, NameOrder::LastFirst) : nullptr;
    return sameName(x.get(), y.get());
}

} // namespace zovadu
