// Keyboard focus is never out of sight: a control that takes focus inside
// a scroll area (a page of the tool box, the colour page) is scrolled into
// view, whichever way focus reached it (Tab from outside the area, a
// shortcut, a click on a control half out of view, the program itself).
#pragma once

class QWidget;

// Scrolls every scroll area that holds `widget` so that it shows as much of
// it as its viewport can: the innermost area first, then each outer one to
// the part the inner one shows.
void scrollIntoView(QWidget *widget);

// From now on every widget that takes focus in this application is
// scrolled into view. Calling it again changes nothing.
void keepFocusInView();
