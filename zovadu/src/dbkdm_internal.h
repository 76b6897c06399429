// zovadu: pieces shared by the KDM sources (internal, C++ only).
#pragma once

#include "dbkdm.h"

#include <cstddef>

namespace zovadu {

// The key-block structure identifiers of the SMPTE and Interop flavours.
inline constexpr unsigned char kSmpteStructureId[DBKDM_KEY_BYTES] = {0xf1, 0xdc, 0x12, 0x44, 0x60, 0x16, 0x9a, 0x0e,
                                                                     0x85, 0xbc, 0x30, 0x06, 0x42, 0xf8, 0x66, 0xab};
inline constexpr unsigned char kInteropStructureId[DBKDM_KEY_BYTES] = {0x01, 0x01, 0x00, 0x00, 0x97, 0x83, 0xaf, 0x89,
                                                                       0xbc, 0x5a, 0xe7, 0xe9, 0x12, 0x3a, 0xbe, 0x52};
// The length of a key type's name in a key block.
inline constexpr size_t kKeyTypeLength = 4;

// The four-character name of a key type code ("NULL" for 1 and unknown codes).
const char *keyTypeName(int code);

// The extension of a KDM record, or NULL for a plain ETM record.
inline dbkdm_ext *extOf(const dbkdm *kdm)
{
    return kdm != nullptr ? kdm->kdm : nullptr;
}

} // namespace zovadu
