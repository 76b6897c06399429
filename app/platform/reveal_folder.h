#pragma once

#include <QString>

// Shows a folder in the desktop's file manager and waits for the request to
// be handed over: the file manager's D-Bus service (FileManager1
// ShowFolders) when one answers on the session bus, else "open -R" with the
// path as its one argument on macOS, else the desktop's handler of folders
// (openDocument). The path never becomes part of a script or a shell line,
// and what is started gets SIGXFSZ at its default. Returns whether the
// request could be made.
bool revealFolder(const QString &folder);
