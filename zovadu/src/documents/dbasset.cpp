/*
 * Keeps records in circular doubly linked lists: the head is a bare dbasset_list, and each member
 * is linked through the link field inside its dbasset. The head's next is the first record and its
 * prev is the last. Each record also holds a 16-byte UUID kept in step with its text URN, four
 * heap-owned text slots, two kind numbers and an optional destroy callback. dbasset_init must run
 * before any other call so the record starts self-linked; unlinking, clearing and freeing then
 * work whether or not the record sits in a list. Index, search and count loops stop after about
 * DBASSET_WATCHDOG steps, so a ring that never returns to its head cannot loop forever.
 */
#include <zovadu/dbasset.h>
#include <zovadu/dci_uuid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

dbasset_list *links_of(void *p)
{
    return static_cast<dbasset_list *>(p);
}

// Gives the enclosing record only when the link is stored at the very start of dbasset, since the
// cast adds no offset.
dbasset *record_of(dbasset_list *link)
{
    return reinterpret_cast<dbasset *>(link);
}

// A self-linked record is a one-element ring, so unlinking it rewrites only its own pointers and
// changes nothing else.
void self_link(dbasset *a)
{
    a->link.next = &a->link;
    a->link.prev = &a->link;
}

char *copy_text(const char *text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

// The copy is made before the old text is freed, so text may point into the slot's own string. A
// null text, or a failed allocation, leaves the slot null and frees the old text either way.
const char *set_text(char **slot, const char *text)
{
    char *copy = copy_text(text);
    std::free(*slot);
    *slot = copy;
    return copy;
}

// Returns the length actually copied, truncated to size - 1; for example "abcdef" with size 4
// gives "abc" and 3. Returns -1 for a null text or buffer or a size of 0 or less.
int copy_out(const char *text, char *buffer, int size)
{
    if (text == nullptr || buffer == nullptr || size <= 0)
        return -1;
    std::strncpy(buffer, text, static_cast<size_t>(size));
    buffer[size - 1] = '\0';
    return static_cast<int>(std::strlen(buffer));
}

} // namespace

