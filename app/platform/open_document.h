#pragma once

#include <QString>
#include <QStringList>

// Hands a document to the desktop's viewer: on macOS the system's "open"
// command as a detached process, elsewhere the desktop's handler for the
// file's type (QDesktopServices). False when nothing could be started; the
// desktop's opener there starts in the background, and a viewer it then
// fails to find is not known here. The path is passed as one argument or as
// a file URL, never through a shell, so its characters cannot change the
// command; what is started gets SIGXFSZ at its default. Needs a
// QGuiApplication.
bool openDocument(const QString &path);

// Starts a program detached with exactly these arguments (no shell).
// Tests may replace the starter to see what would have been run.
using DetachedStarter = bool (*)(const QString &program, const QStringList &arguments);
bool startDetachedProgram(const QString &program, const QStringList &arguments);
void setDetachedStarter(DetachedStarter starter); // null restores the real one
