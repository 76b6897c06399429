// zovadu: helpers shared by the certificate, key and request modules (internal,
// C++ only): owning pointers for crypto-library objects, whole-file reading,
// replacing writes, digests and the probing of DER and base64 data.
#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zovadu {

struct X509Free {
    void operator()(X509 *p) const { X509_free(p); }
};
struct X509ReqFree {
    void operator()(X509_REQ *p) const { X509_REQ_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO *p) const { BIO_free_all(p); }
};
struct NameFree {
    void operator()(X509_NAME *p) const { X509_NAME_free(p); }
};
struct Pkcs12Free {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
struct BasicConstraintsFree {
    void operator()(BASIC_CONSTRAINTS *p) const { BASIC_CONSTRAINTS_free(p); }
};
struct AkidFree {
    void operator()(AUTHORITY_KEYID *p) const { AUTHORITY_KEYID_free(p); }
};
struct ExtFree {
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using X509ReqPtr = std::unique_ptr<X509_REQ, X509ReqFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using NamePtr = std::unique_ptr<X509_NAME, NameFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;
using BasicConstraintsPtr = std::unique_ptr<BASIC_CONSTRAINTS, BasicConstraintsFree>;
using AkidPtr = std::unique_ptr<AUTHORITY_KEYID, AkidFree>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, ExtFree>;

// The largest certificate, key, bundle or request file the readers take in.
constexpr size_t kMaxInputFileBytes = 32u * 1024u * 1024u;
constexpr int kSha1Bytes = 20;
constexpr int kMd5Bytes = 16;
// RSA keys above this size are refused by the raw operations, so that an
// output buffer of this many bytes always holds their result.
constexpr int kMaxRsaBytes = 512;
// The largest public exponent, in bits, of a key a certificate may be used
// with as a signer (digital cinema asks for 65537).
constexpr int kMaxRsaExponentBits = 32;

// Reads a whole regular file (no folders, devices or pipes) of at most
// kMaxInputFileBytes. False when it cannot be opened, is not regular or is
// too large.
bool readRegularFile(const char *path, std::string &out);

// Reads an open file from its current position to its end (at most
// kMaxInputFileBytes); `start` receives that position. False on failure
// (the position is then restored).
bool readRestOfFile(FILE *file, std::string &out, long &start);

// Writes bytes to an open file and flushes it; false on a short write or a
// failed flush.
bool writeAllToFile(FILE *file, const std::string &bytes);

// The bytes written into a memory stream.
std::string memoryBioBytes(BIO *bio);

bool sha1(const unsigned char *data, size_t size, unsigned char out[kSha1Bytes]);
bool md5(const unsigned char *data, size_t size, unsigned char out[kMd5Bytes]);

// Total length (header and content) of the DER element at the start of the
// bytes, or 0 when they do not start with a complete definite-length element.
size_t derElementLength(const unsigned char *data, size_t size);

// Value 0..63 of a base64 alphabet character, -1 for anything else (pad
// included).
inline int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Value 0..15 of a hexadecimal digit (either letter case), -1 for anything else.
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// White space that base64 text may carry between its characters.
inline bool isBase64Space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Finds base64 text at the start of the bytes (white space allowed) and
// decodes it, up to the end of the DER element it starts with: the text of
// the next one is left alone, so reading a run of texts stays linear.
// `textUsed(n)` tells how many input bytes hold the first n decoded bytes
// (with their padding and the white space after them).
class Base64Span
{
public:
    Base64Span(const unsigned char *data, size_t size);
    const std::string &decoded() const { return m_decoded; }
    size_t textUsed(size_t decodedBytes) const;

private:
    bool elementComplete();

