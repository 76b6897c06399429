// XML reader: value nodes and stored texts, references, messages and partial
// trees, encodings and byte-order marks, limits and strict reading.
#include "cert_builder.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Messages from the error callback, cleared in SetUp and before each load whose messages are
// checked.
std::vector<std::string> g_messages;

class XmlRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        dci_xml_set_error_callback([](const char *m) { g_messages.push_back(m); });
    }
    void TearDown() override
    {
        // The callback is reset before the trees are freed; every result of load is passed to
        // dci_xml_delete, null ones included.
        dci_xml_set_error_callback(nullptr);
        for (dci_xml_node *t : m_trees)
            dci_xml_delete(t);
    }
    // Keeps each result for TearDown to free; cb decides how character data becomes nodes: null
    // gives TEXT nodes split into words, dci_xml_opaque_type gives OPAQUE runs.
    dci_xml_node *load(const std::string &text, dci_xml_type_cb cb = dci_xml_opaque_type, int options = 0)
    {
        dci_xml_node *tree = dci_xml_load_string_opts(nullptr, text.c_str(), cb, options);
        m_trees.push_back(tree);
        return tree;
    }
    static std::string canonical(dci_xml_node *node)
    {
        // The returned text is freed here and a null result becomes "".
        char *text = dci_xml_canonical_string(node, 1, 0);
        std::string result = text != nullptr ? text : "";
        std::free(text);
        return result;
    }

    std::vector<dci_xml_node *> m_trees;
};

TEST_F(XmlRead, TextWordsOpaqueValuesAndStoredTexts)
{
    // In " x  y " each word records the white space before it: x after 1 space, y after 2, and the
    // single trailing space becomes an empty word.
    dci_xml_node *a = load("<a> x  y </a>", nullptr);
    ASSERT_NE(a, nullptr);
    const int counts[] = {1, 2, 1};
    const char *words[] = {"x", "y", ""};
    dci_xml_node *child = a->child;
    for (int i = 0; i < 3; ++i, child = child->next) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->type, DCI_XML_TEXT);
        EXPECT_EQ(child->value.text.whitespace, counts[i]);
        EXPECT_STREQ(child->value.text.string, words[i]);
    }
    // The stored text keeps the raw characters after the open tag, spaces included.
    EXPECT_STREQ(a->value.element.text_after_open, " x  y ");

    // With opaque nodes, white space between tags is kept as an opaque node, and the text after
    // </b> is stored on b as text_after_close.
    dci_xml_node *b = load("<a>\n  <b/>\n</a>");
    EXPECT_EQ(b->child->type, DCI_XML_OPAQUE);
    EXPECT_STREQ(b->child->value.opaque, "\n  ");
    EXPECT_STREQ(b->child->next->value.element.text_after_close, "\n");
    EXPECT_EQ(b->child->next->value.element.closed, 1);
    EXPECT_EQ(b->value.element.closed, 1);

    // A comment makes no node and stays in the stored text only.
    dci_xml_node *c = load("<a>x<!-- c -->y</a>");
    EXPECT_STREQ(c->child->value.opaque, "x");
    EXPECT_STREQ(c->child->next->value.opaque, "y");
    EXPECT_STREQ(c->value.element.text_after_open, "x<!-- c -->y");
}

TEST_F(XmlRead, EscapedCommentTextIsCharacterDataNotAComment)
{
    // &lt; and &gt; are decoded in the node's value, and canonical output escapes them again, so
    // the text stays character data.
    dci_xml_node *a = load("<a>&lt;!--x--&gt;</a>");
    EXPECT_STREQ(a->child->value.opaque, "<!--x-->");
    char *bare = dci_xml_canonical_string(a, 0, 0);
    EXPECT_STREQ(bare, "<a>&lt;!--x--&gt;</a>");
    std::free(bare);
}

