/*
 * Exercises XMLParser, whose subclasses get a start, data and end hook for each element, each with
 * an XMLNode that holds the element's name, slash-joined path, depth, attributes and gathered
 * text. Parse takes a whole string, while ParseFrom pulls bytes from a reader callback in parts.
 * Both return 0 on success, or 1 with an error of the form 'line N: message'. The tests check
 * trimming, error lines, entity and depth limits, and that reading in parts gives the same hook
 * calls as one whole reading. They also cover the attribute accessors and the string helpers that
 * ignore case.
 */
#include "editor/subtitles/xml_parser.h"
#include "user_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records every hook call.
class RecordingParser : public XMLParser
{
public:
    // Copies of the nodes as each hook received them, in call order, so checks see a node's state
    // at that moment and not after parsing ends.
    std::vector<XMLNode> started;
    std::vector<XMLNode> ended;
    std::vector<std::string> chunks;

protected:
    void OnXMLNodeStart(const XMLNode &node) override { started.push_back(node); }
    void OnXMLNodeEnd(const XMLNode &node) override { ended.push_back(node); }
    // Chunks are stored apart from the node, so the raw pieces can be told from the text the end
    // hook reports.
    void OnXMLNodeData(const XMLNode &, const std::string &chunk) override { chunks.push_back(chunk); }
};

// Returns the first ended node with exactly that name, or nullptr; the pointer points into
// parser.ended and is valid only while that vector does not grow.
const XMLNode *endedNamed(const RecordingParser &parser, const std::string &name)
{
    for (const XMLNode &node : parser.ended)
        if (node.name == name)
            return &node;
    return nullptr;
}

TEST(XmlParser, CollectsTrimmedTextPathsAndDepths)
{
    RecordingParser parser;
    // Seeded with a value so the check below proves that a successful Parse clears the error
    // instead of leaving it.
    std::string error = "stale";
    // Prefixed names are kept as written, 'xmlns:p' arrives as a plain attribute, and c holds only
    // CR LF, a tab and a space.
    ASSERT_EQ(parser.Parse("<p:a xmlns:p='urn:x'>  x \n <p:b> y </p:b>  z  <c>\r\n\t </c></p:a>", &error), 0);
    EXPECT_EQ(error, "");

    const XMLNode *a = endedNamed(parser, "p:a");
    const XMLNode *b = endedNamed(parser, "p:b");
    const XMLNode *c = endedNamed(parser, "c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->text, "y");
    // The element's own data, '  x \n ' and '  z  ' around the child, is joined to '  x \n   z  '
    // and trimmed only at its ends, so the inner newline and spaces stay; the child's 'y' is not
    // part of it.
    EXPECT_EQ(a->text, "x \n   z");
    EXPECT_EQ(c->text, "");
    EXPECT_EQ(b->path, "/p:a/p:b");
    // Depth counts from 0 at the root, and the path joins every name from the root down.
    EXPECT_EQ(a->depth, 0u);
    EXPECT_EQ(b->depth, 1u);
    ASSERT_EQ(a->attributes.size(), 1u);
    EXPECT_EQ(a->attributes[0].name, "xmlns:p");
    EXPECT_EQ(a->attributes[0].value, "urn:x");

    // At the start hook every node is expected with depth 0 and no text, so depth and text are
    // read from the end hook.
    for (const XMLNode &node : parser.started) {
        EXPECT_EQ(node.depth, 0u);
        EXPECT_EQ(node.text, "");
    }
}

TEST(XmlParser, ReportsLineAndExpatMessage)
{
    struct Case {
        const char *document;
        const char *error;
    } cases[] = {
        {"", "line 1: no element found"},
        {"<a>\n<b>\n</a>", "line 3: mismatched tag"},
        {"<a>\n<b>", "line 2: no element found"},
    };
    for (const Case &c : cases) {
        // A fresh parser per case, so no state carries over from the previous document.
        XMLParser parser;
        std::string error;
        EXPECT_EQ(parser.Parse(c.document, &error), 1) << c.document;
        EXPECT_EQ(error, c.error) << c.document;
    }
}

TEST(XmlParser, NeverLoadsExternalEntitiesAndLimitsExpansion)
{
    // An external entity is not fetched: its reference expands to nothing.
    RecordingParser external;
    const std::string withExternal = "<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>[&e;]</a>";
    // The parse may also fail on the external entity; only when it succeeds must the reference add
    // nothing between the brackets.
    if (external.Parse(withExternal, nullptr) == 0) {
        const XMLNode *a = endedNamed(external, "a");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text, "[]");
    }

    // The classic exponential expansion is refused by Expat's protection.
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 'lollollollollollollollollollol'>";
    // Each of l1 to l9 holds ten references to the level below, so l1 is 300 characters and l9
    // would be 30 × 10^9, about 30 GB, from a document of under a kilobyte.
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += "]><l>&l9;</l>";
    XMLParser bomb;
    std::string error;
    EXPECT_EQ(bomb.Parse(laughs, &error), 1);
    // Only the word 'amplification' is checked, so the rest of the message may change.
    EXPECT_NE(error.find("amplification"), std::string::npos) << error;
}

