// Certificate chains and a signed KDM shared by the ETM and KDM tests: a
// signer chain (root, intermediate, signer) and a recipient chain (root,
// recipient) issued by the library's generator with the cached test keys.
#pragma once

#include "cert_builder.h"
#include <zovadu/dbcheck.h>
#include <zovadu/dbkdm.h>
#include <zovadu/dbkey.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace kdmtest {

struct Party {
    dbkey *key = nullptr;
    dbcert *cert = nullptr;
};

struct Chains {
    Party signerRoot, signerMid, signer;
    Party recipientRoot, recipient;
    dbcert_list *signerPool = nullptr; // signer root and intermediate
    dbcert_list *trusted = nullptr;    // the signer root
};

// Made once per test program.
const Chains &chains();

// Issues a certificate from a template; `serial` 0 keeps the default one.
Party issue(const char *cn, const char *usage, int pathLength, const Party *issuer, int keyIndex,
            unsigned long long serial = 0);
// The same for a key of the caller's.
Party issueFor(EVP_PKEY *key, const char *cn, const char *usage, int pathLength, const Party *issuer,
               unsigned long long serial = 0);

// A certificate of the caller's subject (the dnQualifier of the key
// added), as the generator cannot make it (UTF-8 names, say), made by the
// test's own certificate maker: an authority with that path length (-1: a
// leaf), self-signed when there is no issuer.
Party issueNamed(EVP_PKEY *key, const std::vector<certtest::NameEntry> &subject, int pathLength, const Party *issuer,
                 unsigned long long serial);

// The 16 bytes of a key id or content key numbered n.
void numbered(unsigned char out[16], int n);

// A KDM for the recipient with `keys` content keys numbered from 1, a day-long
// window around now, two devices for SMPTE and the forensic flags set.
dbkdm *filledKdm(int flavour, int keys);

// filledKdm written and signed by the signer; "" on failure.
std::string signedKdm(int flavour, int keys = 3);

std::string take(char *text);

// True when xmlsec1 verifies the document with a root trusted: the shared
// signer chain's for NULL.
bool xmlsecVerifies(const std::string &document, const dbcert *root = nullptr);

// A signature template as another tool puts into a document for xmlsec1 to
// fill: references to both authenticated parts with the digests of the
// flavour (2 SHA-256, else SHA-1), an empty X509Data for the chain. Its
// elements carry `prefix`; `declared` false leaves the prefix to be declared
// by an ancestor.
enum class Declared { Here, Above };
std::string signatureTemplate(int flavour, const std::string &prefix, Declared declared);

// Whom xmlsec1 signs as: the key's PEM file and the certificates it puts
// into the one X509Data, the signer first.
struct XmlsecSigner {
    std::string keyPath;
    std::vector<const dbcert *> chain;
};
// The shared signer chain's signer.
XmlsecSigner sharedSigner();

// The document (holding a template) signed by `xmlsec1 --sign` with the
// signer's key; xmlsec1 puts the signer and its issuers into the one
// X509Data. "" when xmlsec1 fails (its output is printed).
std::string xmlsecSigned(const std::string &document, const XmlsecSigner &signer = sharedSigner());

// xmlsecSigned for many documents at once, in their order.
std::vector<std::string> xmlsecSignedAll(const std::vector<std::string> &documents,
                                         const XmlsecSigner &signer = sharedSigner());

// A document the library signed with its signature and every declaration
// of the ds and enc prefixes taken out, for a test to lay the namespaces
// out anew and sign.
std::string undeclared(std::string text);
// signedKdm, undeclared.
std::string undeclaredKdm(int flavour, int keys);

// An undeclared document with the ds and enc prefixes declared on the
// document element and a signature template for xmlsec1 to fill; "" on
// failure.
std::string rootDeclared(std::string text, int flavour);

// Adds attributes to the first start tag of that name in a text; false
// when there is none.
bool declareOn(std::string &text, const std::string &element, const std::string &attributes);

// A KDM laid out as most other tools write it, every namespace declared
// once on the document element, with a signature template for xmlsec1 to
// fill; "" on failure.
std::string rootDeclaredTemplate(int flavour, int keys = 3);

// rootDeclaredTemplate signed by xmlsec1; "" on failure.
std::string rootDeclaredKdm(int flavour, int keys = 3);

// A KDM text loaded into a new record, with a result list for its checks.
struct Loaded {
    dbkdm *kdm = dbkdm_new();
    dbcheck_list *results = dbcheck_list_new();
    int rc = -1;
    explicit Loaded(const std::string &text);
    ~Loaded();
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    // The codes of dbkdm_check, sorted.
    std::vector<int> check();
};

} // namespace kdmtest
