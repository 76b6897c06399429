// Loading and checking a signed KDM whose KeyInfo (which the signature does
// not cover) was padded with 2,000 certificates named by the Signer's issuer
// and serial, against the same KDM as written, in the same run:
//  - large exponents: each certificate with its own 3072-bit modulus and a
//    3071-bit public exponent, a key whose public operation costs as much as
//    a private one;
//  - copies: one certificate with a 4096-bit modulus and a 32-bit exponent,
//    the largest key still tried, given 2,000 times.
// The counters give the padded load's time as a multiple of the plain one's,
// of the bare work any reader of the padded document does (parsing the XML
// and the 2,000 certificates), and, when xmlsec1 verifies the padded document
// within 20 seconds, of `xmlsec1 --verify`. Loading and checking a KDM whose
// KeyInfo holds 1,200 X509Data, each naming one of 750 certificates by a one-line text
// that reads two ways, the 750 of one issuer or each of its own, is measured
// against the plain KDM and the bare work.
#include <zovadu/dbkdm.h>
#include "kdm_parties.h"
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>
#include <zovadu/dci_date.h>
#include <zovadu/dci_xml_read.h>

#include <benchmark/benchmark.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAdded = 2000;
constexpr unsigned long long kSignerSerial = 2;

struct World {
    Party root, signer, recipient;
    dbkey *stranger = dbkey_new(); // signs the added certificates
    dbcert_list *pool = dbcert_list_new(nullptr);
    World()
    {
        dci_init();
        root = issue(".root", "keyCertSign,cRLSign", nullptr, 1);
        signer = issue("CS.signer", "digitalSignature,keyEncipherment", &root, kSignerSerial);
        recipient = issue("SM.recipient", "digitalSignature,keyEncipherment", &root, 3);
        if (dbkey_generate(stranger) != 0)
            std::abort();
        dbcert_append(pool, dbcert_clone(root.cert));
    }
};

World &world()
{
    static World w;
    return w;
}

std::string written()
{
    World &w = world();
    dbkdm *kdm = dbkdm_new();
    if (dbkdm_set_recipient(kdm, w.recipient.cert) != 0)
        std::abort();
    unsigned char id[16] = {1};
    dbkdm_set_cpl_id(kdm, id);
    dbkdm_set_content_title(kdm, "Benchmark feature");
    const time_t now = dci_date_now_utc();
    char before[DCI_DATE_BUFFER_SIZE], after[DCI_DATE_BUFFER_SIZE];
    if (dbkdm_set_not_valid_before(kdm, dci_date_format(now, before, 0)) != 0
        || dbkdm_set_not_valid_after(kdm, dci_date_format(now + 86400, after, 0)) != 0
        || dbkdm_add_key(kdm, id, id, DBKDM_KEY_MDIK) != 0)
        std::abort();
    (void)dbkdm_add_device_hex(kdm, "000102030405060708090a0b0c0d0e0f10111213");
    dbkdm_set_issuer_list(kdm, w.pool);
    char *text = dbkdm_write(kdm, w.signer.cert, nullptr, w.signer.key, DBETM_FLAVOUR_SMPTE);
    if (text == nullptr)
        std::abort();
    std::string out = text;
    std::free(text);
    dbkdm_free(kdm);
    return out;
}

// A public key of random odd numbers: a modulus of `bits` and an exponent
// of `exponentBits` (no RSA key, but one the crypto library computes with).
EVP_PKEY *randomPublicKey(int bits, int exponentBits)
{
    BIGNUM *n = BN_new();
    BIGNUM *e = BN_new();
    if (BN_rand(n, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD) != 1
        || BN_rand(e, exponentBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD) != 1)
        std::abort();
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    if (EVP_PKEY_fromdata_init(ctx) != 1 || EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
        std::abort();
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(n);
    BN_free(e);
    return key;
}

// A certificate for the key named as the signer's, the root's name as its
// issuer and the signer's serial, which no key of the chain signed; its DER
// form.
std::vector<unsigned char> candidate(EVP_PKEY *key)
{
    World &w = world();
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(kSignerSerial));
    X509_set_issuer_name(cert, X509_get_subject_name(w.root.cert->x509));
    X509_NAME *subject = X509_NAME_new();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("added"), -1, -1,
                               0);
    X509_set_subject_name(cert, subject);
    X509_NAME_free(subject);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    if (X509_sign(cert, dbkey_get_pkey(w.stranger), EVP_sha256()) <= 0)
        std::abort();
    unsigned char *der = nullptr;
    const int length = i2d_X509(cert, &der);
    X509_free(cert);
    std::vector<unsigned char> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

