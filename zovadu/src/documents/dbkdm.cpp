// KDM records: life, accessors, setters, key ids and trusted devices.
#include <zovadu/dbkdm.h>
#include "dbkdm_internal.h"
#include "dbcert_internal.h"
#include "dbetm_internal.h"

#include <zovadu/dci_base64.h>
#include <zovadu/dci_date.h>
#include <zovadu/dci_uuid.h>
#include "zovadu_ossl.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using namespace zovadu;

namespace {

// One accepted key-type text and the code it maps to.
struct KeyTypeRow {
    const char *text;
    int code;
};

// The four-letter names and the three-letter forms padded with a blank map to the same code; MDEK
// has only its four-letter form. dbkdm_key_type_code compares the first four bytes against each
// row in this order.
const KeyTypeRow kKeyTypes[] = {{"MDIK", DBKDM_KEY_MDIK}, {"MDI ", DBKDM_KEY_MDIK}, {"MDAK", DBKDM_KEY_MDAK},
                                {"MDA ", DBKDM_KEY_MDAK}, {"MDSK", DBKDM_KEY_MDSK}, {"MDS ", DBKDM_KEY_MDSK},
                                {"FMIK", DBKDM_KEY_FMIK}, {"FMI ", DBKDM_KEY_FMIK}, {"FMAK", DBKDM_KEY_FMAK},
                                {"FMA ", DBKDM_KEY_FMAK}, {"MDEK", DBKDM_KEY_MDEK}};
// Indexed directly by code in keyTypeName, so its order has to follow the DBKDM_KEY_ codes; an
// out-of-range code reads entry 0.
const char *const kKeyTypeNames[] = {"NULL", "NULL", "MDIK", "MDAK", "MDSK", "FMIK", "FMAK", "MDEK"};
constexpr int kKeyTypeTextLength = 4;
// Key capacity of the first allocation in appendKey, which doubles it after that.
constexpr int32_t kFirstKeys = 8;
// What the forensic getters return: kForensicSet while the disable flag is on, kForensicClear
// otherwise, including for a record without a KDM part.
constexpr int kForensicSet = 1;
constexpr int kForensicClear = 2;

// Frees a text and nulls the field, so a later clear or free does not free it twice.
void freeText(char *&text)
{
    std::free(text);
    text = nullptr;
}

// The index is checked against key_count, not capacity; a record without a KDM part has no valid
// index.
bool validKey(const dbkdm *kdm, int index)
{
    const dbkdm_ext *ext = extOf(kdm);
    return ext != nullptr && index >= 0 && index < ext->key_count;
}

// Only decrypted entries give their content key and block fields; an entry that was added but not
// decrypted gives NULL.
const dbkdm_key *decryptedKey(const dbkdm *kdm, int index)
{
    return validKey(kdm, index) && extOf(kdm)->keys[index].decrypted != 0 ? &extOf(kdm)->keys[index] : nullptr;
}

bool validDevice(const dbkdm *kdm, int index)
{
    const dbkdm_ext *ext = extOf(kdm);
    return ext != nullptr && index >= 0 && index < ext->device_count;
}

// The KDM copy rule: the text cut to size - 1 characters with a NUL; nothing
// written for an empty text.
int copyCut(const char *text, char *buffer, int size)
{
    // Example: "ABCDEF" with size 4 gives count 3, the buffer "ABC" and result 3; "AB" with size 4
    // is copied whole. An empty or absent text, a NULL buffer or a size below 1 leave the buffer
    // untouched and give 0.
    const int n = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    if (n == 0 || buffer == nullptr || size < 1)
        return 0;
    const int count = n < size ? n : size - 1;
    std::memcpy(buffer, text, static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

// Sets a validity text and its time together from one parse; the stored text is
// normalisedInstant's normal form, not the caller's text. A text that does not parse, or a failed
// copy, returns -1 and leaves both old values in place.
int setValidity(dbkdm *kdm, const char *text, char *dbkdm_ext::*textField, int64_t dbkdm_ext::*timeField)
{
    dbkdm_ext *ext = extOf(kdm);
    char normal[DCI_DATE_BUFFER_SIZE];
    int64_t t = 0;
    if (ext == nullptr || !normalisedInstant(text, normal, t))
        return -1;
    char *copy = heapCopy(normal);
    if (copy == nullptr)
        return -1;
    std::free(ext->*textField);
    ext->*textField = copy;
    ext->*timeField = t;
    return 0;
}

} // namespace

namespace zovadu {

const char *keyTypeName(int code)
{
    return code >= DBKDM_KEY_NULL && code <= DBKDM_KEY_MDEK ? kKeyTypeNames[code] : kKeyTypeNames[0];
}

// Two 64-bit words made once per process: fixed words XORed with RAND_bytes output, or the fixed
// words alone when RAND_bytes fails. The static initialiser runs once even when first calls are
// concurrent.
const uint64_t *keyIdSeed()
{
    static const std::array<uint64_t, 2> seed = [] {
        std::array<uint64_t, 2> words{0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL};
        uint64_t drawn[2];
        if (RAND_bytes(reinterpret_cast<unsigned char *>(drawn), static_cast<int>(sizeof drawn)) == 1) {
            words[0] ^= drawn[0];
            words[1] ^= drawn[1];
        }
        return words;
    }();
    return seed.data();
}

// Appends an entry with the given id and returns its index, or -1. Capacity grows 8, 16, 32 and so
// on; the guard keeps key_capacity * 2 within INT32_MAX.
int appendKey(dbkdm_ext *ext, const unsigned char id[DBKDM_KEY_BYTES])
{
    // Grown by hand so that the old array's content keys are wiped.
    if (ext->key_count == ext->key_capacity) {
        if (ext->key_capacity > INT32_MAX / 2)
            return -1;
        const int32_t capacity = ext->key_capacity == 0 ? kFirstKeys : ext->key_capacity * 2;
        auto *grown = static_cast<dbkdm_key *>(std::calloc(static_cast<size_t>(capacity), sizeof(dbkdm_key)));
        if (grown == nullptr)
            return -1;
        if (ext->keys != nullptr)
            std::memcpy(grown, ext->keys, static_cast<size_t>(ext->key_count) * sizeof(dbkdm_key));
        // The old array is wiped over its whole capacity and freed only after its entries have
        // been copied into the new one.
        wipeFree(ext->keys, static_cast<size_t>(ext->key_capacity) * sizeof(dbkdm_key));
        ext->keys = grown;
        ext->key_capacity = capacity;
    }
    const int index = ext->key_count++;
    // Every field of the new entry, decrypted and the content key included, is cleared before the
    // id is copied in.
    std::memset(&ext->keys[index], 0, sizeof(dbkdm_key));
    std::memcpy(ext->keys[index].key_id, id, DBKDM_KEY_BYTES);
    return index;
}

// A NULL key wipes the content key instead of leaving the previous value; the type is set either
// way.
void setKeyValue(dbkdm_key &entry, const unsigned char *key, int type)
{
    if (key != nullptr)
        std::memcpy(entry.content_key, key, DBKDM_KEY_BYTES);
    else
        OPENSSL_cleanse(entry.content_key, DBKDM_KEY_BYTES);
    entry.key_type = type;
}

} // namespace zovadu

extern "C" {

// A KDM is an ETM record with a zeroed dbkdm_ext attached. The destroy hook and kind make generic
// asset code free it through dbkdm_free. If the extension cannot be allocated, the ETM is freed
// and NULL returned.
dbkdm *dbkdm_new(void)
{
    dbetm *etm = dbetm_new();
    if (etm == nullptr)
        return nullptr;
    etm->kdm = static_cast<dbkdm_ext *>(std::calloc(1, sizeof(dbkdm_ext)));
    if (etm->kdm == nullptr) {
        dbetm_free(etm);
        return nullptr;
    }
    dbasset_set_destroy(&etm->head, dbkdm_destroy);
    dbasset_set_kind(&etm->head, DBETM_KIND, DBKDM_SUB_KIND);
    return etm;
}

// Empties the KDM part but keeps the extension, so the record stays a KDM, then clears the ETM
// part. Key memory is wiped before it is freed; device thumbprints are freed without wiping.
void dbkdm_clear(dbkdm *kdm)
{
    if (kdm == nullptr)
        return;
    if (dbkdm_ext *ext = kdm->kdm) {
        for (char **text : {&ext->content_title, &ext->content_authenticator, &ext->not_valid_before,
                            &ext->not_valid_after, &ext->device_list_id, &ext->device_list_description,
                            &ext->recipient_subject, &ext->recipient_cn, &ext->recipient_dnqualifier,
                            &ext->recipient_issuer, &ext->recipient_issuer_cn, &ext->recipient_serial_text})
            freeText(*text);
        wipeFree(ext->keys, static_cast<size_t>(ext->key_capacity) * sizeof(dbkdm_key));
        ext->keys = nullptr;
        ext->key_count = ext->key_capacity = 0;
        dbkdm_clear_devices(kdm);
        dbcert_free(ext->recipient);
        ext->recipient = nullptr;
        ext->audio_disable = ext->picture_disable = ext->audio_channel = 0;
        // After a clear the recipient serial reads as unknown, not 0.
        ext->recipient_serial = DBCERT_SERIAL_UNKNOWN;
    }
    dbetm_clear(kdm);
}

// The extension is freed after dbkdm_clear has emptied it and before dbetm_free frees the record
// itself.
int dbkdm_free(dbkdm *kdm)
{
    if (kdm == nullptr)
        return 0;
    dbkdm_clear(kdm);
    std::free(kdm->kdm);
    kdm->kdm = nullptr;
    return dbetm_free(kdm);
}

void dbkdm_destroy(dbasset *record)
{
    dbkdm_free(reinterpret_cast<dbkdm *>(record));
}

// Example: "MDA " and "MDAKfoo" both give DBKDM_KEY_MDAK; "MDE " and any text shorter than four
// characters give DBKDM_KEY_NULL.
int dbkdm_key_type_code(const char *text)
{
    if (text == nullptr || std::strlen(text) < static_cast<size_t>(kKeyTypeTextLength))
        return DBKDM_KEY_NULL;
    for (const KeyTypeRow &row : kKeyTypes)
        if (std::memcmp(text, row.text, kKeyTypeTextLength) == 0)
            return row.code;
    return DBKDM_KEY_NULL;
}

// Getters return the record's own text, freed by the next set or clear, or NULL for no text or no
// KDM part.
#define DBKDM_TEXT(name, field)                                                                                        \
    const char *dbkdm_get_##name(const dbkdm *kdm)                                                                     \
    {                                                                                                                  \
        const dbkdm_ext *ext = extOf(kdm);                                                                             \
        return ext != nullptr ? ext->field : nullptr;                                                                  \
    }
DBKDM_TEXT(content_title, content_title)
DBKDM_TEXT(content_authenticator, content_authenticator)
DBKDM_TEXT(not_valid_before, not_valid_before)
DBKDM_TEXT(not_valid_after, not_valid_after)
DBKDM_TEXT(device_list_id, device_list_id)
DBKDM_TEXT(device_list_description, device_list_description)
DBKDM_TEXT(recipient_subject, recipient_subject)
DBKDM_TEXT(recipient_cn, recipient_cn)
DBKDM_TEXT(recipient_dnqualifier, recipient_dnqualifier)
DBKDM_TEXT(recipient_issuer, recipient_issuer)
DBKDM_TEXT(recipient_issuer_cn, recipient_issuer_cn)
#undef DBKDM_TEXT

#define DBKDM_COPY(name)                                                                                               \
    int dbkdm_copy_##name(const dbkdm *kdm, char *buffer, int size)                                                    \
    {                                                                                                                  \
        return copyCut(dbkdm_get_##name(kdm), buffer, size);                                                           \
    }
DBKDM_COPY(content_title)
DBKDM_COPY(not_valid_before)
DBKDM_COPY(not_valid_after)
DBKDM_COPY(recipient_subject)
DBKDM_COPY(recipient_cn)
DBKDM_COPY(recipient_dnqualifier)
DBKDM_COPY(recipient_issuer)
DBKDM_COPY(recipient_issuer_cn)
#undef DBKDM_COPY

#define DBKDM_SET_TEXT(name, field)                                                                                    \
    const char *dbkdm_set_##name(dbkdm *kdm, const char *text)                                                         \
    {                                                                                                                  \
        dbkdm_ext *ext = extOf(kdm);                                                                                   \
        return ext != nullptr ? replaceText(ext->field, text) : nullptr;                                               \
    }
DBKDM_SET_TEXT(content_title, content_title)
DBKDM_SET_TEXT(content_authenticator, content_authenticator)
DBKDM_SET_TEXT(device_list_id, device_list_id)
DBKDM_SET_TEXT(device_list_description, device_list_description)
#undef DBKDM_SET_TEXT

int64_t dbkdm_get_not_valid_before_time(const dbkdm *kdm)
{
    // The time setValidity parsed with the text; 0 for a record without a KDM part.
    return extOf(kdm) != nullptr ? extOf(kdm)->not_valid_before_time : 0;
}

int64_t dbkdm_get_not_valid_after_time(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr ? extOf(kdm)->not_valid_after_time : 0;
}

// Returns kForensicSet (1) while the audio disable flag is on, otherwise kForensicClear (2).
int dbkdm_get_audio_forensic(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr && extOf(kdm)->audio_disable != 0 ? kForensicSet : kForensicClear;
}

// The channel dbkdm_set_audio_channel stored; 0 when all audio is disabled or none is set.
int dbkdm_get_audio_forensic_channel(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr ? extOf(kdm)->audio_channel : 0;
}

int dbkdm_get_picture_forensic(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr && extOf(kdm)->picture_disable != 0 ? kForensicSet : kForensicClear;
}

int dbkdm_get_flavour(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr ? extOf(kdm)->flavour : 0;
}

// key_count counts every entry, decrypted or not; dbkdm_count_decrypted_keys counts only the
// decrypted ones.
int dbkdm_get_key_count(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr ? extOf(kdm)->key_count : 0;
}

int dbkdm_key_count(const dbkdm *kdm)
{
    return dbkdm_get_key_count(kdm);
}

int dbkdm_get_device_count(const dbkdm *kdm)
{
    return extOf(kdm) != nullptr ? extOf(kdm)->device_count : 0;
}

// The loop bound is 0 for a record without a KDM part, so kdm->kdm is read only when it exists.
int dbkdm_count_decrypted_keys(const dbkdm *kdm)
{
    int n = 0;
    for (int i = 0; i < dbkdm_get_key_count(kdm); ++i)
        if (kdm->kdm->keys[i].decrypted != 0)
            ++n;
    return n;
}

// The buffer must hold a whole URN of DCI_UUID_URN_SIZE; the result is whatever
// dci_uuid_format_urn returns.
int dbkdm_copy_cpl_urn(const dbkdm *kdm, char *buffer, int size)
{
    if (extOf(kdm) == nullptr || buffer == nullptr || size < DCI_UUID_URN_SIZE)
        return -1;
    return dci_uuid_format_urn(buffer, kdm->kdm->cpl_id);
}

int dbkdm_set_cpl_id(dbkdm *kdm, const unsigned char id[DBKDM_KEY_BYTES])
{
    if (extOf(kdm) == nullptr || id == nullptr)
        return -1;
    std::memcpy(kdm->kdm->cpl_id, id, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

int dbkdm_get_cpl_id(const dbkdm *kdm, unsigned char id[DBKDM_KEY_BYTES])
{
    if (extOf(kdm) == nullptr || id == nullptr)
        return -1;
    std::memcpy(id, kdm->kdm->cpl_id, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

const char *dbkdm_set_message_type(dbkdm *kdm, const char *text)
{
    return dbetm_set_message_type(kdm, text);
}

int dbkdm_set_not_valid_before(dbkdm *kdm, const char *text)
{
    return setValidity(kdm, text, &dbkdm_ext::not_valid_before, &dbkdm_ext::not_valid_before_time);
}

int dbkdm_set_not_valid_after(dbkdm *kdm, const char *text)
{
    return setValidity(kdm, text, &dbkdm_ext::not_valid_after, &dbkdm_ext::not_valid_after_time);
}

// Rewrites both validity texts from the stored times at the given offset; the times themselves
// stay unchanged. It returns 0 only when both fields hold a text afterwards.
int dbkdm_format_validity(dbkdm *kdm, int offset)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr)
        return -1;
    char before[DCI_DATE_BUFFER_SIZE];
    char after[DCI_DATE_BUFFER_SIZE];
    if (dci_date_format64(ext->not_valid_before_time, before, offset) == nullptr
        || dci_date_format64(ext->not_valid_after_time, after, offset) == nullptr)
        return -1;
    replaceText(ext->not_valid_before, before);
    replaceText(ext->not_valid_after, after);
    return ext->not_valid_before != nullptr && ext->not_valid_after != nullptr ? 0 : -1;
}

// Disables audio forensics on all channels: the flag is set and the channel is 0.
void dbkdm_set_audio_disable(dbkdm *kdm)
{
    if (dbkdm_ext *ext = extOf(kdm)) {
        ext->audio_disable = 1;
        ext->audio_channel = 0;
    }
}

int dbkdm_set_audio_channel(dbkdm *kdm, int channel)
{
    dbkdm_ext *ext = extOf(kdm);
    // The flag carries the channel as two decimal digits.
    if (ext == nullptr || channel < 0 || channel > DBKDM_CHANNEL_MAX)
        return -1;
    // Channel 0 means every channel, so it sets the flag; a nonzero channel clears the flag and is
    // kept. Channel 5, for example, gives audio_disable 0 and audio_channel 5.
    ext->audio_disable = channel != 0 ? 0 : 1;
    ext->audio_channel = channel;
    return 0;
}

void dbkdm_clear_audio_forensic(dbkdm *kdm)
{
    if (dbkdm_ext *ext = extOf(kdm))
        ext->audio_disable = ext->audio_channel = 0;
}

void dbkdm_set_picture_disable(dbkdm *kdm)
{
    if (dbkdm_ext *ext = extOf(kdm))
        ext->picture_disable = 1;
}

void dbkdm_clear_picture_disable(dbkdm *kdm)
{
    if (dbkdm_ext *ext = extOf(kdm))
        ext->picture_disable = 0;
}

// Copies five names of the certificate into the recipient fields. Each name must be present: a
// certificate with no CN, issuer CN or dnQualifier gives -1, and the fields handled before it
// already hold their new texts.
int dbkdm_set_recipient(dbkdm *kdm, const dbcert *cert)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr || cert == nullptr)
        return -1;
    // The names whole, as the document gives them (the texts the node keeps
    // may be cut).
    std::string issuer;
    std::string subject;
    bool hasIssuer;
    bool hasSubject;
    try {
        hasIssuer = wholeNameText(cert, NameOf::Issuer, issuer);
        hasSubject = wholeNameText(cert, NameOf::Subject, subject);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // values and fields pair by position: issuer, issuer CN, subject, CN, dnQualifier.
    const char *const values[] = {hasIssuer ? issuer.c_str() : nullptr, dbcert_get_issuer_cn(cert),
                                  hasSubject ? subject.c_str() : nullptr, dbcert_get_cn(cert),
                                  dbcert_get_dn_qualifier(cert)};
    char **const fields[] = {&ext->recipient_issuer, &ext->recipient_issuer_cn, &ext->recipient_subject,
                             &ext->recipient_cn, &ext->recipient_dnqualifier};
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        if (values[i] == nullptr || replaceText(*fields[i], values[i]) == nullptr)
            return -1;
    }
    // The clone and the serial text are taken together: if one fails, the other is freed and the
    // old recipient stays.
    dbcert *copy = dbcert_clone(cert);
    char *serial = dbcert_serial_text(cert);
    if (copy == nullptr || serial == nullptr) {
        dbcert_free(copy);
        std::free(serial);
        return -1;
    }
    std::free(ext->recipient_serial_text);
    ext->recipient_serial_text = serial;
    ext->recipient_serial = dbcert_get_serial(cert);
    dbcert_free(ext->recipient);
    ext->recipient = copy;
    return 0;
}

void dbkdm_set_issuer_list(dbkdm *kdm, dbcert_list *list)
{
    dbetm_set_issuer_list(kdm, list);
}

// An id already present is updated in place, with its value and type replaced, and its index
// returned; a new id is appended. Adding ids A, B, then A again returns 0, 1, then 0.
int dbkdm_add_key(dbkdm *kdm, const unsigned char key_id[DBKDM_KEY_BYTES], const unsigned char key[DBKDM_KEY_BYTES],
                  int type)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr || key_id == nullptr)
        return -1;
    int index = -1;
    for (int i = 0; i < ext->key_count && index < 0; ++i)
        if (std::memcmp(ext->keys[i].key_id, key_id, DBKDM_KEY_BYTES) == 0)
            index = i;
    if (index < 0)
        index = appendKey(ext, key_id);
    if (index < 0)
        return -1;
    setKeyValue(ext->keys[index], key, type);
    return index;
}

int dbkdm_get_key_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES])
{
    if (!validKey(kdm, index) || buffer == nullptr)
        return -1;
    std::memcpy(buffer, kdm->kdm->keys[index].key_id, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

int dbkdm_get_key_type(const dbkdm *kdm, int index, int *type)
{
    if (!validKey(kdm, index) || type == nullptr)
        return -1;
    *type = kdm->kdm->keys[index].key_type;
    return 0;
}

int dbkdm_set_key_type(dbkdm *kdm, int index, int type)
{
    if (!validKey(kdm, index))
        return -1;
    kdm->kdm->keys[index].key_type = type;
    return 0;
}

// Points into the key array, which appendKey replaces when it grows, so the pointer may point into
// freed memory after a later dbkdm_add_key.
unsigned char *dbkdm_key_id_at(dbkdm *kdm, int index)
{
    return validKey(kdm, index) ? kdm->kdm->keys[index].key_id : nullptr;
}

dbkdm_key *dbkdm_key_entry_at(dbkdm *kdm, int index)
{
    return validKey(kdm, index) ? &kdm->kdm->keys[index] : nullptr;
}

int dbkdm_key_is_decrypted(const dbkdm *kdm, int index)
{
    return validKey(kdm, index) ? kdm->kdm->keys[index].decrypted : 0;
}

// Content keys and block fields come only from decrypted entries, through decryptedKey.
int dbkdm_get_content_key(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->content_key, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

int dbkdm_get_block_key_type(const dbkdm *kdm, int index, int32_t *type)
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || type == nullptr)
        return -1;
    // block_key_type is copied as raw bytes, and its size is returned.
    std::memcpy(type, entry->block_key_type, sizeof entry->block_key_type);
    return static_cast<int>(sizeof entry->block_key_type);
}

int dbkdm_get_block_key_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->block_key_id, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

int dbkdm_get_block_cpl_id(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_KEY_BYTES])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->block_cpl_id, DBKDM_KEY_BYTES);
    return DBKDM_KEY_BYTES;
}

