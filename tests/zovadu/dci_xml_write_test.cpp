// XML writers: canonical forms of elements (inherited namespaces, enveloped
// signature, bounded buffer, older form), the plain writer and escaping.
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string take(char *text)
{
    std::string result = text != nullptr ? text : "(null)";
    std::free(text);
    return result;
}

// Owns a parsed tree for the length of one test. The destructor deletes it, so every tree read
// through this type is freed even when an assertion returns early.
struct Document {
    explicit Document(const char *text) : tree(dci_xml_load_string(nullptr, text, dci_xml_opaque_type)) {}
    ~Document() { dci_xml_delete(tree); }
    dci_xml_node *find(const char *name) { return dci_xml_find_element(tree, tree, name, nullptr, nullptr, 1); }
    dci_xml_node *tree;
};

TEST(XmlCanonical, ElementFormsCarryInheritedNamespaces)
{
    Document doc("<r xmlns=\"urn:r\" xmlns:p=\"urn:p\" xml:lang=\"en\" other=\"x\">"
                 "<p:c xmlns:p=\"urn:p\"><p:d xmlns:p=\"urn:changed\"/></p:c><e  b='1'   xmlns:x=\"u\"> t<!--c--></e>"
                 "</r>");
    // The subtree's canonical form pulls in the default and p namespaces and the xml:lang
    // inherited from r, but not the plain attribute other. The inner p:d keeps its xmlns:p because
    // it rebinds p to another URI. The second argument is 0, so comments are dropped.
    EXPECT_EQ(take(dci_xml_canonical_string(doc.find("p:c"), 0, 0)),
              "<p:c xmlns=\"urn:r\" xmlns:p=\"urn:p\" xml:lang=\"en\"><p:d xmlns:p=\"urn:changed\"></p:d></p:c>");
    // With comments kept (1), the comment stays in place. Single quotes become double quotes and
    // runs of spaces in the tag collapse. Namespace declarations come first, then b before
    // xml:lang.
    EXPECT_EQ(take(dci_xml_canonical_string(doc.find("e"), 1, 0)),
              "<e xmlns=\"urn:r\" xmlns:p=\"urn:p\" xmlns:x=\"u\" b=\"1\" xml:lang=\"en\"> t<!--c--></e>");
    EXPECT_EQ(take(dci_xml_canonical_string(doc.find("e"), 0, 0)),
              "<e xmlns=\"urn:r\" xmlns:p=\"urn:p\" xmlns:x=\"u\" b=\"1\" xml:lang=\"en\"> t</e>");
}

TEST(XmlCanonical, EnvelopedSignatureOnlyIsLeftOut)
{
    Document doc("<r xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a/>\n<ds:Signature><ds:X/></ds:Signature>\n"
                 "<Signature>kept</Signature><b><ds:Signature/></b></r>");
    // Setting the third argument to 1 drops only the ds:Signature that is a direct child of r. The
    // unprefixed Signature with no namespace stays, and so does the ds:Signature nested in b. The
    // newlines around the removed element stay as text.
    EXPECT_EQ(take(dci_xml_canonical_string(doc.tree, 0, 1)),
              "<r xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><a></a>\n\n<Signature>kept</Signature>"
              "<b><ds:Signature></ds:Signature></b></r>");
    // Canonicalizing the enveloped Signature itself with the third argument set yields no output
    // at all.
    EXPECT_EQ(take(dci_xml_canonical_string(doc.find("ds:Signature"), 0, 1)), "(null)");
}

TEST(XmlCanonical, BoundedBufferTellsTheFullLength)
{
    Document doc("<abcdefghij>0123456789</abcdefghij>");
    char buffer[10];
    // The return value is the full length, not what fit: 12 bytes for the open tag, 10 of text and
    // 13 for the close tag make 35. The buffer gets 9 characters and a terminator.
    EXPECT_EQ(dci_xml_canonical_write(doc.tree, buffer, sizeof buffer, 0, 0), 35);
    EXPECT_EQ(std::string(buffer), "<abcdefgh");
}

