/* zovadu: the library's own XML tree - nodes, attributes, search and walk,
 * element text, the process-wide callbacks and character entities. */
#ifndef ZOVADU_DCI_XML_NODE_H
#define ZOVADU_DCI_XML_NODE_H

#include <stdarg.h>
#include <stdint.h>

#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Node types. */
#define DCI_XML_ELEMENT 0
#define DCI_XML_INTEGER 1
#define DCI_XML_OPAQUE 2
#define DCI_XML_REAL 3
#define DCI_XML_TEXT 4
#define DCI_XML_CUSTOM 5

/* Positions for dci_xml_add. */
#define DCI_XML_ADD_BEFORE 0
#define DCI_XML_ADD_AFTER 1

/* Search modes for dci_xml_find_element. */
#define DCI_XML_DESCEND 1
#define DCI_XML_NO_DESCEND 0
#define DCI_XML_DESCEND_FIRST (-1)

/* Room in the entity callback list (the table look-up included). */
#define DCI_XML_MAX_ENTITY_CALLBACKS 100
/* Rows of the character entity table. */
#define DCI_XML_ENTITY_TABLE_ROWS 257
/* Formatting buffer of dci_xml_vformat before it falls back to the heap. */
#define DCI_XML_FORMAT_BUFFER 256

typedef struct dci_xml_attr {
    char *name;  /* owned */
    char *value; /* owned, NULL for an attribute given without "=" */
} dci_xml_attr;

/* An element keeps, besides its name and attributes, the character data that
 * followed its start tag and its end tag up to the next tag, as the reader
 * met it: character data in canonical escaped form (&amp; &lt; &gt; and &#xD;
 * for a carriage return), comments and processing instructions as markup.
 * A '<' in these texts therefore always starts a comment or a processing
 * instruction, never character data. */
typedef struct dci_xml_element {
    char *name;             /* owned */
    char *local_name;       /* into name, after its first ':' */
    char *text_after_open;  /* owned or NULL */
    char *text_after_close; /* owned or NULL */
    int32_t closed;         /* 1 once the end tag or an empty-element tag was read */
    int32_t num_attrs;
    dci_xml_attr *attrs; /* owned array */
    int32_t line;        /* line of the start tag in the text it was read from; 0 for an element made otherwise */
} dci_xml_element;

typedef struct dci_xml_text {
    int32_t whitespace; /* white-space characters before the word */
    char *string;       /* owned */
} dci_xml_text;

typedef void (*dci_xml_destroy_cb)(void *data);

typedef struct dci_xml_custom {
    void *data;
    dci_xml_destroy_cb destroy;
} dci_xml_custom;

typedef union dci_xml_value {
    dci_xml_element element;
    int32_t integer;
    char *opaque;
    double real;
    dci_xml_text text;
    dci_xml_custom custom;
} dci_xml_value;

typedef struct dci_xml_node {
    int32_t type;
    struct dci_xml_node *next;
    struct dci_xml_node *prev;
    struct dci_xml_node *parent;
    struct dci_xml_node *child;
    struct dci_xml_node *last_child;
    dci_xml_value value;
} dci_xml_node;

typedef void (*dci_xml_error_cb)(const char *message);
/* Fills a custom node from a value text: 0 accepts it, anything else refuses. */
typedef int (*dci_xml_custom_load_cb)(dci_xml_node *node, const char *text);
/* Returns a new heap text for a custom node, or NULL. */
typedef char *(*dci_xml_custom_save_cb)(dci_xml_node *node);
/* Returns the code point of an entity name, or a negative value. */
typedef int (*dci_xml_entity_cb)(const char *name);
/* Returns the value type for the character data inside an element. */
typedef int (*dci_xml_type_cb)(dci_xml_node *parent);

/* Creation: with a parent the node becomes its last child. */

/* dci_xml_new_element returns a new element named `name`, or NULL when the name is NULL or memory runs out. */
dci_xml_node *dci_xml_new_element(dci_xml_node *parent, const char *name);
/* dci_xml_new_opaque returns a new opaque node holding a copy of `text`, or NULL when parent or text is NULL. */
dci_xml_node *dci_xml_new_opaque(dci_xml_node *parent, const char *text);
/* dci_xml_new_text returns a new text node (word after `whitespace` blanks), or NULL when parent or word is NULL. */
dci_xml_node *dci_xml_new_text(dci_xml_node *parent, int whitespace, const char *word);
/* dci_xml_new_textf returns a new text node whose word is formatted, or NULL when parent or format is NULL. */
dci_xml_node *dci_xml_new_textf(dci_xml_node *parent, int whitespace, const char *format, ...);
/* dci_xml_new_integer returns a new integer node, or NULL when parent is NULL. */
dci_xml_node *dci_xml_new_integer(dci_xml_node *parent, int value);
/* dci_xml_new_real returns a new real node, or NULL when parent is NULL. */
dci_xml_node *dci_xml_new_real(dci_xml_node *parent, double value);
/* dci_xml_new_custom returns a new custom node, or NULL when memory runs out. */
dci_xml_node *dci_xml_new_custom(dci_xml_node *parent, void *data, dci_xml_destroy_cb destroy);

