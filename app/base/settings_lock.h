// The lock of a settings file. The toolkit writes a settings file under
// "<file>.lock", which its lock fills with the writer's process id, program
// and host name and keeps locked while it writes. A lock that a killed writer
// left empty or cut short names no process: the toolkit can judge it only by
// its age, and every later writer waits 30 s for it. These remove such a
// lock once no process holds it; a lock that names a process is left to the
// toolkit, which judges it by that process.
#pragma once

#include <QString>

// The lock of the settings file at `settingsFile`.
void removeDeadSettingsLock(const QString &settingsFile);

// The locks of the INI files in `folder`.
void removeDeadSettingsLocks(const QString &folder);
