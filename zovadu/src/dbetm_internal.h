// zovadu: pieces shared by the ETM and KDM sources (internal, C++ only).
#pragma once

#include "dbetm.h"

#include <cstddef>

namespace zovadu {

// Zeroes and releases a heap block (NULL is ignored).
void wipeFree(void *block, size_t size);

// The ETM copy rule: at most size characters, the buffer's last byte NUL;
// the length in the buffer, or -1 for no text or a size below 1.
int copyBounded(const char *text, char *buffer, int size);

// True when an encrypted-key entry names no recipient other than the
// certificate (always for no certificate).
bool entryIsFor(const dbetm_key &entry, const dbcert *cert);

// Grows an array of `size`-byte items geometrically so that it holds one
// more than `count`; false (array unchanged) when memory runs out.
bool growArray(void **items, int32_t count, int32_t *capacity, size_t size);

} // namespace zovadu