int dbkdm_get_block_signer_thumbprint(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_THUMBPRINT_BYTES])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->block_signer_thumbprint, DBKDM_THUMBPRINT_BYTES);
    return DBKDM_THUMBPRINT_BYTES;
}

int dbkdm_get_block_not_before(const dbkdm *kdm, int index, char buffer[DBKDM_DATE_LEN])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->block_not_before, DBKDM_DATE_LEN);
    return DBKDM_DATE_LEN;
}

int dbkdm_get_block_not_after(const dbkdm *kdm, int index, char buffer[DBKDM_DATE_LEN])
{
    const dbkdm_key *entry = decryptedKey(kdm, index);
    if (entry == nullptr || buffer == nullptr)
        return -1;
    std::memcpy(buffer, entry->block_not_after, DBKDM_DATE_LEN);
    return DBKDM_DATE_LEN;
}

// Stores up to DBKDM_THUMBPRINT_BYTES bytes, with the rest of the thumbprint zero-filled after a
// shorter input, and returns the new device's index.
int dbkdm_add_device(dbkdm *kdm, const unsigned char *bytes, int size)
{
    dbkdm_ext *ext = extOf(kdm);
    if (ext == nullptr || bytes == nullptr || size < 0 || size > DBKDM_THUMBPRINT_BYTES)
        return -1;
    if (!growArray(reinterpret_cast<void **>(&ext->devices), ext->device_count, &ext->device_capacity,
                   sizeof(dbkdm_device)))
        return -1;
    dbkdm_device &device = ext->devices[ext->device_count];
    std::memset(device.thumbprint, 0, sizeof device.thumbprint);
    std::memcpy(device.thumbprint, bytes, static_cast<size_t>(size));
    return ext->device_count++;
}

