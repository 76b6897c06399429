// A control the keyboard brings focus to is never out of sight: when Tab,
// Shift+Tab or a shortcut gives focus to a control inside a scroll area (a
// page of the tool box, the colour page), the area scrolls to it. Focus that
// comes with the mouse, a window's activation or the program itself leaves
// the areas where the user scrolled them: a click on a control half out of
// view acts on it where it lies. A control the program hides or disables
// (a page left for another, a button that waits for its work) hands the
// focus to its page, or to the page shown in its place, as the program's
// own move: never on to OK or to a button the user did not choose, and
// without scrolling. Enabled or shown again while the focus is still there
// (Refresh when its work is done), the control has the focus back.
#pragma once

class QWidget;

// Scrolls every scroll area that holds `widget` to it: the innermost area
// first, then each outer one.
void scrollIntoView(QWidget *widget);

// From now on every widget to which the keyboard brings focus in this
// application is scrolled into view, and the focus of a control the program
// hides or disables stays on its page. Calling it again changes nothing.
void keepFocusInView();
