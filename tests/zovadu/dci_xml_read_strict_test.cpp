// Strict reading takes the well-formed documents of XML 1.0 with namespaces
// and refuses the others, naming the cause and the line; xmllint --noout
// judges every row of the table as well.
#include "cert_builder.h"
#include <zovadu/dci_xml_read.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Messages from the error callback; cleared in SetUp and before each load, so back() belongs to
// the latest load.
std::vector<std::string> g_messages;

// One case: a document, the line its fault is reported on, and its name for failure output.
struct Row {
    const char *name;
    std::string text;
    int line; // of the fault; 0 for a well-formed document
};

// xmllint's verdict: a namespace error leaves its exit status at 0 but is
// reported as an error all the same; warnings do not count.
bool xmllintTakes(const std::string &path, std::string *output)
{
    int status = 0;
    *output = commandOutput("xmllint --noout '" + path + "' 2>&1", &status);
    // The output is searched as well as the status because, as said above, a namespace error
    // leaves the status at 0.
    return status == 0 && output->find(" error : ") == std::string::npos;
}

enum class Reading { Lenient, Strict };

dci_xml_node *loadFile(const std::string &path, Reading reading)
{
    // Binary mode hands CR bytes and UTF-16 text to the reader unchanged.
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return nullptr;
    const int options = reading == Reading::Strict ? DCI_XML_LOAD_STRICT : 0;
    dci_xml_node *tree = dci_xml_load_file_opts(nullptr, fp, dci_xml_opaque_type, options);
    std::fclose(fp);
    return tree;
}

class XmlStrict : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // Captureless lambda used as the callback, pushing each message into g_messages.
        dci_xml_set_error_callback([](const char *m) { g_messages.push_back(m); });
    }
    // Resetting the callback keeps later tests from writing into this file's vector.
    void TearDown() override { dci_xml_set_error_callback(nullptr); }

    // A strict load refuses the document with a message naming `line`, or
    // takes it without a message when `line` is 0; a lenient load takes it.
    static void expectVerdict(const char *name, const std::string &path, int line)
    {
        g_messages.clear();
        dci_xml_node *tree = loadFile(path, Reading::Strict);
        // A strict load gives a tree exactly when the row is well-formed, that is when line is 0.
        EXPECT_EQ(tree != nullptr, line == 0) << name;
        dci_xml_delete(tree);
        if (line == 0) {
            // g_messages.front() is evaluated only when the expectation fails, and so only when a
            // message exists.
            EXPECT_TRUE(g_messages.empty()) << name << ": " << g_messages.front();
        } else {
            ASSERT_FALSE(g_messages.empty()) << name;
            const std::string &message = g_messages.back();
            EXPECT_NE(message.find(" on line " + std::to_string(line) + "!"), std::string::npos)
                << name << ": " << message;
        }
        // Every row must still load leniently, so the table holds only documents a lenient load
        // takes.
        tree = loadFile(path, Reading::Lenient);
        EXPECT_NE(tree, nullptr) << name << " (lenient)";
        dci_xml_delete(tree);
    }
};

