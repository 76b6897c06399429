// ETM records: life, accessors, encrypted-key entries and the copy.
#include <zovadu/dbetm.h>
#include "dbetm_internal.h"
#include "dbetm_serial.h"

#include <zovadu/cxx/c_locale.h>
#include "dbcert_internal.h"
#include "dbcert_name_match.h"
#include <zovadu/dbkdm.h>

#include <zovadu/dci_date.h>
#include <zovadu/dci_uuid.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/cxx/message_text.h>
#include "zovadu_ossl.h"

#include <openssl/crypto.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using namespace zovadu;

namespace {

// Capacity given to an empty key array by growArray; after that it doubles: 8, 16, 32 and so on.
constexpr int32_t kFirstCapacity = 8;
constexpr int kIssueTimeBytes = static_cast<int>(sizeof(int64_t));
// Marks an error message that was cut; its three characters are reserved inside DBETM_ERROR_MAX.
constexpr char kCutMark[] = "...";

// The plain key is secret, so its bytes are wiped before the free. Zeroing the entry afterwards
// leaves null pointers and zero lengths, so releasing it a second time does nothing.
void releaseEntry(dbetm_key &entry)
{
    std::free(entry.carried_key_name);
    std::free(entry.cipher);
    std::free(entry.recipient_issuer);
    std::free(entry.recipient_subject);
    std::free(entry.recipient_serial_text);
    wipeFree(entry.plain, static_cast<size_t>(entry.plain_length));
    std::memset(&entry, 0, sizeof entry);
}

// Replaces a byte block with a copy; the old block is wiped when `secret`.
int replaceBytes(unsigned char *&slot, int32_t &slotLength, const unsigned char *bytes, int length, bool secret)
{
    // The new block is copied before the old one goes, so bytes may point into the slot itself. An
    // allocation failure returns -1 and leaves the old block untouched.
    unsigned char *copy = nullptr;
    if (bytes != nullptr && length > 0) {
        copy = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(length)));
        if (copy == nullptr)
            return -1;
        std::memcpy(copy, bytes, static_cast<size_t>(length));
    }
    if (secret)
        wipeFree(slot, static_cast<size_t>(slotLength));
    else
        std::free(slot);
    slot = copy;
    // Returns the new length; null bytes or a length of 0 or less empty the slot and return 0.
    slotLength = copy != nullptr ? length : 0;
    return slotLength;
}

// Appends one key entry holding either a plain or a cipher key and returns its index, so the first
// entry added is 0. When the copy fails, key_count is not raised and the zeroed slot is reused by
// the next append.
int appendEntry(dbetm *etm, const unsigned char *bytes, int length, bool plain)
{
    if (etm == nullptr || bytes == nullptr || length <= 0)
        return -1;
    if (!growArray(reinterpret_cast<void **>(&etm->keys), etm->key_count, &etm->key_capacity, sizeof(dbetm_key)))
        return -1;
    dbetm_key &entry = etm->keys[etm->key_count];
    std::memset(&entry, 0, sizeof entry);
    // Marks the entry as giving no serial, which entryIsFor treats as naming no certificate in
    // particular.
    entry.recipient_serial = DBCERT_SERIAL_UNKNOWN;
    const int rc = plain ? replaceBytes(entry.plain, entry.plain_length, bytes, length, true)
                         : replaceBytes(entry.cipher, entry.cipher_length, bytes, length, false);
    if (rc < 0)
        return -1;
    return etm->key_count++;
}

// Copies min(size, length) bytes with no terminator; for example a 16-byte key into size 10 copies
// 10. A size of 0 copies nothing and returns 0.
int copyOut(const unsigned char *bytes, int32_t length, unsigned char *buffer, int size)
{
    if (bytes == nullptr || length <= 0 || buffer == nullptr || size < 0)
        return -1;
    const int n = size < length ? size : length;
    std::memcpy(buffer, bytes, static_cast<size_t>(n));
    return n;
}

// Fails only when a non-null text could not be copied; a null text copies as null and counts as
// success.
bool copyText(char *&slot, const char *text)
{
    slot = heapCopy(text);
    return text == nullptr || slot != nullptr;
}

} // namespace

