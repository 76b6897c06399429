/*
 * Starts other programs detached through a replaceable function pointer that defaults to
 * realStart. SIGXFSZ is put back to its default around each start, so the child does not inherit
 * the ignored disposition.
 */
#include "app/platform/detached_program.h"

#include <QProcess>

#include <csignal>

namespace {

bool realStart(const QString &program, const QStringList &arguments)
{
    return withDefaultFileSizeSignal([&] { return QProcess::startDetached(program, arguments); });
}

DetachedStarter currentStarter = realStart;

} // namespace

bool startDetachedProgram(const QString &program, const QStringList &arguments)
{
    // An empty program is refused before any starter runs, so a test starter never receives one.
    if (program.isEmpty())
        return false;
    return currentStarter(program, arguments);
}

void setDetachedStarter(DetachedStarter starter)
{
    currentStarter = starter ? starter : realStart;
}

bool withDefaultFileSizeSignal(const std::function<bool()> &start)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction own;
    // The old disposition is saved in own, and put back only when the change succeeded.
    const bool changed = ::sigaction(SIGXFSZ, &byDefault, &own) == 0;
    const bool started = start();
    if (changed)
        ::sigaction(SIGXFSZ, &own, nullptr);
    return started;
}
