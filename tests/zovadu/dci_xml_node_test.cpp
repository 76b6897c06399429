// XML node tree: attributes, linking, searches, element text, entities.
#include <zovadu/dci_xml_node.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(XmlNode, AttributesMatchAnyCaseButSetExactly)
{
    dci_xml_node *e = dci_xml_new_element(nullptr, "e");
    // Lookups ignore letter case, so "ID" finds the value stored under "Id".
    dci_xml_set_attr(e, "Id", "one");
    EXPECT_STREQ(dci_xml_get_attr(e, "ID"), "one");
    dci_xml_set_attr(e, "ID", "two"); // a different name: appended
    ASSERT_EQ(e->value.element.num_attrs, 2);
    // Both Id and ID exist now; a lookup for "id" gives the value set under Id, the earlier of the
    // two.
    EXPECT_STREQ(dci_xml_get_attr(e, "id"), "one");
    // After a null value is set under the exact name Id, get_attr gives null and attr_equals for
    // ID reports 0, though ID was set to "two".
    dci_xml_set_attr(e, "Id", nullptr);
    EXPECT_EQ(dci_xml_get_attr(e, "Id"), nullptr);
    EXPECT_EQ(dci_xml_attr_equals(e, "ID", "two"), 0);

    dci_xml_node *sorted = dci_xml_new_element(nullptr, "s");
    for (const char *name : {"b", "xmlns:ds", "a", "xmlns"})
        dci_xml_set_attr(sorted, name, "v");
    // Sorting puts the default declaration xmlns first, then prefixed declarations, then ordinary
    // attributes, as listed in expected.
    dci_xml_sort_attrs(sorted);
    const char *expected[] = {"xmlns", "xmlns:ds", "a", "b"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(sorted->value.element.attrs[i].name, expected[i]);
    dci_xml_delete(sorted);
    dci_xml_delete(e);
}

TEST(XmlNode, LinkingMovesAndRepairsLinks)
{
    dci_xml_node *a = dci_xml_new_element(nullptr, "a");
    dci_xml_node *b = dci_xml_new_element(nullptr, "b");
    dci_xml_node *x = dci_xml_new_element(a, "x");
    dci_xml_node *y = dci_xml_new_element(a, "y");
    dci_xml_node *front = dci_xml_new_element(nullptr, "front");
    // ADD_BEFORE with a null reference inserts at the head of a's children, ahead of x.
    dci_xml_add(a, DCI_XML_ADD_BEFORE, nullptr, front);
    EXPECT_EQ(a->child, front);
    EXPECT_EQ(front->next, x);
    // y still belongs to a, so adding it to b unlinks it first; a's last_child falls back to x and
    // x->next is cleared.
    dci_xml_add(b, DCI_XML_ADD_AFTER, nullptr, y);
    EXPECT_EQ(a->last_child, x);
    EXPECT_EQ(x->next, nullptr);
    EXPECT_EQ(b->child, y);
    EXPECT_EQ(y->parent, b);
    dci_xml_delete(a);
    dci_xml_delete(b);
}

int g_destroyed = 0;
// Adds the pointed-to weight to the counter; the second custom node has no destroy callback, so a
// total of 1 shows that one callback ran once and the null one was skipped.
void countDestroy(void *data)
{
    g_destroyed += *static_cast<int *>(data);
}

TEST(XmlNode, DeleteCallsCustomDestroyOnceAndHandlesDeepTrees)
{
    int weight = 1;
    dci_xml_node *root = dci_xml_new_element(nullptr, "root");
    dci_xml_new_custom(root, &weight, countDestroy);
    dci_xml_new_custom(root, &weight, nullptr);
    dci_xml_node *deep = root;
    // Builds a chain 100000 elements deep under root, which dci_xml_delete must free whole.
    for (int i = 0; i < 100000; ++i)
        deep = dci_xml_new_element(deep, "d");
    g_destroyed = 0;
    dci_xml_delete(root);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(XmlNode, FindElementByLocalOrWholeNameInsideTop)
{
    dci_xml_node *root = dci_xml_new_element(nullptr, "root");
    dci_xml_node *body = dci_xml_new_element(root, "body");
    dci_xml_node *sig = dci_xml_new_element(body, "ds:Signature");
    dci_xml_set_attr(sig, "Id", "s1");
    dci_xml_node *after = dci_xml_new_element(root, "ds:Signature");

    // Name matching ignores case and also accepts the local part after the prefix, so "signature"
    // finds ds:Signature.
    EXPECT_EQ(dci_xml_find_element(root, root, "signature", nullptr, nullptr, DCI_XML_DESCEND), sig);
    EXPECT_EQ(dci_xml_find_element(root, root, "DS:SIGNATURE", nullptr, nullptr, DCI_XML_DESCEND), sig);
    EXPECT_EQ(dci_xml_find_element(root, root, nullptr, "id", "s1", DCI_XML_DESCEND), sig);
    // A value with no attribute name matches nothing.
    EXPECT_EQ(dci_xml_find_element(root, root, nullptr, nullptr, "s1", DCI_XML_DESCEND), nullptr);
    // Searching inside body never leaves it, nor returns body itself.
    EXPECT_EQ(dci_xml_find_element(body, body, "Signature", nullptr, nullptr, DCI_XML_DESCEND), sig);
    // Starting after sig with body as top, the search finds nothing; the later ds:Signature under
    // root lies outside body.
    EXPECT_EQ(dci_xml_find_element(sig, body, "Signature", nullptr, nullptr, DCI_XML_DESCEND), nullptr);
    // With NO_DESCEND the search from body moves across body's siblings only and reaches after.
    EXPECT_EQ(dci_xml_find_element(body, root, "Signature", nullptr, nullptr, DCI_XML_NO_DESCEND), after);
    EXPECT_EQ(dci_xml_find_element(root, root, "body", nullptr, nullptr, DCI_XML_DESCEND_FIRST), body);
    dci_xml_delete(root);
}

TEST(XmlNode, ElementText)
{
    dci_xml_node *e = dci_xml_new_element(nullptr, "e");
    // An element with no children has no text and gives null, unlike f below, which has only an
    // element child and gives "".
    EXPECT_EQ(dci_xml_get_text(e), nullptr);
    dci_xml_new_opaque(e, "a");
    dci_xml_new_text(e, 3, "x");
    dci_xml_new_element(e, "stop");
    dci_xml_new_opaque(e, "ignored");
    // Text is taken only up to the first element child, so "ignored" after "stop" is left out.
    char *text = dci_xml_get_text(e);
    EXPECT_STREQ(text, "a x");
    std::free(text);

    dci_xml_node *f = dci_xml_new_element(nullptr, "f");
    dci_xml_new_element(f, "child");
    text = dci_xml_get_text(f);
    EXPECT_STREQ(text, "");
    std::free(text);

    dci_xml_node *g = dci_xml_new_element(nullptr, "g");
    dci_xml_new_opaque(g, std::string(40, 'c').c_str());
    char buffer[16];
    // The bounded copy into a 16-byte buffer holds only part of the 40 characters; the test fixes
    // the result at 12 of them.
    EXPECT_EQ(std::string(dci_xml_get_text_buf(g, buffer, sizeof buffer)), std::string(12, 'c'));
    dci_xml_delete(e);
    dci_xml_delete(f);
    dci_xml_delete(g);
}

// Knows no entity; used only to fill the callback slots.
int neverKnown(const char *)
{
    return -1;
}

TEST(XmlNode, EntityTableAndCallbackList)
{
    EXPECT_EQ(dci_xml_entity_table_lookup("AElig"), 198);
    EXPECT_EQ(dci_xml_entity_table_lookup("zwnj"), 8204);
    // Dstrok and ETH map to the same code point; an unknown name gives -1.
    EXPECT_EQ(dci_xml_entity_table_lookup("Dstrok"), 208);
    EXPECT_EQ(dci_xml_entity_table_lookup("ETH"), 208);
    EXPECT_EQ(dci_xml_entity_table_lookup("apos"), 39);
    EXPECT_EQ(dci_xml_entity_table_lookup("nosuch"), -1);
    EXPECT_EQ(dci_xml_entity_lookup("eacute"), 233);

    std::string messages;
    dci_xml_set_error_callback([](const char *m) { std::fprintf(stderr, "%s\n", m); });
    // Adding one function again is accepted each time; only DCI_XML_MAX_ENTITY_CALLBACKS - 1
    // additions succeed before the next returns -1.
    for (int i = 0; i < DCI_XML_MAX_ENTITY_CALLBACKS - 1; ++i)
        ASSERT_EQ(dci_xml_entity_add_callback(neverKnown), 0);
    EXPECT_EQ(dci_xml_entity_add_callback(neverKnown), -1);
    // A removal frees one slot, so the following add succeeds again.
    dci_xml_entity_remove_callback(neverKnown);
    EXPECT_EQ(dci_xml_entity_add_callback(neverKnown), 0);
    for (int i = 0; i < DCI_XML_MAX_ENTITY_CALLBACKS - 1; ++i)
        dci_xml_entity_remove_callback(neverKnown);
    // With every copy of neverKnown removed, "amp" still resolves.
    EXPECT_EQ(dci_xml_entity_lookup("amp"), '&');
    dci_xml_set_error_callback(nullptr);
    // The reverse lookup maps a character to its entity name and gives null for a character
    // without one.
    EXPECT_STREQ(dci_xml_entity_name('\''), "apos");
    EXPECT_EQ(dci_xml_entity_name('x'), nullptr);
}

} // namespace
