// Issuer names reach the security library as texts that other signers wrote
// (X509IssuerName of signed documents): the search by issuer and serial must
// take any text in any of the forms it reads, against certificates whose
// names hold what names may hold (several values in one RDN, characters
// that must be escaped, blanks at either end, non-ASCII text, attributes
// known only by their numeric type, string types other than UTF-8).
#include "dbcert.h"
#include "dci.h"
#include "exact_text.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dbcert_list *list = issuers();
    const std::unique_ptr<char[]> text = exactText(data, size);
    for (const Name &wanted : kNames) {
        const dbcert *found = dbcert_find_issuer_serial(list, text.get(), wanted.serial, nullptr);
        if (found != nullptr && found->serial != wanted.serial)
            std::abort();
    }
    return 0;
}