namespace zovadu {

// OPENSSL_cleanse overwrites the block before release so secret bytes do not linger in freed
// memory. A null block is ignored.
void wipeFree(void *block, size_t size)
{
    if (block == nullptr)
        return;
    OPENSSL_cleanse(block, size);
    std::free(block);
}

// Result is always terminated and truncated to size - 1 characters, and the length copied is
// returned. Returns -1 for a null text or buffer or a size below 1.
int copyBounded(const char *text, char *buffer, int size)
{
    if (text == nullptr || buffer == nullptr || size < 1)
        return -1;
    std::strncpy(buffer, text, static_cast<size_t>(size));
    buffer[size - 1] = '\0';
    return static_cast<int>(std::strlen(buffer));
}

// Matches either the element's name or its local name, ignoring ASCII case. Non-element nodes
// never match.
bool nameMatches(const dci_xml_node *node, const char *name)
{
    if (node == nullptr || node->type != DCI_XML_ELEMENT)
        return false;
    const dci_xml_element &e = node->value.element;
    return zovadu::asciiEqualIgnoringCase(e.name, name) || zovadu::asciiEqualIgnoringCase(e.local_name, name);
}

// True for a node with no parent, or one whose parent is an element named with a leading '?'.
bool isDocumentElement(const dci_xml_node *node)
{
    const dci_xml_node *parent = node != nullptr ? node->parent : nullptr;
    return node != nullptr
           && (parent == nullptr || (parent->type == DCI_XML_ELEMENT && parent->value.element.name[0] == '?'));
}

dci_xml_node *firstBelow(dci_xml_node *parent, const char *name)
{
    // Searches downward from parent with DCI_XML_DESCEND and returns the first match; a null
    // parent gives null.
    return parent != nullptr ? dci_xml_find_element(parent, parent, name, nullptr, nullptr, DCI_XML_DESCEND) : nullptr;
}

// Looks at direct children only. Returns null both when none matches and when two or more match,
// so a repeated element counts as absent.
dci_xml_node *onlyChild(dci_xml_node *parent, const char *name)
{
    dci_xml_node *found = nullptr;
    for (dci_xml_node *child = parent != nullptr ? parent->child : nullptr; child != nullptr; child = child->next) {
        if (!nameMatches(child, name))
            continue;
        if (found != nullptr)
            return nullptr;
        found = child;
    }
    return found;
}

// Takes ownership of text and trims it in place; for example "  ab \n" becomes "ab". A string that
// is empty or all whitespace is freed and null is returned, so callers must use the returned
// pointer.
char *trimmedText(char *text)
{
    if (text == nullptr)
        return nullptr;
    const char *start = text;
    const char *end = text + std::strlen(text);
    // The cast keeps negative char values out of isspace, where they would be undefined.
    while (start < end && std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    const size_t length = static_cast<size_t>(end - start);
    if (length == 0) {
        std::free(text);
        return nullptr;
    }
    // memmove because the source and destination overlap within the same buffer.
    std::memmove(text, start, length);
    text[length] = '\0';
    return text;
}

// The parse only validates the text; the time itself comes from dci_date_to_time64. On failure out
// is left untouched.
bool certTime(const char *text, int64_t &out)
{
    dci_date parsed;
    if (text == nullptr || dci_date_parse(text, &parsed) != 0)
        return false;
    out = dci_date_to_time64(text);
    return true;
}

bool entryIsFor(const dbetm_key &entry, const dbcert *cert)
{
    if (cert == nullptr)
        return true;
    // Names as the certificate searches match them: also when written in
    // another form of the same name.
    if (entry.recipient_subject != nullptr && !NameText(entry.recipient_subject).namesSubjectOf(cert))
        return false;
    if (entry.recipient_issuer != nullptr && !NameText(entry.recipient_issuer).namesIssuerOf(cert))
        return false;
    // A serial that does not fit 64 bits (or is no number) is compared as text.
    // No serial, and a serial of 0, name no certificate in particular; any
    // other serial is compared in full, also one with its top bit set.
    if (entry.recipient_serial == DBCERT_SERIAL_UNKNOWN)
        return entry.recipient_serial_text == nullptr
               || serialNames(entry.recipient_serial, entry.recipient_serial_text, cert);
    // For example, an entry serial of 0 matches any certificate, while 5 matches only a
    // certificate whose serial is 5.
    return entry.recipient_serial == 0 || entry.recipient_serial == cert->serial;
}

std::string quotedText(std::string_view text)
{
    return "\"" + shownText(text, '\0', kShownTextMax, Backslash::AsItStands) + "\"";
}

// The text form is used whenever present, which covers serials too long or not numeric. Otherwise
// the result is "none" for an unknown serial, or else the decimal value.
std::string serialShown(uint64_t serial, const char *text)
{
    if (text != nullptr)
        return shownText(text, '\0', kShownSerialMax);
    return serial == DBCERT_SERIAL_UNKNOWN ? std::string("none") : std::to_string(serial);
}

// Returns an empty string when there is no certificate or the entry names it. The checks run in
// entryIsFor's order (subject, issuer, then serial), so the first failing part is the one
// reported.
std::string whyNotFor(const dbetm_key &entry, int index, const dbcert *cert)
{
    if (cert == nullptr)
        return std::string();
    const std::string entryName = "key entry #" + std::to_string(index) + "'s ";
    // A name the entry gives that is not the certificate's, and why.
    auto differs = [&](const char *element, const char *text, bool issuer) {
        NameText name(text);
        const char *kept = issuer ? cert->issuer : cert->subject;
        std::string why = entryName + element + " " + quotedText(name.trimmed()) + " does not name the certificate's "
                          + (issuer ? "issuer " : "subject ") + quotedText(kept != nullptr ? kept : "");
        // A name longer than kNameTextMax is never matched, so that length is reported in place of
        // a reason about the text.
        if (const size_t beyond = issuer ? name.issuerCharactersBeyondMax(cert) : name.subjectCharactersBeyondMax(cert))
            return why + ": that name has " + std::to_string(beyond) + " characters; names of more than "
                   + std::to_string(kNameTextMax) + " are not matched";
        const std::string reason = name.whyNamesNothing();
        return reason.empty() ? why : why + ": the text " + reason;
    };
    if (entry.recipient_subject != nullptr && !NameText(entry.recipient_subject).namesSubjectOf(cert))
        return differs("X509SubjectName", entry.recipient_subject, false);
    if (entry.recipient_issuer != nullptr && !NameText(entry.recipient_issuer).namesIssuerOf(cert))
        return differs("X509IssuerName", entry.recipient_issuer, true);
    // Subject and issuer already matched here, so only the serial can make entryIsFor fail.
    if (!entryIsFor(entry, cert))
        return entryName + "X509SerialNumber " + serialShown(entry.recipient_serial, entry.recipient_serial_text)
               + " is not the certificate's serial number " + shownText(serialText(cert), '\0', kShownSerialMax);
    return std::string();
}

// Leaves the array as it is while count < capacity. Otherwise it doubles the capacity (0 becomes
// 8, 8 becomes 16) and realloc keeps the old array on failure. It refuses to double past
// INT32_MAX.
bool growArray(void **items, int32_t count, int32_t *capacity, size_t size)
{
    if (count < *capacity)
        return true;
    if (*capacity > INT32_MAX / 2)
        return false;
    const int32_t next = *capacity == 0 ? kFirstCapacity : *capacity * 2;
    void *grown = std::realloc(*items, static_cast<size_t>(next) * size);
    if (grown == nullptr)
        return false;
    *items = grown;
    *capacity = next;
    return true;
}

} // namespace zovadu

extern "C" {

// calloc leaves every pointer null and every count zero. The head then gets its self-link, its nil
// UUID and its kind, so the record can go straight into a dbasset list.
dbetm *dbetm_new(void)
{
    auto *etm = static_cast<dbetm *>(std::calloc(1, sizeof(dbetm)));
    if (etm == nullptr)
        return nullptr;
    dbasset_init(&etm->head);
    // dbasset_free on the head therefore releases the whole ETM; dbetm_destroy casts the head back
    // to dbetm, which is right only for a head at the start of a dbetm.
    dbasset_set_destroy(&etm->head, dbetm_destroy);
    dbasset_set_kind(&etm->head, DBETM_KIND, DBETM_SUB_KIND);
    etm->signer_serial = DBCERT_SERIAL_UNKNOWN;
    etm->flavour = DBETM_FLAVOUR_NONE;
    return etm;
}

// issuer_list and kdm are left as they are; this file never frees issuer_list.
void dbetm_clear(dbetm *etm)
{
    if (etm == nullptr)
        return;
    for (char **text :
         {&etm->error, &etm->annotation, &etm->header_comment, &etm->trailer_comment, &etm->message_type,
          &etm->required_extensions, &etm->noncritical_extensions, &etm->public_id, &etm->private_id, &etm->issue_date,
          &etm->root_attributes, &etm->signer_issuer, &etm->signer_subject, &etm->signer_serial_text,
          &etm->public_digest_value, &etm->private_digest_value, &etm->signature_value}) {
        std::free(*text);
        *text = nullptr;
    }
    for (char *&digest : etm->computed_digests) {
        std::free(digest);
        digest = nullptr;
    }
    dbcert_list_free(etm->chain);
    etm->chain = nullptr;
    dbetm_clear_keys(etm);
    etm->signer_serial = DBCERT_SERIAL_UNKNOWN;
    // signer points into the chain freed above, so it is reset rather than left dangling.
    etm->signer = nullptr;
    dbasset_clear(&etm->head);
}

int dbetm_free(dbetm *etm)
{
    if (etm == nullptr)
        return 0;
    // A record with a kdm part is released by dbkdm_free in place of the steps below.
    if (etm->kdm != nullptr)
        return dbkdm_free(etm);
    dbetm_clear(etm);
    std::free(etm);
    return 0;
}

void dbetm_destroy(dbasset *record)
{
    dbetm_free(reinterpret_cast<dbetm *>(record));
}

const char *dbetm_get_error(const dbetm *etm)
{
    // Never returns null; a missing error reads as "".
    return etm != nullptr && etm->error != nullptr ? etm->error : "";
}

// A null format just clears the error. Otherwise the message is measured in a first vsnprintf
// pass, then written from the va_copy, because the first pass uses up args.
void dbetm_set_error(dbetm *etm, const char *format, ...)
{
    if (etm == nullptr)
        return;
    std::free(etm->error);
    etm->error = nullptr;
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    try {
        // A negative length, meaning a formatting error, gives an empty message.
        std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0)
            std::vsnprintf(message.data(), message.size() + 1, format, again);
        // Quoted texts are cut to fit before they reach here; a longer
        // message is cut once, between two characters, and marked.
        if (message.size() > DBETM_ERROR_MAX) {
            // Starts three bytes short of DBETM_ERROR_MAX to leave room for the mark, then steps
            // back over UTF-8 continuation bytes (10xxxxxx) so no character is split. The result
            // is at most DBETM_ERROR_MAX bytes.
            size_t cut = DBETM_ERROR_MAX - (sizeof kCutMark - 1);
            while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
                --cut;
            message.resize(cut);
            message += kCutMark;
        }
        etm->error = heapCopy(message);
    } catch (const std::bad_alloc &) {
        // Without memory the error stays null, and dbetm_get_error then returns "".
        etm->error = nullptr;
    }
    va_end(again);
}

const char *dbetm_get_message_type(const dbetm *etm)
{
    return etm != nullptr ? etm->message_type : nullptr;
}

const char *dbetm_get_annotation(const dbetm *etm)
{
    return etm != nullptr ? etm->annotation : nullptr;
}

const char *dbetm_get_required_extensions(const dbetm *etm)
{
    return etm != nullptr ? etm->required_extensions : nullptr;
}

const char *dbetm_get_noncritical_extensions(const dbetm *etm)
{
    return etm != nullptr ? etm->noncritical_extensions : nullptr;
}

const char *dbetm_get_issue_date(const dbetm *etm)
{
    return etm != nullptr ? etm->issue_date : nullptr;
}

// Each generated setter stores a copy through replaceText and returns its result; a null etm
// returns null.
#define DBETM_SETTER(name, field)                                                                                      \
    const char *dbetm_set_##name(dbetm *etm, const char *text)                                                         \
    {                                                                                                                  \
        return etm != nullptr ? replaceText(etm->field, text) : nullptr;                                               \
    }
DBETM_SETTER(message_type, message_type)
DBETM_SETTER(annotation, annotation)
DBETM_SETTER(required_extensions, required_extensions)
DBETM_SETTER(noncritical_extensions, noncritical_extensions)
DBETM_SETTER(header_comment, header_comment)
DBETM_SETTER(trailer_comment, trailer_comment)
DBETM_SETTER(root_attributes, root_attributes)
DBETM_SETTER(signer_issuer, signer_issuer)
DBETM_SETTER(signer_subject, signer_subject)
#undef DBETM_SETTER

int dbetm_copy_message_type(const dbetm *etm, char *buffer, int size)
{
    // Gives -1 when the field is unset or etm is null, since the getter then returns null.
    return copyBounded(dbetm_get_message_type(etm), buffer, size);
}

int dbetm_copy_annotation(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_annotation(etm), buffer, size);
}

