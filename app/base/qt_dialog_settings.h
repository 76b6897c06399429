// Qt's file dialogs keep their state (last folder, view) in a
// settings file of Qt's own, "QtProject.conf" in the user's and the
// system's configuration folders, which its reader opens and reads whole
// whatever it is: a FIFO there would hold the dialog for ever, and a huge
// file would take the program's memory. The program cannot give Qt
// another reader, but it can give it another place.
#pragma once

// Looks at Qt's dialog settings files before a file dialog is made.
// When one of them is there but is no regular file of a size Qt can read
// whole (16 MiB), it is named among the settings-file problems and Qt
// keeps its settings in a folder of the program's own for the rest of the
// run: the dialogs open without their remembered state, and the file is left
// alone.
void guardQtDialogSettings();
