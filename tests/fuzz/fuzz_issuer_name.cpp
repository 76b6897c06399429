// Issuer names reach the security library as texts that other signers wrote
// (X509IssuerName of signed documents): the search by issuer and serial must
// take any text in any of the forms it reads, against certificates whose
// names hold what names may hold (several values in one RDN, characters
// that must be escaped, blanks at either end, non-ASCII text, attributes
// known only by their numeric type, string types other than UTF-8, a
// T61String beside PrintableStrings, base64 dnQualifiers ending in "/c=").
// What the search finds is checked against readings of its own: the issuer
// of a certificate found must be the name the text reads as, compared as
// X.509 compares names (the text read in RFC 4514 order or in certificate
// order, or as an X509_NAME_oneline text, where "/type=" starts an
// attribute only before a value), unless the text is one of the texts the
// library writes of that issuer, or its one-line text as OpenSSL wrote it
// before 3.0 (no backslash before a '/' or '+' of a value, '/' before
// every attribute); a text that is one of those texts (within the blanks
// before it, with none, some or all of those after it, which may be a
// value's) must find that certificate and no other, unless it is a
// one-line text, today's or the older one, of two different issuers of the
// list (some of them share one), which must find neither. A name of more
// than 256 characters is found by no text; one of 256 or fewer by each
// text the library writes of it, however long: a CJK character takes
// twelve in the one-line text, and a comma or '+' of a value two in the
// RFC 2253 text. A name's characters are counted here from what it is made
// of: each attribute's type as it is given (the short name or the numeric
// type), '=', the characters of its value in its string type, and a
// separator between attributes.
#include <zovadu/dbcert.h>
#include <zovadu/dci.h>
#include "exact_text.h"
#include "older_one_line.h"
#include "zovadu_ossl.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using zovadu::hexValue;
using zovadu::lowerCase;
using zovadu::RdnOrder;

struct Attribute {
    const char *type; // short name or numeric type
    int stringType;   // MBSTRING_UTF8, or the ASN.1 type the bytes are stored as
    const char *value;
    bool sameRdn;    // joined to the RDN before it
    int length = -1; // of the value, when it holds zero bytes
};

struct Name {
    uint64_t serial;
    Attribute attributes[6];
};

// A name's most characters (see the header), and values that make longer
// texts: a one-line text of over 900 characters for a name of under 100, a
// name of 263, names of 256 and 257 whose RFC 2253 texts take 100 escapes
// more, and one of 256 whose RFC 2253 text writes its value in hexadecimal.
constexpr size_t kNameMax = 256;
std::string repeated(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}
const std::string kWideValue = repeated("\xe6\x97\xa5", 75);
const std::string kLongValue = repeated("x", 260);
const std::string kCommasValue = repeated("a,", 100) + repeated("y", 39);
const std::string kPlusesValue = repeated("b+", 100) + repeated("z", 40);
const std::string kNumericTypeValue = repeated("n", 248);

