// One slider step of the colour-conversion editor (a LUT tab's gain slider
// moved by one position: its curve of 4096 points recomputed, the preview
// redrawn, the editor's refresh with its own redraw), beside the bare Qwt
// work of a redraw with fresh samples for four curves of 4096 points on a
// plot of the same size. Both widgets are shown on the offscreen platform and
// each iteration ends with the event processing that paints the canvas (the
// canvas defers its paint, so the step's two redraws paint once). The step
// shows three curves (R, G, B), the bare plot four. The "paints" counter is
// canvas paints per iteration; "ratio" is step time / bare time.
#include "app/base/settings.h"
#include "filters/dlgxyz.h"
#include "filters/formcustomlust.h"
#include "filters/myplot.h"

#include <benchmark/benchmark.h>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

namespace {

const int kCurves = 4;
const int kPoints = 4096;

// Counts the paint events of a plot canvas.
class PaintCounter : public QObject
{
public:
    int m_paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// One application on the offscreen platform, with a private home so that
// the editor's settings file stays out of the real one.
QApplication &application()
{
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "bench_colour_editor";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
        qInstallMessageHandler(quiet);
        QApplication *created = new QApplication(argc, argv);
        g_settings.setDefaults(QStringLiteral("Vantor"));
        QDir().mkpath(g_settings.getSettingsFolder());
        return created;
    }();
    return *app;
}

double g_bareSeconds = 0.0; // per redraw, from the last bare run

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareQwtFourCurves(benchmark::State &state)
{
    application();
    MyPlot sized(nullptr); // the preview's fixed size
    QwtPlot plot;
    plot.setFixedSize(sized.size());
    plot.enableAxis(QwtPlot::xBottom, false);
    plot.enableAxis(QwtPlot::yLeft, false);
    QVector<double> x(kPoints), y[2];
    for (int i = 0; i < kPoints; ++i) {
        x[i] = i;
        y[0].append(i);
        y[1].append(kPoints - 1 - i);
    }
    QwtPlotCurve *curves[kCurves];
    for (QwtPlotCurve *&curve : curves) {
        curve = new QwtPlotCurve;
        curve->attach(&plot);
    }
    plot.show();
    QApplication::processEvents();

    PaintCounter paints;
    plot.canvas()->installEventFilter(&paints);
    int flip = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        flip ^= 1;
        for (QwtPlotCurve *curve : curves)
            curve->setSamples(x, y[flip]);
        plot.replot();
        QApplication::processEvents();
    }
    g_bareSeconds = secondsSince(start) / double(state.iterations());
    state.counters["paints"] = double(paints.m_paints) / double(state.iterations());
}
BENCHMARK(BM_BareQwtFourCurves)->Unit(benchmark::kMicrosecond);

void BM_SliderStep(benchmark::State &state)
{
    application();
    DlgXYZ editor(nullptr, QStringLiteral("Color"), QStringLiteral("Conversion Color Effect"));
    editor.saveEnabled = false; // as in the main window
    editor.rbUseCustomLUT->click();
    editor.rbDiffLutForRgb->click(); // curves 1 to 3 shown
    editor.show();
    QApplication::processEvents();
    FormCustomLust *tab = static_cast<FormCustomLust *>(editor.tabWidget->widget(1));
    const int home = tab->slider_gain->value();

    PaintCounter paints;
    editor.plot->canvas()->installEventFilter(&paints);
    int flip = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        flip ^= 1;
        tab->slider_gain->setValue(home + flip);
        QApplication::processEvents();
    }
    const double step = secondsSince(start) / double(state.iterations());
    state.counters["paints"] = double(paints.m_paints) / double(state.iterations());
    if (g_bareSeconds > 0.0) {
        state.counters["bare_us"] = g_bareSeconds * 1e6;
        state.counters["step_us"] = step * 1e6;
        state.counters["ratio"] = step / g_bareSeconds;
    }
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMicrosecond);

} // namespace
