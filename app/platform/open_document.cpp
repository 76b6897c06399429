#include "app/platform/open_document.h"

#include <QFileInfo>
#include <QProcess>

namespace {

bool realStart(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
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
#ifdef Q_OS_MACOS
    const QString viewer = QStringLiteral("open");
#else
    const QString viewer = QStringLiteral("xdg-open");
#endif
    // An absolute path never starts with "-", so the viewer cannot read it
    // as an option.
    return startDetachedProgram(viewer, {QFileInfo(path).absoluteFilePath()});
}
