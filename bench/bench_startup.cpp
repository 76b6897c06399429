// Start-up time of the editor: from process start to its main window shown
// (offscreen), beside a bare QApplication + QMainWindow program built the
// same way. The benchmark starts itself as the child program; the "ratio"
// counter is editor time / bare time.
#include "app/apptheme.h"
#include "app/myapp.h"
#include "app/base/settings.h"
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
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char *const kChildVariable = "LUMORA_BENCH_STARTUP_CHILD";

// Prints "shown" once the window has been shown and its first events
// processed, then leaves at once.
void reportShown()
{
    QTimer::singleShot(0, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        _exit(0);
    });
}

int runBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    reportShown();
    return app.exec();
}

// The program's own road: application object, main window, theme, job
// start with no input file, raise and show.
int runEditor(int argc, char **argv)
{
    initLumoraResources();
    myApp app(QStringLiteral("LumoraEditor.bench"), argc, argv);
    MainWindow window(nullptr, QStringLiteral("DCP/ZEP"), QStringLiteral("Compressor"));
    g_settings.load(false, false, QLatin1String(kApplicationName));
    AppTheme theme(&app);
    theme.applyDarkThemeB(2);
    QApplication::setPalette(theme.palette);
    QApplication::setStyle(theme.currentStyle);
    app.setStyleSheet(theme.styleSheet);
    if (!window.init(QString(), QStringLiteral("/dev/null/task.xml")))
        return 2;
    window.show();
    reportShown();
    return app.exec();
}

// Milliseconds from starting the child to its "shown" line.
double timeToShown(const char *variant, const QString &home)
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
    return child.readLine().startsWith("shown") ? ms : -1.0;
}

void BM_StartupToWindowShown(benchmark::State &state)
{
    int argc = 1;
    char name[] = "bench_startup";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    timeToShown("editor", home.path()); // first run creates the settings and folders

    double bare = 0, editor = 0;
    int runs = 0;
    for (auto _ : state) {
        const double b = timeToShown("bare", home.path());
        const double e = timeToShown("editor", home.path());
        if (b < 0 || e < 0) {
            state.SkipWithError("a child did not show its window");
            break;
        }
        bare += b;
        editor += e;
        ++runs;
        state.SetIterationTime(e / 1000.0);
    }
    if (runs > 0) {
        state.counters["bare_ms"] = bare / runs;
        state.counters["editor_ms"] = editor / runs;
        state.counters["ratio"] = editor / bare;
    }
}

} // namespace

BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