TEST(XmlParser, RefusesDeepNesting)
{
    std::string deep;
    for (size_t i = 0; i <= XMLParser::MaxDepth; ++i)
        deep += "<a>";
    for (size_t i = 0; i <= XMLParser::MaxDepth; ++i)
        deep += "</a>";
    XMLParser parser;
    std::string error;
    EXPECT_EQ(parser.Parse(deep, &error), 1);
    EXPECT_EQ(error, "line 1: elements nested more than 256 deep");

    // Exactly MaxDepth levels must still parse, so the limit is inclusive.
    std::string fine;
    for (size_t i = 0; i < XMLParser::MaxDepth; ++i)
        fine += "<a>";
    for (size_t i = 0; i < XMLParser::MaxDepth; ++i)
        fine += "</a>";
    XMLParser ok;
    EXPECT_EQ(ok.Parse(fine, &error), 0) << error;
}

// Every hook call as a line, with the node's text as the hook sees it.
class LoggingParser : public XMLParser
{
public:
    // Sets the part size before any parse, so ParseFrom reads in parts of partBytes; the default
    // keeps kPartBytes.
    explicit LoggingParser(size_t partBytes = kPartBytes) { SetPartBytes(partBytes); }
    std::string log;

protected:
    void OnXMLNodeStart(const XMLNode &node) override { log += "<" + node.name + "\n"; }
    void OnXMLNodeEnd(const XMLNode &node) override { log += "/" + node.name + " " + node.text + "\n"; }
    // Logs each chunk next to the node's text as it stands at that call, so comparing logs also
    // catches chunks that are split or joined at other places.
    void OnXMLNodeData(const XMLNode &node, const std::string &chunk) override
    {
        log += "[" + chunk + "] " + node.text + "\n";
    }
};