/* dci_xml_add links `node` under `parent` before or after `ref` (front or end
 * when ref is not a child); returns nothing. The node leaves its old parent first. */
void dci_xml_add(dci_xml_node *parent, int where, dci_xml_node *ref, dci_xml_node *node);
/* dci_xml_remove unlinks a node from its parent, keeping its subtree; returns nothing. */
void dci_xml_remove(dci_xml_node *node);
/* dci_xml_delete unlinks and releases a node with its whole subtree; NULL is ignored. */
void dci_xml_delete(dci_xml_node *node);

/* dci_xml_get_attr returns the value of the first attribute whose name matches
 * ignoring ASCII case, or NULL when there is none (or it has no value). */
const char *dci_xml_get_attr(const dci_xml_node *node, const char *name);
/* dci_xml_set_attr replaces the value of the attribute named exactly `name`
 * or appends a new attribute; returns nothing (a failure is reported). */
void dci_xml_set_attr(dci_xml_node *node, const char *name, const char *value);
/* dci_xml_sort_attrs sorts an element's attributes: "xmlns" names first, then by byte order. */
void dci_xml_sort_attrs(dci_xml_node *node);
/* dci_xml_attr_compare is the qsort order of dci_xml_sort_attrs over two dci_xml_attr. */
int dci_xml_attr_compare(const void *a, const void *b);
/* dci_xml_attr_equals returns 1 when the attribute exists with exactly `value`, else 0. */
int dci_xml_attr_equals(const dci_xml_node *node, const char *name, const char *value);
/* dci_xml_attr_equals_inherited returns 1 when the node or an ancestor passes dci_xml_attr_equals, else 0. */
int dci_xml_attr_equals_inherited(const dci_xml_node *node, const char *name, const char *value);

/* dci_xml_walk_next returns the next node in document order inside `top`, or NULL at the end. */
dci_xml_node *dci_xml_walk_next(dci_xml_node *node, dci_xml_node *top, int descend);
/* dci_xml_walk_prev returns the previous node in document order inside `top`, or NULL at the start. */
dci_xml_node *dci_xml_walk_prev(dci_xml_node *node, dci_xml_node *top, int descend);
/* dci_xml_find_element returns the first element after `node` that matches name
 * (or local name, any case), attribute and value, or NULL when none does. */
dci_xml_node *dci_xml_find_element(dci_xml_node *node, dci_xml_node *top, const char *name, const char *attr,
                                   const char *value, int descend);

/* dci_xml_get_text returns a new text joining the leading opaque and text
 * children, or NULL for a NULL node or a node without children. */
ZOVADU_NODISCARD char *dci_xml_get_text(const dci_xml_node *node);
/* dci_xml_get_text_buf returns `buffer` holding the same text, cut to fit `size`. */
char *dci_xml_get_text_buf(const dci_xml_node *node, char *buffer, int size);

/* dci_xml_integer_cb returns DCI_XML_INTEGER for any element (a reader type callback). */
int dci_xml_integer_cb(dci_xml_node *parent);
/* dci_xml_opaque_cb returns DCI_XML_OPAQUE for any element. */
int dci_xml_opaque_cb(dci_xml_node *parent);
/* dci_xml_real_cb returns DCI_XML_REAL for any element. */
int dci_xml_real_cb(dci_xml_node *parent);
/* dci_xml_opaque_type returns DCI_XML_OPAQUE for any element; the library's document readers use it. */
int dci_xml_opaque_type(dci_xml_node *parent);

/* dci_xml_error reports a formatted message to the error callback, or as
 * "mxml: %s\n" on standard error without one; returns nothing. */
void dci_xml_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
/* dci_xml_set_error_callback installs the error callback (NULL removes it); returns nothing. */
void dci_xml_set_error_callback(dci_xml_error_cb callback);
/* dci_xml_vformat returns a new heap text of the formatted message, or NULL when memory runs out. */
ZOVADU_NODISCARD char *dci_xml_vformat(const char *format, va_list args);
/* dci_xml_set_custom_handlers installs the custom-value load and save handlers; returns nothing. */
void dci_xml_set_custom_handlers(dci_xml_custom_load_cb load, dci_xml_custom_save_cb save);

/* dci_xml_entity_add_callback returns 0 after appending the callback, or -1
 * when the list is full (reported). */
ZOVADU_NODISCARD int dci_xml_entity_add_callback(dci_xml_entity_cb callback);
/* dci_xml_entity_remove_callback removes the first entry equal to the callback; returns nothing. */
void dci_xml_entity_remove_callback(dci_xml_entity_cb callback);
/* dci_xml_entity_lookup returns the first non-negative code point the callbacks give, or -1. */
int dci_xml_entity_lookup(const char *name);
/* dci_xml_entity_table_lookup returns the code point of a character entity name, or -1. */
int dci_xml_entity_table_lookup(const char *name);
/* dci_xml_entity_name returns the entity name of one of & < > " ', or NULL for any other character. */
const char *dci_xml_entity_name(int ch);

#ifdef __cplusplus
}
#endif

#endif
