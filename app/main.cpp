// Entry of the editor: one job per run, started by the host with
// "<mode> <input task file | no-file> <output task file>", or the single
// options "-init" (write version and processor count to the settings store)
// and "-quit".
#include "app/apptheme.h"
#include "app/myapp.h"
#include "app/base/settings.h"
#include "app/base/settings_problems.h"
#include "app/base/shown_text.h"
#include "app/base/system_utils.h"
#include "editor/mainwindow.h"
#include "editor/task.h"
#include "resources/lumora_resources.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

const char *const kSingleInstanceId = "LumoraEditor.app/Contents/MacOS/LumoraEditor";
const char *const kDeviceType = "DCP/ZEP";
const char *const kDefaultMode = "Compressor";
const char *const kNoInput = "no-file";
const char *const kVersionKey = "/lumora_settings/Version";
const char *const kCoreKey = "/lumora_settings/Core";

// The compiled-in images are registered before main() and released after it.
struct ResourceRegistration {
    ResourceRegistration() { initLumoraResources(); }
    ~ResourceRegistration() { cleanupLumoraResources(); }
} resourceRegistration;

bool singleOption(int argc, char **argv, const char *option)
{
    return argc == 2 && std::strcmp(argv[1], option) == 0;
}

// Brings the window up once as a stay-on-top, active, focused window, then
// gives it back its own flags and shows it. A window restored maximized or
// full screen stays so. A change of flags keeps the window's place as that
// of its frame; a place restored is the window's own and is given back as
// such, so that the window, not its frame, opens there.
void raiseAndShow(QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const QRect placed = window->geometry();
    const bool moved = window->testAttribute(Qt::WA_Moved);
    window->setWindowFlags(flags | Qt::WindowStaysOnTopHint);
    window->setFocus(Qt::OtherFocusReason);
    window->setWindowState(window->windowState() | Qt::WindowActive);
    window->setFocus(Qt::OtherFocusReason);
    window->raise();
    window->setWindowFlags(flags);
    if (moved)
        window->setGeometry(placed);
    window->setVisible(true);
}

// A path argument must come back as the same bytes once it has been read as
// text in the locale: otherwise the job would read or write a file other than
// the one the host named (an invalid byte reads as U+FFFD, which names
// another file).
bool pathArgumentUsable(const char *program, const char *role, const char *argument)
{
    const QByteArray bytes(argument);
    if (QFile::encodeName(QFile::decodeName(bytes)) == bytes)
        return true;
    std::fprintf(stderr, "%s: the %s path is not a valid file name in the locale's encoding (%s): %s\n", program, role,
                 QTextCodec::codecForLocale()->name().constData(), shownPath(bytes).toLocal8Bit().constData());
    return false;
}

int runJob(myApp &app, MainWindow &window, const QStringList &arguments)
{
    if (arguments.size() != 4)
        return -1;
    window.task->mode = arguments.at(1);
    QString input = arguments.at(2);
    if (input == QLatin1String(kNoInput))
        input.clear();
    const QString output = arguments.at(3);
    if (output.isEmpty())
        return -1;
    if (!window.init(input, output))
        return -1;
    raiseAndShow(&window);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // A write past the file-size limit fails with EFBIG, as on a full disk,
    // instead of killing the process half-way through a file: every writer
    // then keeps or puts back what the user had.
    std::signal(SIGXFSZ, SIG_IGN);
    myApp app(QLatin1String(kSingleInstanceId), argc, argv);
    // Judged before the window and the settings exist: a refused job leaves
    // no file and no stored state behind.
    if (argc == 4
        && (!pathArgumentUsable(argv[0], "input", argv[2]) || !pathArgumentUsable(argv[0], "output", argv[3])))
        return -1;
    const QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<MainWindow> window(
        new MainWindow(nullptr, QLatin1String(kDeviceType), QLatin1String(kDefaultMode)));
    std::unique_ptr<AppTheme> theme;

    g_settings.load(false, false, QLatin1String(kApplicationName));

    int result = -1;
    if (!singleOption(argc, argv, "-init") && app.isRunning()) {
        const QString checkError = app.runningCheckError();
        if (checkError.isEmpty()) {
            std::printf("%s is already running...\n", argv[0]);
            std::fflush(stdout);
        } else {
            // Not another instance: say what kept this one from starting.
            std::fprintf(stderr, "%s: cannot check for a running instance: %s\n", argv[0],
                         checkError.toLocal8Bit().constData());
        }
    } else if (singleOption(argc, argv, "-quit")) {
        return 0;
    } else if (singleOption(argc, argv, "-init")) {
        const int cpus = getCpuCount();
        const QString cores = cpus >= 2 ? QString::number(cpus) : QStringLiteral("1");
        // The status stays 0, as the host expects of "-init"; a store that
        // could not be written is told on standard error, once.
        const QString prefix = QFile::decodeName(argv[0]) + QStringLiteral(": ");
        const std::pair<const char *, QString> keys[] = {{kVersionKey, QLatin1String(kApplicationVersion)},
                                                         {kCoreKey, cores}};
        const QString store = CSettings::storeFile(QLatin1String(kApplicationName));
        for (const auto &key : keys) {
            QString error;
            if (!g_settings.writeKey(QLatin1String(key.first), key.second, QLatin1String(kApplicationName), &error))
                printSettingsFileProblem(store, prefix + error);
        }
        // So are the store's problems the load met (its missing defaults
        // not written), which no box shows in this run. The window's state
        // files are neither used nor written by "-init": it says nothing of
        // them.
        printSettingsFileProblems(store, prefix);
        return 0;
    } else {
        theme.reset(new AppTheme(&app));
        theme->applyDarkThemeB(2);
        QApplication::setPalette(theme->palette);
        QApplication::setStyle(theme->currentStyle);
        app.setStyleSheet(theme->styleSheet);
        result = runJob(app, *window, arguments);
    }

    // The window goes first, then the theme.
    window.reset();
    theme.reset();
    return result;
}
