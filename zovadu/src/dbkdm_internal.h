// zovadu: pieces shared by the KDM sources (internal, C++ only).
#pragma once

#include "dbkdm.h"

namespace zovadu {

// The four-character name of a key type code ("NULL" for 1 and unknown codes).
const char *keyTypeName(int code);

// The extension of a KDM record, or NULL for a plain ETM record.
inline dbkdm_ext *extOf(const dbkdm *kdm)
{
    return kdm != nullptr ? kdm->kdm : nullptr;
}

} // namespace zovadu
