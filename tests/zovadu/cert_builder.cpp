/*
 * Builds certificates for the tests directly with OpenSSL, outside the library under test. All of
 * it works in one temporary folder made by workDir, which lives as long as the program. keyPath
 * writes each RSA key once with the openssl tool, and key() loads it and caches it for the rest of
 * the run. build() assembles a certificate from a CertTemplate: serial, names, times, extensions,
 * then the signature last. toPem, toDer and toBase64 write the result out. codes() empties a check
 * list into sorted codes, so tests can reuse one list across checks.
 */
#include "cert_builder.h"

#include "temp_dir.h"
#include "test_util.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace certtest {

const std::string &workDir()
{
    // Both statics are made on the first call and live until exit, so every caller shares one
    // folder and one path string.
    static TempDir dir;
    static const std::string path = dir.path().toStdString();
    return path;
}

std::string writeFile(const std::string &name, const std::string &bytes)
{
    const std::string path = workDir() + "/" + name;
    // trunc makes a second write of the same name replace the file instead of appending to it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string shell(const std::string &command, int *status)
{
    return commandOutput(command, status);
}

std::string keyPath(int index)
{
    // These two indexes name key files kept in the source tree; they are never generated.
    if (index == kDnQualifierEndsInC || index == kDnQualifierEndsInO)
        return std::string(LUMORA_SOURCE_DIR) + "/tests/zovadu/keys/dnqualifier_ends_"
               + (index == kDnQualifierEndsInC ? "c" : "o") + ".pem";
    // Other keys are generated into the work folder on first use; the probe open tells whether an
    // earlier call already wrote the file.
    const std::string path = workDir() + "/key" + std::to_string(index) + ".pem";
    std::ifstream probe(path);
    if (!probe.good()) {
        // Any index without a special case, such as 0 to 5, gets a 2048-bit key with genrsa's
        // default exponent.
        std::string args = "2048";
        if (index == kSmallKey)
            args = "1024";
        else if (index == kExponent3Key)
            args = "-3 2048";
        else if (index == k3072BitKey)
            args = "3072";
        else if (index == k4096BitKey)
            args = "4096";
        int status = 0;
        // -traditional keeps the "RSA PRIVATE KEY" block.
        shell("openssl genrsa -traditional -out '" + path + "' " + args + " 2>/dev/null", &status);
        // A failed genrsa fails the calling test but still returns the path; key() then reads no
        // key from it and caches null.
        EXPECT_EQ(status, 0) << "openssl genrsa failed";
    }
    return path;
}

EVP_PKEY *key(int index)
{
    // The destructor frees every cached key when the program exits.
    struct Cache {
        std::map<int, EVP_PKEY *> keys;
        ~Cache()
        {
            for (auto &k : keys)
                EVP_PKEY_free(k.second);
        }
    };
    static Cache store;
    std::map<int, EVP_PKEY *> &cache = store.keys;
    auto it = cache.find(index);
    // Null results are cached too, so an index whose load failed keeps returning null without
    // another read.
    if (it != cache.end())
        return it->second;
    FILE *f = std::fopen(keyPath(index).c_str(), "rb");
    EVP_PKEY *pkey = f != nullptr ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f != nullptr)
        std::fclose(f);
    cache[index] = pkey;
    return pkey;
}

std::vector<NameEntry> smpteSubject(const std::string &cn, const std::string &o)
{
    return {{"O", o, V_ASN1_PRINTABLESTRING},
            {"OU", "Test Unit", V_ASN1_PRINTABLESTRING},
            {"CN", cn, V_ASN1_PRINTABLESTRING}};
}

std::vector<std::pair<std::string, std::string>> caExtensions(int pathLen, bool selfSigned)
{
    std::string bc = "critical,CA:TRUE";
    if (pathLen >= 0)
        bc += ",pathlen:" + std::to_string(pathLen);
    return {{"basicConstraints", bc},
            {"keyUsage", "keyCertSign,cRLSign"},
            {"subjectKeyIdentifier", "hash"},
            {"authorityKeyIdentifier", selfSigned ? "keyid:always,issuer:always" : "keyid,issuer:always"}};
}

