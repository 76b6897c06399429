// Canonical form and digest of a 1 MB signed-document-like file by the
// security library, against `xmllint --c14n` on the same file.
#include "dci_xml_read.h"
#include "dci_xmlsig.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

} // namespace
