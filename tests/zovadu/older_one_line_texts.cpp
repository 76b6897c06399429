/*
 * Finds the one-line text older OpenSSL wrote for a name the tests use, from a table of
 * hand-written pairs. The name, with its first dnQualifier removed, is written by the current
 * X509_NAME_oneline and that text is looked up among the table's keys; the matching older text
 * gets the removed dnQualifier value put in place of its placeholder. The keys escape a '/' or '+'
 * inside a value with a backslash, while the older texts write them bare and end with the
 * dnQualifier attribute. A name with no entry fails the test and gives an empty text.
 */
#include "older_one_line_texts.h"

#include <openssl/crypto.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kdmtest {

namespace {

// Where a kept text holds the key's dnQualifier.
const std::string kDnQualifier = "{dnQualifier}";

// One name: the text the current writer gives without the dnQualifier, and the older text with the
// placeholder where the dnQualifier value goes.
struct Kept {
    const char *name; // the X509_NAME_oneline text, without the dnQualifier
    const char *older;
};

// Searched in order and the first equal key wins; each older text holds the placeholder once, at
// its end.
const Kept kTexts[] = {
    // Names in UTF-8 whose L and OU hold '/' and '+', as the tests of their
    // one-line texts name them: the signer's issuer, the recipient's issuer
    // and the recipient.
    {"/L=M\\xC3\\xBCnchen\\/Ost/O=Example Org/OU=B\\xC3\\xBChnen\\+K\\xC3\\xB6ln 1\\/2/CN=.mid.signer",
     "/L=M\\xC3\\xBCnchen/Ost/O=Example Org/OU=B\\xC3\\xBChnen+K\\xC3\\xB6ln "
     "1/2/CN=.mid.signer/dnQualifier={dnQualifier}"},
    {"/L=M\\xC3\\xBCnchen\\/Ost/O=Example Org/OU=B\\xC3\\xBChnen\\+K\\xC3\\xB6ln 1\\/2/CN=.root.sa\\xC3\\xA4le",
     "/L=M\\xC3\\xBCnchen/Ost/O=Example Org/OU=B\\xC3\\xBChnen+K\\xC3\\xB6ln "
     "1/2/CN=.root.sa\\xC3\\xA4le/dnQualifier={dnQualifier}"},
    {"/L=M\\xC3\\xBCnchen\\/Ost/O=Example Org/OU=B\\xC3\\xBChnen\\+K\\xC3\\xB6ln 1\\/2/CN=SM.saal "
     "\\xC3\\xA9t\\xC3\\xA9",
     "/L=M\\xC3\\xBCnchen/Ost/O=Example Org/OU=B\\xC3\\xBChnen+K\\xC3\\xB6ln 1/2/CN=SM.saal "
     "\\xC3\\xA9t\\xC3\\xA9/dnQualifier={dnQualifier}"},
    // Names whose values hold '/' and '+', in UTF-8, as T61Strings of their
    // Latin-1 bytes and as BMPStrings of two bytes a character (a blank is
    // 0x20, and U+6620 writes "f "): the signer's issuer, the recipient's
    // issuer and the recipient of each.
    {"/O=Example Org/OU=Cin\\xC3\\xA9ma\\+Son \\/ "
     "Soci\\xC3\\xA9t\\xC3\\xA9/L=.Autorit\\xC3\\xA9\\+interm\\xC3\\xA9diaire\\/2/CN=.mid.signer",
     "/O=Example Org/OU=Cin\\xC3\\xA9ma+Son / "
     "Soci\\xC3\\xA9t\\xC3\\xA9/L=.Autorit\\xC3\\xA9+interm\\xC3\\xA9diaire/2/CN=.mid.signer/"
     "dnQualifier={dnQualifier}"},
    {"/O=Cin\\xC3\\xA9ma\\+Son \\/ Soci\\xC3\\xA9t\\xC3\\xA9/OU=Test "
     "Unit/CN=.Autorit\\xC3\\xA9\\+interm\\xC3\\xA9diaire\\/2",
     "/O=Cin\\xC3\\xA9ma+Son / Soci\\xC3\\xA9t\\xC3\\xA9/OU=Test "
     "Unit/CN=.Autorit\\xC3\\xA9+interm\\xC3\\xA9diaire/2/dnQualifier={dnQualifier}"},
    {"/O=Cin\\xC3\\xA9ma\\+Son \\/ Soci\\xC3\\xA9t\\xC3\\xA9/OU=Salle 1\\/2\\+3/CN=SM.K\\xC3\\xB6ln "
     "\\xC3\\xA9t\\xC3\\xA9\\+1\\/2",
     "/O=Cin\\xC3\\xA9ma+Son / Soci\\xC3\\xA9t\\xC3\\xA9/OU=Salle 1/2+3/CN=SM.K\\xC3\\xB6ln "
     "\\xC3\\xA9t\\xC3\\xA9+1/2/dnQualifier={dnQualifier}"},
    {"/O=Example Org/OU=Cin\\xE9ma\\+Son \\/ Soci\\xE9t\\xE9/L=.Autorit\\xE9\\+interm\\xE9diaire\\/2/CN=.mid.signer",
     "/O=Example Org/OU=Cin\\xE9ma+Son / "
     "Soci\\xE9t\\xE9/L=.Autorit\\xE9+interm\\xE9diaire/2/CN=.mid.signer/dnQualifier={dnQualifier}"},
    {"/O=Cin\\xE9ma\\+Son \\/ Soci\\xE9t\\xE9/OU=Test Unit/CN=.Autorit\\xE9\\+interm\\xE9diaire\\/2",
     "/O=Cin\\xE9ma+Son / Soci\\xE9t\\xE9/OU=Test Unit/CN=.Autorit\\xE9+interm\\xE9diaire/2/dnQualifier={dnQualifier}"},
    {"/O=Cin\\xE9ma\\+Son \\/ Soci\\xE9t\\xE9/OU=Salle 1\\/2\\+3/CN=SM.K\\xF6ln \\xE9t\\xE9\\+1\\/2",
     "/O=Cin\\xE9ma+Son / Soci\\xE9t\\xE9/OU=Salle 1/2+3/CN=SM.K\\xF6ln \\xE9t\\xE9+1/2/dnQualifier={dnQualifier}"},
    {"/O=Example Org/OU=f "
     "u;\\x00\\+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00\\/\\x001/L=\\x00.\\x00m\\x00i\\x00d\\x00 "
     "N-\\x95\\x93\\x00\\+\\x001\\x00\\/\\x002/CN=.mid.signer",
     "/O=Example Org/OU=f "
     "u;\\x00+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00/\\x001/L=\\x00.\\x00m\\x00i\\x00d\\x00 "
     "N-\\x95\\x93\\x00+\\x001\\x00/\\x002/CN=.mid.signer/dnQualifier={dnQualifier}"},
    {"/O=f u;\\x00\\+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00\\/\\x001/OU=/CN=\\x00.\\x00m\\x00i\\x00d\\x00 "
     "N-\\x95\\x93\\x00\\+\\x001\\x00\\/\\x002",
     "/O=f u;\\x00+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00/\\x001/OU=/CN=\\x00.\\x00m\\x00i\\x00d\\x00 "
     "N-\\x95\\x93\\x00+\\x001\\x00/\\x002/dnQualifier={dnQualifier}"},
    {"/O=f u;\\x00\\+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00\\/\\x001/OU=\\x00T\\x00e\\x00s\\x00t\\x00 "
     "\\x00U\\x00n\\x00i\\x00t/CN=\\x00S\\x00M\\x00.\\x00r\\x00e\\x00c\\x00i\\x00p\\x00i\\x00e\\x00n\\x00t\\x00 "
     "R\\x87X4\\x00\\+\\x001\\x00\\/\\x002",
     "/O=f u;\\x00+\\x00E\\x00x\\x00a\\x00m\\x00p\\x00l\\x00e\\x00/\\x001/OU=\\x00T\\x00e\\x00s\\x00t\\x00 "
     "\\x00U\\x00n\\x00i\\x00t/CN=\\x00S\\x00M\\x00.\\x00r\\x00e\\x00c\\x00i\\x00p\\x00i\\x00e\\x00n\\x00t\\x00 "
     "R\\x87X4\\x00+\\x001\\x00/\\x002/dnQualifier={dnQualifier}"},
    // As `openssl req -utf8` with string_mask=default writes a subject: O a
    // T61String of Latin-1 bytes.
    {"/C=FR/O=Soci\\xE9t\\xE9/CN=.ca.projector", "/C=FR/O=Soci\\xE9t\\xE9/CN=.ca.projector/dnQualifier={dnQualifier}"},
    {"/C=FR/O=Soci\\xE9t\\xE9/CN=SM.projector", "/C=FR/O=Soci\\xE9t\\xE9/CN=SM.projector/dnQualifier={dnQualifier}"},
};

} // namespace

