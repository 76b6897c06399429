#include "app/platform/open_document.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <csignal>

namespace {

bool realStart(const QString &program, const QStringList &arguments)
{
    // The editor ignores SIGXFSZ; a program it starts gets the default back.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction own;
    const bool changed = ::sigaction(SIGXFSZ, &byDefault, &own) == 0;
    const bool started = QProcess::startDetached(program, arguments);
    if (changed)
        ::sigaction(SIGXFSZ, &own, nullptr);
    return started;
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
#endif
}