// The issuers of the certificates the texts are matched against, RDNs in
// certificate order.
const Name kNames[] = {
    {1,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"OU", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"CN", MBSTRING_UTF8, ".root", false},
      {"dnQualifier", V_ASN1_PRINTABLESTRING, "OQzATgkmZypjIx+//RVDLAp1mf8=", false}}},
    {2,
     {{"C", V_ASN1_PRINTABLESTRING, "FR", false},
      {"O", MBSTRING_UTF8, "Z\xc3\xbcrich \xe6\x97\xa5\xe6\x9c\xac", false},
      {"CN", MBSTRING_UTF8, "SM.a", false},
      {"dnQualifier", V_ASN1_PRINTABLESTRING, "8fgkifRRdbqPUloBPqwNdy13vmo=", true}}},
    {3,
     {{"O", MBSTRING_UTF8, " a,b+c\"d\\e<f>g;h=i ", false},
      {"CN", MBSTRING_UTF8, "#hash", false},
      {"1.2.3.4", MBSTRING_UTF8, "numeric type", false},
      {"emailAddress", V_ASN1_IA5STRING, "ca@example.com", false}}},
    {4,
     {{"OU", V_ASN1_PRINTABLESTRING, "Unit  With   Blanks", false},
      {"OU", V_ASN1_BMPSTRING, "\0S\0e\0c\0o\0n\0d\0 \0U\0n\0i\0t", false, 22},
      {"serialNumber", V_ASN1_PRINTABLESTRING, "12345", false},
      {"CN", V_ASN1_T61STRING, "Teletex CN", false}}},
    {7,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"OU", V_ASN1_UTF8STRING, kWideValue.c_str(), false},
      {"CN", MBSTRING_UTF8, ".wide", false}}},
    {8, {{"CN", V_ASN1_PRINTABLESTRING, kLongValue.c_str(), false}}},
    {9, {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false}, {"CN", V_ASN1_UTF8STRING, kCommasValue.c_str(), false}}},
    {10, {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false}, {"CN", V_ASN1_UTF8STRING, kPlusesValue.c_str(), false}}},
    // A type the library names by its number, whose value the RFC 2253
    // text writes as '#' and two digits a byte: 256 characters in 505.
    {11, {{"1.2.3.4", V_ASN1_UTF8STRING, kNumericTypeValue.c_str(), false}}},
    // Values holding '/' and '+', which the older one-line text writes
    // without a backslash, in UTF-8, T61String and BMPString.
    {12,
     {{"O", MBSTRING_UTF8, "Cin\xc3\xa9ma Soci\xc3\xa9t\xc3\xa9", false},
      {"CN", MBSTRING_UTF8, ".ca.example", false},
      {"dnQualifier", V_ASN1_PRINTABLESTRING, "2dS7ZrVLVfZkq+u+yEDf5GE1k1I=", false}}},
    {13, {{"O", V_ASN1_T61STRING, "Cin\xe9ma+Son/1", false}, {"CN", V_ASN1_T61STRING, ".ca \xe9t\xe9+1/2", false}}},
    {14,
     {{"O", V_ASN1_BMPSTRING, "\0C\0i\0n\0\xe9\0+\0/", false, 12}, {"CN", V_ASN1_PRINTABLESTRING, "SM.b/c+d", false}}},
    // Two names of one older one-line text whose one-line texts differ: a
    // value holding "/CN=" and the name of two attributes it reads as.
    {15, {{"O", MBSTRING_UTF8, "\xc3\xa9/CN=y", false}}},
    {16, {{"O", MBSTRING_UTF8, "\xc3\xa9", false}, {"CN", MBSTRING_UTF8, "y", false}}},
    // Base64 dnQualifiers ending in "/c=" and "/o=", last and first, which
    // the older one-line text writes as they stand; the second beside a
    // T61String O of Latin-1 bytes, as `openssl req -utf8` writes one with
    // its default string mask.
    {17,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"CN", V_ASN1_PRINTABLESTRING, ".ca.example", false},
      {"dnQualifier", V_ASN1_PRINTABLESTRING, "UJ+UpnCPuT+hCKWYzeb578Dl//c=", false}}},
    {18,
     {{"dnQualifier", V_ASN1_PRINTABLESTRING, "jDn2gqCUJ7pgmvrFTDZQ9w4Lu/o=", false},
      {"C", V_ASN1_PRINTABLESTRING, "FR", false},
      {"O", V_ASN1_T61STRING, "Soci\xe9t\xe9", false},
      {"CN", V_ASN1_PRINTABLESTRING, "SM.projector", false}}},
    // A BMPString value ending in U+6620, whose low byte 0x20 the one-line
    // texts write as a blank at their end.
    {19,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"CN", V_ASN1_BMPSTRING, "\0S\0M\0.\0x\x66\x20", false, 10}}},
    // ASCII holding "/CN=", which its older one-line text writes as it
    // stands: that text reads as another name, and names this one.
    {20, {{"O", MBSTRING_UTF8, "Example Org/CN=.ca.example", false}}},
    // A name in UTF-8 and its twin, its bytes written as the characters of
    // their "\\xHH" escapes: both have one X509_NAME_oneline text.
    {5,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"OU", MBSTRING_UTF8, "B\xc3\xbchnen K\xc3\xb6ln", false},
      {"CN", MBSTRING_UTF8, "SM.saal \xc3\xa9t\xc3\xa9", false}}},
    {6,
     {{"O", V_ASN1_PRINTABLESTRING, "Example Org", false},
      {"OU", MBSTRING_UTF8, "B\\xC3\\xBChnen K\\xC3\\xB6ln", false},
      {"CN", MBSTRING_UTF8, "SM.saal \\xC3\\xA9t\\xC3\\xA9", false}}},
};

