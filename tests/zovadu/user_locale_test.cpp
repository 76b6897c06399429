// The library in the locale a user's program runs in: numbers of documents
// keep their point in a comma-decimal locale, and names compared without
// regard to case fold the ASCII letters alone in a Turkish one, where 'I' is
// not the upper case of 'i'.
#include "dbcert_name_match.h"
#include "dbetm_internal.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include "user_environment.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>

#include <cstdlib>
#include <string>

namespace {

struct Tree {
    Tree(const char *text, dci_xml_type_cb type) : top(dci_xml_load_string(nullptr, text, type)) {}
    ~Tree() { dci_xml_delete(top); }
    dci_xml_node *find(const char *name) { return dci_xml_find_element(top, top, name, nullptr, nullptr, 1); }
    dci_xml_node *top;
};

} // namespace

TEST(UserLocale, RealNumbersOfADocumentAreReadAndWrittenWithAPointInACommaDecimalLocale)
{
    SET_LOCALE(numbers, LC_NUMERIC, userenv::kCommaDecimal);
    Tree tree("<v><a>10.5</a><b>-2.5e1</b></v>", dci_xml_real_cb);
    ASSERT_NE(tree.top, nullptr);
    struct Case {
        const char *element;
        double value;
    } cases[] = {{"a", 10.5}, {"b", -25.0}};
    for (const Case &c : cases) {
        const dci_xml_node *element = tree.find(c.element);
        ASSERT_TRUE(element && element->child) << c.element;
        ASSERT_EQ(element->child->type, DCI_XML_REAL) << c.element;
        EXPECT_EQ(element->child->value.real, c.value) << c.element;
    }
    char *written = dci_xml_save_string(tree.top, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string(written), "<v><a>10.500000</a><b>-25.000000</b></v>\n");
    std::free(written);
}

// A build with AddressSanitizer cannot see strcasecmp or strncasecmp come
// back here: its own versions of them fold the ASCII letters in any locale.
// A build without sanitizers can.
TEST(UserLocale, NamesComparedWithoutRegardToCaseFoldAsciiLettersInATurkishLocale)
{
    SET_LOCALE(letters, LC_CTYPE, userenv::kTurkish);
    // Element names of security documents. Each pair sets an 'i' against an
    // 'I', which the Turkish locale does not take for each other's case.
    Tree tree("<keyinfo><x509data/></keyinfo>", dci_xml_opaque_type);
    EXPECT_TRUE(zovadu::nameMatches(tree.top, "KeyInfo"));
    EXPECT_TRUE(zovadu::nameMatches(tree.find("x509data"), "X509Data"));
    EXPECT_FALSE(zovadu::nameMatches(tree.top, "KeyName"));
    // Attribute types of a distinguished name written as text: "OID."
    // before a number, and names in any case.
    zovadu::NameText name("OID.2.5.4.3=projector one,INITIALS=PO,Serialnumber=7");
    struct Part {
        int nid;
        const char *value;
    } parts[] = {{NID_commonName, "projector one"}, {NID_initials, "PO"}, {NID_serialNumber, "7"}};
    for (const Part &part : parts) {
        std::string value;
        EXPECT_TRUE(name.part(part.nid, value)) << OBJ_nid2sn(part.nid);
        EXPECT_EQ(value, part.value);
    }
}
