// Certificate lists: order, counting, searches, chains, copies and writers.
#include <zovadu/dbcert.h>
#include "dbcert_internal.h"

#include <zovadu/dci_base64.h>
#include <zovadu/cxx/replacing_write.h>
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace zovadu;

namespace {

// Longest key-ID text dbcert_find_key_id_text accepts, in characters; longer text is rejected
// before any decoding.
constexpr size_t kKeyIdTextMax = 128;
// Size of the buffer the key-ID text is decoded into, also passed to the decoder as its output
// limit.
constexpr int kKeyIdTextCapacity = 128;

// The list object serves as the sentinel of a circular doubly linked ring: its next is the first
// node, its prev the last, and an empty list links to itself. Every walk ends when it comes back
// to this pointer.
dbcert *headOf(const dbcert_list *list)
{
    return reinterpret_cast<dbcert *>(const_cast<dbcert_list *>(list));
}

// The first node to look at after `start` (or the first of the list).
dbcert *firstAfter(const dbcert_list *list, const dbcert *start)
{
    dbcert *head = headOf(list);
    // The walk begins after start, so start itself is never returned; passing the previous match
    // as start finds the next one.
    dbcert *node = start != nullptr ? start->next : head->next;
    return node == head ? nullptr : node;
}

// Null once the node after this one is the sentinel, i.e. at the tail.
dbcert *nextOf(const dbcert_list *list, dbcert *node)
{
    return node->next == headOf(list) ? nullptr : node->next;
}

// Printed by dbcert_count when a list holds more than DBCERT_LIST_MAX nodes; flushed at once so
// the warning is not held in buffered output.
void printWatchdog()
{
    std::fputs("WARNING: watchdog for dbcert_count()\n", stdout);
    std::fflush(stdout);
}

// Writes the certificates into a memory sink in one of the buffer forms.
bool writeCertificates(BIO *sink, const dbcert *const *nodes, size_t count, int form)
{
    // Stops at the first node without a certificate or the first failed write, leaving partial
    // output in the sink; the caller then discards it.
    for (size_t i = 0; i < count; ++i) {
        X509 *cert = nodes[i]->x509;
        if (cert == nullptr)
            return false;
        const int rc = form == DBCERT_EXPORT_PEM ? PEM_write_bio_X509(sink, cert) : i2d_X509_bio(sink, cert);
        if (rc != 1)
            return false;
    }
    // The flush makes a base64 filter emit its last partial block into the memory BIO; without it
    // the text would be cut short.
    return BIO_flush(sink) == 1;
}

// On success *buffer is a malloc'd copy the caller releases with free. A null buffer, a form
// outside the PEM to BASE64 range or a failed write gives -1. With no nodes and no terminator
// nothing is allocated: 0 is returned with *buffer null and *length 0.
int exportNodes(const dbcert *const *nodes, size_t count, unsigned char **buffer, int *length, int form, bool terminate)
{
    if (buffer == nullptr)
        return -1;
    *buffer = nullptr;
    if (length != nullptr)
        *length = 0;
    if (form < DBCERT_EXPORT_PEM || form > DBCERT_EXPORT_BASE64)
        return -1;
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem)
        return -1;
    BIO *sink = mem.get();
    BioPtr chain;
    if (form == DBCERT_EXPORT_BASE64) {
        BIO *b64 = BIO_new(BIO_f_base64());
        if (b64 == nullptr)
            return -1;
        // After the push the chain owns the memory BIO, so mem gives it up; the sink now
        // base64-encodes the DER bytes written into it.
        chain.reset(BIO_push(b64, mem.release()));
        sink = chain.get();
    }
    const bool ok = writeCertificates(sink, nodes, count, form);
    // Clears OpenSSL errors queued by the writes so they do not surface in later, unrelated calls.
    ERR_clear_error();
    if (!ok)
        return -1;
    // The bytes come from the memory BIO at the end of the chain, not from the base64 filter in
    // front of it.
    std::string bytes = memoryBioBytes(chain ? BIO_next(chain.get()) : mem.get());
    // The added NUL is counted in *length, so base64 text can be used as a C string.
    if (terminate)
        bytes.push_back('\0');
    if (bytes.empty())
        return 0;
    unsigned char *out = static_cast<unsigned char *>(std::malloc(bytes.size()));
    if (out == nullptr)
        return -1;
    std::memcpy(out, bytes.data(), bytes.size());
    *buffer = out;
    if (length != nullptr)
        *length = static_cast<int>(bytes.size());
    return 0;
}

