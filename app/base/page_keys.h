// The pages of a tool box within reach of the keyboard, in the ways of Qt's
// tab widget: Tab stops at each page button and Space opens its page, and,
// with the focus anywhere in the box's window, Ctrl+Tab or Ctrl+PgDown opens
// the next page and Ctrl+Shift+Tab or Ctrl+PgUp the one before (from the
// last page on to the first, and back). Within a tab widget of several
// pages inside the box, the keys go to its tabs instead, as Qt's do. They
// always change the page, never the field in focus (a list would take
// Ctrl+PgDown as a step, a combo box Ctrl+Tab as a letter). The focus on a
// page button, or on a control of the page left, goes to the button of the
// page opened (to the tab bar, for a tab of a tab widget): never to a
// control hidden with its page. A click on a page button leaves the focus
// where it was.
#pragma once

class QToolBox;

// Makes the pages of `box` reachable so, its page buttons as they are now.
void reachPagesByKeyboard(QToolBox *box);
