// Message boxes no taller than their screen. Qt makes a box as tall as its
// text: a long list of files or findings would push its buttons below the
// screen. A text that would wrap taller than half the screen is shown in a
// box of its own: its first line above, the rest at once in a part that
// scrolls, drawn in the colours of the line above it.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// One button of a box: a standard one (its text and role are Qt's), or one
// of the caller's text, which keeps its place whatever the style's order of
// roles.
struct BoxButton {
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    QString text;
};

struct BoxContent {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text; // plain or rich, as a QMessageBox takes it
    QList<BoxButton> buttons;
    // The button Enter chooses, which has focus when the box opens; -1: none.
    int defaultIndex = -1;
    // The button Escape and the title bar's close button choose; -1: none,
    // the box stays until a button is chosen.
    int escapeIndex = -1;
};

// Shows a box of `content` over `parent`, fitted on the screen it opens on,
// and waits for the answer: the index of the button chosen, or -1 when the
// box went away without one.
int execFittedBox(QWidget *parent, const BoxContent &content);
