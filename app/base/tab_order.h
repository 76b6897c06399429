// Tab follows what the screen shows: through a window's controls row by row
// as its layouts place them, and in a row from left to right; a tool box's
// page after its button and before the next page's button, a tab widget's
// pages after its tab bar. Qt's own order is the order in which the
// controls were made, so a page made apart and added to the window later
// (the colour page, the KDM pages) would come after the window's last
// button, and a form's controls come as its designer made them.
#pragma once

class QWidget;

// Orders the Tab stops of `window` so, now and again each time a widget
// joins it (a page added to a tab widget), while the window lives.
void keepTabInScreenOrder(QWidget *window);