int dbetm_copy_required_extensions(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_required_extensions(etm), buffer, size);
}

int dbetm_copy_noncritical_extensions(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_noncritical_extensions(etm), buffer, size);
}

int dbetm_copy_issue_date(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_issue_date(etm), buffer, size);
}

// The issuer text read from the document wins over the one taken from the signer certificate.
const char *dbetm_get_signer_issuer(const dbetm *etm)
{
    if (etm == nullptr)
        return nullptr;
    if (etm->signer_issuer != nullptr)
        return etm->signer_issuer;
    return etm->signer != nullptr ? dbcert_get_issuer(etm->signer) : nullptr;
}

const char *dbetm_get_signer_subject(const dbetm *etm)
{
    if (etm == nullptr)
        return nullptr;
    if (etm->signer_subject != nullptr)
        return etm->signer_subject;
    return etm->signer != nullptr ? dbcert_get_subject(etm->signer) : nullptr;
}

int dbetm_copy_signer_issuer(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_signer_issuer(etm), buffer, size);
}

int dbetm_copy_signer_subject(const dbetm *etm, char *buffer, int size)
{
    return copyBounded(dbetm_get_signer_subject(etm), buffer, size);
}

const char *dbetm_get_signer_cn(const dbetm *etm)
{
    return etm != nullptr && etm->signer != nullptr ? dbcert_get_cn(etm->signer) : nullptr;
}

