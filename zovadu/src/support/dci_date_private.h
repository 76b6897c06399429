#pragma once

#include "time64.h"

namespace dci_date_detail {

// The instant of an ISO 8601 text in seconds since 1970, negative before it
// (any year the text can spell); false for a text that does not parse.
bool instantOf(const char *text, Time64_T &out);

} // namespace dci_date_detail
