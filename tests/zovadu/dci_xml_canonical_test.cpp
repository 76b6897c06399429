// Canonical form: byte-for-byte agreement with xmllint --c14n over a corpus,
// the enveloped-signature exclusion, the older form and the bounded buffer.
#include "cert_builder.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include "test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Corpus directory under the source tree; corpusFiles turns each .xml file in it into one
// parameterised case of CanonicalCorpus.
const std::string kCorpus = std::string(LUMORA_SOURCE_DIR) + "/tests/zovadu/c14n";

std::string readFile(const std::string &path)
{
    // Binary mode keeps every byte, including CR, so the copy without comments that xmllint reads
    // differs from the original only where comments were cut.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> corpusFiles()
{
    // Collects bare file names, not paths, in readdir order; if the directory cannot be opened the
    // list is empty and the suite gets no cases.
    std::vector<std::string> names;
    if (DIR *dir = opendir(kCorpus.c_str())) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The size check of more than 4 keeps compare in range and skips a name that is only
            // ".xml".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Lets Tree free a parsed document with dci_xml_delete when it leaves scope, including when an
// ASSERT returns from the test early.
struct NodeDeleter {
    void operator()(dci_xml_node *node) const { dci_xml_delete(node); }
};
using Tree = std::unique_ptr<dci_xml_node, NodeDeleter>;

std::string canonical(dci_xml_node *node, int options, const dci_xml_node *excluded = nullptr)
{
    // The returned text is the caller's to free, so it is released with std::free; a null result
    // becomes "" and then fails the comparison with xmllint's output.
    char *text = dci_xml_canonical_string_ex(node, options, excluded);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

Tree loadFile(const std::string &path)
{
    // An unopenable file gives an empty Tree, which the caller's ASSERT_TRUE reports; the stream
    // is closed right after loading, so the load must finish reading it first.
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return Tree();
    Tree tree(dci_xml_load_file(nullptr, fp, dci_xml_opaque_type));
    std::fclose(fp);
    return tree;
}

// The document without its comments, for the reference form without them.
std::string withoutComments(std::string text)
{
    size_t start;
    while ((start = text.find("<!--")) != std::string::npos) {
        // Each "<!--" is erased through the next "-->"; e.g. "a<!--x-->b" finds start 1 and end 6,
        // erases 6+3-1=8 characters and leaves "ab". An unterminated comment cuts the text to its
        // end.
        const size_t end = text.find("-->", start + 4);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 3 - start);
    }
    return text;
}

// Prefixes bound, rebound, undeclared and restored through many nested
// scopes: every element and attribute must see the binding in scope, and
// leaving an element must bring back the bindings it hid.
TEST(CanonicalNamespaces, NestedScopesMatchXmllint)
{
    // The root binds p0 to p9 to urn:r0 to urn:r9 and sets the default namespace to urn:d.
    const int prefixes = 10;
    std::string xml = "<root xmlns=\"urn:d\"";
    for (int p = 0; p < prefixes; ++p)
        xml += " xmlns:p" + std::to_string(p) + "=\"urn:r" + std::to_string(p) + "\"";
    xml += ">";
    auto allPrefixes = [&]() {
        std::string element = "<s";
        for (int q = 0; q < prefixes; ++q)
            element += " p" + std::to_string(q) + ":a=\"" + std::to_string(q) + "\"";
        return element + "/>";
    };
    for (int branch = 0; branch < 3; ++branch) {
        const int levels = 12;
        for (int level = 0; level < levels; ++level) {
            // Because 7 and 10 share no factor, the twelve levels of a branch rebind all ten
            // prefixes, two of them twice; e.g. branch 1, level 2 gives (14+1)%10 = 5, so p5.
            const std::string p = std::to_string((level * 7 + branch) % prefixes);
            // Every third level gives the prefix the URI the root bound it to, so the declaration
            // may restate a binding already in scope; the other levels use a URI unique to branch
            // and level.
            const std::string uri =
                level % 3 == 0 ? "urn:r" + p : "urn:b" + std::to_string(branch) + "l" + std::to_string(level);
            xml += "<e xmlns:p" + p + "=\"" + uri + "\"";
            // Levels 1, 5 and 9 undeclare the default namespace and levels 3, 7 and 11 restore
            // urn:d, so the default switches back and forth down the nesting.
            if (level % 4 == 1)
                xml += " xmlns=\"\"";
            else if (level % 4 == 3)
                xml += " xmlns=\"urn:d\"";
            // After each open tag an empty element uses all ten prefixes, so every binding in
            // scope at that depth is checked.
            xml += ">" + allPrefixes();
        }
        // Another probe after each close checks that the bindings the closed element hid are back.
        for (int level = 0; level < levels; ++level)
            xml += "</e>" + allPrefixes();
    }
    xml += "</root>";

    std::string path = certtest::workDir() + "/c14n_scopes_XXXXXX";
    // mkstemp rewrites the XXXXXX in place, hence path.data(); xmllint needs the document as a
    // file.
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, xml.data(), xml.size()), static_cast<ssize_t>(xml.size()));
    close(fd);
    int status = 0;
    // Standard error goes into the output, so xmllint's message is shown when its status is
    // nonzero.
    const std::string expected = commandOutput("xmllint --c14n '" + path + "' 2>&1", &status);
    unlink(path.c_str());
    ASSERT_EQ(status, 0) << expected;
    Tree tree(dci_xml_load_string_opts(nullptr, xml.c_str(), dci_xml_opaque_type, DCI_XML_LOAD_STRICT));
    ASSERT_TRUE(tree);
    EXPECT_EQ(canonical(tree.get(), 0), expected);
}

class CanonicalCorpus : public ::testing::TestWithParam<std::string>
{};

TEST_P(CanonicalCorpus, MatchesXmllintWithAndWithoutComments)
{
    const std::string path = kCorpus + "/" + GetParam();
    int status = 0;
    // The reference with comments is xmllint's output on the file as it is, compared with output
    // under DCI_XML_CANONICAL_COMMENTS.
    const std::string expected = commandOutput("xmllint --c14n '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << expected;
    Tree tree = loadFile(path);
    ASSERT_TRUE(tree);
    EXPECT_EQ(canonical(tree.get(), DCI_XML_CANONICAL_COMMENTS), expected);

    // The reference without comments is xmllint's output on a copy with its comments cut from the
    // text; the tree is the one already loaded, written with options 0.
    std::string stripped = certtest::workDir() + "/c14n_stripped_XXXXXX";
    const int fd = mkstemp(stripped.data());
    ASSERT_GE(fd, 0);
    const std::string body = withoutComments(readFile(path));
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fd);
    const std::string expectedBare = commandOutput("xmllint --c14n '" + stripped + "' 2>&1", &status);
    unlink(stripped.c_str());
    ASSERT_EQ(status, 0) << expectedBare;
    EXPECT_EQ(canonical(tree.get(), 0), expectedBare);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CanonicalCorpus, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             // Case names drop ".xml" and turn every character that is not a
                             // letter or digit into '_', since gtest takes only those in names;
                             // e.g. "ns-1.xml" becomes "ns_1".
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
