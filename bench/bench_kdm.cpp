// KDMs with 100 and 1,000 content keys: reading, checking and decrypting one,
// and building one, each against the bare work inside it measured in the same
// run (the raw RSA-OAEP operations of the crypto library and the canonical
// digests of the two signed parts). The complexity line states the growth
// from 100 to 1,000 keys. Loading a KDM that lists 1,000, 10,000 and 40,000
// key ids (the last about the largest that fits a signed document) is
// measured against a bare parse of the same document, and so is reading
// 1,000, 10,000 and 100,000 key ids from a tree read by the caller; their
// complexity lines state the growth with the number of ids. A KDM holding
// 400,000 elements of a namespace with a 1 MiB text (in a vendor's element
// in NonCriticalExtensions, or in the signature's KeyInfo), or 100,000 of
// one with a 7 MiB text, is loaded against a bare parse, and so is a KDM
// of 2,200 key entries whose Recipient names its issuer by a text of 4,000
// characters, loaded and checked.
#include <zovadu/dbkdm.h>
#include "kdm_parties.h"
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>
#include <zovadu/dci_date.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xmlsig.h>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct World {
    Party root, signer, recipient;
    dbcert_list *pool = dbcert_list_new(nullptr);
    World()
    {
        dci_init();
        root = issue(".root", "keyCertSign,cRLSign", nullptr, 1);
        signer = issue("CS.signer", "digitalSignature,keyEncipherment", &root, 2);
        recipient = issue("SM.recipient", "digitalSignature,keyEncipherment", &root, 3);
        dbcert_append(pool, dbcert_clone(root.cert));
    }
};

World &world()
{
    static World w;
    return w;
}

dbkdm *filled(int keys)
{
    World &w = world();
    dbkdm *kdm = dbkdm_new();
    if (dbkdm_set_recipient(kdm, w.recipient.cert) != 0)
        std::abort();
    unsigned char id[16] = {0};
    dbkdm_set_cpl_id(kdm, id);
    dbkdm_set_content_title(kdm, "Benchmark feature");
    const time_t now = dci_date_now_utc();
    char before[DCI_DATE_BUFFER_SIZE], after[DCI_DATE_BUFFER_SIZE];
    if (dbkdm_set_not_valid_before(kdm, dci_date_format(now, before, 0)) != 0
        || dbkdm_set_not_valid_after(kdm, dci_date_format(now + 86400, after, 0)) != 0)
        std::abort();
    for (int i = 0; i < keys; ++i) {
        std::memcpy(id, &i, sizeof i);
        id[15] = 0x5a;
        if (dbkdm_add_key(kdm, id, id, DBKDM_KEY_MDIK + i % 3) != i)
            std::abort();
    }
    (void)dbkdm_add_device_hex(kdm, "000102030405060708090a0b0c0d0e0f10111213");
    dbkdm_set_issuer_list(kdm, w.pool);
    return kdm;
}

std::string written(int keys)
{
    dbkdm *kdm = filled(keys);
    char *text = dbkdm_write(kdm, world().signer.cert, nullptr, world().signer.key, DBETM_FLAVOUR_SMPTE);
    if (text == nullptr)
        std::abort();
    std::string out = text;
    std::free(text);
    dbkdm_free(kdm);
    return out;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The raw OAEP decryptions of the blocks and the canonical digests of both parts.
double bareRead(dbkdm *kdm, dci_xml_node *tree)
{
    EVP_PKEY *key = dbkey_get_pkey(world().recipient.key);
    const auto start = Clock::now();
    for (int i = 0; i < kdm->key_count; ++i) {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
        unsigned char out[512];
        size_t length = sizeof out;
        if (EVP_PKEY_decrypt_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) != 1
            || EVP_PKEY_decrypt(ctx, out, &length, kdm->keys[i].cipher, kdm->keys[i].cipher_length) != 1)
            std::abort();
        EVP_PKEY_CTX_free(ctx);
    }
    for (const char *part : {"AuthenticatedPublic", "AuthenticatedPrivate"}) {
        dci_xml_node *element = dci_xml_find_element(tree, tree, part, nullptr, nullptr, DCI_XML_DESCEND);
        std::free(dci_xmlsig_digest(element, nullptr, nullptr, 0, DCI_XMLSIG_SHA256));
    }
    return seconds(start);
}

