// Reading files of 1,000 to 30,000 certificates: DER back to back, PEM blocks
// and base64 texts with dbcert_add_file, and DER with dbcert_import_bundle,
// each against the bare crypto library reading the same bytes in the same run
// (d2i_X509 over the DER forms, PEM_read_bio_X509 over the PEM blocks, the
// base64 decoder and d2i_X509 over the texts). The complexity line states the
// growth from 1,000 to 30,000 certificates; the ratio should not grow with it.
#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Distinct certificates, repeated to fill a file.
constexpr int kDistinct = 16;
// Small keys keep 30,000 PEM blocks under the readers' 32 MiB file cap.
constexpr int kKeyBits = 1024;

enum Form { kDer, kPem, kBase64 };

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Certificates {
    std::string folder;
    std::vector<std::string> der;   // the DER forms of the distinct certificates
    std::vector<size_t> textLength; // the lengths of their base64 texts
    std::map<std::pair<int, int>, std::string> files;

    Certificates()
    {
        dci_init();
        char tmpl[] = "/tmp/bench_cert_bundle.XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            std::abort();
        folder = tmpl;
        EVP_PKEY *pkey = EVP_RSA_gen(kKeyBits);
        dbkey *key = dbkey_from_pkey(nullptr, pkey);
        EVP_PKEY_free(pkey);
        if (key == nullptr)
            std::abort();
        for (int i = 0; i < kDistinct; ++i) {
            dbcert *node = dbcert_new();
            const std::string cn = "SM.unit" + std::to_string(i);
            dbcert_set_o(node, "Example Org");
            dbcert_set_cn(node, cn.c_str());
            dbcert_set_key_usage(node, "keyCertSign,digitalSignature,keyEncipherment");
            dbcert_set_digest(node, "sha256");
            dbcert_set_not_before(node, "2021-01-01T00:00:00+00:00");
            dbcert_set_not_after(node, "2040-01-01T00:00:00+00:00");
            dbcert_set_serial(node, static_cast<uint64_t>(i) + 1);
            unsigned char *bytes = nullptr;
            int length = 0;
            if (dbcert_generate(node, key, nullptr, key) != 0 || dbcert_get_der(node, &bytes, &length) != 0)
                std::abort();
            der.emplace_back(reinterpret_cast<char *>(bytes), static_cast<size_t>(length));
            std::free(bytes);
            dbcert_free(node);
        }
        dbkey_free(key);
        for (int i = 0; i < kDistinct; ++i)
            textLength.push_back(encoded(i, kBase64).size());
    }

    ~Certificates()
    {
        for (const auto &f : files)
            std::remove(f.second.c_str());
        ::rmdir(folder.c_str());
    }

    std::string encoded(int index, Form form) const
    {
        const std::string &bytes = der[static_cast<size_t>(index % kDistinct)];
        if (form == kDer)
            return bytes;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data());
        X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
        BIO *mem = BIO_new(BIO_s_mem());
        if (form == kPem) {
            PEM_write_bio_X509(mem, cert);
        } else {
            BIO *b64 = BIO_push(BIO_new(BIO_f_base64()), mem);
            i2d_X509_bio(b64, cert);
            (void)BIO_flush(b64);
            BIO_pop(b64);
            BIO_free(b64);
        }
        char *data = nullptr;
        const long n = BIO_get_mem_data(mem, &data);
        std::string out(data, static_cast<size_t>(n));
        BIO_free(mem);
        X509_free(cert);
        return out;
    }

    const std::string &file(int count, Form form)
    {
        std::string &path = files[{count, form}];
        if (path.empty()) {
            std::string bytes;
            for (int i = 0; i < count; ++i)
                bytes += encoded(i, form);
            path = folder + "/c" + std::to_string(count) + "_" + std::to_string(form);
            std::ofstream(path, std::ios::binary) << bytes;
        }
        return path;
    }
};

Certificates &certificates()
{
    static Certificates c;
    return c;
}