extern "C" {

void dbasset_init(dbasset *a)
{
    // Zeroing first leaves the text slots null and destroy unset, so the later set_text calls and
    // dbasset_free start from a known state.
    std::memset(a, 0, sizeof *a);
    self_link(a);
    dbasset_set_nil_uuid(a);
}

void dbasset_set_destroy(dbasset *a, dbasset_destroy_fn destroy)
{
    a->destroy = destroy;
}

void dbasset_set_kind(dbasset *a, int32_t kind, int32_t sub_kind)
{
    a->kind = kind;
    a->sub_kind = sub_kind;
}

// A null uuid gives all-zero bytes. The URN text is always rebuilt from the bytes, so the two stay
// in step, and the formatter's result is returned.
int dbasset_set_uuid(dbasset *a, const unsigned char *uuid)
{
    if (uuid != nullptr)
        std::memcpy(a->uuid, uuid, sizeof a->uuid);
    else
        std::memset(a->uuid, 0, sizeof a->uuid);
    return dci_uuid_format_urn(a->urn, a->uuid);
}

int dbasset_set_nil_uuid(dbasset *a)
{
    return dbasset_set_uuid(a, nullptr);
}

int dbasset_set_urn(dbasset *a, const char *urn)
{
    // The length check keeps the terminator inside urn, which is what lets the strcpy below stay
    // in bounds. The bytes are parsed from the text before the text is stored.
    if (urn == nullptr || std::strlen(urn) >= sizeof a->urn) {
        std::fputs("Error: dbasset_set_urn: urn longer than 45 characters\n", stderr);
        return -1;
    }
    dci_uuid_from_urn(a->uuid, urn);
    std::strcpy(a->urn, urn);
    return 0;
}

// Bytes written through this pointer do not update urn; call dbasset_set_uuid to keep both in
// step.
unsigned char *dbasset_uuid_bytes(dbasset *a)
{
    return a->uuid;
}

char *dbasset_uuid_text(dbasset *a)
{
    return a->urn;
}

int dbasset_get_uuid(const dbasset *a, unsigned char out[16])
{
    std::memcpy(out, a->uuid, 16);
    // Returns the count of bytes written.
    return 16;
}

int dbasset_copy_uuid_text(const dbasset *a, char *buffer, int size)
{
    if (buffer != nullptr && size > 0)
        std::strncpy(buffer, a->urn, static_cast<size_t>(size));
    return 0;
}

void dbasset_nop(void) {}

const char *dbasset_set_text1(dbasset *a, const char *text)
{
    return set_text(&a->text1, text);
}
const char *dbasset_set_text2(dbasset *a, const char *text)
{
    return set_text(&a->text2, text);
}
const char *dbasset_set_text3(dbasset *a, const char *text)
{
    return set_text(&a->text3, text);
}
const char *dbasset_set_text4(dbasset *a, const char *text)
{
    return set_text(&a->text4, text);
}
const char *dbasset_get_text1(const dbasset *a)
{
    return a->text1;
}
const char *dbasset_get_text2(const dbasset *a)
{
    return a->text2;
}
const char *dbasset_get_text3(const dbasset *a)
{
    return a->text3;
}
const char *dbasset_get_text4(const dbasset *a)
{
    return a->text4;
}
int dbasset_copy_text1(const dbasset *a, char *b, int size)
{
    return copy_out(a->text1, b, size);
}
int dbasset_copy_text2(const dbasset *a, char *b, int size)
{
    return copy_out(a->text2, b, size);
}
int dbasset_copy_text3(const dbasset *a, char *b, int size)
{
    return copy_out(a->text3, b, size);
}
int dbasset_copy_text4(const dbasset *a, char *b, int size)
{
    return copy_out(a->text4, b, size);
}

int32_t dbasset_get_value1(const dbasset *a)
{
    return a->value1;
}

int dbasset_read_value1(const dbasset *a, int32_t *out)
{
    *out = a->value1;
    // Returns the byte size of the value written.
    return 4;
}

int32_t dbasset_get_value2(const dbasset *a)
{
    return a->value2;
}

dbasset_list *dbasset_list_new(void)
{
    dbasset_list *head = static_cast<dbasset_list *>(std::malloc(sizeof(dbasset_list)));
    if (head != nullptr) {
        head->next = head;
        head->prev = head;
    }
    return head;
}

// position may be the head or any member link; inserting before the head appends at the end. The
// record should be unlinked first, because its old neighbours are not updated here.
void dbasset_insert_before(void *position, dbasset *a)
{
    if (position == nullptr || a == nullptr)
        return;
    dbasset_list *pos = links_of(position);
    dbasset_list *link = &a->link;
    link->prev = pos->prev;
    link->next = pos;
    pos->prev->next = link;
    pos->prev = link;
}

void dbasset_unlink(dbasset *a)
{
    dbasset_list *link = &a->link;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    self_link(a);
}

// Removal needs only the record's own links, so the list argument is ignored.
void dbasset_remove(dbasset_list * /*list*/, dbasset *a)
{
    dbasset_unlink(a);
}

// Positions count from 0 at the first record. Returns -1 when the record is not found within the
// watchdog limit.
int dbasset_index_of(const dbasset_list *head, const dbasset *a)
{
    if (head == nullptr || a == nullptr)
        return -1;
    int index = 0;
    for (const dbasset_list *p = head->next; p != head && index <= DBASSET_WATCHDOG; p = p->next, ++index) {
        if (p == &a->link)
            return index;
    }
    return -1;
}

dbasset *dbasset_at(const dbasset_list *head, int index)
{
    if (head == nullptr || index < 0)
        return nullptr;
    int i = 0;
    for (dbasset_list *p = head->next; p != head && i <= DBASSET_WATCHDOG; p = p->next, ++i) {
        if (i == index)
            return record_of(p);
    }
    return nullptr;
}

// Returns -1 after a warning once the count passes DBASSET_WATCHDOG. With a limit of W, a list of
// W records gives W and a list of W + 1 gives -1.
int dbasset_count(const dbasset_list *head)
{
    if (head == nullptr)
        return 0;
    int count = 0;
    for (const dbasset_list *p = head->next; p != head; p = p->next) {
        if (++count > DBASSET_WATCHDOG) {
            std::printf("WARNING: watchdog for %s()\n", "dbasset_count");
            return -1;
        }
    }
    return count;
}

dbasset_list *dbasset_list_walk(dbasset_list *head)
{
    dbasset_list *p = head->next;
    for (int steps = 0; p != head && steps <= DBASSET_WATCHDOG; ++steps)
        p = p->next;
    return head;
}

// Safe to repeat: an unlinked record is self-linked, and freeing a null text does nothing.
void dbasset_clear(dbasset *a)
{
    dbasset_unlink(a);
    dbasset_set_nil_uuid(a);
    set_text(&a->text3, nullptr);
    set_text(&a->text4, nullptr);
    set_text(&a->text2, nullptr);
    set_text(&a->text1, nullptr);
}

void dbasset_free(dbasset *a)
{
    if (a == nullptr)
        return;
    dbasset_clear(a);
    // A destroy callback takes over the release of the whole record in place of a plain free.
    if (a->destroy != nullptr)
        a->destroy(a);
    else
        std::free(a);
}

void dbasset_list_clear(dbasset_list *head, int free_records)
{
    if (head == nullptr)
        return;
    dbasset_list *p = head->next;
    while (p != head) {
        // The successor is saved first because dbasset_free unlinks the record and may release its
        // memory.
        dbasset_list *next = p->next;
        dbasset *a = record_of(p);
        if (free_records)
            dbasset_free(a);
        else
            self_link(a);
        p = next;
    }
    head->next = head;
    head->prev = head;
}

int dbasset_list_free(dbasset_list *head)
{
    if (head == nullptr)
        return 0;
    dbasset_list_clear(head, 1);
    std::free(head);
    return 0;
}

} /* extern "C" */
