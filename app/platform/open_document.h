#pragma once

#include <QString>
#include <QStringList>

// Hands a document to the desktop's default viewer ("open" on macOS,
// "xdg-open" elsewhere) as a detached process. The path is passed as one
// argument, never through a shell, so its characters cannot change the
// command. Returns whether the viewer command could be started.
bool openDocument(const QString &path);

// Starts a program detached with exactly these arguments (no shell).
// Tests may replace the starter to see what would have been run.
using DetachedStarter = bool (*)(const QString &program, const QStringList &arguments);
bool startDetachedProgram(const QString &program, const QStringList &arguments);
void setDetachedStarter(DetachedStarter starter); // null restores the real one