// The crypto library alone: the file's bytes read and every certificate
// decoded (and released) in a loop.
double bareRead(const std::string &path, Form form, int count)
{
    const auto start = Clock::now();
    const std::string bytes = readAll(path);
    int read = 0;
    if (form == kPem) {
        BIO *mem = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        while (X509 *cert = PEM_read_bio_X509(mem, nullptr, nullptr, nullptr)) {
            X509_free(cert);
            ++read;
        }
        BIO_free(mem);
    } else {
        std::string der;
        if (form == kBase64) {
            // The file is the texts one after another: each decoded on its own.
            der.resize(bytes.size());
            size_t in = 0;
            int out = 0;
            EVP_ENCODE_CTX *ctx = EVP_ENCODE_CTX_new();
            for (int i = 0; i < count; ++i) {
                const size_t length = certificates().textLength[static_cast<size_t>(i % kDistinct)];
                int n = 0, tail = 0;
                EVP_DecodeInit(ctx);
                EVP_DecodeUpdate(ctx, reinterpret_cast<unsigned char *>(&der[0]) + out, &n,
                                 reinterpret_cast<const unsigned char *>(bytes.data()) + in, static_cast<int>(length));
                EVP_DecodeFinal(ctx, reinterpret_cast<unsigned char *>(&der[0]) + out + n, &tail);
                out += n + tail;
                in += length;
            }
            EVP_ENCODE_CTX_free(ctx);
            der.resize(static_cast<size_t>(out));
        } else {
            der = bytes;
        }
        const unsigned char *p = reinterpret_cast<const unsigned char *>(der.data());
        const unsigned char *end = p + der.size();
        while (p < end) {
            X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(end - p));
            if (cert == nullptr)
                break;
            X509_free(cert);
            ++read;
        }
    }
    if (read != count)
        std::abort();
    return seconds(start);
}

// How the library reads the file: into a list, or as a bundle import.
enum class Reader { AddFile, ImportBundle };

void readFile(benchmark::State &state, Form form, Reader reader)
{
    const int count = static_cast<int>(state.range(0));
    const std::string &path = certificates().file(count, form);
    double ours = 0, bare = 0;
    for (auto _ : state) {
        dbcert_list *list = dbcert_list_new(nullptr);
        const auto start = Clock::now();
        int read = 0;
        if (reader == Reader::ImportBundle) {
            // The certificates are read and released: a list would only add
            // the watchdog line of lists above 2,048 nodes.
            read = dbcert_import_bundle(path.c_str(), nullptr, nullptr, nullptr, nullptr) == 0 ? count : -1;
        } else if (dbcert_add_file(list, path.c_str()) != nullptr) {
            for (dbcert *n = dbcert_next(list, nullptr); n != nullptr; n = dbcert_next(list, n))
                ++read;
        }
        dbcert_list_free(list);
        const double s = seconds(start);
        state.SetIterationTime(s);
        ours += s;
        bare += bareRead(path, form, count);
        if (read != count)
            state.SkipWithError("not every certificate was read");
    }
    state.SetComplexityN(count);
    state.counters["ratio_to_bare_read"] = ours / bare;
    state.counters["us_per_cert"] = ours / static_cast<double>(state.iterations()) / count * 1e6;
}

void BM_AddFileDer(benchmark::State &state)
{
    readFile(state, kDer, Reader::AddFile);
}
void BM_AddFilePem(benchmark::State &state)
{
    readFile(state, kPem, Reader::AddFile);
}
void BM_AddFileBase64(benchmark::State &state)
{
    readFile(state, kBase64, Reader::AddFile);
}
void BM_ImportBundleDer(benchmark::State &state)
{
    readFile(state, kDer, Reader::ImportBundle);
}

#define CERT_COUNTS Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)
BENCHMARK(BM_AddFileDer)->CERT_COUNTS->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AddFilePem)->CERT_COUNTS->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AddFileBase64)->CERT_COUNTS->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ImportBundleDer)->CERT_COUNTS->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
