// The slider tables: their entries, and where stored and typed values put a
// slider.
#include "filters/lut_value_table.h"

#include <gtest/gtest.h>

// Each table's default position must hold its neutral value: gain 1.0, offset 0.0, gamma 2.22;
// positions run from 0 to size minus 1, so gain's last entry is at 239.
TEST(LutValueTable, EntriesAndDefaults)
{
    const LutValueTable &gain = LutValueTable::gain();
    const LutValueTable &offset = LutValueTable::offset();
    const LutValueTable &gamma = LutValueTable::gamma();
    EXPECT_EQ(gain.size(), 240);
    EXPECT_EQ(offset.size(), 181);
    EXPECT_EQ(gamma.size(), 169);
    EXPECT_EQ(gain.at(gain.defaultPosition()), 1.0);
    EXPECT_EQ(offset.at(offset.defaultPosition()), 0.0);
    EXPECT_EQ(gamma.at(gamma.defaultPosition()), 2.22);
    EXPECT_EQ(gain.at(0), 0.30);
    EXPECT_EQ(gain.at(239), 2.69);
    EXPECT_EQ(offset.at(0), -0.90);
    // Gamma steps by 0.01 from 0.16 at position 0 up to 1.06 at 90; the step widens to 0.02 at 91
    // and grows further up the table, ending at 6.25 at 168.
    const struct {
        int position;
        double value;
    } gammaEntries[] = {{0, 0.16},  {84, 1.00},  {85, 1.01},  {90, 1.06},
                        {91, 1.08}, {152, 3.13}, {167, 5.88}, {168, 6.25}};
    for (const auto &e : gammaEntries)
        EXPECT_EQ(gamma.at(e.position), e.value) << e.position;
}

TEST(LutValueTable, StoredValuesTakeTheEntryAtOrBelowTypedValuesTheEntryAtOrAbove)
{
    const LutValueTable &gain = LutValueTable::gain();
    const LutValueTable &gamma = LutValueTable::gamma();
    EXPECT_EQ(gain.at(gain.tablePosition(1.234)), 1.23);
    // Values beyond either end of the table clamp to the first or the last position.
    EXPECT_EQ(gain.tablePosition(0.1), 0);
    EXPECT_EQ(gain.tablePosition(5.0), 239);
    EXPECT_EQ(gain.at(gain.tablePosition(0.70)), 0.70);
    // 1.07 lies between the entries 1.06 at 90 and 1.08 at 91, so a stored value takes the lower
    // entry and a typed one the upper.
    EXPECT_EQ(gamma.at(gamma.tablePosition(1.07)), 1.06);
    EXPECT_EQ(gamma.at(gamma.spinBoxPosition(1.07)), 1.08);
    EXPECT_EQ(gamma.spinBoxPosition(9.0), 168);
    // A value read in single precision falls below its entry.
    EXPECT_EQ(gain.at(gain.tablePosition(double(0.70f))), 0.69);
}