X509_NAME *makeName(const Name &wanted)
{
    X509_NAME *name = X509_NAME_new();
    for (const Attribute &a : wanted.attributes) {
        if (a.type == nullptr)
            break;
        const int nid = OBJ_txt2nid(a.type);
        ASN1_OBJECT *object = nid != NID_undef ? OBJ_nid2obj(nid) : OBJ_txt2obj(a.type, 1);
        const auto *bytes = reinterpret_cast<const unsigned char *>(a.value);
        if (object == nullptr
            || !X509_NAME_add_entry_by_OBJ(name, object, a.stringType, bytes,
                                           a.length >= 0 ? a.length : int(std::strlen(a.value)), -1,
                                           a.sameRdn ? -1 : 0))
            std::abort();
        if (nid == NID_undef)
            ASN1_OBJECT_free(object);
    }
    return name;
}

// The characters of a name as the table gives it.
size_t characters(const Name &name)
{
    size_t count = 0;
    for (const Attribute &a : name.attributes) {
        if (a.type == nullptr)
            break;
        const size_t bytes = a.length >= 0 ? size_t(a.length) : std::strlen(a.value);
        size_t value = 0;
        if (a.stringType == V_ASN1_BMPSTRING)
            value = bytes / 2;
        else if (a.stringType == V_ASN1_T61STRING)
            value = bytes; // Latin-1
        else
            for (size_t i = 0; i < bytes; ++i)
                value += (static_cast<unsigned char>(a.value[i]) & 0xC0) != 0x80 ? 1 : 0;
        count += (count > 0 ? 1 : 0) + std::strlen(a.type) + 1 + value;
    }
    return count;
}

// True when the node's issuer has at most kNameMax characters.
bool withinNameMax(const dbcert *node)
{
    for (const Name &name : kNames)
        if (name.serial == node->serial)
            return characters(name) <= kNameMax;
    std::abort();
}