// The hex must decode to exactly DBKDM_THUMBPRINT_BYTES bytes.
int dbkdm_add_device_hex(dbkdm *kdm, const char *text)
{
    unsigned char bytes[DBKDM_THUMBPRINT_BYTES];
    if (text == nullptr || dci_uuid_from_hex(bytes, text, DBKDM_THUMBPRINT_BYTES) != DBKDM_THUMBPRINT_BYTES)
        return -1;
    return dbkdm_add_device(kdm, bytes, DBKDM_THUMBPRINT_BYTES);
}

// Decodes into a buffer of DBKDM_DEVICE_BASE64_MAX bytes and accepts 1 to DBKDM_THUMBPRINT_BYTES
// of them; dbkdm_add_device zero-fills a shorter result.
int dbkdm_add_device_base64(dbkdm *kdm, const char *text)
{
    unsigned char bytes[DBKDM_DEVICE_BASE64_MAX];
    int count = 0;
    if (text == nullptr || dci_base64_decode(bytes, &count, text, DBKDM_DEVICE_BASE64_MAX) != 0 || count <= 0
        || count > DBKDM_THUMBPRINT_BYTES)
        return -1;
    return dbkdm_add_device(kdm, bytes, count);
}

int dbkdm_get_device(const dbkdm *kdm, int index, unsigned char buffer[DBKDM_THUMBPRINT_BYTES])
{
    if (!validDevice(kdm, index) || buffer == nullptr)
        return -1;
    std::memcpy(buffer, kdm->kdm->devices[index].thumbprint, DBKDM_THUMBPRINT_BYTES);
    return DBKDM_THUMBPRINT_BYTES;
}