std::string olderOneLine(const X509_NAME *name)
{
    // The name is duplicated so deleting the dnQualifier leaves the caller's name unchanged; the
    // copy is freed on every return.
    const std::unique_ptr<X509_NAME, void (*)(X509_NAME *)> rest(X509_NAME_dup(name), X509_NAME_free);
    std::string dnQualifier;
    // Only the first dnQualifier is taken out; any further one stays in the text that is looked
    // up.
    const int at = X509_NAME_get_index_by_NID(rest.get(), NID_dnQualifier, -1);
    if (at >= 0) {
        const ASN1_STRING *value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(rest.get(), at));
        // The value's bytes are kept as they stand, with no escaping, to be put into the older
        // text.
        dnQualifier.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                           static_cast<size_t>(ASN1_STRING_length(value)));
        // X509_NAME_delete_entry hands the removed entry to the caller, which frees it here.
        X509_NAME_ENTRY_free(X509_NAME_delete_entry(rest.get(), at));
    }
    // With no buffer given, OpenSSL allocates the text, which is then freed with OPENSSL_free once
    // copied.
    char *written = X509_NAME_oneline(rest.get(), nullptr, 0);
    // A failed write becomes an empty text, which no key equals, so it ends in the failure below.
    const std::string key = written != nullptr ? written : "";
    OPENSSL_free(written);
    for (const Kept &kept : kTexts) {
        if (key != kept.name)
            continue;
        std::string text = kept.older;
        const size_t place = text.find(kDnQualifier);
        if (place != std::string::npos)
            text.replace(place, kDnQualifier.size(), dnQualifier);
        return text;
    }
    // ADD_FAILURE marks the test failed but lets it go on, so the caller gets the empty text and
    // continues.
    ADD_FAILURE() << "no older one-line text is kept for " << key;
    return std::string();
}

} // namespace kdmtest
