// Settings files that could not be read or written, told to the user: those
// met before a job starts are named in the message of the settings load that
// starts it; those met while the job runs are shown in a warning box as soon
// as the program is back in its event loop, or by OK before the job ends.
// Each file is named once a run, with its first problem; a problem counts as
// told once the user has seen it. What goes wrong after the event loop has
// ended is left to standard error.
#pragma once

#include <QString>
#include <QStringList>

// Notes `text` about the settings file at `path`, unless that file has been
// named already.
void noteSettingsFileProblem(const QString &path, const QString &text);

// Takes the settings file at `path` as named: true when the user has not
// seen a problem of it yet, and the caller then tells its problem itself (in
// a box of its own; a note of it still waiting to be shown is dropped);
// false when it has been told already.
bool claimSettingsFileProblem(const QString &path);

// Writes `line` (a whole line, without its line break) about the settings
// file at `path` on standard error, unless a line about that file has been
// written already.
void printSettingsFileProblem(const QString &path, const QString &line);

// The problems noted and not yet told, which the caller shows: they are then
// taken as told.
QStringList takeSettingsFileProblems();

// Takes the problems noted and not yet told of the settings files in the
// folder `folder` or below it as told, unsaid: for a message that names the
// folder, which cannot be made.
void dropSettingsFileProblemsIn(const QString &folder);

// Writes the problems noted and not yet told of the settings file at `path`
// on standard error, each after `prefix` on a line of its own, as
// printSettingsFileProblem writes them (unless a line about that file has
// been written already): they are then taken as told. For a run that shows
// no box.
void printSettingsFileProblems(const QString &path, const QString &prefix);

// From now on each problem noted is shown in a warning box (titled with the
// application name) once the event loop runs again.
void showSettingsFileProblemsAtOnce();
