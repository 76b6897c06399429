#pragma once

#include <QString>

// Hands a document or a folder to the desktop: on macOS the system's "open"
// command as a detached process, elsewhere the desktop's handler for its
// type (QDesktopServices; for a folder, the file manager). False when
// nothing could be started; the desktop's opener there starts in the
// background, and a viewer it then fails to find is not known here. The
// path is made absolute (so that it never starts with "-") and passed as one
// argument or as a file URL, never through a shell, so its characters cannot
// change the command; what is started gets SIGXFSZ at its default. Needs a
// QGuiApplication.
bool openDocument(const QString &path);