TEST_F(XmlRead, ReferencesAndTheirFailures)
{
    // Named, hexadecimal and decimal references are decoded; &eacute; is stored as its UTF-8
    // bytes.
    dci_xml_node *a = load("<a>&lt;&#x41;&#65;&eacute;</a>");
    EXPECT_STREQ(a->child->value.opaque, "<AA\xC3\xA9");

    struct Case {
        const char *text;
        const char *message;
    };
    // Each bad reference makes the load return null; the last message must match exactly, and the
    // twenty-digit number must be refused like the others.
    const Case cases[] = {
        {"<a>&nosuch;</a>", "Entity name \"nosuch;\" not supported under parent <a>!"},
        {"<a>&amp</a>", "Character entity \"amp\" not terminated under parent <a>!"},
        {"<a>&#0;</a>", "Character reference \"#0;\" is not a Unicode character under parent <a>!"},
        {"<a>&#xD800;</a>", "Character reference \"#xD800;\" is not a Unicode character under parent <a>!"},
        {"<a>&#x110000;</a>", "Character reference \"#x110000;\" is not a Unicode character under parent <a>!"},
        {"<a>&#99999999999999999999;</a>", "Character reference \"#99999999999999999999;\" is not a Unicode "
                                           "character under parent <a>!"},
    };
    for (const Case &c : cases) {
        g_messages.clear();
        EXPECT_EQ(load(c.text), nullptr) << c.text;
        ASSERT_FALSE(g_messages.empty()) << c.text;
        EXPECT_EQ(g_messages.back(), c.message);
    }
    g_messages.clear();
    // A 64-character entity name brings two messages; only the first, "too long", is fixed by the
    // test.
    EXPECT_EQ(load("<a>&" + std::string(64, 'x') + ";</a>"), nullptr);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], "Entity name too long under parent <a>!");
}

TEST_F(XmlRead, DeclarationAttributesAndPartialTrees)
{
    // The declaration becomes the root, named "?xml"; the document element is its last child, and
    // the line feed between them is its text_after_open.
    dci_xml_node *decl = load("<?xml version=\"1.0\"?>\n<root/>");
    ASSERT_NE(decl, nullptr);
    EXPECT_STREQ(decl->value.element.name, "?xml");
    EXPECT_STREQ(dci_xml_get_attr(decl, "version"), "1.0");
    EXPECT_STREQ(decl->value.element.text_after_open, "\n");
    EXPECT_STREQ(decl->last_child->value.element.name, "root");

    // Lenient attributes: unquoted x=1 is taken, valueless z counts among the 4 attributes but
    // get_attr gives null, and a quoted value may hold '>' and '/'.
    dci_xml_node *attrs = load("<a x=1 y='2' z w = \"q>/\"/>");
    EXPECT_STREQ(dci_xml_get_attr(attrs, "x"), "1");
    EXPECT_STREQ(dci_xml_get_attr(attrs, "y"), "2");
    EXPECT_EQ(attrs->value.element.num_attrs, 4);
    EXPECT_EQ(dci_xml_get_attr(attrs, "z"), nullptr);
    EXPECT_STREQ(dci_xml_get_attr(attrs, "w"), "q>/");

    g_messages.clear();
    // In lenient reading a mismatched close tag is reported but the tree is still returned; with
    // no open element the load gives null and names the parent "<null>".
    dci_xml_node *mismatch = load("<a></b>");
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(g_messages.back(), "Mismatched close tag </b> under parent <a>!");
    EXPECT_EQ(load("</b>"), nullptr);
    EXPECT_EQ(g_messages.back(), "Mismatched close tag </b> under parent <null>!");

    g_messages.clear();
    // Unclosed elements are marked closed = 0 and bring no message.
    dci_xml_node *open = load("<a><b>");
    EXPECT_EQ(open->value.element.closed, 0);
    EXPECT_EQ(open->child->value.element.closed, 0);
    EXPECT_TRUE(g_messages.empty());

    // White space between '/' and '>' is reported.
    load("<a x=\"1\"/ >");
    EXPECT_EQ(g_messages.back(), "Expected '>' after '/' for element a, but got ' '!");
    // With cb null, text after the root closes is reported as a node that cannot be added, since
    // there is no parent.
    load("<r/>trailing words", nullptr);
    EXPECT_EQ(g_messages.back(), "Unable to add value node of type 4 to parent <null>!");
}