dbcert_list *issuers()
{
    static dbcert_list *list = [] {
        dci_init();
        dbcert_list *made = dbcert_list_new(nullptr);
        EVP_PKEY *key = EVP_RSA_gen(2048);
        if (made == nullptr || key == nullptr)
            std::abort();
        for (const Name &wanted : kNames) {
            X509 *cert = X509_new();
            X509_NAME *name = makeName(wanted);
            if (cert == nullptr || !X509_set_version(cert, 2)
                || !ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), wanted.serial)
                || !X509_set_issuer_name(cert, name) || !X509_set_subject_name(cert, name)
                || !X509_gmtime_adj(X509_getm_notBefore(cert), 0) || !X509_gmtime_adj(X509_getm_notAfter(cert), 3600)
                || !X509_set_pubkey(cert, key) || !X509_sign(cert, key, EVP_sha256())
                || dbcert_add_x509(made, cert) == nullptr)
                std::abort();
            X509_NAME_free(name);
        }
        EVP_PKEY_free(key);
        // The last two have one one-line text.
        const dbcert *last = dbcert_prev(made, nullptr);
        char *one = X509_NAME_oneline(X509_get_issuer_name(dbcert_prev(made, last)->x509), nullptr, 0);
        char *other = X509_NAME_oneline(X509_get_issuer_name(last->x509), nullptr, 0);
        if (one == nullptr || other == nullptr || std::strcmp(one, other) != 0)
            std::abort();
        OPENSSL_free(one);
        OPENSSL_free(other);
        // Each certificate is found by the issuer text the library keeps,
        // but for the one whose issuer is longer than names are.
        for (dbcert *node = dbcert_next(made, nullptr); node != nullptr; node = dbcert_next(made, node)) {
            const dbcert *found = dbcert_find_issuer_serial(made, dbcert_get_issuer(node), node->serial, nullptr);
            if (found != (withinNameMax(node) ? node : nullptr))
                std::abort();
        }
        return made;
    }();
    return list;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The object an attribute type spells: a numeric type (also after "OID."
// in any letter case), or a short or long name as the object table spells
// it or in any other letter case (the lowest number of a name spelled
// alike). NID_undef when none; -1 for a numeric type the table does not
// know.
int typeNid(std::string type)
{
    static const std::map<std::string, int> lowerCaseNames = [] {
        std::map<std::string, int> names;
        for (int nid = 1; nid < OBJ_new_nid(0); ++nid)
            for (const char *name : {OBJ_nid2sn(nid), OBJ_nid2ln(nid)})
                if (name != nullptr)
                    names.emplace(lowerCase(name), nid);
        ERR_clear_error();
        return names;
    }();
    if (type.size() > 4 && lowerCase(type.substr(0, 4).c_str()) == "oid." && type[4] >= '0' && type[4] <= '9')
        type.erase(0, 4);
    if (type.empty())
        return NID_undef;
    if (type[0] >= '0' && type[0] <= '9') {
        if (type.find_first_not_of("0123456789.") != std::string::npos)
            return NID_undef;
        ASN1_OBJECT *object = OBJ_txt2obj(type.c_str(), 1);
        const int nid = object != nullptr ? OBJ_obj2nid(object) : NID_undef;
        ASN1_OBJECT_free(object);
        ERR_clear_error();
        return object != nullptr && nid == NID_undef ? -1 : nid;
    }
    int nid = OBJ_txt2nid(type.c_str());
    ERR_clear_error();
    if (nid == NID_undef) {
        const auto found = lowerCaseNames.find(lowerCase(type.c_str()));
        nid = found != lowerCaseNames.end() ? found->second : NID_undef;
    }
    return nid;
}

struct Ava {
    std::string type;
    int stringType = V_ASN1_UTF8STRING;
    std::string value;
};
using Rdns = std::vector<std::vector<Ava>>;

// A name of the attributes read, RDN by RDN, the RDNs listed in the order
// given; NULL when one cannot be added.
X509_NAME *nameOf(const Rdns &rdns, RdnOrder order)
{
    X509_NAME *name = X509_NAME_new();
    for (size_t i = 0; name != nullptr && i < rdns.size(); ++i) {
        const std::vector<Ava> &rdn = rdns[order == RdnOrder::LastFirst ? rdns.size() - 1 - i : i];
        for (size_t j = 0; j < rdn.size(); ++j) {
            std::string type = rdn[j].type;
            if (type.size() > 4 && lowerCase(type.substr(0, 4).c_str()) == "oid.")
                type.erase(0, 4);
            const int nid = typeNid(type);
            ASN1_OBJECT *object = nid > 0 ? OBJ_nid2obj(nid) : OBJ_txt2obj(type.c_str(), 1);
            const auto *bytes = reinterpret_cast<const unsigned char *>(rdn[j].value.data());
            const bool added = object != nullptr
                               && X509_NAME_add_entry_by_OBJ(name, object, rdn[j].stringType, bytes,
                                                             int(rdn[j].value.size()), -1, j == 0 ? 0 : -1);
            if (nid <= 0)
                ASN1_OBJECT_free(object);
            if (!added) {
                X509_NAME_free(name);
                return nullptr;
            }
        }
    }
    return name;
}

// Reads RFC 4514 text: RDNs parted by ',' or ';', attributes of one RDN by
// '+', each "type=value" with blanks around either, a value as a string
// (escapes "\HH" and "\c", blanks at its end left out), a quoted string or
// '#' and the hexadecimal DER form of a string.
bool readRfc4514(const std::string &text, Rdns &rdns)
{
    size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    };
    skip();
    if (at == text.size())
        return false;
    rdns.emplace_back();
    for (;;) {
        skip();
        const size_t typeStart = at;
        while (at < text.size() && std::strchr("= \t\r\n,+;", text[at]) == nullptr)
            ++at;
        Ava ava;
        ava.type = text.substr(typeStart, at - typeStart);
        skip();
        if (typeNid(ava.type) == NID_undef || at == text.size() || text[at] != '=')
            return false;
        ++at;
        skip();
        if (at < text.size() && text[at] == '#') {
            std::string der;
            for (++at; at + 1 < text.size() && hexValue(text[at]) >= 0 && hexValue(text[at + 1]) >= 0; at += 2)
                der += char(hexValue(text[at]) * 16 + hexValue(text[at + 1]));
            if (at < text.size() && hexValue(text[at]) >= 0)
                return false;
            const auto *p = reinterpret_cast<const unsigned char *>(der.data());
            ASN1_TYPE *value = der.empty() ? nullptr : d2i_ASN1_TYPE(nullptr, &p, long(der.size()));
            const unsigned long strings = B_ASN1_UTF8STRING | B_ASN1_PRINTABLESTRING | B_ASN1_T61STRING
                                          | B_ASN1_IA5STRING | B_ASN1_VISIBLESTRING | B_ASN1_BMPSTRING
                                          | B_ASN1_UNIVERSALSTRING | B_ASN1_NUMERICSTRING;
            const bool whole = value != nullptr && p == reinterpret_cast<const unsigned char *>(der.data()) + der.size()
                               && (ASN1_tag2bit(value->type) & strings) != 0;
            if (whole) {
                ava.stringType = value->type;
                ava.value.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value->value.asn1_string)),
                                 size_t(ASN1_STRING_length(value->value.asn1_string)));
            }
            ASN1_TYPE_free(value);
            if (!whole)
                return false;
        } else {
            const bool quoted = at < text.size() && text[at] == '"';
            at += quoted ? 1 : 0;
            size_t kept = 0;
            while (at < text.size() && (quoted ? text[at] != '"' : std::strchr(",+;", text[at]) == nullptr)) {
                if (text[at] == '\\') {
                    if (++at == text.size())
                        return false;
                    const bool pair = at + 1 < text.size() && hexValue(text[at]) >= 0 && hexValue(text[at + 1]) >= 0;
                    ava.value += pair ? char(hexValue(text[at]) * 16 + hexValue(text[at + 1])) : text[at];
                    at += pair ? 2 : 1;
                    kept = ava.value.size();
                    continue;
                }
                ava.value += text[at++];
                if (quoted || !isBlank(ava.value.back()))
                    kept = ava.value.size();
            }
            if (quoted && at++ == text.size())
                return false;
            ava.value.resize(kept);
        }
        rdns.back().push_back(ava);
        skip();
        if (at == text.size())
            return true;
        if (text[at] == '+') {
            ++at;
            continue;
        }
        if (text[at] != ',' && text[at] != ';')
            return false;
        ++at;
        rdns.emplace_back();
    }
}

