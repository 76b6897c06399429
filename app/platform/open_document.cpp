/*
 * Hands a path, made absolute first, to the platform's opener.
 */
#include "app/platform/open_document.h"

#include "app/platform/detached_program.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool openDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_MACOS
    // "open" receives the path as its single argument; the result says only whether that process
    // started.
    return startDetachedProgram(QStringLiteral("open"), {absolute});
#else
    const QUrl url = QUrl::fromLocalFile(absolute);
    return withDefaultFileSizeSignal([&url] { return QDesktopServices::openUrl(url); });
#endif
}
