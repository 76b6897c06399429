/*
 * Keeps one QwtPlotCurve per curve index, each over x = 0 … kLutPoints − 1. Its y comes from a CSV
 * LUT through setCurveData, or from offset, gamma and gain through setCurveParams. Curves start as
 * the identity, and this plot creates and deletes them.
 */
#include "filters/myplot.h"

#include "filters/csv_lut.h"

#include <qwt_plot_curve.h>
#include <qwt_text.h>

#include <QColor>
#include <QPen>

#include <cmath>

namespace {

const double kMajorStep = 1024.0;

// Curve 0 is drawn yellow, curves 1, 2 and 3 red, green and blue.
const QColor kCurveColours[MyPlot::CURVES] = {QColor(255, 255, 0), QColor(255, 0, 0), QColor(0, 255, 0),
                                              QColor(0, 0, 255)};

} // namespace

MyPlot::MyPlot(QWidget *parent, const char *title) : QwtPlot(QwtText(QString::fromUtf8(title ? title : "")), parent)
{
    for (int i = 0; i < CURVES; ++i) {
        s_curve *record = new s_curve;
        record->x.resize(kLutPoints);
        for (int v = 0; v < kLutPoints; ++v)
            record->x[v] = v;
        record->y = record->x;
        record->curve = new QwtPlotCurve(QStringLiteral("Curve %1").arg(i));
        record->curve->setPen(QPen(kCurveColours[i]));
        record->curve->setSamples(record->x, record->y);
        record->curve->attach(this);
        m_curves.append(record);
    }
    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)})
        setAxisScale(axis, 0.0, kLutMaxValue, kMajorStep);
    replot();
    // The size with the axes shown; the canvas then fills it alone.
    setFixedSize(sizeHint());
    enableAxis(QwtPlot::xBottom, false);
    enableAxis(QwtPlot::yLeft, false);
}

MyPlot::~MyPlot()
{
    for (s_curve *record : m_curves) {
        delete record->curve;
        delete record;
    }
    m_curves.clear();
}

void MyPlot::setCurveVisible(int index, bool visible)
{
    m_curves[index]->curve->setVisible(visible);
}

void MyPlot::setCurveParams(int index, double offset, double gamma, double gain)
{
    s_curve *record = m_curves[index];
    record->y.resize(kLutPoints);
    for (int i = 0; i < kLutPoints; ++i) {
        // Computes (((i / max − 0.5) × gain + 0.5)^gamma + offset) × max, so gain pivots about
        // mid-range and offset is a fraction of the range. Example: gain 1, gamma 1, offset 0
        // gives y = i; at mid-range the base is 0.5 for any gain, so gamma 2.22 gives about 0.215
        // of the maximum.
        const double v = (std::pow((i / kLutMaxValue - 0.5) * gain + 0.5, gamma) + offset) * kLutMaxValue;
        // A negative base with a fractional gamma yields NaN, which is stored as 0 like any
        // negative result; values above the maximum are clamped to it.
        if (std::isnan(v) || v < 0.0)
            record->y[i] = 0.0;
        else
            record->y[i] = v > kLutMaxValue ? kLutMaxValue : v;
    }
    record->curve->setSamples(record->x, record->y);
}

void MyPlot::setCurveData(int index, const QVector<double> &lut)
{
    s_curve *record = m_curves[index];
    record->y = lut;
    // An empty lut gives no samples, which is how a failed load hides the curve.
    const int n = qMin(lut.size(), record->x.size());
    record->curve->setSamples(record->x.constData(), record->y.constData(), n);
}