void BM_ReadCheckDecrypt(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    const std::string text = written(keys);
    dci_xml_node *tree = dci_xml_load_string(nullptr, text.c_str(), dci_xml_opaque_type);
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        dbkdm *kdm = dbkdm_new();
        dbcheck_list *results = dbcheck_list_new();
        if (dbkdm_load_string(kdm, text.c_str()) != 0 || dbkdm_check(kdm, results) != 0
            || dbkdm_decrypt_keys(kdm, dbetm_decrypt_with_key, world().recipient.key) != keys
            || dbkdm_check_keys(kdm, results) != 0)
            state.SkipWithError("the KDM did not read, check or decrypt cleanly");
        ours += seconds(start);
        bare += bareRead(kdm, tree);
        dbcheck_list_free(results);
        dbkdm_free(kdm);
    }
    dci_xml_delete(tree);
    state.SetComplexityN(keys);
    state.counters["ratio_to_bare_oaep_and_digests"] = ours / bare;
    state.counters["us_per_key"] = ours / static_cast<double>(state.iterations()) / keys * 1e6;
}
BENCHMARK(BM_ReadCheckDecrypt)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The raw OAEP encryptions of the blocks and one RSA signature.
double bareBuild(int keys)
{
    EVP_PKEY *recipient = X509_get0_pubkey(world().recipient.cert->x509);
    EVP_PKEY *signer = dbkey_get_pkey(world().signer.key);
    unsigned char block[DBKDM_BLOCK_SMPTE] = {0};
    const auto start = Clock::now();
    for (int i = 0; i < keys; ++i) {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(recipient, nullptr);
        unsigned char out[512];
        size_t length = sizeof out;
        if (EVP_PKEY_encrypt_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) != 1
            || EVP_PKEY_encrypt(ctx, out, &length, block, sizeof block) != 1)
            std::abort();
        EVP_PKEY_CTX_free(ctx);
    }
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(signer, nullptr);
    unsigned char digest[32] = {0};
    unsigned char signature[512];
    size_t length = sizeof signature;
    if (EVP_PKEY_sign_init(ctx) != 1 || EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) != 1
        || EVP_PKEY_sign(ctx, signature, &length, digest, sizeof digest) != 1)
        std::abort();
    EVP_PKEY_CTX_free(ctx);
    return seconds(start);
}

