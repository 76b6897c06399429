// Test-side certificate maker (independent of the library's generator): builds
// X.509 certificates field by field with the crypto library, including forms a
// generator would never write (bad serials, times, names), and hands out RSA
// keys made once per test program with the openssl command-line tool.
#pragma once

#include <zovadu/dbcheck.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace certtest {

struct X509Deleter {
    void operator()(X509 *p) const { X509_free(p); }
};
using CertPtr = std::unique_ptr<X509, X509Deleter>;

// Folder of the test program's files (removed when the program ends).
const std::string &workDir();

// Writes bytes to a file in the work folder; returns its path.
std::string writeFile(const std::string &name, const std::string &bytes);
std::string readFile(const std::string &path);

// A cached RSA key made by `openssl genrsa` (index 0..5 are 2048 bits with
// exponent 65537; kSmallKey is 1024 bits; kExponent3Key uses exponent 3;
// k3072BitKey and k4096BitKey are larger than digital cinema asks).
constexpr int kSmallKey = 100;
constexpr int kExponent3Key = 101;
constexpr int k3072BitKey = 102;
constexpr int k4096BitKey = 103;
// Two 2048-bit keys kept with the tests (tests/zovadu/keys) whose SMPTE
// dnQualifier, the base64 SHA-1 of the public key, ends in "/c=" and in
// "/o=": a one-line text of the name holds "/c=" there as another writes
// an attribute. About one key in a thousand has either ending, too few to
// make one per run.
constexpr int kDnQualifierEndsInC = 104;
constexpr int kDnQualifierEndsInO = 105;
EVP_PKEY *key(int index);
// The PEM file of that key ("RSA PRIVATE KEY" as genrsa writes it).
std::string keyPath(int index);

struct NameEntry {
    std::string field; // short name: C, O, OU, CN, dnQualifier, ...
    std::string value;
    int type;             // V_ASN1_PRINTABLESTRING, V_ASN1_UTF8STRING, ...
    bool sameRdn = false; // a further attribute of the previous entry's RDN
};

struct CertTemplate {
    long version = 2;                                             // -1: leave the field out (version 1)
    std::string serialBytes = "\x01\x02\x03\x04\x05\x06\x07\x08"; // INTEGER content, big-endian
    bool negativeSerial = false;
    std::vector<NameEntry> subject;
    std::string notBefore = "200101000000Z"; // ASN.1 text; empty leaves it out
    bool notBeforeGeneralized = false;
    std::string notAfter = "350101000000Z";
    bool notAfterGeneralized = false;
    std::vector<std::pair<std::string, std::string>> extensions; // name, config value
    const EVP_MD *md = nullptr;                                  // default SHA-256
    // Append the SMPTE dnQualifier, or put it where the subject holds a
    // dnQualifier of no value.
    bool dnQualifierFromKey = true;
};

// Builds and signs a certificate. issuer NULL: self-signed with subjectKey.
CertPtr build(const CertTemplate &tmpl, EVP_PKEY *subjectKey, X509 *issuer, EVP_PKEY *issuerKey);

// The usual SMPTE subject: O, OU, CN (PrintableString).
std::vector<NameEntry> smpteSubject(const std::string &cn, const std::string &o = "Example Org");

// Extension sets of a root, an intermediate and a leaf.
std::vector<std::pair<std::string, std::string>> caExtensions(int pathLen, bool selfSigned);
std::vector<std::pair<std::string, std::string>> leafExtensions();

std::string toPem(X509 *cert);
std::string toDer(X509 *cert);
// Base64 text of the DER form with line breaks every 64 characters.
std::string toBase64(X509 *cert);

// Runs a shell command; its output and exit status.
std::string shell(const std::string &command, int *status = nullptr);

// The codes a check list holds, sorted; the list is cleared.
std::vector<int> codes(dbcheck_list *list);

// Two authorities that issued each other: `alpha` (key 0) is signed by `beta`
// (key 1), which a self-signed `alpha` of the same subject signed.
struct MutualIssuers {
    CertPtr alpha;
    CertPtr beta;
};
MutualIssuers mutualIssuers();

} // namespace certtest