// Reading in parts cuts character data, references, CDATA sections and
// multi-byte characters at every place: the hooks must see what the whole
// reading shows, for UTF-8 documents and for those gathered whole.
TEST(XmlParser, ReadingInPartsShowsWhatTheWholeReadingShows)
{
    // A comment of 1109 bytes in all, so the body starts past the first kilobyte and parts cut it
    // at varied places.
    const std::string pad = "<!--" + std::string(1100, 'p') + " -->\n";
    // Holds multi-byte UTF-8 characters, ']' and ']]' runs outside CDATA, CR LF and a lone CR,
    // entity and character references, an empty element, and CDATA sections whose content contains
    // ']'.
    const std::string body = "<r a='1'>plain text \xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80 end]] ] ]x\r\nline\rtwo\n"
                             "&amp;&#x41;&#233;&e;<b>in<c/>side</b><![CDATA[a]b]]c]]]>]<x>]]]</x>"
                             "<![CDATA[\xE6\x97\xA5]\xC3\xA9]]>tail</r>";
    // Declares an internal entity e whose value contains a character reference; the body uses it
    // as '&e;'.
    const std::string dtd = "<!DOCTYPE r [<!ENTITY e 'ent&#233;ty'>]>";
    // A document whose first kilobyte ends after `upToCut`.
    const auto cutAtHead = [](const std::string &upToCut, const std::string &rest) {
        // The comment takes 9 bytes of markup plus 1024 - 9 - n fillers, so with n bytes of
        // upToCut the total is exactly 1024: for '<r>a</r>\n\n:O', n is 12 and the comment holds
        // 1003 fillers.
        return "<!--" + std::string(1024 - 9 - upToCut.size(), 'p') + " -->\n" + upToCut + rest;
    };
    // Single bytes above 0x7F that are not valid UTF-8 sequences, so this document parses only if
    // the declared ISO-8859-1 is honoured.
    const std::string latin1 = "<r>caf\xE9 na\xEFve " + std::string(3000, 'x') + " \xE9t\xE9</r>";
    // Little-endian UTF-16 after a byte-order mark, with no declaration; the sized std::string
    // constructors keep the zero bytes at which a C string would end.
    const std::string utf16 =
        std::string("\xFF\xFE<\0r\0>\0", 8) + std::string(3000, 'y') + std::string("a\0<\0/\0r\0>\0", 10);
    // The first five documents are well formed in different encodings; every later one has an
    // error, some placed where a part may cut it.
    const std::vector<std::string> documents = {
        "<?xml version='1.0' encoding='UTF-8'?>" + dtd + pad + body,
        "\xEF\xBB\xBF" + dtd + pad + body,
        "<?xml version=\"1.0\" encoding = \"us-ascii\"?>\n" + pad + "<r>" + std::string(2000, 'a') + "</r>",
        "<?xml version='1.0' encoding='ISO-8859-1'?>" + pad + latin1,
        utf16,
        pad + "<r>abc<b>de\xC3</b></r>",
        pad + "<r>abc" + std::string(300, 'z') + "<b>de</c></r>",
        pad + "<r>" + std::string(500, 'q') + "</r>trailing",
        pad + "<r>abc]",
        pad + "<r>abc]]",
        pad + "<r>ab]c]]",
        pad + "<r>ab]]>c</r>",
        pad + "<r>ab<!x>c</r>",
        pad + "<r>ab\xE6\x97",
        pad + "<r><![CDATA[ab]",
        // A run cut by a part and ended by "]]>" further on: one invalid token.
        pad + "<r><x>" + std::string(20000, 'q') + "\xC3\xA9]q]]></x></r>",
        // Text after the root element: junk at the line where it starts,
        // whatever a byte further on makes of it and wherever a part ends
        // (the first part, the first kilobyte, ends at the cut).
        cutAtHead("<r>a</r>\n\n:O", "/'T"),
        cutAtHead("<r>a</r>\n\"lit\neral\"", "1"),
        cutAtHead("<r>a</r>\nPE--", "\xC3"),
        // An unclosed item after CR LF line ends that a part cuts.
        cutAtHead("<r>a</r>\r\n\r", "\n\r\n<?xml <?xml O"),
    };
    for (size_t d = 0; d < documents.size(); ++d) {
        const std::string &document = documents[d];
        LoggingParser whole;
        std::string wholeError;
        const int wholeResult = whole.Parse(document, &wholeError);
        // Expected results follow the list order: 0 for the first five documents, 1 for the rest.
        EXPECT_EQ(wholeResult, d < 5 ? 0 : 1) << d << ": " << wholeError;
        // Part sizes run from a single byte to above kPartBytes, so with parts of 1 byte every cut
        // position is met.
        for (size_t partBytes :
             {size_t(1), size_t(2), size_t(3), size_t(5), size_t(64), XMLParser::kPartBytes, size_t(70000)}) {
            LoggingParser parts(partBytes);
            size_t at = 0;
            // Returns at most 7 bytes per call whatever the capacity, so ParseFrom must keep
            // calling to fill a part and must not take a short read for the end.
            const auto read = [&](char *buffer, size_t capacity) -> long long {
                const size_t n = std::min({capacity, document.size() - at, size_t(7)});
                std::memcpy(buffer, document.data() + at, n);
                at += n;
                return static_cast<long long>(n);
            };
            std::string error;
            // The size hint is half the real size, so reading must go on past it.
            EXPECT_EQ(parts.ParseFrom(read, document.size() / 2, &error), wholeResult) << d << " in " << partBytes;
            // The error text and the logged hook calls must match the whole reading exactly, line
            // numbers included.
            EXPECT_EQ(error, wholeError) << d << " in " << partBytes;
            EXPECT_EQ(parts.log, whole.log) << d << " in " << partBytes;
            // Every byte is expected to be read, for the failing documents too.
            EXPECT_EQ(at, document.size()) << d << " in " << partBytes;
        }
    }
}

TEST(XmlParser, ReadingInPartsFailsWithTheReader)
{
    const std::string document = "<r>" + std::string(5000, 'a') + "</r>";
    for (size_t failAt : {0, 100, 3000}) {
        // Parts of 64 bytes, so a failure at 3000 bytes comes after many parts have already been
        // parsed.
        LoggingParser parser(64);
        size_t at = 0;
        int calls = 0;
        const auto read = [&](char *buffer, size_t capacity) -> long long {
            ++calls;
            // Reads before failAt stop short of it; once failAt bytes have been handed out, every
            // later call returns -1.
            if (at >= failAt)
                return -1;
            const size_t n = std::min(capacity, failAt - at);
            std::memcpy(buffer, document.data() + at, n);
            at += n;
            return static_cast<long long>(n);
        };
        std::string error;
        EXPECT_EQ(parser.ParseFrom(read, document.size(), &error), 1) << failAt;
        EXPECT_EQ(error, "line 0: read failed") << failAt;
    }
}

