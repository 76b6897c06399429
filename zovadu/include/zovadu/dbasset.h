/* zovadu: the common head of the library's document records (ETM, KDM) and
 * circular doubly linked lists of them with a sentinel head. */
#ifndef ZOVADU_DBASSET_H
#define ZOVADU_DBASSET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBASSET_URN_SIZE 46
#define DBASSET_WATCHDOG 2048

typedef struct dbasset dbasset;
typedef void (*dbasset_destroy_fn)(dbasset *record);

/* Ring links. A list is a sentinel head of these two links and nothing else;
 * a record's links come first in the record, so a record's address is the
 * address of its links, and a record in no list links to itself. */
typedef struct dbasset_list {
    struct dbasset_list *next;
    struct dbasset_list *prev;
} dbasset_list;

/* A document record begins with this head. */
struct dbasset {
    dbasset_list link; /* next, prev */
    unsigned char uuid[16];
    char urn[DBASSET_URN_SIZE];
    int32_t kind;     /* 1 for ETM and KDM records */
    int32_t sub_kind; /* 0 ETM, 2 KDM */
    int32_t value1;
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    int32_t value2;
    dbasset_destroy_fn destroy; /* NULL: the record's memory is freed directly */
};

void dbasset_init(dbasset *a);
void dbasset_set_destroy(dbasset *a, dbasset_destroy_fn destroy);
void dbasset_set_kind(dbasset *a, int32_t kind, int32_t sub_kind);
int dbasset_set_uuid(dbasset *a, const unsigned char *uuid);
int dbasset_set_nil_uuid(dbasset *a);
/* 0, or -1 (record unchanged) for NULL or a text longer than 45 characters. */
int dbasset_set_urn(dbasset *a, const char *urn);
unsigned char *dbasset_uuid_bytes(dbasset *a);
char *dbasset_uuid_text(dbasset *a);
int dbasset_get_uuid(const dbasset *a, unsigned char out[16]);
/* Copies at most size characters (no terminator when the text fills them). */
int dbasset_copy_uuid_text(const dbasset *a, char *buffer, int size);
void dbasset_nop(void);

const char *dbasset_set_text1(dbasset *a, const char *text);
const char *dbasset_set_text2(dbasset *a, const char *text);
const char *dbasset_set_text3(dbasset *a, const char *text);
const char *dbasset_set_text4(dbasset *a, const char *text);
const char *dbasset_get_text1(const dbasset *a);
const char *dbasset_get_text2(const dbasset *a);
const char *dbasset_get_text3(const dbasset *a);
const char *dbasset_get_text4(const dbasset *a);
/* Copies into buffer[size] with a terminator; returns the copied length, or
 * -1 when the text is unset or size is 0 (buffer untouched). */
int dbasset_copy_text1(const dbasset *a, char *buffer, int size);
int dbasset_copy_text2(const dbasset *a, char *buffer, int size);
int dbasset_copy_text3(const dbasset *a, char *buffer, int size);
int dbasset_copy_text4(const dbasset *a, char *buffer, int size);
int32_t dbasset_get_value1(const dbasset *a);
int dbasset_read_value1(const dbasset *a, int32_t *out);
int32_t dbasset_get_value2(const dbasset *a);

dbasset_list *dbasset_list_new(void);
/* position: a list head or a record; a head appends at the tail.
 * A record stands in for a head as &record->link. */
void dbasset_insert_before(void *position, dbasset *a);
void dbasset_remove(dbasset_list *list, dbasset *a);
void dbasset_unlink(dbasset *a);
int dbasset_index_of(const dbasset_list *head, const dbasset *a);
dbasset *dbasset_at(const dbasset_list *head, int index);
/* 0 to 2048, or -1 after the watchdog warning. */
int dbasset_count(const dbasset_list *head);
dbasset_list *dbasset_list_walk(dbasset_list *head);
void dbasset_clear(dbasset *a);
void dbasset_free(dbasset *a);
void dbasset_list_clear(dbasset_list *head, int free_records);
int dbasset_list_free(dbasset_list *head);

#ifdef __cplusplus
}
#endif

#endif