void BM_Build(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        dbkdm *kdm = filled(keys);
        char *text = dbkdm_write(kdm, world().signer.cert, nullptr, world().signer.key, DBETM_FLAVOUR_SMPTE);
        if (text == nullptr)
            state.SkipWithError("the KDM was not written");
        std::free(text);
        dbkdm_free(kdm);
        ours += seconds(start);
        bare += bareBuild(keys);
    }
    state.SetComplexityN(keys);
    state.counters["ratio_to_bare_oaep_and_signature"] = ours / bare;
    state.counters["us_per_key"] = ours / static_cast<double>(state.iterations()) / keys * 1e6;
}
BENCHMARK(BM_Build)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A signed KDM whose key id list is replaced by `ids` distinct key ids (the
// signature no longer matches, which loading does not look at).
std::string withKeyIds(int ids)
{
    std::string text = written(1);
    const std::string open = "<KeyIdList>";
    const std::string close = "</KeyIdList>";
    const size_t start = text.find(open) + open.size();
    const size_t end = text.find(close);
    if (start < open.size() || end == std::string::npos)
        std::abort();
    std::string list = "\n";
    char line[256];
    for (int i = 0; i < ids; ++i) {
        std::snprintf(line, sizeof line,
                      "        <TypedKeyId><KeyType scope=\"" DCI_URI_KDM_SCOPE "\">"
                      "MDIK</KeyType><KeyId>urn:uuid:%08x-0000-4000-8000-%012x</KeyId></TypedKeyId>\n",
                      static_cast<unsigned>(i) * 2654435761u, static_cast<unsigned>(i));
        list += line;
    }
    text.replace(start, end - start, list + "      ");
    return text;
}

// The bare parse of a document, timed; the tree is released.
double bareParse(benchmark::State &state, const std::string &text)
{
    const auto start = Clock::now();
    dci_xml_node *tree = dci_xml_load_string_opts(nullptr, text.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
    if (tree == nullptr)
        state.SkipWithError("the document did not parse");
    dci_xml_delete(tree);
    return seconds(start);
}

void reportKeyIds(benchmark::State &state, int ids, const std::string &text, double ours, double bare)
{
    state.SetComplexityN(ids);
    state.counters["ratio_to_bare_parse"] = ours / bare;
    state.counters["us_per_key_id"] = ours / static_cast<double>(state.iterations()) / ids * 1e6;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
}

// What follows the load in loadAgainstBareParse.
enum class AfterLoad { Nothing, Check };

// The whole document through the KDM loader, which must find `keyIds` key
// ids in it (and through dbkdm_check as `after` says), and the bare parse,
// over the state's iterations: their seconds are added to `ours` and
// `bare`.
void loadAgainstBareParse(benchmark::State &state, const std::string &text, int keyIds, double &ours, double &bare,
                          AfterLoad after = AfterLoad::Nothing)
{
    (void)bareParse(state, text); // a first parse to warm the allocator, not counted
    for (auto _ : state) {
        const auto start = Clock::now();
        dbkdm *kdm = dbkdm_new();
        if (dbkdm_load_string(kdm, text.c_str()) != 0 || dbkdm_get_key_count(kdm) != keyIds)
            state.SkipWithError("the KDM did not load with all its key ids");
        if (after == AfterLoad::Check) {
            dbcheck_list *results = dbcheck_list_new();
            (void)dbkdm_check(kdm, results);
            dbcheck_list_free(results);
        }
        dbkdm_free(kdm);
        ours += seconds(start);
        bare += bareParse(state, text);
    }
}

// The whole document through the KDM loader.
void BM_LoadKeyIds(benchmark::State &state)
{
    const int ids = static_cast<int>(state.range(0));
    const std::string text = withKeyIds(ids);
    if (text.size() > DCI_XMLSIG_MAX_DOCUMENT) {
        state.SkipWithError("the document is larger than a signed document");
        return;
    }
    double ours = 0;
    double bare = 0;
    loadAgainstBareParse(state, text, ids, ours, bare);
    reportKeyIds(state, ids, text, ours, bare);
}
BENCHMARK(BM_LoadKeyIds)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The document read into a tree by the caller, then its required extensions
// read into a KDM record; no size limit applies to this path.
void BM_ReadKeyIdsFromTree(benchmark::State &state)
{
    const int ids = static_cast<int>(state.range(0));
    const std::string text = withKeyIds(ids);
    (void)bareParse(state, text); // a first parse to warm the allocator, not counted
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        dci_xml_node *tree = dci_xml_load_string_opts(nullptr, text.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
        dci_xml_node *type = dci_xml_find_element(tree, tree, "MessageType", nullptr, nullptr, DCI_XML_DESCEND);
        dci_xml_node *extensions =
            dci_xml_find_element(tree, tree, "RequiredExtensions", nullptr, nullptr, DCI_XML_DESCEND);
        dbkdm *kdm = dbkdm_new();
        char *typeText = dci_xml_get_text(type);
        dbkdm_set_message_type(kdm, typeText);
        std::free(typeText);
        if (extensions == nullptr || dbkdm_parse_extensions(kdm->kdm, kdm, extensions) != 0
            || dbkdm_get_key_count(kdm) != ids)
            state.SkipWithError("the key ids were not read from the tree");
        dbkdm_free(kdm);
        dci_xml_delete(tree);
        ours += seconds(start);
        bare += bareParse(state, text);
    }
    reportKeyIds(state, ids, text, ours, bare);
}
BENCHMARK(BM_ReadKeyIdsFromTree)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Where the elements of a long namespace stand: inside one vendor's element
// in NonCriticalExtensions, or in the signature's KeyInfo, which the readers
// walk.
enum Place { kInVendorsElement, kInKeyInfo };

// A written KDM holding `elements` empty elements of a namespace whose text
// is `uriBytes` long, bound once on the element holding them; the text
// starts as XML Signature's does, so that a comparison with the standards'
// namespaces reads as far as any can, to the end of XML Signature's. The
// signature no longer matches, which loading does not look at.
std::string withLongNamespace(Place place, int elements, int uriBytes)
{
    std::string text = written(1);
    std::string uri = DCI_XMLSIG_NAMESPACE;
    uri.resize(static_cast<size_t>(uriBytes), 'x');
    std::string list = "<v:list xmlns:v=\"" + uri + "\">\n";
    list.reserve(list.size() + static_cast<size_t>(elements) * 7 + 32);
    for (int i = 0; i < elements; ++i)
        list += "<v:e/>\n";
    list += "</v:list>";
    const std::string empty = "<NonCriticalExtensions/>";
    const std::string keyInfo = "<ds:KeyInfo>";
    const size_t at = text.find(place == kInVendorsElement ? empty : keyInfo);
    if (at == std::string::npos)
        std::abort();
    if (place == kInVendorsElement)
        text.replace(at, empty.size(), "<NonCriticalExtensions>" + list + "</NonCriticalExtensions>");
    else
        text.insert(at + keyInfo.size(), list);
    return text;
}

// Loading a KDM with range(1) elements of a namespace of range(2) bytes,
// placed as range(0) says, against a bare parse of the same document: the
// once-only check's comparisons of each element's namespace with the
// standards' stop at the end of theirs, so the ratio stays flat whatever
// the length of the namespace's text.
void BM_LoadElementsOfALongNamespace(benchmark::State &state)
{
    const std::string text = withLongNamespace(static_cast<Place>(state.range(0)), static_cast<int>(state.range(1)),
                                               static_cast<int>(state.range(2)));
    if (text.size() > DCI_XMLSIG_MAX_DOCUMENT) {
        state.SkipWithError("the document is larger than a signed document");
        return;
    }
    double ours = 0;
    double bare = 0;
    loadAgainstBareParse(state, text, 1, ours, bare);
    state.counters["ratio_to_bare_parse"] = ours / bare;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadElementsOfALongNamespace)
    ->Args({kInVendorsElement, 400000, 1 << 20})
    ->Args({kInKeyInfo, 400000, 1 << 20})
    ->Args({kInKeyInfo, 100000, 7 << 20})
    ->Unit(benchmark::kMillisecond);

// A written KDM whose NonCriticalExtensions hold `elements` empty elements
// at their top, of a namespace whose text is `uriBytes` long, declared once
// on the document element: the text kept of the extension carries the
// declaration on each element. The signature no longer matches, which
// loading does not look at.
std::string carryingARootNamespace(int elements, int uriBytes)
{
    std::string text = written(1);
    const std::string root = "<DCinemaSecurityMessage";
    const size_t at = text.find(root);
    const std::string empty = "<NonCriticalExtensions/>";
    const size_t extensions = text.find(empty);
    if (at == std::string::npos || extensions == std::string::npos)
        std::abort();
    std::string list;
    list.reserve(static_cast<size_t>(elements) * 6);
    for (int i = 0; i < elements; ++i)
        list += "<p:a/>";
    text.replace(extensions, empty.size(), "<NonCriticalExtensions>" + list + "</NonCriticalExtensions>");
    text.insert(at + root.size(), " xmlns:p=\"urn:" + std::string(static_cast<size_t>(uriBytes) - 4, 'n') + "\"");
    return text;
}

// Loading a KDM with range(0) elements carrying a namespace of range(1)
// bytes into the extension's text, against a bare parse of the same
// document: each declaration is escaped once and copied onto each element,
// so that the load costs what the document and the kept text hold, not the
// elements times the namespace's length in escaping.
void BM_LoadElementsCarryingARootNamespace(benchmark::State &state)
{
    const std::string text = carryingARootNamespace(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double ours = 0;
    double bare = 0;
    loadAgainstBareParse(state, text, 1, ours, bare);
    state.counters["ratio_to_bare_parse"] = ours / bare;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadElementsCarryingARootNamespace)->Args({4000, 2000})->Args({300000, 8})->Unit(benchmark::kMillisecond);

// How the Recipient names its issuer in withLongRecipientIssuer.
enum RecipientIssuer {
    kLongerThanNamesAre,  // 40 RDNs more: a name of more characters than a name has
    kWithinBlanks,        // the recipient's issuer, blanks between its RDNs
    kAnotherWithinBlanks, // another issuer so written: the entries do not name it
};

// A written KDM with `keys` key entries, each naming the recipient's issuer
// by its X509_NAME_oneline text and the serial, as other tools write them,
// whose Recipient names an issuer by a text of some 4,000 characters (as
// `kind` says). The signature no longer matches, which the check reports.
std::string withLongRecipientIssuer(int keys, RecipientIssuer kind)
{
    std::string text = written(keys);
    const std::string open = "<ds:X509IssuerName>";
    const std::string close = "</ds:X509IssuerName>";
    const size_t start = text.find(open, text.find("<Recipient>")) + open.size();
    const size_t end = text.find(close, start);
    if (start < open.size() || end == std::string::npos)
        std::abort();
    const std::string issuer = text.substr(start, end - start);
    char *oneLine = X509_NAME_oneline(X509_get_issuer_name(world().recipient.cert->x509), nullptr, 0);
    const std::string keyInfo = "<ds:KeyInfo xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\"><ds:X509Data><ds:X509IssuerSerial>"
                                + open + oneLine + close + "<ds:X509SerialNumber>"
                                + std::to_string(dbcert_get_serial(world().recipient.cert))
                                + "</ds:X509SerialNumber></ds:X509IssuerSerial></ds:X509Data></ds:KeyInfo>";
    OPENSSL_free(oneLine);
    const std::string cipherData = "<enc:CipherData>";
    for (size_t at = text.find(cipherData); at != std::string::npos;
         at = text.find(cipherData, at + keyInfo.size() + cipherData.size()))
        text.insert(at, keyInfo);
    std::string recipient = kind == kAnotherWithinBlanks ? "CN=.another" + issuer.substr(issuer.find(',')) : issuer;
    if (kind == kLongerThanNamesAre) {
        for (int i = 0; i < 40; ++i)
            recipient.insert(0, "OU=" + std::string(95, static_cast<char>('a' + i % 26)) + ",");
    } else {
        recipient.insert(recipient.find(',') + 1, std::string(4000 - recipient.size(), ' '));
    }
    text.replace(start, end - start, recipient);
    return text;
}

// Loading and checking a KDM of range(0) key entries, each naming the
// recipient's issuer by its one-line text, whose Recipient names an issuer
// by a text of some 4,000 characters, as range(1) says, against a bare
// parse of the same document: each entry's issuer is compared with the
// Recipient's, whose names are read, counted and written out once for all
// the entries, and a name longer than names are is compared with none.
void BM_CheckEntriesAgainstALongRecipientIssuer(benchmark::State &state)
{
    const int keys = static_cast<int>(state.range(0));
    const std::string text = withLongRecipientIssuer(keys, static_cast<RecipientIssuer>(state.range(1)));
    double ours = 0;
    double bare = 0;
    loadAgainstBareParse(state, text, keys, ours, bare, AfterLoad::Check);
    state.counters["ratio_to_bare_parse"] = ours / bare;
    state.counters["document_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_CheckEntriesAgainstALongRecipientIssuer)
    ->Args({2200, kLongerThanNamesAre})
    ->Args({2200, kWithinBlanks})
    ->Args({2200, kAnotherWithinBlanks})
    ->Unit(benchmark::kMillisecond);

} // namespace