// Expat reads an item that a part leaves unfinished again from its start with
// the next part: the parts must grow with such an item, so that the bytes
// read again stay within a few times the item, whatever its size. Character
// data is read as it comes: its parts keep their size.
TEST(XmlParser, ReadingInPartsRereadsAnUnfinishedItemBoundedly)
{
    // Items of 1 MiB, large enough to span many parts.
    const size_t big = size_t(1) << 20;
    std::string manyAttributes;
    for (int i = 0; i < 100000; ++i)
        manyAttributes += " a" + std::to_string(i) + "='1'";
    const struct Shape {
        const char *name;
        std::string item;
        bool unfinished; // one item that Expat reads whole
    } shapes[] = {
        {"one attribute", "<t note='" + std::string(big, 'n') + "'/>", true},
        {"many attributes", "<t" + manyAttributes + "/>", true},
        {"comment", "<!--" + std::string(big, 'c') + "-->", true},
        {"text", std::string(big, 'x'), false},
    };
    // Each item starts after this head, so the reread count below measures part ends from
    // head.size().
    const std::string head = "<?xml version='1.0' encoding='UTF-8'?>\n<r>" + std::string(3000, ' ');
    for (const Shape &shape : shapes) {
        const std::string document = head + shape.item + "</r>";
        // Run once with the exact size as the hint and once with no hint, 0.
        for (const size_t sizeHint : {document.size(), size_t(0)}) {
            XMLParser parser;
            size_t at = 0;
            size_t largestPart = 0;
            std::vector<size_t> partEnds;
            const auto read = [&](char *buffer, size_t capacity) -> long long {
                const size_t n = std::min(capacity, document.size() - at);
                std::memcpy(buffer, document.data() + at, n);
                at += n;
                partEnds.push_back(at);
                // Tracks the largest capacity asked for, which is the largest part, not the bytes
                // returned.
                largestPart = std::max(largestPart, capacity);
                return static_cast<long long>(n);
            };
            std::string error;
            EXPECT_EQ(parser.ParseFrom(read, sizeHint, &error), 0) << shape.name << ": " << error;
            if (!shape.unfinished) {
                // Character data must not make parts grow: no request may exceed kPartBytes.
                EXPECT_LE(largestPart, XMLParser::kPartBytes) << shape.name << " with a hint of " << sizeHint;
                continue;
            }
            // What Expat reads again at each part's end inside the item.
            size_t reread = 0;
            // A part that ends inside the item leaves the item's bytes so far unfinished, and they
            // are read again with the next part; the sum over such ends is the total read again.
            for (const size_t end : partEnds)
                if (end > head.size() && end < head.size() + shape.item.size())
                    reread += end - head.size();
            // Parts of a fixed size s would fail this bound: an item of 16 s has 15 part ends
            // inside it and rereads s + 2s + … + 15s = 120 s, far above 3 × 16 s = 48 s.
            EXPECT_LE(reread, 3 * shape.item.size()) << shape.name << " with a hint of " << sizeHint;
        }
    }
}

// A bare node named 'e' with the given attributes in their order, for the accessor tests.
XMLNode nodeWith(std::vector<XMLProperty> attributes)
{
    XMLNode node;
    node.name = "e";
    node.attributes = std::move(attributes);
    return node;
}