const char *dbetm_get_signer_issuer_cn(const dbetm *etm)
{
    return etm != nullptr && etm->signer != nullptr ? dbcert_get_issuer_cn(etm->signer) : nullptr;
}

// Returns 0 when there is no signer or buffer; otherwise it returns what dbcert_get_cert_id
// reports.
int dbetm_copy_signer_thumbprint(const dbetm *etm, unsigned char buffer[DBCERT_KEY_ID_LEN])
{
    if (etm == nullptr || etm->signer == nullptr || buffer == nullptr)
        return 0;
    return dbcert_get_cert_id(etm->signer, buffer);
}

int64_t dbetm_get_issue_time(const dbetm *etm)
{
    return etm != nullptr ? etm->issue_time : 0;
}

int dbetm_read_issue_time(const dbetm *etm, int64_t *out)
{
    if (out != nullptr)
        *out = dbetm_get_issue_time(etm);
    // Always reports 8 bytes, even when out is null.
    return kIssueTimeBytes;
}

int dbetm_get_flavour(const dbetm *etm)
{
    return etm != nullptr ? etm->flavour : DBETM_FLAVOUR_NONE;
}

int dbetm_get_message_id(const dbetm *etm, unsigned char buffer[16])
{
    if (etm == nullptr || buffer == nullptr)
        return 0;
    return dbasset_get_uuid(&etm->head, buffer);
}