// Writes PEM when form is DBCERT_FILE_PEM and DER for any other form; false for a null node, a
// node without a certificate, a failed write or empty output.
bool certBytes(const dbcert *node, int form, std::string &out)
{
    if (node == nullptr || node->x509 == nullptr)
        return false;
    BioPtr mem(BIO_new(BIO_s_mem()));
    if (!mem)
        return false;
    const int rc =
        form == DBCERT_FILE_PEM ? PEM_write_bio_X509(mem.get(), node->x509) : i2d_X509_bio(mem.get(), node->x509);
    ERR_clear_error();
    if (rc != 1)
        return false;
    out = memoryBioBytes(mem.get());
    return !out.empty();
}

} // namespace

namespace zovadu {

// Takes the node out of its ring and links it to itself. For a node already linked to itself the
// first two steps change nothing, so unlinking twice is harmless.
void unlinkNode(dbcert *node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node;
    node->prev = node;
}

// Inserts the node just before the sentinel, which makes it the new tail. The node must not still
// be in another ring; with a null list it is left as it is.
void appendNode(dbcert_list *list, dbcert *node)
{
    if (list == nullptr)
        return;
    dbcert *head = headOf(list);
    node->prev = head->prev;
    node->next = head;
    head->prev->next = node;
    head->prev = node;
}

} // namespace zovadu