    std::string m_decoded;
    // Input offset after each complete group of four characters.
    std::vector<size_t> m_groupEnds;
    // Decoded bytes the first DER element needs, once its header is known.
    size_t m_elementEnd = 0;
};

// Decodes the base64 text at the start of the bytes and hands its bytes to
// `decodeDer` (data, size, size_t *used; returns T * or NULL); on success
// *consumed receives the length of text the decoded bytes came from.
template <typename T, typename DecodeDer>
T *readBase64Der(const unsigned char *data, size_t size, size_t *consumed, DecodeDer decodeDer)
{
    Base64Span span(data, size);
    const std::string &der = span.decoded();
    if (der.empty())
        return nullptr;
    size_t used = 0;
    T *object = decodeDer(reinterpret_cast<const unsigned char *>(der.data()), der.size(), &used);
    if (object != nullptr)
        *consumed = span.textUsed(used);
    return object;
}

// The digest name of a signature algorithm: "sha1", "sha256", "md5", the
// algorithm's short name, or "unknown".
std::string digestNameOfSignature(const X509_ALGOR *alg);

// How much of a name's RFC 2253 text is given: all of it, or what a node
// keeps (at most kMaxKeptNameText bytes, cut between two characters).
enum class NameLength { Whole, Kept };
constexpr size_t kMaxKeptNameText = 511;

// Which way round a name's text lists its RDNs.
enum class RdnOrder {
    LastFirst,        // RFC 2253 and RFC 4514: the last RDN of the certificate first
    CertificateOrder, // the order the certificate keeps
};

// The RFC 2253 text of a name (see dbcert_name_text), its RDNs in that
// order; false (and empty) on failure.
bool nameText(const X509_NAME *name, RdnOrder order, std::string &out, NameLength length);

// A name's whole RFC 2253 text, last RDN first: the text a node keeps of it
// (NULL for none) when that is whole, shorter than any text the cut leaves,
// else the name's own; false (and empty) when there is none.
bool wholeTextOf(const X509_NAME *name, const char *kept, std::string &out);

// The first value of the given attribute in a name as UTF-8. Returns 1 with the
// text, 0 when the attribute is absent or empty, -1 when the value cannot be
// converted or holds a zero byte.
int nameEntryUtf8(const X509_NAME *name, int nid, std::string &out);

// The subject parts a certificate or request carries, in this order: C, ST,
// L, O, OU, dnQualifier, CN.
constexpr int kNamePartCount = 7;
inline constexpr int kPartNids[kNamePartCount] = {NID_countryName,      NID_stateOrProvinceName,    NID_localityName,
                                                  NID_organizationName, NID_organizationalUnitName, NID_dnQualifier,
                                                  NID_commonName};

// Reads each subject part of a name as UTF-8 (see nameEntryUtf8) into
// parts[i], present[i] true when it has text; false at the first part that
// cannot be converted.
bool namePartsUtf8(const X509_NAME *name, std::string parts[kNamePartCount], bool present[kNamePartCount]);

// The first entry of the given attribute in certificate order, or NULL.
const ASN1_STRING *nameEntryValue(const X509_NAME *name, int nid);

// True when every character belongs to the PrintableString set.
bool isPrintableStringText(const std::string &text);

// The basicConstraints of a certificate, decoded here (the crypto library
// hides a negative path length).
struct BasicConstraintsInfo {
    bool present = false;
    bool ca = false;
    bool hasPathLength = false;
    int64_t pathLength = -1;
};
BasicConstraintsInfo basicConstraints(X509 *cert);

// Key usage bits (KU_*) read from the keyUsage extension itself, or 0 when
// the certificate has none.
uint32_t keyUsageBits(X509 *cert);
// keyUsageBits into `bits`; false when the certificate has no keyUsage
// extension.
bool readKeyUsage(X509 *cert, uint32_t &bits);

// SHA-1 over the content bytes of a public-key BIT STRING.
bool publicKeyId(const ASN1_BIT_STRING *bits, unsigned char out[kSha1Bytes]);

// True for an RSA key of the crypto library.
bool isRsaKey(const EVP_PKEY *pkey);
// True when an RSA key holds its private exponent.
bool hasRsaPrivatePart(const EVP_PKEY *pkey);
// True when the key holds the private key of the certificate.
bool privateKeyMatches(X509 *cert, EVP_PKEY *pkey);

// A pass-phrase callback for PEM readers: copies the text given as user data,
// or answers with an empty pass phrase (so nothing is ever asked on a
// terminal).
int passPhraseCallback(char *buf, int size, int rwflag, void *userdata);

// Loads the legacy provider once (old PKCS#12 bags), keeping the default one.
void ensureLegacyProvider();

// Copies a text to the heap (malloc); NULL for an empty optional.
char *heapCopy(const std::string &text);
char *heapCopy(const char *text);
// Replaces a heap text with a copy of another (NULL clears); returns the copy.
char *replaceText(char *&slot, const char *text);

// Lower-case copy.
std::string lowerCase(const char *text);

} // namespace zovadu