// Where an attribute of an X509_NAME_oneline text starts at `at` (a '/' or
// '+', a known type and '='), the position after the '='; 0 when none.
size_t attributeAt(const std::string &text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size()
           && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '-'))
        ++end;
    if (end == at + 1 || end == text.size() || text[end] != '=')
        return 0;
    return typeNid(text.substr(at + 1, end - at - 1)) != NID_undef ? end + 1 : 0;
}

// True when an attribute with a value starts at `at`: names hold no empty
// value, so "/c=" ending a base64 dnQualifier, or standing before the next
// attribute, starts none (blanks after it to the end are the text's).
bool filledAttributeAt(const std::string &text, size_t at)
{
    const size_t value = attributeAt(text, at);
    if (value == 0)
        return false;
    size_t after = value;
    while (after < text.size() && isBlank(text[after]))
        ++after;
    return after < text.size() && !((text[value] == '/' || text[value] == '+') && attributeAt(text, value) != 0);
}

// Reads an X509_NAME_oneline text one way: each attribute after a '/' an
// RDN of its own, "\xHH" a byte and "\/" or "\+" that character.
bool readOneLine(const std::string &text, Rdns &rdns)
{
    size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    size_t end = text.size();
    while (end > at && isBlank(text[end - 1]))
        --end;
    if (at == end || text[at] != '/')
        return false;
    while (at < end) {
        const size_t value = attributeAt(text, at);
        if (value == 0)
            return false;
        Ava ava;
        ava.type = text.substr(at + 1, value - at - 2);
        for (at = value; at < end && !(text[at] == '/' && filledAttributeAt(text, at));) {
            if (text.compare(at, 2, "\\x") == 0 && at + 3 < end && hexValue(text[at + 2]) >= 0
                && hexValue(text[at + 3]) >= 0) {
                ava.value += char(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]));
                at += 4;
            } else if (text[at] == '\\' && at + 1 < end && (text[at + 1] == '/' || text[at + 1] == '+')) {
                ava.value += text[at + 1];
                at += 2;
            } else {
                ava.value += text[at++];
            }
        }
        rdns.push_back({ava});
    }
    return true;
}

