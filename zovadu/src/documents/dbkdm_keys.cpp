// KDM key blocks and checks: decrypts the key blocks with a key-cipher
// function, copies their fields into the key entries they name, and grades a
// KDM's window, signer, devices and blocks.
#include <zovadu/dbkdm.h>
#include "dbkdm_internal.h"
#include "dbetm_internal.h"
#include "dbcheck_internal.h"

#include <zovadu/dci_date.h>
#include <zovadu/dci_uuid.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

using namespace zovadu;

namespace {

// Byte offsets into a decrypted block that both flavours share: the signer thumbprint follows the
// 16-byte structure id, and the CPL id starts at 36. At 52 a SMPTE block holds its four-character
// key type, while an Interop block, which has no type, starts its key id there.
constexpr size_t kSignerOffset = 16;
constexpr size_t kCplOffset = 36;
constexpr size_t kKeyTypeOffset = 52;

// Where the fields of a decrypted block lie; `keyType` is NULL in an Interop block.
struct BlockView {
    // Each pointer aims into the entry's plain bytes, so a view is good only while those bytes
    // stay allocated.
    const unsigned char *signer = nullptr;
    const unsigned char *cpl = nullptr;
    const unsigned char *keyType = nullptr;
    const unsigned char *keyId = nullptr;
    const unsigned char *notBefore = nullptr;
    const unsigned char *notAfter = nullptr;
    const unsigned char *key = nullptr;
};

// Accepts a block only when both its length and its leading structure id match one flavour, and
// returns false otherwise without touching the view. The key id then starts at 56 for SMPTE (52
// plus the type) or at 52 for Interop; each later field follows the one before it.
bool viewBlock(const dbetm_key &entry, BlockView &view)
{
    const unsigned char *p = entry.plain;
    if (p == nullptr)
        return false;
    size_t pos;
    if (entry.plain_length == DBKDM_BLOCK_SMPTE && std::memcmp(p, kSmpteStructureId, DBKDM_KEY_BYTES) == 0) {
        view.keyType = p + kKeyTypeOffset;
        pos = kKeyTypeOffset + kKeyTypeLength;
    } else if (entry.plain_length == DBKDM_BLOCK_INTEROP && std::memcmp(p, kInteropStructureId, DBKDM_KEY_BYTES) == 0) {
        pos = kKeyTypeOffset;
    } else {
        return false;
    }
    view.signer = p + kSignerOffset;
    view.cpl = p + kCplOffset;
    view.keyId = p + pos;
    view.notBefore = view.keyId + DBKDM_KEY_BYTES;
    view.notAfter = view.notBefore + DBKDM_DATE_LEN;
    view.key = view.notAfter + DBKDM_DATE_LEN;
    return true;
}

// Needs block_not_before and block_not_after to have room for DBKDM_DATE_LEN bytes plus a
// terminator; an Interop block leaves the key type zeroed.
void fill(dbkdm_key &key, const BlockView &view)
{
    std::memcpy(key.block_signer_thumbprint, view.signer, DBKDM_THUMBPRINT_BYTES);
    std::memcpy(key.block_cpl_id, view.cpl, DBKDM_KEY_BYTES);
    if (view.keyType != nullptr)
        std::memcpy(key.block_key_type, view.keyType, kKeyTypeLength);
    else
        std::memset(key.block_key_type, 0, kKeyTypeLength);
    std::memcpy(key.block_key_id, view.keyId, DBKDM_KEY_BYTES);
    std::memcpy(key.block_not_before, view.notBefore, DBKDM_DATE_LEN);
    // The terminator lets checkEdge and dci_date_parse read the copied date as a C string.
    key.block_not_before[DBKDM_DATE_LEN] = '\0';
    std::memcpy(key.block_not_after, view.notAfter, DBKDM_DATE_LEN);
    key.block_not_after[DBKDM_DATE_LEN] = '\0';
    std::memcpy(key.content_key, view.key, DBKDM_KEY_BYTES);
    key.decrypted = 1;
}

// Why the plain bytes of key entry #index fill no key entry of the KDM.
// Throws std::bad_alloc.
std::string whyNoKeyFilled(const dbkdm *kdm, int index)
{
    // The length test runs first so a wrong size gets its own message; once the length matches,
    // viewBlock can only fail on the structure id.
    const dbetm_key &entry = kdm->keys[index];
    const std::string block = "key entry #" + std::to_string(index) + "'s key block ";
    BlockView view;
    if (entry.plain_length != DBKDM_BLOCK_SMPTE && entry.plain_length != DBKDM_BLOCK_INTEROP)
        return block + "has " + std::to_string(entry.plain_length) + " bytes; a key block has "
               + std::to_string(DBKDM_BLOCK_SMPTE) + " (SMPTE) or " + std::to_string(DBKDM_BLOCK_INTEROP)
               + " (Interop)";
    if (!viewBlock(entry, view))
        return block + "of " + std::to_string(entry.plain_length) + " bytes does not start with the structure id of "
               + (entry.plain_length == DBKDM_BLOCK_SMPTE ? "a SMPTE" : "an Interop") + " key block";
    char urn[DCI_UUID_URN_SIZE];
    dci_uuid_format_urn(urn, view.keyId);
    return block + "is for the key id " + urn + ", which the KDM's KeyIdList does not list";
}

// 3009/3004 (or 3010/3005) for one validity edge of a block.
int checkEdge(const char *block, const char *text, int64_t time, int textCode, int timeCode, dbcheck_list *results)
{
    // Adds two independent results. textCode fires when the first DBKDM_DATE_LEN characters differ
    // from the document's text, or when that text is missing; timeCode fires when the instants
    // differ. The same instant written with Z in one place and +00:00 in the other differs only in
    // text.
    int n = 0;
    if (text == nullptr || std::strncmp(block, text, DBKDM_DATE_LEN) != 0)
        n += add(results, textCode);
    dci_date parsed;
    // An unparseable block date becomes -1, which the next test counts as a mismatch.
    const int64_t blockTime = dci_date_parse(block, &parsed) == 0 ? dci_date_to_time64(block) : -1;
    if (blockTime < 0 || blockTime != time)
        n += add(results, timeCode);
    return n;
}

} // namespace