std::vector<std::pair<std::string, std::string>> leafExtensions()
{
    return {{"basicConstraints", "critical,CA:FALSE"},
            {"keyUsage", "digitalSignature,keyEncipherment"},
            {"subjectKeyIdentifier", "hash"},
            {"authorityKeyIdentifier", "keyid,issuer:always"}};
}

namespace {

// Writes the time text as raw ASN.1 content of the chosen type, without checking it, so tests can
// make any encoding; for example "500102000000Z" as UTCTime.
bool setTime(X509 *cert, bool before, const std::string &text, bool generalized)
{
    ASN1_TIME *t = ASN1_TIME_new();
    ASN1_STRING_set(t, text.data(), static_cast<int>(text.size()));
    t->type = generalized ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME;
    // The set1 setters copy t, so freeing it afterwards is required and leaves the certificate
    // intact.
    const int rc = before ? X509_set1_notBefore(cert, t) : X509_set1_notAfter(cert, t);
    ASN1_TIME_free(t);
    return rc == 1;
}

// Hashes the public key bit string with SHA-1 and base64-encodes the 20-byte digest: 28 characters
// with one '=' at the end.
std::string keyIdText(X509 *cert)
{
    const ASN1_BIT_STRING *bits = X509_get0_pubkey_bitstr(cert);
    unsigned char md[20];
    unsigned int len = 0;
    EVP_Digest(bits->data, static_cast<size_t>(bits->length), md, &len, EVP_sha1(), nullptr);
    unsigned char b64[64];
    // EVP_EncodeBlock also writes a terminating zero; n leaves it out. 64 bytes hold the 29
    // written.
    const int n = EVP_EncodeBlock(b64, md, 20);
    return std::string(reinterpret_cast<char *>(b64), static_cast<size_t>(n));
}

} // namespace

CertPtr build(const CertTemplate &tmpl, EVP_PKEY *subjectKey, X509 *issuer, EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new());
    // The value is zero-based (2 means version 3); a negative version keeps the field absent.
    if (tmpl.version >= 0)
        X509_set_version(cert.get(), tmpl.version);
    ASN1_INTEGER *serial = ASN1_INTEGER_new();
    ASN1_STRING_set(serial, tmpl.serialBytes.data(), static_cast<int>(tmpl.serialBytes.size()));
    // The serial is taken as raw content bytes; negativeSerial marks them negative, so no
    // generator rules apply to them.
    serial->type = tmpl.negativeSerial ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER;
    X509_set_serialNumber(cert.get(), serial);
    ASN1_INTEGER_free(serial);
    // The public key must be in place before keyIdText, which reads it from this same certificate.
    X509_set_pubkey(cert.get(), subjectKey);

    X509_NAME *name = X509_NAME_new();
    const std::string dnq = tmpl.dnQualifierFromKey ? keyIdText(cert.get()) : std::string();
    bool placed = false;
    for (const NameEntry &e : tmpl.subject) {
        // A dnQualifier entry with no value is the placeholder for the key id, always written as
        // PrintableString whatever type the entry names.
        const bool keys = tmpl.dnQualifierFromKey && e.field == "dnQualifier" && e.value.empty();
        const std::string &value = keys ? dnq : e.value;
        placed = placed || keys;
        X509_NAME_add_entry_by_txt(name, e.field.c_str(), keys ? V_ASN1_PRINTABLESTRING : e.type,
                                   reinterpret_cast<const unsigned char *>(value.data()),
                                   static_cast<int>(value.size()), -1, e.sameRdn ? -1 : 0);
    }
    // Without a placeholder, the dnQualifier goes at the end as a new RDN; length -1 lets OpenSSL
    // take the string's length.
    if (tmpl.dnQualifierFromKey && !placed)
        X509_NAME_add_entry_by_txt(name, "dnQualifier", V_ASN1_PRINTABLESTRING,
                                   reinterpret_cast<const unsigned char *>(dnq.data()), -1, -1, 0);
    X509_set_subject_name(cert.get(), name);
    X509_NAME_free(name);
    X509_set_issuer_name(cert.get(),
                         issuer != nullptr ? X509_get_subject_name(issuer) : X509_get_subject_name(cert.get()));
    if (!tmpl.notBefore.empty())
        setTime(cert.get(), true, tmpl.notBefore, tmpl.notBeforeGeneralized);
    if (!tmpl.notAfter.empty())
        setTime(cert.get(), false, tmpl.notAfter, tmpl.notAfterGeneralized);

    X509V3_CTX ctx;
    // A self-signed certificate is its own issuer here. authorityKeyIdentifier then reads the key
    // id and name from this certificate, while subjectKeyIdentifier "hash" reads its public key.
    X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto &ext : tmpl.extensions) {
        // An extension OpenSSL cannot parse fails the test and is left out, and the certificate is
        // still signed.
        X509_EXTENSION *e = X509V3_EXT_conf(nullptr, &ctx, ext.first.c_str(), ext.second.c_str());
        EXPECT_NE(e, nullptr) << ext.first << "=" << ext.second;
        if (e != nullptr) {
            X509_add_ext(cert.get(), e, -1);
            X509_EXTENSION_free(e);
        }
    }
    const EVP_MD *md = tmpl.md != nullptr ? tmpl.md : EVP_sha256();
    // Signing comes after every field because it covers them all; without an issuerKey the
    // subject's own key signs.
    EXPECT_GT(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : subjectKey, md), 0);
    return cert;
}

