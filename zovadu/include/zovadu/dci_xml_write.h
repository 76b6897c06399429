/* zovadu: XML writers - plain text from the node tree, the canonical form of
 * elements for XML signatures, and escaping for text templates. */
#ifndef ZOVADU_DCI_XML_WRITE_H
#define ZOVADU_DCI_XML_WRITE_H

#include <stdio.h>

#include <zovadu/dci_xml_node.h>

#ifdef __cplusplus
extern "C" {
#endif

/* White-space callback positions of the plain writer. */
#define DCI_XML_WS_BEFORE_OPEN 0
#define DCI_XML_WS_AFTER_OPEN 1
#define DCI_XML_WS_BEFORE_CLOSE 2
#define DCI_XML_WS_AFTER_CLOSE 3

/* The plain writer wraps attribute lists before this column. */
#define DCI_XML_WRAP_COLUMN 73
/* First rendering buffer of the string forms. */
#define DCI_XML_RENDER_BUFFER 8192
/* Block of the descriptor sink and the fill mark at which it is written out. */
#define DCI_XML_FD_SINK_BLOCK 8192
#define DCI_XML_FD_SINK_MARK (DCI_XML_FD_SINK_BLOCK - 4)

/* Canonical-form options (dci_xml_canonical_*_ex). DCI_XML_CANONICAL_LEGACY
 * gives the form the library wrote before it followed Canonical XML 1.0
 * exactly: & < > " ' escaped in text and attributes alike, attributes sorted
 * by whole name after the namespace declarations, a declaration left out when
 * any ancestor repeats it. A carriage return in text stays "&#xD;" as in the
 * current form. It serves only to verify signatures made that way. */
#define DCI_XML_CANONICAL_COMMENTS 1
#define DCI_XML_CANONICAL_LEGACY 2

/* Takes one character and returns 0, or -1 on failure. Values below 128 are
 * written as one byte (text bytes arrive as char values), larger ones as UTF-8. */
typedef int (*dci_xml_putc_cb)(void *state, int ch);
/* Returns a text to write at a position around an element, or NULL. */
typedef const char *(*dci_xml_ws_cb)(dci_xml_node *node, int where);

/* Bounded buffer sink: stores only what fits before `end`, but `position`
 * moves on, so that it finally tells the full length. */
typedef struct dci_xml_buf_sink {
    char *position;
    char *end;
} dci_xml_buf_sink;

/* Descriptor sink, written out in blocks. */
typedef struct dci_xml_fd_sink {
    int fd;
    unsigned char *current;
    unsigned char *end;
    unsigned char buffer[DCI_XML_FD_SINK_BLOCK];
} dci_xml_fd_sink;

/* dci_xml_buf_putc returns 0; a character is stored only when all its bytes fit. */
int dci_xml_buf_putc(void *state, int ch);
/* dci_xml_file_putc returns 0 after writing to a FILE, or -1 when writing fails. */
int dci_xml_file_putc(void *state, int ch);
/* dci_xml_fd_putc returns 0 after buffering (and writing out a full block), or -1 when write() fails. */
int dci_xml_fd_putc(void *state, int ch);

/* The plain writer escapes & < > " ' in texts and attribute values, and writes
 * a carriage return as "&#xD;" and, in attribute values, a tab and a line feed
 * as "&#x9;" and "&#xA;", so that a reader gives every value back as it stands
 * (raw, the carriage return would read as a line feed, the others as spaces). */

/* dci_xml_write_node returns the column after writing a chain of nodes in plain form, or -1 on failure. */
int dci_xml_write_node(void *state, dci_xml_node *node, dci_xml_ws_cb cb, int column, dci_xml_putc_cb putc_cb);
/* dci_xml_save_string returns a new text of the node and its later siblings, or NULL on failure. */
ZOVADU_NODISCARD char *dci_xml_save_string(dci_xml_node *node, dci_xml_ws_cb cb);
/* dci_xml_save_buf returns the length the text needs (without its NUL), or -1 on failure. */
int dci_xml_save_buf(dci_xml_node *node, char *buffer, int size, dci_xml_ws_cb cb);
/* dci_xml_save_file returns 0 after writing the chain to a FILE, or -1 on failure. */
ZOVADU_NODISCARD int dci_xml_save_file(dci_xml_node *node, FILE *fp, dci_xml_ws_cb cb);
/* dci_xml_save_fd returns 0 after writing the chain to a descriptor, or -1 on failure. */
ZOVADU_NODISCARD int dci_xml_save_fd(dci_xml_node *node, int fd, dci_xml_ws_cb cb);

/* Canonical XML 1.0 of an element (with the namespace declarations and xml:
 * attributes in scope from its ancestors) or, given the XML declaration node
 * that holds a read document, of the whole document. `comments` 1 keeps
 * comments. `signature` 1 leaves out the enveloped signature: the element
 * itself when it is a Signature in the XML-Signature namespace, otherwise the
 * first such Signature child of the document element; other Signature
 * elements stay. */

/* dci_xml_canonical_string returns a new text of the canonical form, or NULL when it is empty or fails. */
ZOVADU_NODISCARD char *dci_xml_canonical_string(dci_xml_node *node, int comments, int signature);
/* dci_xml_canonical_write returns the length of the canonical form (written as far as `size` allows,
 * with a NUL), or -1 on failure. */
int dci_xml_canonical_write(dci_xml_node *node, char *buffer, int size, int comments, int signature);
/* dci_xml_canonical_file returns 0 after writing the canonical form to a FILE, or -1 on failure. */
ZOVADU_NODISCARD int dci_xml_canonical_file(dci_xml_node *node, FILE *fp, int comments);
/* dci_xml_canonical_fd returns 0 after writing the canonical form to a descriptor, or -1 on failure. */
ZOVADU_NODISCARD int dci_xml_canonical_fd(dci_xml_node *node, int fd, int comments);
/* dci_xml_canonical_node returns 0 after writing a chain of nodes in canonical form to a sink, or -1. */
int dci_xml_canonical_node(void *state, dci_xml_node *node, dci_xml_putc_cb putc_cb, int comments, int signature);

/* dci_xml_canonical_write_ex returns what dci_xml_canonical_write returns, with DCI_XML_CANONICAL_*
 * options and the exact Signature element to leave out (NULL for none). */
int dci_xml_canonical_write_ex(dci_xml_node *node, char *buffer, int size, int options, const dci_xml_node *excluded);
/* dci_xml_canonical_string_ex returns what dci_xml_canonical_string returns, with options and exclusion as above. */
ZOVADU_NODISCARD char *dci_xml_canonical_string_ex(dci_xml_node *node, int options, const dci_xml_node *excluded);

/* dci_xml_write_name returns 0 after writing a name (a quoted one with its specials escaped), or -1. */
int dci_xml_write_name(void *state, const char *name, dci_xml_putc_cb putc_cb);
/* dci_xml_write_text returns 0 after writing a text with & < > " ' escaped and a carriage return as "&#xD;",
 * or -1. */
int dci_xml_write_text(void *state, const char *text, dci_xml_putc_cb putc_cb);
/* dci_xml_write_canonical_text returns 0 after writing a text stored by the reader in canonical form,
 * its comments kept or left out as DCI_XML_CANONICAL_* options say, or -1. */
int dci_xml_write_canonical_text(void *state, const char *text, dci_xml_putc_cb putc_cb, int comments);

/* dci_xml_escape returns the text with '&' (unless it starts one of the five
 * XML entity references or a numeric reference), '<' and '>' escaped and a
 * carriage return written as "&#xD;", for character data, in a buffer of the
 * library that the next call overwrites; NULL when memory runs out. */
const char *dci_xml_escape(const char *text);
/* dci_xml_escape_buf returns `buffer` holding as much of the escaped text as fits in n bytes plus a NUL. */
char *dci_xml_escape_buf(const char *text, char *buffer, int n);

#ifdef __cplusplus
}
#endif

#endif
