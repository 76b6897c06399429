/* zovadu: XML reader - text, FILE and descriptor sources into the node tree. */
#ifndef ZOVADU_DCI_XML_READ_H
#define ZOVADU_DCI_XML_READ_H

#include <stdio.h>

#include <zovadu/dci_xml_node.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Encoding states of the character sources. A load starts in
 * DCI_XML_ENCODING_START, where a byte-order mark (EF BB BF, FF FE or FE FF)
 * is taken; the first character moves it to one of the three encodings. A
 * source that meets bytes it cannot decode sets DCI_XML_ENCODING_INVALID and
 * returns -1; the load then fails. */
#define DCI_XML_ENCODING_UTF8 0
#define DCI_XML_ENCODING_UTF16BE 1
#define DCI_XML_ENCODING_UTF16LE 2
#define DCI_XML_ENCODING_START 3
#define DCI_XML_ENCODING_INVALID 4

/* Limits of one load. */
#define DCI_XML_MAX_DOCUMENT (64 * 1024 * 1024) /* characters read */
#define DCI_XML_MAX_DEPTH 256                   /* open elements */
#define DCI_XML_MAX_ATTRS 256                   /* attributes of one element */
#define DCI_XML_MAX_ENTITY_NAME 63
#define DCI_XML_BUFFER_START 64
#define DCI_XML_FD_BLOCK 8192
/* The largest signed document (ETM, KDM): 8 MiB. A KDM takes about 800 bytes
 * per content key (7 KB with one key, 3.1 MB with 4,000 keys), so about
 * 10,000 keys fit; the tree of a document of this size made only of empty
 * elements takes about 300 MB, where DCI_XML_MAX_DOCUMENT would allow 2.5 GB. */
#define DCI_XML_MAX_SIGNED_DOCUMENT (8 * 1024 * 1024)

/* Load options (dci_xml_load_*_opts). Strict reading is for signed
 * documents: it takes only documents that are well-formed XML 1.0 with
 * namespaces (characters, names, references, the XML declaration at the very
 * start, declared prefixes), reads only the predefined entities, and refuses
 * what the reader cannot decode (an encoding other than UTF-8 and UTF-16).
 * Beyond that, an end tag must repeat the start tag's name exactly, a
 * document may hold no DOCTYPE or other declaration, no attribute may repeat
 * (names compared ignoring case, so Id and ID clash), nothing but white
 * space, comments and processing instructions may stand outside the document
 * element (comments and processing instructions there only after an XML
 * declaration), the text must hold a document element and close every
 * element it opens (read under a top node: every element it opens below it;
 * its prefixes may be declared on the top node and its ancestors), and any
 * problem, an early end of the text included, makes the load fail instead of
 * returning a partial tree. Its messages name the line of the problem. */
#define DCI_XML_LOAD_STRICT 1
/* With DCI_XML_LOAD_STRICT: the text is the head of a document that another
 * text continues, so its document element may still be open at its end (no
 * element inside it may); it may not end inside markup. */
#define DCI_XML_LOAD_OPEN_END 2
/* The load reads at most DCI_XML_MAX_SIGNED_DOCUMENT characters instead of
 * DCI_XML_MAX_DOCUMENT; a longer text makes it fail. */
#define DCI_XML_LOAD_SIGNED_LIMIT 4

/* Returns the next code point, or -1 at the end of input or on bytes that
 * cannot be decoded (the encoding state then reads DCI_XML_ENCODING_INVALID). */
typedef int (*dci_xml_getc_cb)(void *source, int *encoding);

/* The state of the descriptor source. */
typedef struct dci_xml_fd_source {
    int fd;
    unsigned char *current;
    unsigned char *end;
    unsigned char buffer[DCI_XML_FD_BLOCK];
} dci_xml_fd_source;

/* dci_xml_load_string returns the first node read from a zero-terminated
 * text (under `top` when given), or NULL on failure. A text ends at its first
 * zero byte, except a text that starts with the byte-order mark FF FE or
 * FE FF: that is UTF-16, whose characters hold zero bytes, and it must end
 * with a zero code unit (two zero bytes at an even offset from the start).
 * One zero byte does not end it: the reader would run past the end of the
 * text. A UTF-16 document of unknown size is read with dci_xml_load_file or
 * dci_xml_load_fd. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_string(dci_xml_node *top, const char *text, dci_xml_type_cb cb);
/* dci_xml_load_file returns the first node read from a regular file from its
 * current position, or NULL on failure (any other kind of file is refused). */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_file(dci_xml_node *top, FILE *fp, dci_xml_type_cb cb);
/* dci_xml_load_fd returns the first node read from a regular file's
 * descriptor in blocks of 8192 bytes, or NULL on failure. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_fd(dci_xml_node *top, int fd, dci_xml_type_cb cb);

/* dci_xml_load_string_opts returns what dci_xml_load_string returns, read with DCI_XML_LOAD_* options. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_string_opts(dci_xml_node *top, const char *text, dci_xml_type_cb cb,
                                                        int options);
/* dci_xml_load_file_opts returns what dci_xml_load_file returns, read with DCI_XML_LOAD_* options. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_file_opts(dci_xml_node *top, FILE *fp, dci_xml_type_cb cb, int options);
/* dci_xml_load_fd_opts returns what dci_xml_load_fd returns, read with DCI_XML_LOAD_* options. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_fd_opts(dci_xml_node *top, int fd, dci_xml_type_cb cb, int options);

/* dci_xml_load_data returns the first node read from any character source, or NULL on failure. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_data(void *source, dci_xml_node *top, dci_xml_type_cb cb,
                                                 dci_xml_getc_cb getc_cb);
/* dci_xml_load_data_opts returns what dci_xml_load_data returns, read with DCI_XML_LOAD_* options. */
ZOVADU_NODISCARD dci_xml_node *dci_xml_load_data_opts(void *source, dci_xml_node *top, dci_xml_type_cb cb,
                                                      dci_xml_getc_cb getc_cb, int options);

/* dci_xml_string_getc returns the next code point of a text (source: a
 * `const char **`, never read past its end: the first zero byte, or in
 * UTF-16 the first zero code unit), or -1 at its end or on an undecodable
 * sequence. */
int dci_xml_string_getc(void *source, int *encoding);
/* dci_xml_file_getc returns the next code point of a FILE *, or -1 at its end or on an undecodable sequence. */
int dci_xml_file_getc(void *source, int *encoding);
/* dci_xml_fd_getc returns the next code point of a dci_xml_fd_source *, or -1 at its end or on an
 * undecodable sequence. */
int dci_xml_fd_getc(void *source, int *encoding);

/* dci_xml_parse_entity returns the code point of the reference that follows
 * a '&' in the source, or -1 after a message when it is malformed, unknown or
 * not a Unicode scalar value. */
int dci_xml_parse_entity(void *source, dci_xml_node *parent, int *encoding, dci_xml_getc_cb getc_cb);

/* dci_xml_buf_add returns 0 after appending a code point as UTF-8 to a
 * growable buffer (doubling its size when needed, up to the document limit),
 * or -1 when it cannot grow (reported). */
ZOVADU_NODISCARD int dci_xml_buf_add(char **position, int ch, char **buffer, int *size);

#ifdef __cplusplus
}
#endif

#endif