// The names the text reads as: RFC 4514 order and certificate order, or the
// X509_NAME_oneline text's.
std::vector<X509_NAME *> readings(const std::string &text)
{
    std::vector<X509_NAME *> names;
    Rdns rdns;
    if (readRfc4514(text, rdns)) {
        names.push_back(nameOf(rdns, RdnOrder::LastFirst));
        names.push_back(nameOf(rdns, RdnOrder::CertificateOrder));
    }
    rdns.clear();
    if (readOneLine(text, rdns))
        names.push_back(nameOf(rdns, RdnOrder::CertificateOrder));
    return names;
}

// The texts the library writes of a certificate's issuer: the stored text,
// the certificate-order text and the X509_NAME_oneline text. Among the
// certificates searched, each names that one alone, but for a one-line text
// that another issuer has too.
std::vector<std::string> writtenTexts(const dbcert *node)
{
    const X509_NAME *issuer = X509_get_issuer_name(node->x509);
    std::vector<std::string> texts{dbcert_get_issuer(node)};
    char *oneline = X509_NAME_oneline(issuer, nullptr, 0);
    char *forward = dbcert_name_text_forward(issuer);
    if (oneline == nullptr || forward == nullptr)
        std::abort();
    texts.emplace_back(oneline);
    texts.emplace_back(forward);
    OPENSSL_free(oneline);
    std::free(forward);
    return texts;
}

// The one-line texts of an issuer: today's and the older one.
std::vector<std::string> oneLineTexts(const X509_NAME *issuer)
{
    char *oneline = X509_NAME_oneline(issuer, nullptr, 0);
    if (oneline == nullptr)
        std::abort();
    std::vector<std::string> texts{oneline, olderOneLine(issuer)};
    OPENSSL_free(oneline);
    return texts;
}

// True when the text is `written` as the search takes texts: as it is, or
// within the blanks before it and with none, some or all of those after it
// (a value's last byte may be a blank: a BMPString's U+6620 ends in 0x20).
bool isWritten(const std::string &text, const std::string &written)
{
    if (text == written)
        return true;
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    if (written.empty() || text.compare(start, written.size(), written) != 0)
        return false;
    for (size_t at = start + written.size(); at < text.size(); ++at)
        if (!isBlank(text[at]))
            return false;
    return true;
}

// True when two different issuer names of the list have the text (within
// its blanks or as it is) for a one-line text of theirs: it then names none
// of them.
bool oneLineOfTwoIssuers(const std::string &text, dbcert_list *list)
{
    const X509_NAME *first = nullptr;
    for (const dbcert *node = dbcert_next(list, nullptr); node != nullptr; node = dbcert_next(list, node)) {
        const X509_NAME *issuer = X509_get_issuer_name(node->x509);
        bool has = false;
        for (const std::string &oneline : oneLineTexts(issuer))
            has = has || isWritten(text, oneline);
        if (!has)
            continue;
        if (first != nullptr && X509_NAME_cmp(first, issuer) != 0)
            return true;
        first = issuer;
    }
    return false;
}

// True when the text is a written text of the node's issuer, or its older
// one-line text (isWritten), or reads as that issuer.
bool namesIssuer(const std::string &text, const dbcert *node)
{
    for (const std::string &written : writtenTexts(node))
        if (isWritten(text, written))
            return true;
    if (isWritten(text, olderOneLine(X509_get_issuer_name(node->x509))))
        return true;
    bool same = false;
    for (X509_NAME *name : readings(text)) {
        same = same || (name != nullptr && X509_NAME_cmp(name, X509_get_issuer_name(node->x509)) == 0);
        X509_NAME_free(name);
    }
    ERR_clear_error();
    return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dbcert_list *list = issuers();
    const std::unique_ptr<char[]> text = exactText(data, size);
    const std::string asRead(text.get()); // up to a zero byte, as the search reads it
    const bool ofTwo = oneLineOfTwoIssuers(asRead, list);
    for (dbcert *node = dbcert_next(list, nullptr); node != nullptr; node = dbcert_next(list, node)) {
        const dbcert *found = dbcert_find_issuer_serial(list, text.get(), node->serial, nullptr);
        if (found != nullptr && (ofTwo || found != node || !withinNameMax(found) || !namesIssuer(asRead, found)))
            std::abort();
        std::vector<std::string> taken = writtenTexts(node);
        taken.push_back(olderOneLine(X509_get_issuer_name(node->x509)));
        for (const std::string &written : taken) {
            if (isWritten(asRead, written) && !ofTwo && withinNameMax(node) && found != node)
                std::abort();
        }
    }
    return 0;
}