extern "C" {

// The argument is ignored. Only next and prev are set, making the block the sentinel of an empty
// ring.
dbcert_list *dbcert_list_new(const char *)
{
    dbcert_list *list = static_cast<dbcert_list *>(std::malloc(sizeof(dbcert_list)));
    if (list == nullptr)
        return nullptr;
    dbcert *head = reinterpret_cast<dbcert *>(list);
    list->next = head;
    list->prev = head;
    return list;
}

// Each pass frees the current first node; the loop ends only because dbcert_free takes the node
// out of the ring, so head->next moves on.
void dbcert_list_clear(dbcert_list *list)
{
    if (list == nullptr)
        return;
    dbcert *head = headOf(list);
    while (head->next != head)
        dbcert_free(head->next);
}

// Always returns null, so a caller can write list = dbcert_list_free(list). The nodes are freed
// along with the list.
dbcert_list *dbcert_list_free(dbcert_list *list)
{
    if (list == nullptr)
        return nullptr;
    dbcert_list_clear(list);
    std::free(list);
    return nullptr;
}

// With a null node this gives the first node; otherwise the node after it, or null at the tail.
dbcert *dbcert_next(const dbcert_list *list, const dbcert *node)
{
    if (list == nullptr)
        return nullptr;
    return firstAfter(list, node);
}

// Mirror of dbcert_next: a null node gives the tail, and null is returned when stepping back from
// the first node.
dbcert *dbcert_prev(const dbcert_list *list, const dbcert *node)
{
    if (list == nullptr)
        return nullptr;
    dbcert *head = headOf(list);
    dbcert *prev = node != nullptr ? node->prev : head->prev;
    return prev == head ? nullptr : prev;
}

// Moves the node from whatever ring it is in to the tail of list; with a null list it ends up
// unlinked and alone.
void dbcert_append(dbcert_list *list, dbcert *node)
{
    if (node == nullptr)
        return;
    unlinkNode(node);
    appendNode(list, node);
}

// Same move as dbcert_append but returns the node; with a null list or node nothing is changed.
dbcert *dbcert_move_tail(dbcert_list *list, dbcert *node)
{
    if (list == nullptr || node == nullptr)
        return node;
    unlinkNode(node);
    appendNode(list, node);
    return node;
}

// A list of exactly DBCERT_LIST_MAX nodes returns DBCERT_LIST_MAX; with one more node the check
// meets count equal to the limit, prints the warning and returns -1.
int dbcert_count(const dbcert_list *list)
{
    if (list == nullptr)
        return -1;
    const dbcert *head = headOf(list);
    int count = 0;
    for (const dbcert *n = head->next; n != head; n = n->next) {
        if (count == DBCERT_LIST_MAX) {
            printWatchdog();
            return -1;
        }
        ++count;
    }
    return count;
}

// 0 when both lists hold nodes with equal id_length and key_id bytes in the same order, 1
// otherwise; two null lists are equal, one null list is not. No other field is compared.
int dbcert_list_compare(const dbcert_list *a, const dbcert_list *b)
{
    if (a == nullptr && b == nullptr)
        return 0;
    if (a == nullptr || b == nullptr)
        return 1;
    // The watchdog line still warns of long lists, but they are compared to
    // their real ends.
    (void)dbcert_count(a);
    (void)dbcert_count(b);
    const dbcert *ha = headOf(a);
    const dbcert *hb = headOf(b);
    const dbcert *na = ha->next;
    const dbcert *nb = hb->next;
    while (na != ha && nb != hb) {
        if (na->id_length != nb->id_length)
            return 1;
        // The compared length is clamped to 0..DBCERT_ID_BYTES so memcmp stays within key_id; an
        // id_length of -1 compares no bytes.
        const int n = na->id_length < 0 ? 0 : (na->id_length > DBCERT_ID_BYTES ? DBCERT_ID_BYTES : na->id_length);
        if (std::memcmp(na->key_id, nb->key_id, static_cast<size_t>(n)) != 0)
            return 1;
        na = na->next;
        nb = nb->next;
    }
    // Equal only when both walks reach their sentinels together; a list that is a prefix of the
    // other gives 1.
    return (na == ha && nb == hb) ? 0 : 1;
}

// Linear search; pass the previous result as start to find further nodes with the same serial.
dbcert *dbcert_find_serial(const dbcert_list *list, uint64_t serial, const dbcert *start)
{
    if (list == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        if (n->serial == serial)
            return n;
    }
    return nullptr;
}

// Returns the first node after start whose certificate X509_check_issued accepts as issuer of
// node's certificate. Nodes without a certificate are skipped, and a self-issued certificate in
// the list can find itself.
dbcert *dbcert_find_issuer(const dbcert_list *list, const dbcert *node, const dbcert *start)
{
    if (list == nullptr || node == nullptr || node->x509 == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        if (n->x509 == nullptr)
            continue;
        // The mark and pop discard errors queued by failed checks, leaving the caller's error
        // queue as it was.
        ERR_set_mark();
        const int rc = X509_check_issued(n->x509, node->x509);
        ERR_pop_to_mark();
        if (rc == X509_V_OK)
            return n;
    }
    return nullptr;
}

dbcert *dbcert_find_key_id(const dbcert_list *list, const unsigned char *key_id, const dbcert *start)
{
    if (list == nullptr || key_id == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        // A node whose id_length is 0 or less compares no bytes and so matches any key_id
        // argument.
        const int len = n->id_length < 0 ? 0 : (n->id_length > DBCERT_ID_BYTES ? DBCERT_ID_BYTES : n->id_length);
        if (std::memcmp(n->key_id, key_id, static_cast<size_t>(len)) == 0)
            return n;
    }
    return nullptr;
}

dbcert *dbcert_find_thumbprint(const dbcert_list *list, const unsigned char *thumbprint, const dbcert *start)
{
    if (list == nullptr || thumbprint == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        if (std::memcmp(n->thumbprint, thumbprint, DBCERT_THUMBPRINT_LEN) == 0)
            return n;
    }
    return nullptr;
}

dbcert *dbcert_find_fingerprint(const dbcert_list *list, const unsigned char *fingerprint, const dbcert *start)
{
    if (list == nullptr || fingerprint == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        if (std::memcmp(n->fingerprint, fingerprint, DBCERT_FINGERPRINT_LEN) == 0)
            return n;
    }
    return nullptr;
}

// Decodes text of 1 to kKeyIdTextMax characters and matches nodes whose id_length equals the
// decoded byte count exactly. Text that fails to decode, or decodes to fewer than
// DBCERT_KEY_ID_LEN bytes, finds nothing.
dbcert *dbcert_find_key_id_text(const dbcert_list *list, const char *text, const dbcert *start)
{
    if (list == nullptr || text == nullptr)
        return nullptr;
    const size_t len = std::strlen(text);
    if (len < 1 || len > kKeyIdTextMax)
        return nullptr;
    unsigned char id[kKeyIdTextCapacity];
    int count = 0;
    if (dci_base64_decode(id, &count, text, kKeyIdTextCapacity) != 0 || count < DBCERT_KEY_ID_LEN)
        return nullptr;
    for (dbcert *n = firstAfter(list, start); n != nullptr; n = nextOf(list, n)) {
        if (n->id_length == count && count <= DBCERT_ID_BYTES
            && std::memcmp(n->key_id, id, static_cast<size_t>(count)) == 0)
            return n;
    }
    return nullptr;
}

// Counts certificates from node up to a self-issued one, each issuer found by searching the whole
// list again. Leaf, intermediate, self-signed root gives 3; node itself need not be in list. -1
// when an issuer is missing or the walk returns to a node already seen.
int dbcert_chain_length(const dbcert_list *list, const dbcert *node)
{
    if (list == nullptr || node == nullptr || node->x509 == nullptr)
        return -1;
    std::set<const dbcert *> seen;
    int length = 0;
    const dbcert *current = node;
    for (;;) {
        if (!seen.insert(current).second)
            return -1; // issuers that go round in a circle
        ++length;
        ERR_set_mark();
        // Checked before the issuer search, so a self-signed root ends the chain rather than
        // finding itself and counting as seen twice.
        const bool selfIssued = X509_check_issued(current->x509, current->x509) == X509_V_OK;
        ERR_pop_to_mark();
        if (selfIssued)
            return length;
        const dbcert *issuer = dbcert_find_issuer(list, current, nullptr);
        if (issuer == nullptr)
            return -1;
        current = issuer;
    }
}

// On success *buffer holds a malloc'd DER copy released with free; on failure -1 with *buffer null
// and *length 0.
int dbcert_get_der(const dbcert *node, unsigned char **buffer, int *length)
{
    if (buffer == nullptr)
        return -1;
    *buffer = nullptr;
    if (length != nullptr)
        *length = 0;
    std::string der;
    if (!certBytes(node, DBCERT_FILE_DER, der))
        return -1;
    unsigned char *out = static_cast<unsigned char *>(std::malloc(der.size()));
    if (out == nullptr)
        return -1;
    std::memcpy(out, der.data(), der.size());
    *buffer = out;
    if (length != nullptr)
        *length = static_cast<int>(der.size());
    return 0;
}

// Copies by writing the certificate as DER and parsing it again, so the clone holds its own X509;
// it comes back unlinked because no list is passed.
dbcert *dbcert_clone(const dbcert *node)
{
    std::string der;
    if (!certBytes(node, DBCERT_FILE_DER, der))
        return nullptr;
    return dbcert_add_der(nullptr, reinterpret_cast<const unsigned char *>(der.data()), static_cast<int>(der.size()));
}

// Nodes that fail to clone are skipped, so the copy can be shorter than list; null only for a null
// list or when the new list cannot be made.
dbcert_list *dbcert_list_clone(const dbcert_list *list)
{
    if (list == nullptr)
        return nullptr;
    dbcert_list *copy = dbcert_list_new(nullptr);
    if (copy == nullptr)
        return nullptr;
    for (dbcert *n = firstAfter(list, nullptr); n != nullptr; n = nextOf(list, n)) {
        dbcert *clone = dbcert_clone(n);
        if (clone != nullptr)
            appendNode(copy, clone);
    }
    return copy;
}

int dbcert_save(const dbcert *node, FILE *file, int form)
{
    // Only DBCERT_FILE_PEM and DBCERT_FILE_DER are accepted; any other form gives -1 before
    // anything is written.
    if (file == nullptr || (form != DBCERT_FILE_PEM && form != DBCERT_FILE_DER))
        return -1;
    std::string bytes;
    if (!certBytes(node, form, bytes))
        return -1;
    return writeAllToFile(file, bytes) ? 0 : -1;
}

int dbcert_save_pem_path(const dbcert *node, const char *path)
{
    std::string bytes;
    if (!certBytes(node, DBCERT_FILE_PEM, bytes))
        return -1;
    // Returns writeFileReplacing's result unchanged; -1 only if the certificate cannot be
    // serialized.
    return writeFileReplacing(path, bytes, FileAccess::Shared);
}

int dbcert_save_der_path(const dbcert *node, const char *path)
{
    std::string bytes;
    if (!certBytes(node, DBCERT_FILE_DER, bytes))
        return -1;
    return writeFileReplacing(path, bytes, FileAccess::Shared);
}

int dbcert_export(const dbcert_list *list, unsigned char **buffer, int *length, int form)
{
    if (buffer != nullptr)
        *buffer = nullptr;
    if (list == nullptr || buffer == nullptr)
        return -1;
    // A count of -1, also given for a list over DBCERT_LIST_MAX, stops the export.
    const int count = dbcert_count(list);
    if (count < 0)
        return -1;
    // One spare slot; i, the number actually filled, is what is passed on.
    std::unique_ptr<const dbcert *[]> nodes(new const dbcert *[static_cast<size_t>(count) + 1]);
    size_t i = 0;
    for (dbcert *n = firstAfter(list, nullptr); n != nullptr; n = nextOf(list, n))
        nodes[i++] = n;
    return exportNodes(nodes.get(), i, buffer, length, form, false);
}

int dbcert_export_one(const dbcert *node, unsigned char **buffer, int *length, int form)
{
    if (buffer != nullptr)
        *buffer = nullptr;
    if (node == nullptr || buffer == nullptr)
        return -1;
    const dbcert *nodes[1] = {node};
    // Only base64 output gets a terminating NUL so it reads as text; PEM and DER lengths stay the
    // exact byte counts.
    return exportNodes(nodes, 1, buffer, length, form, form == DBCERT_EXPORT_BASE64);
}

} /* extern "C" */