// Encodes the full stored thumbprint, so a device added with fewer bytes reads back with its zero
// fill. The text is a new allocation for the caller to free.
char *dbkdm_get_device_text(const dbkdm *kdm, int index)
{
    if (!validDevice(kdm, index))
        return nullptr;
    return dci_base64_encode(kdm->kdm->devices[index].thumbprint, DBKDM_THUMBPRINT_BYTES);
}

// Later devices move down one place and keep their order; the capacity stays as it was.
int dbkdm_remove_device(dbkdm *kdm, int index)
{
    if (!validDevice(kdm, index))
        return -1;
    dbkdm_ext *ext = kdm->kdm;
    std::memmove(&ext->devices[index], &ext->devices[index + 1],
                 static_cast<size_t>(ext->device_count - index - 1) * sizeof(dbkdm_device));
    --ext->device_count;
    return 0;
}

// Thumbprints are freed without wiping, unlike the key array.
int dbkdm_clear_devices(dbkdm *kdm)
{
    if (dbkdm_ext *ext = extOf(kdm)) {
        std::free(ext->devices);
        ext->devices = nullptr;
        ext->device_count = ext->device_capacity = 0;
    }
    return 0;
}

// These dbkdm_ functions pass the record straight to the dbetm_ ones, since a KDM is an ETM
// record.
dbcert_list *dbkdm_get_chain(dbkdm *kdm)
{
    return dbetm_get_chain(kdm);
}