TEST(XmlCanonical, OlderFormForSignaturesMadeBefore)
{
    Document doc("<r xmlns:b=\"urn:b\"><e b:z=\"1\" a=\"it's &gt; \" c=\"&#9;\">Director's \"Cut\"&#13;</e>"
                 "<f xmlns:b=\"urn:b\"/></r>");
    // The older form orders attributes by their written names (a, b:z, c) and escapes apostrophes
    // and quotes as &apos; and &quot;. It leaves a tab in an attribute raw. The xmlns:b on f is
    // dropped because the parent already declares it.
    EXPECT_EQ(
        take(dci_xml_canonical_string_ex(doc.tree, DCI_XML_CANONICAL_LEGACY, nullptr)),
        "<r xmlns:b=\"urn:b\"><e a=\"it&apos;s &gt; \" b:z=\"1\" c=\"\t\">Director&apos;s &quot;Cut&quot;&#xD;</e>"
        "<f></f></r>");
    // The standard form puts unprefixed attributes before b:z and writes > in an attribute raw. It
    // writes a tab as &#x9;. A carriage return in text becomes &#xD; in both forms.
    EXPECT_EQ(take(dci_xml_canonical_string(doc.tree, 0, 0)),
              "<r xmlns:b=\"urn:b\"><e a=\"it's > \" c=\"&#x9;\" b:z=\"1\">Director's \"Cut\"&#xD;</e><f></f></r>");
}

// The older form keeps Canonical XML's namespace declarations and inherited
// xml: attributes: only its escaping and attribute order are its own.
TEST(XmlCanonical, OlderFormDiffersOnlyInEscapingAndOrder)
{
    Document doc("<r xmlns:p=\"urn:u\" xml:lang=\"fr\"><s xmlns:p=\"urn:v\"><p:a xmlns:p=\"urn:u\" p:z=\"'\" b=\"2\"/>"
                 "</s><t xmlns=\"\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/></r>");
    // In s, the rebinding of p to urn:v and the inherited xml:lang are both written. p:a binds p
    // back to urn:u, so its declaration differs from the parent's and is kept. b sorts before p:z.
    EXPECT_EQ(take(dci_xml_canonical_string_ex(doc.find("s"), DCI_XML_CANONICAL_LEGACY, nullptr)),
              "<s xmlns:p=\"urn:v\" xml:lang=\"fr\"><p:a xmlns:p=\"urn:u\" b=\"2\" p:z=\"&apos;\"></p:a></s>");
    // The xmlns="" and xmlns:xml declarations on t are both dropped: no default namespace was in
    // scope to undo. The inherited p binding and xml:lang from r are written.
    EXPECT_EQ(take(dci_xml_canonical_string_ex(doc.find("t"), DCI_XML_CANONICAL_LEGACY, nullptr)),
              "<t xmlns:p=\"urn:u\" xml:lang=\"fr\"></t>");
}

// Trees built in memory have no depth limit: both writers walk them without
// recursion.
TEST(XmlWriters, DeepTreeBuiltInMemory)
{
    // The depth is far beyond what a recursive writer would survive on a normal stack, so a pass
    // shows the writers walk iteratively.
    const int depth = 100000;
    dci_xml_node *root = dci_xml_new_element(nullptr, "e");
    dci_xml_node *node = root;
    for (int i = 1; i < depth; ++i)
        node = dci_xml_new_element(node, "e");
    dci_xml_new_opaque(node, "x");
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<e>";
        close += "</e>";
    }
    // The plain writer ends its output with one newline; the canonical writer adds none.
    EXPECT_EQ(take(dci_xml_save_string(root, nullptr)), open + "x" + close + "\n");
    EXPECT_EQ(take(dci_xml_canonical_string(root, 0, 0)), open + close);
    // node is the innermost element, so its canonical form stands alone with no ancestors.
    EXPECT_EQ(take(dci_xml_canonical_string(node, 0, 0)), "<e></e>");
    // Deleting the root frees the whole chain of 100000 elements.
    dci_xml_delete(root);
}

// This whitespace callback returns "\n  " only before the opening tag of an element named b. A
// null return adds nothing, so every other position is written tight.
const char *beforeOpen(dci_xml_node *node, int where)
{
    return where == DCI_XML_WS_BEFORE_OPEN && std::string(node->value.element.name) == "b" ? "\n  " : nullptr;
}

TEST(XmlPlainWriter, EscapesWrapsAndWritesEmptyElements)
{
    dci_xml_node *a = dci_xml_new_element(nullptr, "a");
    dci_xml_set_attr(a, "q", "it's \"x\" > y & <!--z-->");
    dci_xml_node *b = dci_xml_new_element(a, "b");
    dci_xml_new_opaque(b, "<!--not a comment--> 'q'");
    dci_xml_new_element(a, "empty");
    // Apostrophes, quotes, > and & are escaped in the attribute. "<!--" in text is escaped, so it
    // cannot read back as a comment. The element with no children is written as <empty/>.
    EXPECT_EQ(take(dci_xml_save_string(a, beforeOpen)),
              "<a q=\"it&apos;s &quot;x&quot; &gt; y &amp; &lt;!--z--&gt;\">\n  <b>&lt;!--not a comment--&gt; "
              "&apos;q&apos;</b><empty/></a>\n");

    dci_xml_node *wide = dci_xml_new_element(nullptr, "wide");
    dci_xml_set_attr(wide, "first", std::string(50, 'v').c_str());
    dci_xml_set_attr(wide, "second", "v");
    const std::string text = take(dci_xml_save_string(wide, nullptr));
    // The 50-character first value makes the line long enough that the writer starts second on a
    // new line.
    EXPECT_EQ(text, "<wide first=\"" + std::string(50, 'v') + "\"\nsecond=\"v\"/>\n");
    char small[8];
    // Like the canonical writer, save_buf returns the full length it would need. It fills the
    // 8-byte buffer with 7 characters and a terminator.
    EXPECT_EQ(dci_xml_save_buf(wide, small, sizeof small, nullptr), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(small), text.substr(0, 7));
    dci_xml_delete(a);
    dci_xml_delete(wide);
}

