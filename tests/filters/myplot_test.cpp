// The preview's computed curves and LUT curves.
#include "filters/myplot.h"

#include <gtest/gtest.h>

#include <qwt_plot_curve.h>

#include <cmath>

namespace {

// Returns the index-th of the plot's items of curve type, in the order that itemList gives them.
const QwtPlotCurve *curveOf(const MyPlot &plot, int index)
{
    return static_cast<const QwtPlotCurve *>(plot.itemList(QwtPlotItem::Rtti_PlotCurve).at(index));
}

double yAt(const MyPlot &plot, int index, int i)
{
    return curveOf(plot, index)->sample(i).y();
}

} // namespace

TEST(MyPlot, ComputedCurves)
{
    MyPlot plot(nullptr);
    ASSERT_EQ(plot.itemList(QwtPlotItem::Rtti_PlotCurve).size(), 4);
    EXPECT_EQ(curveOf(plot, 3)->title().text(), QStringLiteral("Curve 3"));
    EXPECT_EQ(curveOf(plot, 1)->pen().color(), QColor(255, 0, 0));

    plot.setCurveParams(0, 0.0, 2.22, 1.0);
    EXPECT_EQ(yAt(plot, 0, 0), 0.0);
    // With the first value 0, gamma 2.22 and the third value 1, the expectations follow 4095 ×
    // (i/4095)^2.22: at 1024, 4095 × 0.2501^2.22 ≈ 188.76.
    EXPECT_NEAR(yAt(plot, 0, 1024), 188.76, 0.01);
    EXPECT_NEAR(yAt(plot, 0, 2048), 879.43, 0.01);
    EXPECT_EQ(yAt(plot, 0, 4095), 4095.0);

    plot.setCurveParams(1, 0.0, 2.22, 2.0); // negative base: no number
    // Below input 1024 the fractional exponent leaves the points at 0; from 1024 on they are
    // positive.
    EXPECT_EQ(yAt(plot, 1, 1023), 0.0);
    EXPECT_GT(yAt(plot, 1, 1024), 0.0);
    plot.setCurveParams(2, 0.0, 2.0, 2.0); // integral exponent
    EXPECT_DOUBLE_EQ(yAt(plot, 2, 0), 1023.75);
    plot.setCurveParams(3, 0.9, 1.0, 1.0);
    // 3685.5 is 0.9 × 4095; the curve reaches the top value, 4095, at input 410 and stays below it
    // at 409.
    EXPECT_DOUBLE_EQ(yAt(plot, 3, 0), 3685.5);
    EXPECT_LT(yAt(plot, 3, 409), 4095.0);
    EXPECT_EQ(yAt(plot, 3, 410), 4095.0);
}

TEST(MyPlot, LutCurvesTakeAtMostOnePointPerInput)
{
    MyPlot plot(nullptr);
    plot.setCurveData(1, QVector<double>());
    // An empty vector leaves curve 1 with no points, while curve 2 keeps its 4096.
    EXPECT_EQ(curveOf(plot, 1)->dataSize(), 0u);
    EXPECT_EQ(curveOf(plot, 2)->dataSize(), 4096u);

    plot.setCurveData(2, QVector<double>(65536, 7.0));
    // 65536 values still give 4096 points, at most one per input, and the last point holds 7.0.
    EXPECT_EQ(curveOf(plot, 2)->dataSize(), 4096u);
    EXPECT_EQ(yAt(plot, 2, 4095), 7.0);
}
