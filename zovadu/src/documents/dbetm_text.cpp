// What the ETM and KDM writers check in the texts they put into a document:
// well-formed UTF-8 of characters XML 1.0 allows, names the readers take
// and comments without "--".
#include <zovadu/dbetm.h>
#include "dbetm_internal.h"

#include "dbcert_name_match.h"
#include <zovadu/dci_xml_read.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// XML 1.0's Char production.
bool xmlChar(int c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

namespace zovadu {

bool writableText(dbetm *etm, const char *text, const char *field)
{
    if (text == nullptr)
        return true;
    // The XML reader's own decoder, held to UTF-8: a byte-order mark of
    // UTF-16 is no UTF-8 here.
    int encoding = DCI_XML_ENCODING_UTF8;
    const char *p = text;
    for (int c = dci_xml_string_getc(&p, &encoding); c >= 0; c = dci_xml_string_getc(&p, &encoding)) {
        if (!xmlChar(c)) {
            dbetm_set_error(etm, "invalid character U+%04X in the %s", static_cast<unsigned>(c), field);
            return false;
        }
    }
    if (encoding == DCI_XML_ENCODING_INVALID) {
        dbetm_set_error(etm, "invalid UTF-8 in the %s", field);
        return false;
    }
    return true;
}

bool writableName(dbetm *etm, const char *text, const X509_NAME *name, const char *field)
{
    if (text == nullptr)
        return true;
    if (!writableText(etm, text, field))
        return false;
    NameText read(text);
    if (read.blank()) {
        dbetm_set_error(etm, "empty %s", field);
        return false;
    }
    // The readers take the whole text of a certificate's name for that
    // name, counted on the name, not on its escapes.
    std::string whole;
    const bool ofTheName =
        name != nullptr && nameText(name, RdnOrder::LastFirst, whole, NameLength::Whole) && read.trimmed() == whole;
    if (ofTheName ? !withinNameMax(name) : !read.readsWithinNameMax()) {
        dbetm_set_error(etm, "%s longer than %d characters", field, static_cast<int>(kNameTextMax));
        return false;
    }
    return true;
}

bool writableComment(dbetm *etm, const char *text, const char *field, CommentEnd end)
{
    if (text == nullptr)
        return true;
    if (!writableText(etm, text, field))
        return false;
    if (std::strstr(text, "--") != nullptr) {
        dbetm_set_error(etm, "%s text holds --", field);
        return false;
    }
    const size_t length = std::strlen(text);
    if (end == CommentEnd::RightAfterText && length > 0 && text[length - 1] == '-') {
        dbetm_set_error(etm, "%s text ends with -", field);
        return false;
    }
    return true;
}

} // namespace zovadu