// A reader gives a raw carriage return back as a line feed, and a raw tab or
// line feed in an attribute value as a space: the writers put references
// there, so that every value reads back as it stands.
TEST(XmlWriters, WhiteSpaceReadsBackAsItStands)
{
    const char kValue[] = "line\r\nbreak\rCR\ttab";
    dci_xml_node *a = dci_xml_new_element(nullptr, "a");
    dci_xml_set_attr(a, "v", kValue);
    dci_xml_new_opaque(a, kValue);
    const std::string text = take(dci_xml_save_string(a, nullptr));
    dci_xml_delete(a);
    // In the attribute, CR, LF and tab all become references, because a reader would turn raw LF
    // or tab into a space there. In text only CR becomes a reference; LF and tab stay raw.
    EXPECT_EQ(text, "<a v=\"line&#xD;&#xA;break&#xD;CR&#x9;tab\">line&#xD;\nbreak&#xD;CR\ttab</a>\n");
    Document read(text.c_str());
    EXPECT_STREQ(dci_xml_get_attr(read.tree, "v"), kValue);
    EXPECT_EQ(take(dci_xml_get_text(read.tree)), kValue);
    // dci_xml_escape applies the text rule: CR becomes &#xD;, while LF and tab pass through.
    EXPECT_STREQ(dci_xml_escape(kValue), "line&#xD;\nbreak&#xD;CR\ttab");
}

// The reader keeps a declaration's first word joined to its keyword; the
// plain writer puts the space back, once.
TEST(XmlPlainWriter, KeepsTheSpaceAfterTheDeclarationKeyword)
{
    struct Case {
        const char *input;
        const char *written;
    };
    const Case cases[] = {
        {"<!DOCTYPE foo>\n<foo/>", "<!DOCTYPE foo>"},
        {"<!DOCTYPE foo SYSTEM \"foo.dtd\"><foo/>", "<!DOCTYPE foo SYSTEM \"foo.dtd\">"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE foo [<!ENTITY e \"v\">]>\n<foo/>", "<!DOCTYPE foo [<!ENTITY e \"v\">]>"},
    };
    for (const Case &c : cases) {
        Document doc(c.input);
        const std::string text = take(dci_xml_save_string(doc.tree, nullptr));
        // Only the declaration line is checked, since the rest of the output is not what these
        // cases test. On failure the whole text is printed.
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
    }
    // An element whose name starts with "!" is written as a declaration: no closing slash and no
    // end tag.
    dci_xml_node *built = dci_xml_new_element(nullptr, "!DOCTYPE foo");
    EXPECT_EQ(take(dci_xml_save_string(built, nullptr)), "<!DOCTYPE foo>\n");
    dci_xml_delete(built);
}

TEST(XmlEscape, KeepsOnlyXmlReferencesAndIsUnbounded)
{
    // Well-formed &amp;, decimal and hex references pass through. An & that starts no valid XML
    // reference is escaped, including &nbsp; and the malformed &#xZZ;. Quotes and apostrophes are
    // left raw.
    EXPECT_STREQ(dci_xml_escape("&amp; &#60; &#x3c; & &nbsp; &#xZZ; <a> \"q\" 'a'"),
                 "&amp; &#60; &#x3c; &amp; &amp;nbsp; &amp;#xZZ; &lt;a&gt; \"q\" 'a'");
    const std::string longText(600, 'x');
    // A 600-character input comes back whole, so the unbuffered form has no length cap at this
    // size.
    EXPECT_EQ(std::string(dci_xml_escape(longText.c_str())), longText);
    char buffer[8];
    // A reference is never split at the 6-character limit. "ab" plus "&lt;" fills exactly 6. "abc"
    // plus "&lt;" would need 7, so the output stops at "abc".
    EXPECT_STREQ(dci_xml_escape_buf("ab<cd", buffer, 6), "ab&lt;");
    EXPECT_STREQ(dci_xml_escape_buf("abc<d", buffer, 6), "abc");
}

} // namespace
