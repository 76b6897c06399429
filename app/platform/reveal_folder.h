#pragma once

#include <QString>

// Shows a folder in the desktop's file manager and waits for the request to
// be handed over: the file manager's D-Bus service (FileManager1
// ShowFolders) when one answers on the session bus, else the desktop's
// opener ("open -R" on macOS, "xdg-open" elsewhere) started with the path as
// its one argument. The path never becomes part of a script or a shell line.
// Returns whether the request could be made.
bool revealFolder(const QString &folder);