TEST(XmlParser, AttributeAccessors)
{
    // Rows are keyed 'attribute.value' and the table ends at a row with a null key.
    const AttrEnumEntry table[] = {{"HAlign.center", 0}, {"HAlign.left", 1}, {nullptr, 0}};
    const XMLNode node = nodeWith({{"halign", "LEFT"},
                                   {"VAlign", "middle"},
                                   {"Size", "12px"},
                                   {"Word", "abc"},
                                   {"Big", "99999999999"},
                                   {"Neg", "-99999999999"},
                                   {"Color", "FF00FF00"},
                                   {"Italic", "YES"},
                                   {"Under", "No"},
                                   {"Odd", "maybe"},
                                   {"Size", "7"}});
    int value = -5;
    // The attribute name 'halign' with value 'LEFT' finds the row 'HAlign.left' ignoring case, and
    // that row's number is stored.
    EXPECT_TRUE(GetAttrEnum(node, value, "HAlign", table));
    EXPECT_EQ(value, 1);
    value = -5;
    GetAttrEnum(node, value, "VAlign", table);
    EXPECT_EQ(value, -5); // no row: unchanged
    // A missing attribute returns false and leaves the value unchanged.
    EXPECT_FALSE(GetAttrInt(node, value, "Missing"));
    EXPECT_EQ(value, -5);
    // Only the whole keyword matches.
    for (const char *partial : {"lef", "leftx", "", "HAlign.left"}) {
        // A prefix, a longer word, the empty value and a value that already carries the prefix all
        // miss, leaving -5.
        GetAttrEnum(nodeWith({{"HAlign", partial}}), value, "HAlign", table);
        EXPECT_EQ(value, -5) << partial;
    }
    GetAttrEnum(nodeWith({{"HALIGN", "Center"}}), value, "halign", table);
    EXPECT_EQ(value, 0);

    EXPECT_EQ(GetAttrIntOr(node, "size", 0), 12); // first match wins
    // A value without leading digits gives 0, not the default; the default only stands in for a
    // missing attribute.
    EXPECT_EQ(GetAttrIntOr(node, "Word", 3), 0);
    EXPECT_EQ(GetAttrIntOr(node, "Missing", 3), 3);
    // Values beyond the range of int clamp to INT_MAX and INT_MIN.
    EXPECT_EQ(GetAttrIntOr(node, "Big", 0), INT_MAX);
    EXPECT_EQ(GetAttrIntOr(node, "Neg", 0), INT_MIN);

    uint32_t color = 0;
    // Base 16 reads all eight hex digits into the unsigned 32-bit value.
    EXPECT_TRUE(GetAttrIntBase(node, color, "Color", 16));
    EXPECT_EQ(color, 0xFF00FF00u);

    bool flag = false;
    // The value is matched against the false and true words ignoring case: 'YES' sets true and
    // 'No' sets false.
    GetAttrBool(node, flag, "Italic", "no", "yes");
    EXPECT_TRUE(flag);
    GetAttrBool(node, flag, "Under", "no", "yes");
    EXPECT_FALSE(flag);
    flag = true;
    // A value that matches neither word leaves the flag as it was.
    GetAttrBool(node, flag, "Odd", "no", "yes");
    EXPECT_TRUE(flag);

    EXPECT_EQ(GetAttrStringOr(node, "missing", "dflt"), "dflt");
    // The leading number of the first 'Size', 12, read as a double, with the name matched ignoring
    // case.
    EXPECT_DOUBLE_EQ(GetAttrDoubleOr(node, "size", 1.0), 12.0);
}

TEST(XmlParser, StringHelpers)
{
    // trim removes spaces, tabs, CR and LF at both ends; trim_eol removes only CR and LF at the
    // end and keeps the leading space.
    EXPECT_EQ(trim(" \t\r\nab c\n "), "ab c");
    EXPECT_EQ(trim(" \r\n"), "");
    EXPECT_EQ(trim_eol(" ab\r\n\n"), " ab");
    EXPECT_EQ(trim_eol("\r\n"), "");
    // toLower changes ASCII letters and leaves the bytes of the multi-byte character as they are.
    EXPECT_EQ(toLower("AbC\xC3\x89"), "abc\xC3\x89");
    // endswith and contains compare ignoring case; a string shorter than the suffix never ends
    // with it.
    EXPECT_TRUE(endswith("/A/B/Text", "/text"));
    EXPECT_FALSE(endswith("xt", "/text"));
    EXPECT_TRUE(contains("/Subtitle/TEXT/", "/text/"));
    EXPECT_FALSE(contains("/subtitle", "/text"));
}

// Names and encodings compared without regard to case fold the ASCII
// letters alone, also where 'i' and 'I' are not each other's case.
TEST(XmlParser, LetterCaseIsAsciiInATurkishLocale)
{
    // Runs the checks below with LC_CTYPE set to the Turkish locale.
    SET_LOCALE(letters, LC_CTYPE, userenv::kTurkish);
    EXPECT_TRUE(equalsIgnoringCase("us-ascii", "US-ASCII"));
    // A different letter and a shorter string must both still fail to match.
    EXPECT_FALSE(equalsIgnoringCase("us-ascii", "US-ASCIJ"));
    EXPECT_FALSE(equalsIgnoringCase("us-ascii", "US-ASCI"));
    EXPECT_EQ(toLower("ITALIC"), "italic");
    EXPECT_TRUE(endswith("/SubtitleReel/FONT/TEXT/IMAGE", "/image"));
    const AttrEnumEntry table[] = {{"Italic.yes", 1}, {nullptr, 0}};
    int italic = 0;
    EXPECT_TRUE(GetAttrEnum(nodeWith({{"ITALIC", "YES"}}), italic, "italic", table));
    EXPECT_EQ(italic, 1);
}

} // namespace