extern "C" {

// Fills every key entry whose id matches this block and returns the index of the last one filled,
// or -1 with the error text telling why none was.
int dbkdm_decrypt_key(dbkdm *kdm, int index, dbetm_key_cipher_fn fn, void *value)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr)
        return -1;
    if (!validIndex(kdm, index)) {
        setNoKeyDecrypted(kdm, [&] { return whyNoEntry(kdm, index); });
        return -1;
    }
    const dbetm_key &entry = kdm->keys[index];
    // An entry that already holds plain bytes is reused without calling fn; only an entry meant
    // for the recipient is decrypted.
    if (entry.plain == nullptr) {
        // What the entry gives no plain bytes for, told when it gives none.
        const Decryption outcome =
            entryIsFor(entry, ext->recipient) ? decryptEntry(kdm, index, fn, value) : Decryption::NotFor;
        if (outcome != Decryption::Done) {
            setNoKeyDecrypted(kdm, [&] { return whyUndecrypted(kdm, index, outcome, ext->recipient); });
            return -1;
        }
    }
    BlockView view;
    int last = -1;
    // viewBlock runs in the loop test, so a block it rejects skips the search and leaves last at
    // -1.
    for (int i = 0; viewBlock(entry, view) && i < ext->key_count; ++i) {
        if (std::memcmp(ext->keys[i].key_id, view.keyId, DBKDM_KEY_BYTES) == 0) {
            fill(ext->keys[i], view);
            last = i;
        }
    }
    if (last < 0)
        setNoKeyDecrypted(kdm, [&] { return whyNoKeyFilled(kdm, index); });
    return last;
}

int dbkdm_decrypt_keys(dbkdm *kdm, dbetm_key_cipher_fn fn, void *value)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr)
        return 0;
    // Clearing every flag first makes the later count reflect only the blocks of this call.
    for (int i = 0; i < ext->key_count; ++i)
        ext->keys[i].decrypted = 0;
    // A call that matches keys leaves the error text as it was; one that
    // matches none tells why.
    Text before(kdm->error);
    // The error is emptied so whatever dbetm_decrypt_keys reports belongs to this call alone.
    kdm->error = nullptr;
    const int plain = dbetm_decrypt_keys(kdm, ext->recipient, fn, value);
    // One pass over the blocks with the key entries indexed by key id.
    std::unordered_map<KeyId, std::vector<int>, KeyIdHash> byId;
    // The ids map to index lists because a KeyIdList may repeat an id, and each repeat gets
    // filled; this keeps the work to one pass over the blocks and one over the entries.
    byId.reserve(static_cast<size_t>(ext->key_count));
    for (int i = 0; i < ext->key_count; ++i)
        byId[keyIdOf(ext->keys[i].key_id)].push_back(i);
    for (int b = 0; b < kdm->key_count; ++b) {
        BlockView view;
        if (!viewBlock(kdm->keys[b], view))
            continue;
        // Blocks for unlisted ids are skipped here; they are explained only when nothing at all
        // gets filled.
        const auto hit = byId.find(keyIdOf(view.keyId));
        if (hit == byId.end())
            continue;
        for (int i : hit->second)
            fill(ext->keys[i], view);
    }
    // This counts entries, not blocks: two entries sharing one id, filled from a single block,
    // count as 2.
    const int filled = dbkdm_count_decrypted_keys(kdm);
    if (filled > 0) {
        // On success the earlier error text comes back in place of anything set during this call.
        std::free(kdm->error);
        kdm->error = before.release();
        return filled;
    }
    // Where no entry gave plain bytes, their decryption told why.
    if (plain > 0) {
        // plain > 0 means blocks were decrypted but none matched, so the first entry holding plain
        // bytes explains why; when plain is 0, the error from dbetm_decrypt_keys stands.
        setNoKeyDecrypted(kdm, [&] {
            for (int b = 0; b < kdm->key_count; ++b)
                if (kdm->keys[b].plain != nullptr)
                    return whyNoKeyFilled(kdm, b);
            return std::string("no key entry holds a key block");
        });
    }
    return filled;
}

