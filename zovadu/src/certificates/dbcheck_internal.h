// zovadu: helpers shared by the check sources (internal, C++ only).
#pragma once

#include <zovadu/dbcheck.h>

namespace zovadu {

// Appends a result with no detail; 1 when it was added, else 0.
inline int add(dbcheck_list *results, int code)
{
    return dbcheck_add(results, code, nullptr) >= 0 ? 1 : 0;
}

} // namespace zovadu
