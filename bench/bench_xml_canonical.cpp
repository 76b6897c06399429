// Canonical form and digest of a 1 MB signed-document-like file by the
// security library, against `xmllint --c14n` on the same file; and the growth
// of the canonical digest over documents that nest many namespace
// declarations, against a bare SHA-256 of the same canonical text.
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kTargetBytes = 1 << 20;

std::string document()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<DCinemaSecurityMessage xmlns=\"http://www.smpte-ra.org/schemas/430-3/2006/ETM\" "
                      "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\">\n  <AuthenticatedPrivate Id=\"ID_P\">\n";
    for (int i = 0; xml.size() < kTargetBytes; ++i) {
        xml += "    <enc:EncryptedKey xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\" Index=\"" + std::to_string(i)
               + "\" Type='key'>\n      <!-- key " + std::to_string(i)
               + " -->\n"
                 "      "
                 "<enc:CipherValue>Qk2xZ3lR+8Pz0WvT5mN1aK7hJ4cD9eF6gB3iL2oU0yS&amp;tX8rE5qA1wV/nM=</enc:CipherValue>\n"
                 "      <Note z=\"2\" a=\"1\">Director's Cut &lt;part "
               + std::to_string(i)
               + "&gt; \"final\"</Note>\n"
                 "    </enc:EncryptedKey>\n";
    }
    return xml + "  </AuthenticatedPrivate>\n</DCinemaSecurityMessage>\n";
}

double xmllintSeconds(const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("xmllint --c14n '" + path + "' > /dev/null").c_str());
    benchmark::DoNotOptimize(status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CanonicalDigest1MB(benchmark::State &state)
{
    char path[] = "/tmp/bench_xml_XXXXXX";
    const int fd = mkstemp(path);
    const std::string bytes = document();
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        state.SkipWithError("cannot write the document");
        return;
    }
    close(fd);
    double ours = 0;
    double xmllint = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE *fp = std::fopen(path, "rb");
        dci_xml_node *tree = dci_xml_load_file(nullptr, fp, dci_xml_opaque_type);
        std::fclose(fp);
        char *digest = dci_xmlsig_digest(tree, nullptr, nullptr, 1, DCI_XMLSIG_SHA256);
        benchmark::DoNotOptimize(digest);
        std::free(digest);
        dci_xml_delete(tree);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        xmllint += xmllintSeconds(path);
    }
    unlink(path);
    state.counters["ratio_to_xmllint_c14n"] = ours / xmllint;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CanonicalDigest1MB)->Unit(benchmark::kMillisecond);

// A root that binds the prefixes p0 to p254, `scale` x 30 nested levels below
// it that each bind 255 prefixes of their own, and `scale` x 25 elements in
// the innermost level with one attribute in each of the root's prefixes, so
// that every attribute's binding is the oldest one in scope. The document
// (about 235 KB for each unit of `scale`) and its canonical form grow
// linearly with `scale`; so should the time.
const int kPrefixes = 255;

std::string namespaceDocument(int scale)
{
    std::string xml = "<root";
    for (int p = 0; p < kPrefixes; ++p)
        xml += " xmlns:p" + std::to_string(p) + "=\"urn:p" + std::to_string(p) + "\"";
    xml += ">\n";
    const int levels = 30 * scale;
    for (int level = 0; level < levels; ++level) {
        xml += "<e";
        for (int p = 0; p < kPrefixes; ++p)
            xml += " xmlns:q" + std::to_string(level) + "x" + std::to_string(p) + "=\"urn:q\"";
        xml += ">\n";
    }
    for (int leaf = 0; leaf < 25 * scale; ++leaf) {
        xml += "<leaf";
        for (int p = 0; p < kPrefixes; ++p)
            xml += " p" + std::to_string(p) + ":a=\"v\"";
        xml += "/>\n";
    }
    for (int level = 0; level < levels; ++level)
        xml += "</e>";
    return xml + "</root>\n";
}

void BM_CanonicalNamespaceGrowth(benchmark::State &state)
{
    const std::string xml = namespaceDocument(static_cast<int>(state.range(0)));
    dci_xml_node *tree = dci_xml_load_string_opts(nullptr, xml.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
    char *canonical = tree != nullptr ? dci_xml_canonical_string(tree, 0, 0) : nullptr;
    if (canonical == nullptr) {
        state.SkipWithError("the document is not read or not written");
        dci_xml_delete(tree);
        return;
    }
    const size_t canonicalBytes = std::strlen(canonical);
    double ours = 0;
    double bare = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        char *digest = dci_xmlsig_digest(tree, nullptr, nullptr, 0, DCI_XMLSIG_SHA256);
        benchmark::DoNotOptimize(digest);
        std::free(digest);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        unsigned char raw[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(canonical, canonicalBytes, raw, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(raw);
        bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::free(canonical);
    dci_xml_delete(tree);
    state.SetComplexityN(static_cast<int64_t>(xml.size()));
    state.counters["bytes"] = static_cast<double>(xml.size());
    state.counters["ns_per_byte"] = ours / static_cast<double>(state.iterations()) / xml.size() * 1e9;
    state.counters["ratio_to_sha256_of_output"] = ours / bare;
}
BENCHMARK(BM_CanonicalNamespaceGrowth)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