// Runs the generic ETM checks, then grades the KDM's own window. A reversed window also fails the
// short-window test whenever DBKDM_SHORT_WINDOW is not negative.
int dbkdm_check(dbkdm *kdm, dbcheck_list *results)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr)
        return 0;
    int n = dbetm_check(kdm, results);
    if (ext->not_valid_after_time < ext->not_valid_before_time)
        n += add(results, DBCHECK_KDM_WRONG_TIME_RANGE);
    if (ext->not_valid_after_time < ext->not_valid_before_time + DBKDM_SHORT_WINDOW)
        n += add(results, DBCHECK_KDM_SHORT_TIME_RANGE);
    if (kdm->signer != nullptr) {
        // The signer's validity must cover the window on both sides. Each side is tested
        // separately, so the same code can be added twice, and a signer date certTime cannot read
        // skips that side's test.
        int64_t edge = 0;
        if (certTime(dbcert_get_not_after(kdm->signer), edge) && edge < ext->not_valid_after_time)
            n += add(results, DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER);
        if (certTime(dbcert_get_not_before(kdm->signer), edge) && edge > ext->not_valid_before_time)
            n += add(results, DBCHECK_KDM_TIME_RANGE_EXCEEDS_SIGNER);
    }
    // Only a SMPTE KDM is graded for an empty device list.
    if (ext->flavour == DBETM_FLAVOUR_SMPTE && ext->device_count == 0)
        n += add(results, DBCHECK_KDM_EMPTY_TRUSTED_DEVICE_LIST);
    return n;
}

// Meaningful only after a decrypt call: each entry not yet filled adds a key-count mismatch and
// skips its other checks. The thumbprint is compared only when the signer's thumbprint could be
// copied at full length.
int dbkdm_check_keys(dbkdm *kdm, dbcheck_list *results)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr)
        return 0;
    unsigned char signerId[DBKDM_THUMBPRINT_BYTES];
    const bool haveSigner = dbetm_copy_signer_thumbprint(kdm, signerId) == DBKDM_THUMBPRINT_BYTES;
    int n = 0;
    for (int i = 0; i < ext->key_count; ++i) {
        const dbkdm_key &key = ext->keys[i];
        if (key.decrypted == 0) {
            n += add(results, DBCHECK_KDM_MISMATCH_KEY_COUNT);
            continue;
        }
        n += checkEdge(key.block_not_after, ext->not_valid_after, ext->not_valid_after_time,
                       DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER_TEXT, DBCHECK_KDM_MISMATCH_CIPHERED_NOT_AFTER, results);
        n +=
            checkEdge(key.block_not_before, ext->not_valid_before, ext->not_valid_before_time,
                      DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE_TEXT, DBCHECK_KDM_MISMATCH_CIPHERED_NOT_BEFORE, results);
        if (haveSigner && std::memcmp(signerId, key.block_signer_thumbprint, DBKDM_THUMBPRINT_BYTES) != 0)
            n += add(results, DBCHECK_KDM_MISMATCH_CIPHERED_THUMBPRINT);
        // The extra zero byte terminates the type name, so an Interop entry's zeroed type reads as
        // an empty name.
        char type[kKeyTypeLength + 1] = {0};
        std::memcpy(type, key.block_key_type, kKeyTypeLength);
        if (dbkdm_key_type_code(type) != key.key_type)
            n += add(results, DBCHECK_KDM_MISMATCH_CIPHERED_KEYTYPE);
        if (std::memcmp(key.block_cpl_id, ext->cpl_id, DBKDM_KEY_BYTES) != 0)
            n += add(results, DBCHECK_KDM_MISMATCH_CIPHERED_CPL_UUID);
    }
    return n;
}

int dbkdm_check_chain(dbkdm *kdm, const dbcert_list *trusted, const dbcert_list *revoked,
                      const dbcert_list *key_revoked, dbcheck_list *results)
{
    return dbetm_check_chain(kdm, trusted, revoked, key_revoked, results);
}

int dbkdm_check_revocation(dbkdm *kdm, dbcheck_list *results)
{
    // Builds the library's own trusted and revoked lists for this one check and frees them
    // afterwards, so each call builds them again.
    dbcert_list *trusted = dbkdm_trusted_list();
    dbcert_list *revoked = dbkdm_revoked_list();
    dbcert_list *keyRevoked = dbkdm_revoked_key_list();
    const int n = dbetm_check_chain(kdm, trusted, revoked, keyRevoked, results);
    dbcert_list_free(trusted);
    dbcert_list_free(revoked);
    dbcert_list_free(keyRevoked);
    return n;
}

} // extern "C"
