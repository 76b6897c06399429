// zovadu: pieces shared by the KDM sources (internal, C++ only).
#pragma once

#include <zovadu/dbkdm.h>
#include <zovadu/dci_date.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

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

// A key id as a map key.
using KeyId = std::array<unsigned char, DBKDM_KEY_BYTES>;

inline KeyId keyIdOf(const unsigned char *bytes)
{
    KeyId id;
    std::memcpy(id.data(), bytes, DBKDM_KEY_BYTES);
    return id;
}

// Two random words drawn once per process: key ids come from documents, and a
// fixed hash would let a document pick ids that all share one bucket.
const uint64_t *keyIdSeed();

// Hashes a key id with the process's seed (a 64-bit finaliser per half).
struct KeyIdHash {
    static uint64_t mix(uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    }
    size_t operator()(const KeyId &id) const
    {
        const uint64_t *seed = keyIdSeed();
        uint64_t low;
        uint64_t high;
        std::memcpy(&low, id.data(), sizeof low);
        std::memcpy(&high, id.data() + sizeof low, sizeof high);
        return static_cast<size_t>(mix(low ^ seed[0]) ^ (mix(high ^ seed[1]) * 0x9e3779b97f4a7c15ULL));
    }
};

// Key entry indexes by key id.
using KeyIdIndex = std::unordered_map<KeyId, int, KeyIdHash>;

// Takes the recipient's name parts from a certificate the Recipient element
// names, as the node gives them (dbcert_get_cn, dbcert_get_dn_qualifier,
// dbcert_get_issuer_cn), the values dbkdm_set_recipient sets: the common
// name and dnQualifier where X509SubjectName names the certificate's
// subject, the issuer's common name where X509IssuerName names its issuer.
// A text may not give a name's values (the one-line text writes a
// BMPString's bytes, not its characters); the certificate does.
void takeRecipientParts(dbkdm_ext &ext, const dbcert *cert);

// Appends a zeroed key entry holding the key id (no search for an entry with
// that id); its index, or -1 when the array cannot grow.
int appendKey(dbkdm_ext *ext, const unsigned char id[DBKDM_KEY_BYTES]);

// Sets an entry's content key (zeros for NULL) and type code.
void setKeyValue(dbkdm_key &entry, const unsigned char *key, int type);

// Reads a validity text that is exactly an ISO 8601 instant (date and time,
// an optional three-digit fraction, then Z, an offset of the form +hh:mm or
// -hh:mm, or nothing for local time) naming a real date at or after 1970,
// and writes it in the 25-character form of key blocks; false for any other
// text (junk after the offset, other fractions, day 30 of February ...).
bool normalisedInstant(const char *text, char out[DCI_DATE_BUFFER_SIZE], int64_t &time);

} // namespace zovadu