int dbkdm_chain_count(const dbkdm *kdm)
{
    return dbetm_chain_count(kdm);
}

void dbkdm_clear_chain(dbkdm *kdm)
{
    dbetm_clear_chain(kdm);
}

const char *dbkdm_get_annotation(const dbkdm *kdm)
{
    return dbetm_get_annotation(kdm);
}

const char *dbkdm_set_annotation(dbkdm *kdm, const char *text)
{
    return dbetm_set_annotation(kdm, text);
}

int dbkdm_copy_annotation(const dbkdm *kdm, char *buffer, int size)
{
    return dbetm_copy_annotation(kdm, buffer, size);
}

const char *dbkdm_get_message_type(const dbkdm *kdm)
{
    return dbetm_get_message_type(kdm);
}

int dbkdm_copy_message_type(const dbkdm *kdm, char *buffer, int size)
{
    return dbetm_copy_message_type(kdm, buffer, size);
}

int dbkdm_get_message_id(const dbkdm *kdm, unsigned char buffer[16])
{
    return dbetm_get_message_id(kdm, buffer);
}

unsigned char *dbkdm_message_id_bytes(dbkdm *kdm)
{
    return dbetm_message_id_bytes(kdm);
}

int dbkdm_copy_message_urn(const dbkdm *kdm, char *buffer, int size)
{
    return dbetm_copy_message_urn(kdm, buffer, size);
}

