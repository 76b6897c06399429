#pragma once

#include <QString>

// The system's text for the error number `errnum` (strerror), as shown after
// a refusal; errno stays as it was, for callers that look at it afterwards.
QString systemReason(int errnum);
