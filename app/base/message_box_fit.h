// Message boxes no taller than their screen. Qt makes a box as tall
// as its text: a long list of files or findings would push its buttons below
// the screen. Such a text keeps its first line as the box's text and shows
// the rest in a part that scrolls.
#pragma once

class QMessageBox;
class QString;

// Gives `box` the text `text`, fitted on the screen the box opens on. Call it
// once the box has its icon and buttons.
void setFittedText(QMessageBox &box, const QString &text);
