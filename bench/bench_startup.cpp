// Start-up time of the editor as the user sees it: from process start to the
// first paint of its visible main window (offscreen), beside a bare
// QApplication + QMainWindow program measured the same way. The benchmark
// starts itself as the child program, bare and editor alternating; the
// "ratio" counter is the median editor time over the median bare time, the
// "pair_ratio" the median of the ratios of each pair. It runs with the store
// as a job leaves it, and with a store grown near the settings files' size
// limit by keys of one letter in many sections (the shape whose reading
// costs the most), which each of the store's loads at start reads.
#include "app/apptheme.h"
#include "app/myapp.h"
#include "app/base/settings.h"
#include "app/base/settings_file.h"
#include "editor/mainwindow.h"
#include "editor/task.h"
#include "resources/lumora_resources.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

const char *const kChildVariable = "LUMORA_BENCH_STARTUP_CHILD";

// Ends the child at the first paint of the visible window: prints "painted"
// and leaves at once, before the paint itself is done (what the user waits
// for is the frame being started; Qt's own painting is common to both).
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_window && m_window->isVisible()) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

private:
    QWidget *m_window;
};

int runBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    FirstPaint paint(&window);
    window.resize(1024, 768);
    window.show();
    return app.exec();
}

// The program's own road: application object, main window, theme, job
// start with no input file, raise and show.
int runEditor(int argc, char **argv)
{
    initLumoraResources();
    myApp app(QStringLiteral("LumoraEditor.bench"), argc, argv);
    MainWindow window(nullptr, QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    FirstPaint paint(&window);
    g_settings.load(false, false, QLatin1String(kApplicationName));
    AppTheme theme(&app);
    theme.applyDarkThemeB(2);
    QApplication::setPalette(theme.palette);
    QApplication::setStyle(theme.currentStyle);
    app.setStyleSheet(theme.styleSheet);
    if (!window.init(QString(), QStringLiteral("/dev/null/task.xml")))
        return 2;
    window.show();
    return app.exec();
}

// Milliseconds from starting the child to its "painted" line.
double timeToPaint(const char *variant, const QString &home)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, variant);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LUMORA_DIALOGS", "auto");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home);
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    while (child.waitForReadyRead(30000) && !child.canReadLine()) {}
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(30000);
    return child.readLine().startsWith("painted") ? ms : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum Store {
    kAsLeft,    // as a job leaves it
    kLargeStore // grown near the size limit
};

// Grows the store below `home` near the size limit with sections of keys of
// one letter; false when it cannot.
bool growStore(const QString &home)
{
    QFile store(home + QStringLiteral("/.config/KorvelLabs/Vantor.conf"));
    if (!store.open(QIODevice::Append))
        return false;
    static const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray text;
    for (int n = 0; store.size() + text.size() + 32 < kMaxSettingsFileBytes - 4096; ++n) {
        if (n % letters.size() == 0)
            text += "[" + QByteArray::number(n / letters.size(), 36) + "]\n";
        text += letters.at(n % letters.size());
        text += "=\n";
    }
    return store.write(text) == text.size();
}

void BM_StartupToFirstPaint(benchmark::State &state, Store shape)
{
    int argc = 1;
    char name[] = "bench_startup";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    timeToPaint("editor", home.path()); // first run creates the settings and folders
    if (shape == kLargeStore && !growStore(home.path())) {
        state.SkipWithError("cannot grow the store");
        return;
    }
    timeToPaint("bare", home.path());

    std::vector<double> bare, editor, ratios;
    for (auto _ : state) {
        const double b = timeToPaint("bare", home.path());
        const double e = timeToPaint("editor", home.path());
        if (b < 0 || e < 0) {
            state.SkipWithError("a child did not paint its window");
            break;
        }
        bare.push_back(b);
        editor.push_back(e);
        ratios.push_back(e / b);
        state.SetIterationTime(e / 1000.0);
    }
    if (!ratios.empty()) {
        state.counters["bare_ms"] = median(bare);
        state.counters["editor_ms"] = median(editor);
        state.counters["ratio"] = median(editor) / median(bare);
        state.counters["pair_ratio"] = median(ratios);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_StartupToFirstPaint, store_as_left, kAsLeft)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToFirstPaint, large_store, kLargeStore)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// Its own main (it takes the place of the benchmark library's): a child
// started by the benchmark runs its variant instead.
int main(int argc, char **argv)
{
    if (const char *variant = std::getenv(kChildVariable))
        return std::strcmp(variant, "bare") == 0 ? runBare(argc, argv) : runEditor(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
