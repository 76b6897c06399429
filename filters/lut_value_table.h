// The fixed value tables behind the LUT tabs' offset, gamma and gain sliders:
// a slider position is an index into its table, and its spin box shows the
// table value at that index.
#ifndef FILTERS_LUT_VALUE_TABLE_H
#define FILTERS_LUT_VALUE_TABLE_H

#include <QVector>

class LutValueTable
{
public:
    // Gain 0.30 to 2.69 in steps of 0.01; default 1.00 at position 70.
    static const LutValueTable &gain();
    // Offset -0.90 to 0.90 in steps of 0.01; default 0.00 at position 90.
    static const LutValueTable &offset();
    // Gamma 0.16 to 1.00 in steps of 0.01, then 1 / (0.99 ... 0.16) to two
    // decimals (1.01 ... 6.25); default 2.22 at position 139.
    static const LutValueTable &gamma();

    int size() const { return m_values.size(); }
    int defaultPosition() const { return m_defaultPosition; }
    // The value at a position, the position clamped into the table.
    double at(int position) const;
    // The last entry at or below x (0 below the second entry): where a
    // stored value puts the slider.
    int tablePosition(double x) const;
    // The first entry at or above x (the last one above every entry): where
    // a typed value puts the slider.
    int spinBoxPosition(double x) const;

private:
    LutValueTable(QVector<double> values, int defaultPosition);

    QVector<double> m_values;
    int m_defaultPosition;
};

#endif
