#pragma once

#include <QString>
#include <QStringList>

// How a document was handed to the desktop's viewer.
enum class OpenResult {
    Opened,
    NoViewer,  // the desktop says it has no program set up for the file's type
    NotStarted // no viewer could be started: none is set up, or it failed
};

// Hands a document to the desktop's viewer: on macOS the system's "open"
// command as a detached process, elsewhere the desktop's handler for the
// file's type (QDesktopServices). The desktop's opener there starts in the
// background and reports success before it has looked for a viewer: where
// "xdg-mime" is installed, it is asked first whether any program is set up
// for the file's type. The path is passed as one argument or as a file URL,
// never through a shell, so its characters cannot change the command. Needs
// a QGuiApplication.
OpenResult openDocument(const QString &path);

// Starts a program detached with exactly these arguments (no shell).
// Tests may replace the starter to see what would have been run.
using DetachedStarter = bool (*)(const QString &program, const QStringList &arguments);
bool startDetachedProgram(const QString &program, const QStringList &arguments);
void setDetachedStarter(DetachedStarter starter); // null restores the real one
