// Feeds arbitrary bytes to the security library's XML reader (lenient and
// strict), then writes every tree it returns in canonical and plain form.
#include "dci_xml_read.h"
#include "dci_xml_write.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kTerminator = 3;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that reads past the terminator are caught. Three
    // zero bytes end it: a zero byte for UTF-8, and a zero code unit for
    // UTF-16 whichever the parity of the size.
    char *text = static_cast<char *>(std::malloc(size + kTerminator));
    if (text == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(text, data, size);
    std::memset(text + size, 0, kTerminator);
    dci_xml_set_error_callback(quiet);
    writeAll(dci_xml_load_string(nullptr, text, nullptr));
    writeAll(dci_xml_load_string(nullptr, text, dci_xml_opaque_type));
    writeAll(dci_xml_load_string_opts(nullptr, text, dci_xml_opaque_type, DCI_XML_LOAD_STRICT));
    std::free(text);
    return 0;
}
