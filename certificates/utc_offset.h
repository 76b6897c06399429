// The UTC offset of a KDM time zone, as the task file and the KDM settings
// page spell it ("+05:30", "-03:00").
#pragma once

#include <QString>

// Seconds east of UTC of an offset such as "-03:30"; 0 for any other text.
int utcOffsetSeconds(const QString &offset);
// The offset of that many seconds east of UTC in whole minutes ("+09:00",
// "-03:30"); seconds beyond the minutes are left out.
QString utcOffsetText(int seconds);
