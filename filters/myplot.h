// The colour-conversion editor's preview: four transfer curves of 4096
// points over the input range 0 to 4095 on fixed, hidden axes. Curve 0 is
// the common "RGB" tab's, curves 1 to 3 those of the "R", "G" and "B" tabs.
#ifndef FILTERS_MYPLOT_H
#define FILTERS_MYPLOT_H

#include <qwt_plot.h>

#include <QList>
#include <QVector>

class QwtPlotCurve;

struct s_curve {
    QwtPlotCurve *curve; // owned
    QVector<double> x;   // 0 ... 4095
    QVector<double> y;   // the curve's values
};

class MyPlot : public QwtPlot
{
public:
    enum { CURVES = 4 };

    explicit MyPlot(QWidget *parent, const char *title = nullptr);
    ~MyPlot() override;

    // None of these redraws; callers replot() after their changes.
    void setCurveVisible(int index, bool visible);
    // The computed curve (offset + ((x/4095 - 0.5) * gain + 0.5)^gamma) * 4095,
    // clamped to 0 ... 4095, a value that is not a number giving 0.
    void setCurveParams(int index, double offset, double gamma, double gain);
    // The curve takes the LUT's values, at most one per x value; an empty
    // LUT gives a curve without points.
    void setCurveData(int index, const QVector<double> &lut);

private:
    QList<s_curve *> m_curves;
};

#endif