const char *dbkdm_set_header_comment(dbkdm *kdm, const char *text)
{
    return dbetm_set_header_comment(kdm, text);
}

const char *dbkdm_set_trailer_comment(dbkdm *kdm, const char *text)
{
    return dbetm_set_trailer_comment(kdm, text);
}

const char *dbkdm_get_signer_issuer(const dbkdm *kdm)
{
    return dbetm_get_signer_issuer(kdm);
}

const char *dbkdm_get_signer_subject(const dbkdm *kdm)
{
    return dbetm_get_signer_subject(kdm);
}

const char *dbkdm_get_signer_cn(const dbkdm *kdm)
{
    return dbetm_get_signer_cn(kdm);
}

const char *dbkdm_get_signer_issuer_cn(const dbkdm *kdm)
{
    return dbetm_get_signer_issuer_cn(kdm);
}

int dbkdm_copy_signer_thumbprint(const dbkdm *kdm, unsigned char buffer[DBKDM_THUMBPRINT_BYTES])
{
    return dbetm_copy_signer_thumbprint(kdm, buffer);
}

int dbkdm_get_cipher_count(const dbkdm *kdm)
{
    return dbetm_get_cipher_count(kdm);
}

const char *dbkdm_get_error(const dbkdm *kdm)
{
    return dbetm_get_error(kdm);
}

} // extern "C"
