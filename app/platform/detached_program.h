#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts a program detached with exactly these arguments (no shell), with
// SIGXFSZ at its default. False when it could not be started. Tests may
// replace the starter to see what would have been run.
using DetachedStarter = bool (*)(const QString &program, const QStringList &arguments);
bool startDetachedProgram(const QString &program, const QStringList &arguments);
void setDetachedStarter(DetachedStarter starter); // null restores the real one

// Runs `start`, which starts another program (itself or through the
// desktop), with SIGXFSZ at its default: the editor ignores it, and a program
// it starts gets the default back. Gives what `start` gives.
bool withDefaultFileSizeSignal(const std::function<bool()> &start);
