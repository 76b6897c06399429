// The mouse wheel scrolls what the user looks at and edits only the field
// the user chose. A combo box, a spin box, a date field or a slider takes the
// wheel only while it has the keyboard focus, which a click or Tab gives it;
// over any other such field the wheel goes on to what holds the field (the
// page's scroll area scrolls), and it never gives the field focus. A tab bar,
// whose tabs the wheel would flip, is such a field too.
#pragma once

class QObject;

// Whether the wheel changes what `object` shows: a combo box, a spin box, a
// date field, a slider other than a scroll bar, a tab bar.
bool isWheelField(const QObject *object);

// From now on every such field of this application, those made later
// included, takes the wheel only with focus. Calling it again changes
// nothing.
void keepTheWheelForFocusedFields();
