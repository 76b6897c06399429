// Feeds arbitrary bytes to the security library's XML reader (lenient and
// strict), then writes every tree it returns in canonical and plain form; and
// to the signature verifier, with a signer made once.
#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>
#include <zovadu/dci.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "exact_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The reader's own text entry ends a UTF-16 text only at a zero code unit,
// which its callers provide: three zero bytes end every input, whichever the
// parity of its size.
const size_t kReaderTerminator = 3;

void quiet(const char *) {}

void writeAll(dci_xml_node *tree)
{
    if (tree == nullptr)
        return;
    for (int comments = 0; comments <= 1; ++comments) {
        for (int signature = 0; signature <= 1; ++signature)
            std::free(dci_xml_canonical_string(tree, comments, signature));
        std::free(dci_xml_canonical_string_ex(tree, comments | DCI_XML_CANONICAL_LEGACY, nullptr));
    }
    // The canonical form of an element never exceeds what the bounded writer reports.
    char small[16];
    const int length = dci_xml_canonical_write(tree, small, sizeof small, 1, 0);
    if (length >= 0 && std::strlen(small) > static_cast<size_t>(length))
        std::abort();
    std::free(dci_xml_save_string(tree, nullptr));
    dci_xml_delete(tree);
}

// A self-signed signer certificate; its key never verifies what the input
// carries, but every Reference is looked up and digested first.
const dbcert *signer()
{
    static dbcert *cert = [] {
        dci_init();
        dbkey *key = dbkey_new();
        dbcert *made = dbcert_new();
        dbcert_set_o(made, "example.com");
        dbcert_set_cn(made, "fuzz.signer");
        dbcert_set_key_usage(made, "digitalSignature,keyCertSign");
        dbcert_set_path_length(made, 0);
        dbcert_set_serial(made, 1);
        dbcert_set_digest(made, "sha256");
        dbcert_set_not_before(made, "2021-01-01T00:00:00+00:00");
        dbcert_set_not_after(made, "2040-01-01T00:00:00+00:00");
        if (key == nullptr || made == nullptr || dbkey_generate(key) != 0
            || dbcert_generate(made, key, nullptr, key) != 0)
            std::abort();
        dbkey_free(key);
        return made;
    }();
    return cert;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dci_xml_set_error_callback(quiet);
    const std::unique_ptr<char[]> readerText = exactText(data, size, kReaderTerminator);
    writeAll(dci_xml_load_string(nullptr, readerText.get(), nullptr));
    writeAll(dci_xml_load_string(nullptr, readerText.get(), dci_xml_opaque_type));
    writeAll(dci_xml_load_string_opts(nullptr, readerText.get(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT));
    // The verifier takes any zero-terminated text: one zero byte ends it.
    const std::unique_ptr<char[]> text = exactText(data, size);
    if (dci_xmlsig_verify(text.get(), signer()) == 0)
        std::abort();
    return 0;
}
