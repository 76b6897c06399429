#include "app/platform/open_document.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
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

#ifndef Q_OS_MACOS
// How long the desktop is given to say which program shows a type.
constexpr int kQueryMs = 5000;
// The status xdg-mime ends with when the action failed: no answer found.
constexpr int kXdgActionFailed = 4;

// Whether the desktop has a program set up for files of `path`'s type, as
// "xdg-mime query default" tells it (the desktop file of the program, or
// nothing): Unknown where xdg-mime is not installed, fails otherwise, or
// does not answer in time.
enum class Viewer { Set, None, Unknown };

Viewer desktopViewer(const QString &path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return Viewer::Unknown;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished();
        return Viewer::Unknown;
    }
    if (query.exitStatus() != QProcess::NormalExit || (query.exitCode() != 0 && query.exitCode() != kXdgActionFailed))
        return Viewer::Unknown;
    return query.readAllStandardOutput().trimmed().isEmpty() ? Viewer::None : Viewer::Set;
}
#endif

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

OpenResult openDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_MACOS
    // An absolute path never starts with "-", so "open" cannot read it as an
    // option.
    return startDetachedProgram(QStringLiteral("open"), {absolute}) ? OpenResult::Opened : OpenResult::NotStarted;
#else
    if (desktopViewer(absolute) == Viewer::None)
        return OpenResult::NoViewer;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)) ? OpenResult::Opened : OpenResult::NotStarted;
#endif
}