std::string padded(const std::string &text, const std::vector<std::vector<unsigned char>> &certificates)
{
    std::string added;
    for (const std::vector<unsigned char> &der : certificates) {
        std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()), der.data(), static_cast<int>(der.size()));
        base64.resize(std::strlen(base64.c_str()));
        added += "<ds:X509Data><ds:X509Certificate>" + base64 + "</ds:X509Certificate></ds:X509Data>\n";
    }
    std::string out = text;
    out.insert(out.find("<ds:X509Data>"), added);
    return out;
}

std::vector<std::vector<unsigned char>> largeExponents()
{
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < kAdded; ++i) {
        EVP_PKEY *key = randomPublicKey(3072, 3071);
        out.push_back(candidate(key));
        EVP_PKEY_free(key);
    }
    return out;
}

std::vector<std::vector<unsigned char>> copies()
{
    EVP_PKEY *key = randomPublicKey(4096, 32);
    const std::vector<std::vector<unsigned char>> out(kAdded, candidate(key));
    EVP_PKEY_free(key);
    return out;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads and checks the KDM; false unless it reads and checks clean.
bool loadedClean(const std::string &text)
{
    dbkdm *kdm = dbkdm_new();
    dbcheck_list *results = dbcheck_list_new();
    const bool clean = dbkdm_load_string(kdm, text.c_str()) == 0 && dbkdm_check(kdm, results) == 0;
    dbcheck_list_free(results);
    dbkdm_free(kdm);
    return clean;
}

std::string saved(const std::string &folder, const std::string &name, const std::string &text)
{
    const std::string path = folder + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        std::abort();
    return path;
}

// Seconds `xmlsec1 --verify` takes on the document, or a negative value when
// it does not verify it (or xmlsec1 is missing).
double xmlsecSeconds(const std::string &folder, const std::string &path)
{
    const std::string root = folder + "/root.pem";
    if (dbcert_save_pem_path(world().root.cert, root.c_str()) != 0)
        return -1;
    const std::string command = "timeout 20 xmlsec1 --verify --trusted-pem '" + root
                                + "' --id-attr:Id AuthenticatedPublic --id-attr:Id AuthenticatedPrivate '" + path
                                + "' >/dev/null 2>&1";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double taken = seconds(start);
    return status == 0 ? taken : -1;
}

// The bare work: the document parsed and each certificate decoded.
double bareSeconds(const std::string &text, const std::vector<std::vector<unsigned char>> &certificates)
{
    const auto start = Clock::now();
    dci_xml_node *tree = dci_xml_load_string_opts(nullptr, text.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
    for (const std::vector<unsigned char> &der : certificates) {
        const unsigned char *p = der.data();
        X509_free(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    }
    dci_xml_delete(tree);
    return seconds(start);
}

// Seconds over the state's iterations: loading and checking the padded
// text, the plain one, and the bare work of the padded one.
struct Times {
    double padded = 0;
    double plain = 0;
    double bare = 0;
};

Times timed(benchmark::State &state, const std::string &plain, const std::string &text,
            const std::vector<std::vector<unsigned char>> &added)
{
    Times times;
    for (auto _ : state) {
        auto start = Clock::now();
        (void)loadedClean(text);
        times.padded += seconds(start);
        start = Clock::now();
        (void)loadedClean(plain);
        times.plain += seconds(start);
        times.bare += bareSeconds(text, added);
    }
    return times;
}

void BM_PaddedKeyInfo(benchmark::State &state)
{
    const std::string plain = written();
    const std::vector<std::vector<unsigned char>> added = state.range(0) == 0 ? largeExponents() : copies();
    const std::string text = padded(plain, added);
    if (!loadedClean(plain) || !loadedClean(text)) {
        state.SkipWithError("a KDM did not read or check clean");
        return;
    }
    const Times times = timed(state, plain, text, added);
    const double ours = times.padded;
    state.counters["ratio_padded_to_plain"] = ours / times.plain;
    state.counters["ratio_padded_to_bare_parse"] = ours / times.bare;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
    char folder[] = "/tmp/bench_signer_search.XXXXXX";
    if (mkdtemp(folder) != nullptr) {
        const std::string path = saved(folder, "padded.xml", text);
        const double xmlsec = xmlsecSeconds(folder, path);
        if (xmlsec > 0)
            state.counters["ratio_padded_to_xmlsec1"] = ours / static_cast<double>(state.iterations()) / xmlsec;
        std::remove(path.c_str());
        std::remove((std::string(folder) + "/root.pem").c_str());
        ::rmdir(folder);
    }
}
BENCHMARK(BM_PaddedKeyInfo)->Arg(0)->Arg(1)->ArgNames({"copies"})->Unit(benchmark::kMillisecond);

constexpr int kNamedCertificates = 750;
constexpr int kNamingData = 1200;

// A certificate of serial `serial` for the key, issued under a name holding
// UTF-8 bytes (signed by the stranger, which is no such issuer): the crypto library
// writes those bytes as "\\xHH" in the name's one-line text, which then
// reads as another name as well. Issuers of other numbers have other names.
X509 *underUtf8Issuer(EVP_PKEY *key, long serial, int issuerNumber)
{
    const std::string cn =
        ".root.m\xC3\xBCnchen" + (issuerNumber == 0 ? std::string() : "." + std::to_string(issuerNumber));
    X509 *cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME *issuer = X509_NAME_new();
    X509_NAME_add_entry_by_txt(issuer, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("B\xC3\xBChne"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer);
    X509_set_subject_name(cert, issuer);
    X509_NAME_free(issuer);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    if (X509_sign(cert, dbkey_get_pkey(world().stranger), EVP_sha256()) <= 0)
        std::abort();
    return cert;
}

// The KDM as written with kNamingData X509Data added to its KeyInfo, each
// holding one of kNamedCertificates certificates and naming it by its
// issuer's one-line text and its serial, the certificates issued by one
// name or each by its own; `certificates` receives the DER of the added
// certificates, in their order.
std::string namedByOneLineTexts(const std::string &text, bool issuerEach,
                                std::vector<std::vector<unsigned char>> &certificates)
{
    EVP_PKEY *key = dbkey_get_pkey(world().stranger);
    std::vector<std::string> data;
    std::vector<std::vector<unsigned char>> ders;
    for (int i = 0; i < kNamedCertificates; ++i) {
        X509 *cert = underUtf8Issuer(key, 1000 + i, issuerEach ? i : 0);
        unsigned char *der = nullptr;
        const int length = i2d_X509(cert, &der);
        ders.emplace_back(der, der + length);
        std::string base64(4 * ((static_cast<size_t>(length) + 2) / 3) + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(base64.data()), der, length);
        base64.resize(std::strlen(base64.c_str()));
        char *oneline = X509_NAME_oneline(X509_get_issuer_name(cert), nullptr, 0);
        data.push_back("<ds:X509Data><ds:X509IssuerSerial><ds:X509IssuerName>" + std::string(oneline)
                       + "</ds:X509IssuerName><ds:X509SerialNumber>" + std::to_string(1000 + i)
                       + "</ds:X509SerialNumber></ds:X509IssuerSerial><ds:X509Certificate>" + base64
                       + "</ds:X509Certificate></ds:X509Data>\n");
        OPENSSL_free(oneline);
        OPENSSL_free(der);
        X509_free(cert);
    }
    std::string added;
    certificates.clear();
    for (int i = 0; i < kNamingData; ++i) {
        added += data[static_cast<size_t>(i % kNamedCertificates)];
        certificates.push_back(ders[static_cast<size_t>(i % kNamedCertificates)]);
    }
    std::string out = text;
    out.insert(out.find("<ds:X509Data>"), added);
    return out;
}

// Loading and checking a KDM whose KeyInfo holds 1,200 X509Data, each
// naming one of 750 certificates by a one-line text read two ways, the 750
// of one issuer or each of an issuer of its own: each X509Data's search
// judges its text among every certificate of the chain. Against the plain
// KDM and the bare work.
void BM_KeyInfoNamingByOneLineTexts(benchmark::State &state)
{
    const std::string plain = written();
    std::vector<std::vector<unsigned char>> added;
    const std::string text = namedByOneLineTexts(plain, state.range(0) != 0, added);
    if (!loadedClean(text)) {
        state.SkipWithError("the KDM did not read or check clean");
        return;
    }
    const Times times = timed(state, plain, text, added);
    state.counters["ratio_named_to_plain"] = times.padded / times.plain;
    state.counters["ratio_named_to_bare_parse"] = times.padded / times.bare;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_KeyInfoNamingByOneLineTexts)->Arg(0)->Arg(1)->ArgNames({"issuer_each"})->Unit(benchmark::kMillisecond);

} // namespace