std::string toPem(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    // The memory BIO's data has no terminator, so its length comes from BIO_get_mem_data.
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

std::string toDer(X509 *cert)
{
    unsigned char *der = nullptr;
    // With *der null, i2d_X509 allocates the buffer, which OPENSSL_free then releases.
    const int n = i2d_X509(cert, &der);
    std::string out(reinterpret_cast<char *>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

std::string toBase64(X509 *cert)
{
    const std::string der = toDer(cert);
    // Four characters per three bytes, rounded up, plus one for the zero EVP_EncodeBlock writes:
    // 1000 DER bytes give 4 * 334 + 1 = 1337.
    std::string b64(4 * ((der.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&b64[0]),
                                  reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
    b64.resize(static_cast<size_t>(n));
    std::string out;
    // Each line of up to 64 characters ends with a newline, the last one included.
    for (size_t i = 0; i < b64.size(); i += 64)
        out += b64.substr(i, 64) + "\n";
    return out;
}

std::vector<int> codes(dbcheck_list *list)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < dbcheck_count(list); ++i)
        out.push_back(dbcheck_get_code(list, i));
    std::sort(out.begin(), out.end());
    // Clearing lets the caller pass the same list to the next check without old codes mixing in.
    dbcheck_list_clear(list);
    return out;
}

// A self-signed alpha0 on key 0 signs beta. Then alpha is remade with the same subject and key,
// signed by beta. Beta's issuer name and key now match alpha, so the pair forms a loop.
MutualIssuers mutualIssuers()
{
    CertTemplate a;
    a.subject = smpteSubject(".alpha");
    a.extensions = {{"basicConstraints", "critical,CA:TRUE"}, {"keyUsage", "keyCertSign"}};
    CertPtr alpha0 = build(a, key(0), nullptr, nullptr);
    CertTemplate b = a;
    b.subject = smpteSubject(".beta");
    MutualIssuers pair;
    pair.beta = build(b, key(1), alpha0.get(), key(0));
    pair.alpha = build(a, key(0), pair.beta.get(), key(1));
    return pair;
}

} // namespace certtest