unsigned char *dbetm_message_id_bytes(dbetm *etm)
{
    return etm != nullptr ? dbasset_uuid_bytes(&etm->head) : nullptr;
}

// The URN is formatted anew from the UUID bytes, so it reflects any direct write to them.
int dbetm_copy_message_urn(const dbetm *etm, char *buffer, int size)
{
    if (etm == nullptr || buffer == nullptr || size < DCI_UUID_URN_SIZE)
        return -1;
    return dci_uuid_format_urn(buffer, etm->head.uuid);
}

dbcert_list *dbetm_get_chain(dbetm *etm)
{
    if (etm == nullptr)
        return nullptr;
    // Created on first request; the result is still null if creation fails.
    if (etm->chain == nullptr)
        etm->chain = dbcert_list_new("chain");
    return etm->chain;
}

int dbetm_chain_count(const dbetm *etm)
{
    return etm != nullptr && etm->chain != nullptr ? dbcert_count(etm->chain) : 0;
}

void dbetm_clear_chain(dbetm *etm)
{
    if (etm != nullptr && etm->chain != nullptr) {
        // signer points into the chain, so it is cleared before the chain's certificates go.
        etm->signer = nullptr;
        dbcert_list_clear(etm->chain);
    }
}

void dbetm_set_issuer_list(dbetm *etm, dbcert_list *list)
{
    // The list is borrowed: it is neither copied nor freed here, so the caller keeps it alive.
    if (etm != nullptr)
        etm->issuer_list = list;
}

