// The attribute table of a start tag compares names only under one hash, so
// a tag of many long names that start alike costs no comparison of two of
// them; a name in other letters is found, and each tag starts empty.
#include "dci_xml_attr_table.h"
#include "dci_xml_private.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dci_xml_detail::AttributeTable;
using dci_xml_detail::equalsIgnoringCase;
using dci_xml_detail::foldedTextHash;

TEST(XmlAttributeTable, ComparesOnlyNamesUnderOneHash)
{
    std::vector<std::string> names;
    for (int i = 0; i < DCI_XML_MAX_ATTRS; ++i)
        names.push_back(std::string(4096, 'n') + std::to_string(i));
    int comparisons = 0;
    const auto lookUp = [&](const AttributeTable &table, const std::string &name) {
        return table.find(foldedTextHash(name.data(), name.size()), [&](int i) {
            ++comparisons;
            return equalsIgnoringCase(names[static_cast<size_t>(i)].c_str(), name.c_str());
        });
    };
    AttributeTable table;
    ASSERT_TRUE(table.startTag());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(lookUp(table, names[i]), -1) << i;
        table.add(foldedTextHash(names[i].data(), names[i].size()), static_cast<int>(i));
    }
    EXPECT_EQ(comparisons, 0);
    std::string capitals = names[200];
    for (char &c : capitals)
        c = c == 'n' ? 'N' : c;
    EXPECT_EQ(lookUp(table, capitals), 200);
    EXPECT_EQ(comparisons, 1);

    ASSERT_TRUE(table.startTag());
    EXPECT_EQ(lookUp(table, names[200]), -1);
    EXPECT_EQ(comparisons, 1);
}

} // namespace
