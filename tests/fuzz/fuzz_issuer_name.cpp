// Issuer names reach the security library as texts that other signers wrote
// (X509IssuerName of signed documents): the search by issuer and serial must
// take any text in any of the forms it reads, against certificates whose
// names hold what names may hold (several values in one RDN, characters
// that must be escaped, blanks at either end, non-ASCII text, attributes
// known only by their numeric type, string types other than UTF-8).
// What the search finds is checked against readings of its own: a
// certificate found must have an issuer the text can name (each attribute
// type of the issuer spelled in the text before an '=', and, in a text with
// no escape and no '#', each value as X.509 name matching folds it), and a
// text that is one of the three texts the library writes of an issuer must
// find that certificate and no other.
#include "dbcert.h"
#include "dci.h"
#include "exact_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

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
        // Each certificate is found by the issuer text the library keeps.
        for (dbcert *node = dbcert_next(made, nullptr); node != nullptr; node = dbcert_next(made, node)) {
            if (dbcert_find_issuer_serial(made, dbcert_get_issuer(node), node->serial, nullptr) != node)
                std::abort();
        }
        return made;
    }();
    return list;
}

// The folding X.509 name matching applies to string values before it
// compares them: letter case of ASCII letters, and runs of white space made
// one blank.
std::string folded(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (space) {
            if (out.empty() || out.back() != ' ')
                out += ' ';
        } else {
            out += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
    }
    return out;
}

std::string lowerCase(const char *text)
{
    std::string out = text != nullptr ? text : "";
    for (char &c : out)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return out;
}

// Every run of characters that stands before an '=' (blanks between them
// passed over), up to a blank or a separator, and its part after a '/':
// all places an attribute type can take in any form of a name text.
std::vector<std::string> typeSpellings(const std::string &text)
{
    std::vector<std::string> spellings;
    for (size_t equals = text.find('='); equals != std::string::npos; equals = text.find('=', equals + 1)) {
        size_t end = equals;
        while (end > 0 && std::strchr(" \t\r\n", text[end - 1]) != nullptr)
            --end;
        size_t start = end;
        while (start > 0 && std::strchr("= \t\r\n,+;", text[start - 1]) == nullptr)
            --start;
        const std::string run = text.substr(start, end - start);
        spellings.push_back(run);
        const size_t slash = run.rfind('/');
        if (slash != std::string::npos)
            spellings.push_back(run.substr(slash + 1));
    }
    return spellings;
}

// True when the spelling names the object: its short or long name in any
// letter case, or its numeric form (also after "OID."), as the crypto
// library reads numbers.
bool spells(std::string spelling, const ASN1_OBJECT *object)
{
    if (spelling.size() > 4 && lowerCase(spelling.substr(0, 4).c_str()) == "oid.")
        spelling.erase(0, 4);
    if (spelling.empty())
        return false;
    if (spelling.find_first_not_of("0123456789.") == std::string::npos) {
        ASN1_OBJECT *number = OBJ_txt2obj(spelling.c_str(), 1);
        const bool same = number != nullptr && OBJ_cmp(number, object) == 0;
        ASN1_OBJECT_free(number);
        return same;
    }
    const int nid = OBJ_obj2nid(object);
    const std::string lower = lowerCase(spelling.c_str());
    return nid != NID_undef && (lower == lowerCase(OBJ_nid2sn(nid)) || lower == lowerCase(OBJ_nid2ln(nid)));
}

// False when the text cannot name the name under any reading: an attribute
// type of the name is spelled nowhere before an '=', or (in a text without
// escapes or DER values, where every value stands as it is) a value's
// folded form is not in the folded text.
bool mayName(const std::string &text, const X509_NAME *name)
{
    const std::vector<std::string> spellings = typeSpellings(text);
    const bool plainValues = text.find_first_of("\\#") == std::string::npos;
    const std::string foldedText = folded(text);
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT *type = X509_NAME_ENTRY_get_object(entry);
        bool spelled = false;
        for (const std::string &spelling : spellings)
            spelled = spelled || spells(spelling, type);
        if (!spelled)
            return false;
        if (!plainValues)
            continue;
        unsigned char *utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        if (length < 0)
            std::abort();
        std::string value = folded(std::string(reinterpret_cast<const char *>(utf8), size_t(length)));
        OPENSSL_free(utf8);
        if (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        if (!value.empty() && value.back() == ' ')
            value.pop_back();
        if (foldedText.find(value) == std::string::npos)
            return false;
    }
    return true;
}

// The texts the library writes of a certificate's issuer that name it
// alone: the stored text, the certificate-order text, and the
// X509_NAME_oneline text unless it holds an escape (OpenSSL writes the same
// escaped text for two names, and such a text names neither).
std::vector<std::string> writtenTexts(const dbcert *node)
{
    const X509_NAME *issuer = X509_get_issuer_name(node->x509);
    std::vector<std::string> texts{dbcert_get_issuer(node)};
    char *oneline = X509_NAME_oneline(issuer, nullptr, 0);
    char *forward = dbcert_name_text_forward(issuer);
    if (oneline == nullptr || forward == nullptr)
        std::abort();
    if (std::strchr(oneline, '\\') == nullptr)
        texts.emplace_back(oneline);
    texts.emplace_back(forward);
    OPENSSL_free(oneline);
    std::free(forward);
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dbcert_list *list = issuers();
    const std::unique_ptr<char[]> text = exactText(data, size);
    const std::string asRead(text.get()); // up to a zero byte, as the search reads it
    for (dbcert *node = dbcert_next(list, nullptr); node != nullptr; node = dbcert_next(list, node)) {
        const dbcert *found = dbcert_find_issuer_serial(list, text.get(), node->serial, nullptr);
        if (found != nullptr && (found != node || !mayName(asRead, X509_get_issuer_name(found->x509))))
            std::abort();
        for (const std::string &written : writtenTexts(node)) {
            if (asRead == written && found != node)
                std::abort();
        }
    }
    return 0;
}