int dbetm_get_cipher_count(const dbetm *etm)
{
    return etm != nullptr ? etm->key_count : 0;
}

int dbetm_add_cipher_key(dbetm *etm, const unsigned char *bytes, int length)
{
    // On failure an error message is recorded; dbetm_add_plain_key records none.
    const int index = appendEntry(etm, bytes, length, false);
    if (index < 0 && etm != nullptr)
        dbetm_set_error(etm, "Memory error");
    return index;
}

int dbetm_add_plain_key(dbetm *etm, const unsigned char *bytes, int length)
{
    return appendEntry(etm, bytes, length, true);
}

int dbetm_set_cipher_key(dbetm *etm, int index, const unsigned char *bytes, int length)
{
    if (!validIndex(etm, index))
        return -1;
    dbetm_key &entry = etm->keys[index];
    // Null bytes or a non-positive length empty the cipher key; the new length is returned.
    return replaceBytes(entry.cipher, entry.cipher_length, bytes, length, false);
}

int dbetm_set_plain_key(dbetm *etm, int index, const unsigned char *bytes, int length)
{
    if (!validIndex(etm, index))
        return -1;
    dbetm_key &entry = etm->keys[index];
    return replaceBytes(entry.plain, entry.plain_length, bytes, length, true);
}

int dbetm_get_cipher_key(const dbetm *etm, int index, unsigned char *buffer, int size)
{
    if (!validIndex(etm, index))
        return -1;
    return copyOut(etm->keys[index].cipher, etm->keys[index].cipher_length, buffer, size);
}

int dbetm_get_plain_key(const dbetm *etm, int index, unsigned char *buffer, int size)
{
    if (!validIndex(etm, index))
        return -1;
    return copyOut(etm->keys[index].plain, etm->keys[index].plain_length, buffer, size);
}

// Capacity is reset too, so the next append starts again at kFirstCapacity.
void dbetm_clear_keys(dbetm *etm)
{
    if (etm == nullptr)
        return;
    for (int32_t i = 0; i < etm->key_count; ++i)
        releaseEntry(etm->keys[i]);
    std::free(etm->keys);
    etm->keys = nullptr;
    etm->key_count = 0;
    etm->key_capacity = 0;
}

