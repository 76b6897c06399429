/*
 * Builds each of the three slider tables once, as a function-local static, and maps positions to
 * values and values to positions. Every table strictly ascends, which both lookups rely on.
 */
#include "filters/lut_value_table.h"

#include <utility>

namespace {

// Entries are whole hundredths; n / 100.0 is the double nearest to each.
QVector<double> steps(int firstHundredths, int count)
{
    QVector<double> values;
    values.reserve(count);
    for (int k = 0; k < count; ++k)
        values.append((firstHundredths + k) / 100.0);
    return values;
}

QVector<double> gammaValues()
{
    const int kLinearEntries = 85; // 0.16 ... 1.00
    const int kEntries = 169;
    QVector<double> values = steps(16, kLinearEntries);
    for (int k = kLinearEntries; k < kEntries; ++k) {
        // 1 / (0.99 - 0.01 * (k - 85)) in hundredths, halves rounded up:
        // the divisor in hundredths runs 99 ... 16.
        const int divisor = 99 - (k - kLinearEntries);
        // Example: divisor 45, at position 139, gives (20000 + 45) / 90 = 222, so 2.22; divisor 16
        // gives 20016 / 32 = 625, so 6.25. Neighbouring divisors differ by more than one hundredth
        // of a step, so the entries keep rising.
        const int hundredths = (2 * 10000 + divisor) / (2 * divisor);
        values.append(hundredths / 100.0);
    }
    return values;
}

} // namespace

LutValueTable::LutValueTable(QVector<double> values, int defaultPosition)
    : m_values(std::move(values)),
      m_defaultPosition(defaultPosition)
{}

const LutValueTable &LutValueTable::gain()
{
    static const LutValueTable table(steps(30, 240), 70);
    return table;
}

const LutValueTable &LutValueTable::offset()
{
    static const LutValueTable table(steps(-90, 181), 90);
    return table;
}

const LutValueTable &LutValueTable::gamma()
{
    static const LutValueTable table(gammaValues(), 139);
    return table;
}

double LutValueTable::at(int position) const
{
    // Example: at(-3) gives the first entry and at(500) the last.
    if (position < 0)
        position = 0;
    if (position >= m_values.size())
        position = m_values.size() - 1;
    return m_values[position];
}

int LutValueTable::tablePosition(double x) const
{
    const int n = m_values.size();
    for (int i = 0; i <= n - 2; ++i) {
        // Position i covers x from its own entry up to just below the next one. Position 0 also
        // covers every lower value, and the last position every value at or above its entry.
        // Example: offset 0.005 gives 90 (0.00).
        if ((i == 0 || x > m_values[i - 1]) && x < m_values[i + 1])
            return i;
    }
    return n - 1;
}

int LutValueTable::spinBoxPosition(double x) const
{
    const int n = m_values.size();
    for (int i = 0; i < n; ++i) {
        // Example: gamma 2.0 first meets 2.00 at position 134 (divisor 50).
        if (x <= m_values[i])
            return i;
    }
    return n - 1;
}