// The character that ends a valueless attribute (after white space) ends the
// tag or starts the next attribute; it is not read a second time.
TEST_F(XmlRead, ValuelessAttributeBeforeTheEndOfTheTag)
{
    // The '>' after "b " ends the tag: one attribute with a null value, and "x" becomes the only
    // child rather than following a stray '>'.
    dci_xml_node *a = load("<a b >x</a>");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value.element.num_attrs, 1);
    EXPECT_EQ(a->value.element.attrs[0].value, nullptr);
    ASSERT_NE(a->child, nullptr);
    EXPECT_STREQ(a->child->value.opaque, "x");
    EXPECT_EQ(a->child->next, nullptr);
    EXPECT_STREQ(a->value.element.text_after_open, "x");
    EXPECT_EQ(a->value.element.closed, 1);

    // The '/' after the valueless c closes the element.
    dci_xml_node *empty = load("<a b c />");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->value.element.num_attrs, 2);
    EXPECT_EQ(empty->value.element.closed, 1);

    // A valueless standalone still leaves r read as the declaration's child, with no message.
    dci_xml_node *decl = load("<?xml version=\"1.0\" standalone ?><r/>");
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->value.element.num_attrs, 2);
    ASSERT_NE(decl->last_child, nullptr);
    EXPECT_STREQ(decl->last_child->value.element.name, "r");
    EXPECT_EQ(decl->last_child->value.element.closed, 1);
    EXPECT_EQ(g_messages.size(), 0u);
}

TEST_F(XmlRead, EncodingsAndByteOrderMarks)
{
    // Characters of two, three and four UTF-8 bytes in a value and in text; its canonical form is
    // the reference for every encoding below.
    const std::string utf8 = "<a t=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x8E\xAC</a>";
    const std::string expected = canonical(load(utf8));
    // A leading byte-order mark is dropped and gives the same tree.
    EXPECT_EQ(canonical(load("\xEF\xBB\xBF" + utf8)), expected);
    // U+FEFF after the start is a character, kept as such.
    EXPECT_EQ(canonical(load("<a>\xEF\xBB\xBF</a>")), "<a>\xEF\xBB\xBF</a>");

    // The string starts with U+FEFF, so each UTF-16 form below begins with a byte-order mark.
    const std::u32string_view document = U"\uFEFF<a t=\"\u00E9\">\u20AC\U0001F3AC</a>";
    // UTF-16 little-endian through a file gives the same tree.
    const std::string little = utf16(document, ByteOrder::Little);
    std::string path = certtest::workDir() + "/xml_utf16_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_EQ(write(fd, little.data(), little.size()), static_cast<ssize_t>(little.size()));
    // The write left the offset at the end; dci_xml_load_fd must read from the start.
    lseek(fd, 0, SEEK_SET);
    dci_xml_node *tree = dci_xml_load_fd(nullptr, fd, dci_xml_opaque_type);
    m_trees.push_back(tree);
    close(fd);
    unlink(path.c_str());
    EXPECT_EQ(canonical(tree), expected);

    // So does a text in UTF-16 of either byte order, read up to its first
    // zero code unit: the zero bytes inside its characters do not end it.
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        const bool bigEndian = order == ByteOrder::Big;
        g_messages.clear();
        // Two zero bytes, one zero code unit, end the text; the <b/> after them is never read, as
        // the unchanged canonical form shows.
        const std::string text = utf16(document, order) + std::string(2, '\0') + utf16(U"<b/>", order);
        EXPECT_EQ(canonical(load(text)), expected) << bigEndian;
        // Strict reading takes the same text, and neither load may leave a message.
        EXPECT_EQ(canonical(load(text, dci_xml_opaque_type, DCI_XML_LOAD_STRICT)), expected) << bigEndian;
        EXPECT_EQ(g_messages.size(), 0u) << bigEndian;
    }

    struct Case {
        const char *name;
        std::string text;
    };
    // Each invalid UTF-8 sequence makes the whole load fail with one fixed message.
    const Case undecodable[] = {
        {"byte-order mark inside", std::string("<a>x\xFF\xFEy</a>")},
        {"lone continuation byte", std::string("<a>\x80</a>")},
        {"overlong form", std::string("<a>\xC0\xAF</a>")},
        {"cut sequence", std::string("<a>\xE2\x82</a>")},
        {"surrogate in UTF-8", std::string("<a>\xED\xA0\x80</a>")},
    };
    for (const Case &c : undecodable) {
        g_messages.clear();
        EXPECT_EQ(load(c.text), nullptr) << c.name;
        ASSERT_FALSE(g_messages.empty()) << c.name;
        EXPECT_EQ(g_messages.back(), "Undecodable byte sequence in the input!") << c.name;
    }
}