TEST_F(XmlStrict, TakesExactlyWhatXmllintCallsWellFormed)
{
    const Row rows[] = {
        // Characters: literal and referenced, in text, values, comments, CDATA.
        {"control character in text", "<r>\x01</r>", 1},
        {"control character in a value", "<r a=\"\x01\"/>", 1},
        {"vertical tab in a comment", "<r><!--\v--></r>", 1},
        {"control character in CDATA", "<r><![CDATA[\x1f]]></r>", 1},
        {"U+FFFE written out", "<r>\xEF\xBF\xBE</r>", 1},
        {"reference to U+FFFE", "<r>&#xFFFE;</r>", 1},
        {"reference to U+0001 in a value", "<r a=\"&#1;\"/>", 1},
        {"control character after two CR LF pairs", "<r>\r\n\r\n\x02</r>", 3},
        {"every kind of allowed character",
         "<r a=\"&#9;\x7F\">\t\xC2\x85\xEF\xBF\xBD\xF4\x8F\xBF\xBF&#xD;&#xD7FF;&#xE000;&#x10FFFF;</r>", 0},
        // Names.
        {"white space before a name", "< r/>", 1},
        {"name starting with a digit", "<1r/>", 1},
        {"name starting with a middle dot", "<\xC2\xB7r/>", 1},
        {"attribute name starting with a hyphen", "<r -a=\"1\"/>", 1},
        {"reference in an attribute name", "<r a&#65;=\"1\"/>", 1},
        {"'/' after the name of an end tag", "<r></r/>", 1},
        {"names of non-ASCII letters and name characters", "<\xC3\x80r-.1\xC2\xB7 _\xE4\xB8\x80=\"1\"/>", 0},
        {"processing instruction without a target", "<r><? pi?></r>", 1},
        {"no white space after a target", "<r><?pi/a?></r>", 1},
        {"colon in a target", "<r><?p:i a?></r>", 1},
        {"target xml in mixed case", "<r><?XmL a?></r>", 1},
        {"target that only starts with xml", "<r><?xml-stylesheet a?></r>", 0},
        // Attributes and character data.
        {"no white space between attributes", "<r a=\"1\"b=\"2\"/>", 1},
        {"no white space between attributes on line 3", "<r\n a=\"1\"\n b='2'c='3'/>", 3},
        {"'?>' ending a start tag", "<r a=\"1\"?></r>", 1},
        {"white space around '=' and before the end", "<r a = \"1\"\tb='2'\n/>", 0},
        {"]]> in text", "<r>]]></r>", 1},
        {"]]> after more brackets", "<r>x]]]></r>", 1},
        {"]]> escaped, in CDATA and apart", "<r>]]&gt;]] ><![CDATA[]]]]>]</r>", 0},
        // Namespaces.
        {"undeclared element prefix", "<p:r/>", 1},
        {"undeclared attribute prefix", "<r p:a=\"1\"/>", 1},
        {"prefix declared on a sibling only", "<r><a xmlns:p=\"u\"/>\n<p:b/></r>", 2},
        {"empty namespace for a prefix", "<r xmlns:p=\"\"/>", 1},
        {"xmlns declared as a prefix", "<r xmlns:xmlns=\"u\"/>", 1},
        {"xml bound to another namespace", "<r xmlns:xml=\"u\"/>", 1},
        {"the xml namespace under another prefix", "<r xmlns:x=\"http://www.w3.org/XML/1998/namespace\"/>", 1},
        {"the xmlns namespace as the default", "<r xmlns=\"http://www.w3.org/2000/xmlns/\"/>", 1},
        {"element with the prefix xmlns", "<xmlns:a/>", 1},
        {"two colons in a name", "<a:b:c xmlns:a=\"u\"/>", 1},
        {"empty local name", "<r xmlns:p=\"u\" p:=\"1\"/>", 1},
        {"one attribute twice through two prefixes", "<r xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>", 1},
        {"declared prefixes, rebound and used",
         "<p:r xmlns:p=\"u\" xmlns:q=\"v\" p:x=\"1\" q:x=\"2\" x=\"3\" xml:lang=\"en\"><p:a "
         "xmlns:p=\"w\"/><q:b/></p:r>",
         0},
        {"default namespace undeclared and xml bound to its own",
         "<r xmlns=\"u\"><a xmlns=\"\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/></r>", 0},
        {"prefix used before its declaration in the same tag", "<p:r p:a=\"1\" xmlns:p=\"u\"/>", 0},
        // The XML declaration.
        {"misspelt version", "<?xml versio9=\"1.0\"?><r/>", 1},
        {"version 9.9", "<?xml version=\"9.9\"?><r/>", 1},
        {"standalone maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>", 1},
        {"declaration in capitals", "<?XML version=\"1.0\"?><r/>", 1},
        {"white space before the declaration", " <?xml version=\"1.0\"?><r/>", 1},
        {"line feed before the declaration", "\n<?xml version=\"1.0\"?><r/>", 2},
        {"comment before the declaration", "<!--c--><?xml version=\"1.0\"?><r/>", 1},
        {"declaration inside the document", "<?xml version=\"1.0\"?>\n<r><?xml version=\"1.0\"?></r>", 2},
        {"encoding no reader knows", "<?xml version=\"1.0\" encoding=\"x-nosuch\"?><r/>", 1},
        {"UTF-16 declared for UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", 1},
        {"malformed encoding name", "<?xml version=\"1.0\" encoding=\"1UTF\"?><r/>", 1},
        {"standalone before encoding", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><r/>", 1},
        {"other attribute", "<?xml version=\"1.0\" foo=\"x\"?><r/>", 1},
        {"no white space before encoding", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><r/>", 1},
        {"reference in the version", "<?xml version=\"1&#46;0\"?><r/>", 1},
        {"declaration ended by '>'", "<?xml version=\"1.0\"><r/>", 1},
        {"declaration without version", "<?xml?><r/>", 1},
        {"whole declaration after a byte-order mark",
         "\xEF\xBB\xBF<?xml version='1.0' encoding=\"utf-8\" standalone='no' ?>\n<r/>", 0},
        {"version 1.1", "<?xml version=\"1.1\"?><r/>", 0},
        {"UTF-16 declared for UTF-16", utf16Document("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>"), 0},
        {"UTF-8 declared for UTF-16, read as its byte-order mark says",
         utf16Document("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>"), 0},
    };
    for (const Row &row : rows) {
        // Each row overwrites strict.xml, so xmllint and both loads see that row alone.
        const std::string path = certtest::writeFile("strict.xml", row.text);
        std::string output;
        // xmllint must agree with the row before the reader is judged by it; its output is shown
        // when they differ.
        EXPECT_EQ(xmllintTakes(path, &output), row.line == 0) << row.name << ": " << output;
        expectVerdict(row.name, path, row.line);
    }
}

// Not well-formed by the rules, though xmllint takes them: a version needs a
// digit after "1.", and the reader decodes only UTF-8 and UTF-16.
TEST_F(XmlStrict, RefusesWhatXmllintOnlyWarnsAbout)
{
    const Row rows[] = {
        {"version without a minor digit", "<?xml version=\"1.\"?><r/>", 1},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", 1},
    };
    for (const Row &row : rows) {
        expectVerdict(row.name, certtest::writeFile("strict.xml", row.text), row.line);
    }
}

// A repeated attribute is named with the one it repeats, wherever in a long
// tag the two stand; names that only start alike, or one local name in two
// namespaces, are no repetition.
TEST_F(XmlStrict, RepeatedAttributesAreNamedWhereverTheyStand)
{
    std::string many;
    // DCI_XML_MAX_ATTRS - 1 attributes plus the repeated A0 make exactly the maximum, which
    // LimitsAndRegularFilesOnly shows is still allowed, so only the repetition can refuse the tag.
    for (int i = 0; i < DCI_XML_MAX_ATTRS - 1; ++i)
        many += " a" + std::to_string(i) + "=\"1\"";
    std::string prefixes;
    std::string prefixed;
    // A hundred prefixes all bound to "u", each used once with its own local name; p0:x and p99:x
    // then name one attribute of one namespace.
    for (int i = 0; i < 100; ++i) {
        prefixes += " xmlns:p" + std::to_string(i) + "=\"u\"";
        prefixed += " p" + std::to_string(i) + ":y" + std::to_string(i) + "=\"1\"";
    }
    // Two hundred names share their first 4096 characters and differ only in the number at the
    // end.
    const std::string stem(4096, 'n');
    std::string longNames;
    for (int i = 0; i < 200; ++i)
        longNames += " " + stem + std::to_string(i) + "=\"1\"";
    // In the last row x has no namespace, because an unprefixed attribute takes none from the
    // default declaration, while p:x is in "u"; they are two attributes.
    const struct {
        const char *name;
        std::string text;
        const char *message; // nullptr when the document is taken
    } rows[] = {
        {"the first name again in capitals, last of many", "<r" + many + " A0=\"2\"/>",
         "Duplicate attribute 'A0' in element r on line 1!"},
        {"one name in two letter cases on two lines", "<r\n Id=\"1\"\n iD=\"2\"/>",
         "Duplicate attribute 'iD' in element r on line 3!"},
        {"one namespace through the first and the last prefix",
         "<r" + prefixes + prefixed + " p0:x=\"1\" p99:x=\"2\"/>",
         "Attributes p0:x and p99:x in element r are one attribute of one namespace on line 1!"},
        {"long names that differ at their end", "<r" + longNames + "/>", nullptr},
        {"one local name in namespaces that differ at their end",
         "<r xmlns:p=\"" + stem + "1\" xmlns:q=\"" + stem + "2\" p:x=\"1\" q:x=\"2\"/>", nullptr},
        {"one local name with and without a prefix", "<r xmlns=\"u\" xmlns:p=\"u\" x=\"1\" p:x=\"2\"/>", nullptr},
    };
    for (const auto &row : rows) {
        g_messages.clear();
        dci_xml_node *tree =
            dci_xml_load_string_opts(nullptr, row.text.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT);
        // The document is taken exactly when no message is expected.
        EXPECT_EQ(tree != nullptr, row.message == nullptr) << row.name;
        dci_xml_delete(tree);
        // When refused, exactly one message must come, matching the row's text in full; front() is
        // evaluated only on failure.
        if (row.message == nullptr)
            EXPECT_TRUE(g_messages.empty()) << row.name << ": " << g_messages.front();
        else
            EXPECT_EQ(g_messages, std::vector<std::string>{row.message}) << row.name;
    }
}

} // namespace
