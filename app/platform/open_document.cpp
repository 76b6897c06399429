#include "app/platform/open_document.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>

namespace {

// Runs `start` with SIGXFSZ at its default: the editor ignores it, and a
// program it starts gets the default back.
template <typename Start>
bool withDefaultFileSizeSignal(Start start)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction own;
    const bool changed = ::sigaction(SIGXFSZ, &byDefault, &own) == 0;
    const bool started = start();
    if (changed)
        ::sigaction(SIGXFSZ, &own, nullptr);
    return started;
}

bool realStart(const QString &program, const QStringList &arguments)
{
    return withDefaultFileSizeSignal([&] { return QProcess::startDetached(program, arguments); });
}

DetachedStarter currentStarter = realStart;

} // namespace

bool startDetachedProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    return currentStarter(program, arguments);
}

void setDetachedStarter(DetachedStarter starter)
{
    currentStarter = starter ? starter : realStart;
}

bool openDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_MACOS
    // An absolute path never starts with "-", so "open" cannot read it as an
    // option.
    return startDetachedProgram(QStringLiteral("open"), {absolute});
#else
    const QUrl url = QUrl::fromLocalFile(absolute);
    return withDefaultFileSizeSignal([&url] { return QDesktopServices::openUrl(url); });
#endif
}