TEST_F(XmlRead, LineEndsAreNormalised)
{
    // CR LF and a lone CR in text both become LF, while &#13; keeps a CR, which canonical output
    // writes as &#xD;.
    dci_xml_node *a = load("<a b=\"1\r\n2\">x\r\ny\rz&#13;</a>");
    EXPECT_STREQ(a->child->value.opaque, "x\ny\nz\r");
    // In an attribute value the line end becomes a space: "1\r\n2" gives "1 2".
    EXPECT_STREQ(dci_xml_get_attr(a, "b"), "1 2");
    EXPECT_EQ(canonical(a), "<a b=\"1 2\">x\ny\nz&#xD;</a>");
}

TEST_F(XmlRead, LimitsAndRegularFilesOnly)
{
    // DCI_XML_MAX_DEPTH + 1 open tags: a lenient load reports the depth and returns what it read.
    std::string deep;
    for (int i = 0; i <= DCI_XML_MAX_DEPTH; ++i)
        deep += "<d>";
    dci_xml_node *tree = load(deep);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(g_messages.back(), "Elements nested deeper than 256 under parent <d>!");
    // A strict load refuses the same text.
    EXPECT_EQ(load(deep, dci_xml_opaque_type, DCI_XML_LOAD_STRICT), nullptr);

    std::string many = "<a";
    // DCI_XML_MAX_ATTRS + 1 attributes make one more than the limit allows.
    for (int i = 0; i <= DCI_XML_MAX_ATTRS; ++i)
        many += " a" + std::to_string(i) + "=\"\"";
    load(many + "/>");
    EXPECT_EQ(g_messages.back(), "Too many attributes in element a!");

    // A long text is read in time (buffers grow by doubling).
    const std::string longText = "<a>" + std::string(8 << 20, 'x') + "</a>";
    // 8 << 20 is 8388608 characters of text in one opaque node.
    dci_xml_node *big = load(longText);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::strlen(big->child->value.opaque), static_cast<size_t>(8 << 20));

    // Signed documents: a text of exactly the smaller limit reads, one
    // character more fails.
    const int signedLoad = DCI_XML_LOAD_STRICT | DCI_XML_LOAD_SIGNED_LIMIT;
    // "<a>" and "</a>" add 7 characters, so the document is exactly DCI_XML_MAX_SIGNED_DOCUMENT
    // long; one added line feed makes it one over.
    const std::string atLimit = "<a>" + std::string(DCI_XML_MAX_SIGNED_DOCUMENT - 7, 'x') + "</a>";
    ASSERT_EQ(atLimit.size(), static_cast<size_t>(DCI_XML_MAX_SIGNED_DOCUMENT));
    EXPECT_NE(load(atLimit, dci_xml_opaque_type, signedLoad), nullptr);
    EXPECT_EQ(load(atLimit + "\n", dci_xml_opaque_type, signedLoad), nullptr);
    EXPECT_EQ(g_messages.back(), "Document longer than 8388608 characters!");

    int fds[2];
    // A pipe is not a regular file, so dci_xml_load_fd refuses it with a message.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "<a/>", 4), 4);
    close(fds[1]);
    EXPECT_EQ(dci_xml_load_fd(nullptr, fds[0], nullptr), nullptr);
    EXPECT_EQ(g_messages.back(), "Not a regular file!");
    close(fds[0]);
}