// Copies the ETM into a fresh record. The error text and the kdm part are not copied, and
// issuer_list is shared. On any failure the partial copy is freed and null is returned.
dbetm *dbetm_clone(const dbetm *etm)
{
    if (etm == nullptr)
        return nullptr;
    dbetm *copy = dbetm_new();
    if (copy == nullptr)
        return nullptr;
    bool ok = true;
    // The copy keeps its own self-link and destroy callback, so it starts outside the source's
    // list.
    dbasset &head = copy->head;
    head.kind = etm->head.kind;
    head.sub_kind = etm->head.sub_kind;
    head.value1 = etm->head.value1;
    std::memcpy(head.uuid, etm->head.uuid, sizeof head.uuid);
    std::memcpy(head.urn, etm->head.urn, sizeof head.urn);
    // copyText comes before && ok, so every slot is still copied after a failure and each field is
    // set before any free.
    ok = copyText(head.text1, etm->head.text1) && ok;
    ok = copyText(head.text2, etm->head.text2) && ok;
    ok = copyText(head.text3, etm->head.text3) && ok;
    ok = copyText(head.text4, etm->head.text4) && ok;
    char *const *from[] = {&etm->annotation,         &etm->header_comment,      &etm->trailer_comment,
                           &etm->message_type,       &etm->required_extensions, &etm->noncritical_extensions,
                           &etm->public_id,          &etm->private_id,          &etm->issue_date,
                           &etm->root_attributes,    &etm->signer_issuer,       &etm->signer_subject,
                           &etm->signer_serial_text, &etm->public_digest_value, &etm->private_digest_value,
                           &etm->signature_value};
    char **to[] = {&copy->annotation,         &copy->header_comment,      &copy->trailer_comment,
                   &copy->message_type,       &copy->required_extensions, &copy->noncritical_extensions,
                   &copy->public_id,          &copy->private_id,          &copy->issue_date,
                   &copy->root_attributes,    &copy->signer_issuer,       &copy->signer_subject,
                   &copy->signer_serial_text, &copy->public_digest_value, &copy->private_digest_value,
                   &copy->signature_value};
    for (size_t i = 0; i < sizeof from / sizeof from[0]; ++i)
        ok = copyText(*to[i], *from[i]) && ok;
    for (int i = 0; i < DBETM_DIGEST_COUNT; ++i)
        ok = copyText(copy->computed_digests[i], etm->computed_digests[i]) && ok;
    copy->issue_time = etm->issue_time;
    copy->signer_serial = etm->signer_serial;
    copy->public_digest_algorithm = etm->public_digest_algorithm;
    copy->private_digest_algorithm = etm->private_digest_algorithm;
    copy->signature_algorithm = etm->signature_algorithm;
    std::memcpy(copy->decrypted_signature, etm->decrypted_signature, sizeof copy->decrypted_signature);
    copy->decrypted_signature_length = etm->decrypted_signature_length;
    std::memcpy(copy->digest_info, etm->digest_info, sizeof copy->digest_info);
    std::memcpy(copy->digest_info_comments, etm->digest_info_comments, sizeof copy->digest_info_comments);
    copy->flavour = etm->flavour;
    copy->issuer_list = etm->issuer_list;
    for (int32_t i = 0; ok && i < etm->key_count; ++i) {
        const dbetm_key &from = etm->keys[i];
        if (!growArray(reinterpret_cast<void **>(&copy->keys), copy->key_count, &copy->key_capacity,
                       sizeof(dbetm_key))) {
            ok = false;
            break;
        }
        // The count is raised before the entry is filled, so a partly copied entry is still
        // released by dbetm_free.
        dbetm_key &to = copy->keys[copy->key_count++];
        std::memset(&to, 0, sizeof to);
        to.recipient_serial = from.recipient_serial;
        ok = copyText(to.carried_key_name, from.carried_key_name)
             && copyText(to.recipient_issuer, from.recipient_issuer)
             && copyText(to.recipient_subject, from.recipient_subject)
             && copyText(to.recipient_serial_text, from.recipient_serial_text)
             && replaceBytes(to.cipher, to.cipher_length, from.cipher, from.cipher_length, false) >= 0
             && replaceBytes(to.plain, to.plain_length, from.plain, from.plain_length, true) >= 0;
    }
    if (ok && etm->chain != nullptr) {
        copy->chain = dbcert_list_clone(etm->chain);
        ok = copy->chain != nullptr;
        if (ok && etm->signer != nullptr)
            copy->signer = dbcert_find_fingerprint(copy->chain, etm->signer->fingerprint, nullptr);
    }
    if (!ok) {
        dbetm_free(copy);
        return nullptr;
    }
    return copy;
}

} // extern "C"