TEST_F(XmlRead, StrictReadingRefusesWhatLenientReadingTakes)
{
    // Each is refused in strict reading: repeated name in two cases, DOCTYPE, close tag in other
    // case, unquoted or missing value, "--" in a comment, text or a second element after the root,
    // an entity outside the table, '<' in a value.
    const char *refused[] = {
        "<a Id=\"1\" ID=\"2\"/>",
        "<!DOCTYPE a><a/>",
        "<a></A>",
        "<a x=1/>",
        "<a x/>",
        "<a><!-- x -- y --></a>",
        "<a/>text",
        "<a/><b/>",
        "<a>&nbsp;</a>",
        "<a x=\"<\"/>",
        "<?xml version=\"1.0\"?><a/>\n<b/>",
    };
    for (const char *text : refused) {
        EXPECT_EQ(load(text, dci_xml_opaque_type, DCI_XML_LOAD_STRICT), nullptr) << text;
        // Lenient loading is checked only for rows without "--" or "<b/>"; for those rows the
        // result of a lenient load is not checked.
        if (std::string(text).find("--") == std::string::npos && std::string(text).find("<b/>") == std::string::npos) {
            EXPECT_NE(load(text), nullptr) << text;
        }
    }
    // A whole document with declaration, comment, processing instruction and CDATA holding "<&>"
    // is taken strictly.
    EXPECT_NE(load("<?xml version=\"1.0\"?><!--c--><?pi d?><a Id=\"1\"><![CDATA[<&>]]></a>", dci_xml_opaque_type,
                   DCI_XML_LOAD_STRICT),
              nullptr);
}

// A strict load takes only a whole document: input that ends inside markup or
// before the document element is closed is refused, where a lenient load
// returns what it has read.
TEST_F(XmlRead, StrictReadingRefusesIncompleteDocuments)
{
    const std::string decl = "<?xml version=\"1.0\"?>";
    // Each text stops inside markup or before the document element closes; decl + "\n" has no
    // document element at all.
    const std::string cut[] = {
        "<a>x<!-- note",
        decl + "<a/><!-- note -",
        "<a><![CDATA[x]]",
        "<a><?pi data",
        decl + "<a/><?pi data?",
        "<a b=\"1",
        "<a b=\"1\"",
        "<a><b></b>",
        "<a></a",
        decl + "\n",
    };
    for (const std::string &text : cut) {
        g_messages.clear();
        // Strict reading refuses each with a message, while a lenient load still returns a tree.
        EXPECT_EQ(load(text, dci_xml_opaque_type, DCI_XML_LOAD_STRICT), nullptr) << text;
        EXPECT_FALSE(g_messages.empty()) << text;
        EXPECT_NE(load(text), nullptr) << text;
    }
    // Trailing white space and a comment after the root element are part of a whole document.
    for (const char *whole : {"<a/>", "<?xml version=\"1.0\"?><a></a>\n<!--end-->\n"})
        EXPECT_NE(load(whole, dci_xml_opaque_type, DCI_XML_LOAD_STRICT), nullptr) << whole;

    // A header that a later text continues may leave its document element
    // open, but no element inside it, and may not end inside markup.
    const int header = DCI_XML_LOAD_STRICT | DCI_XML_LOAD_OPEN_END;
    // With DCI_XML_LOAD_OPEN_END only the document element may stay open: here a is left with
    // closed = 0, and the bare "<a>" below is also taken.
    dci_xml_node *open = load(decl + "<a xmlns=\"urn:a\"><b/>", dci_xml_opaque_type, header);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->last_child->value.element.closed, 0);
    EXPECT_NE(load("<a>", dci_xml_opaque_type, header), nullptr);
    // These leave b open or end inside a tag or comment, so even an open-ended header is refused.
    for (const std::string &text :
         {decl + "<a><b>", std::string("<a><b>x"), std::string("<a><b"), std::string("<a><!-- x")}) {
        g_messages.clear();
        EXPECT_EQ(load(text, dci_xml_opaque_type, header), nullptr) << text;
        EXPECT_FALSE(g_messages.empty()) << text;
    }
}

} // namespace
