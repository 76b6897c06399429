/* zovadu: W3C XML Signature blocks (RSA-SHA1, RSA-SHA256 over Canonical XML
 * 1.0), the digests a document reader compares, and signature verification. */
#ifndef ZOVADU_DCI_XMLSIG_H
#define ZOVADU_DCI_XMLSIG_H

#include <zovadu/dbcert.h>
#include <zovadu/dci_xml_node.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/zovadu_api.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Signature and digest methods. */
#define DCI_XMLSIG_RSA_SHA1 0
#define DCI_XMLSIG_RSA_SHA256 1
#define DCI_XMLSIG_SHA1 0
#define DCI_XMLSIG_SHA256 1

#define DCI_XMLSIG_SHA1_BYTES 20
#define DCI_XMLSIG_SHA256_BYTES 32
/* A signature of the RSA-2048 keys of this domain. */
#define DCI_XMLSIG_SIGNATURE_BYTES 256
/* The largest signed document text (bytes) that is signed, verified or read
 * as an ETM or KDM (see DCI_XML_MAX_SIGNED_DOCUMENT). */
#define DCI_XMLSIG_MAX_DOCUMENT DCI_XML_MAX_SIGNED_DOCUMENT
/* Buffer of dci_xmlsig_digestinfo. */
#define DCI_XMLSIG_DIGESTINFO_BUFFER 256
/* Line layout of the base64 certificate in KeyInfo: the opening line, then full lines. */
#define DCI_XMLSIG_CERT_FIRST_LINE 48
#define DCI_XMLSIG_CERT_LINE 76

#define DCI_XMLSIG_NAMESPACE "http://www.w3.org/2000/09/xmldsig#"
#define DCI_XMLSIG_C14N "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"
#define DCI_XMLSIG_C14N_COMMENTS "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments"
#define DCI_XMLSIG_RSA_SHA1_URI "http://www.w3.org/2000/09/xmldsig#rsa-sha1"
#define DCI_XMLSIG_RSA_SHA256_URI "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"
#define DCI_XMLSIG_SHA1_URI "http://www.w3.org/2000/09/xmldsig#sha1"
#define DCI_XMLSIG_SHA256_URI "http://www.w3.org/2001/04/xmlenc#sha256"
#define DCI_XMLSIG_ENVELOPED_URI "http://www.w3.org/2000/09/xmldsig#enveloped-signature"

/* The private-key operation: signs `length` bytes of DigestInfo into `out`
 * (room for the signer's modulus, at least DBKEY_MAX_RSA_BYTES) and returns
 * the signature's length, or -1. */
typedef int (*dci_xmlsig_sign_cb)(void *context, const unsigned char *in, int length, unsigned char *out);

/* Document texts (dci_xmlsig_sign_enveloped, dci_xmlsig_sign_refs,
 * dci_xmlsig_digest_text, dci_xmlsig_verify) are UTF-8, an EF BB BF mark
 * allowed, and end at their zero byte. A text that starts with the UTF-16
 * byte-order mark FF FE or FE FF is refused (NULL or -1): only a zero code
 * unit would end it. A UTF-16 document is converted to UTF-8 first.
 *
 * The indent (NULL for none) starts every line of a Signature text but the
 * continuation lines of a certificate's base64 text. The signers and
 * dci_xmlsig_write refuse (NULL) an indent that starts with the UTF-16
 * byte-order mark FF FE or FE FF: the SignedInfo text, which starts with the
 * indent, is read back to be digested. */

/* dci_xmlsig_sign_enveloped returns a new Signature text with one Reference to
 * the whole document (URI ""), or NULL on any failure, among them a document
 * that with the Signature placed in it would be longer than
 * DCI_XMLSIG_MAX_DOCUMENT (the sign function is then not called).
 * The Reference's digest covers every character of the document as given,
 * only the Signature element left out. So the caller inserts the Signature
 * element alone, the characters from "<ds:Signature" through
 * "</ds:Signature>" (the returned text without the indent that starts it and
 * the line feed that ends it), as a child of the document element, say right
 * before its end tag, and changes nothing else. Pasted whole, the text adds
 * the indent and the line feed to the document's content, and no verifier
 * accepts the result. */
ZOVADU_NODISCARD char *dci_xmlsig_sign_enveloped(const char *document, const dbcert *signer, const dbcert_list *chain,
                                                 dci_xmlsig_sign_cb sign, void *context, int with_comments,
                                                 const char *indent, int signature_method, int digest_method);
/* dci_xmlsig_sign_refs returns a new Signature text with one Reference per
 * child of the document element that carries an Id (the name in any letter
 * case), or NULL on any failure, among them an Id that another element of the
 * document carries too, and texts that with the Signature and the end tag of
 * the document element would be longer than DCI_XMLSIG_MAX_DOCUMENT (the sign
 * function is then not called).
 * With a header, the header leaves its document element open and the
 * document text, read inside it, closes every element it opens and leaves
 * that one open; without one, the document text may leave only its document
 * element open. */
ZOVADU_NODISCARD char *dci_xmlsig_sign_refs(const char *header, const char *document, const dbcert *signer,
                                            const dbcert_list *chain, dci_xmlsig_sign_cb sign, void *context,
                                            int with_comments, const char *indent, int signature_method,
                                            int digest_method);
/* dci_xmlsig_write returns a new Signature text for a read document (enveloped
 * or by reference), or NULL on any failure; an enveloped one is placed as
 * dci_xmlsig_sign_enveloped's is. */
ZOVADU_NODISCARD char *dci_xmlsig_write(const dbcert *signer, dci_xml_node *tree, const dbcert_list *chain,
                                        dci_xmlsig_sign_cb sign, void *context, int enveloped, int with_comments,
                                        const char *indent, int signature_method, int digest_method);
/* dci_xmlsig_keyinfo returns a new KeyInfo text for the signer and its issuers
 * found in the chain, or NULL when a certificate cannot be encoded or the
 * signer and its issuers are more than 16 certificates (DBCERT_CHAIN_DEPTH_MAX). */
ZOVADU_NODISCARD char *dci_xmlsig_keyinfo(const dbcert *signer, const dbcert_list *chain, const char *indent);

/* dci_xmlsig_digest returns the new base64 digest (0 SHA-1, 1 SHA-256) of the
 * element's canonical form, or NULL; the raw digest and its length go to
 * `digest` and `length` when given (room for 32 bytes). */
ZOVADU_NODISCARD char *dci_xmlsig_digest(dci_xml_node *element, unsigned char *digest, int *length, int with_comments,
                                         int algorithm);
/* dci_xmlsig_digest_enveloped returns what dci_xmlsig_digest returns, over the
 * canonical form without the element's enveloped Signature. */
ZOVADU_NODISCARD char *dci_xmlsig_digest_enveloped(dci_xml_node *element, unsigned char *digest, int *length,
                                                   int with_comments, int algorithm);
/* dci_xmlsig_digest_text returns the new base64 digest of the first node that
 * the document text gives, or NULL. With a header, the header leaves its
 * document element open and the document text, read inside it, closes every
 * element it opens and leaves that one open. */
ZOVADU_NODISCARD char *dci_xmlsig_digest_text(const char *header, const char *document, int with_comments,
                                              int algorithm);
/* dci_xmlsig_sha1 returns the new base64 SHA-1 of the element's canonical
 * form (the enveloped Signature left out when asked), or NULL. */
ZOVADU_NODISCARD char *dci_xmlsig_sha1(unsigned char *digest, dci_xml_node *element, int *length, int with_comments,
                                       int exclude_signature);
/* dci_xmlsig_sha256 returns the new base64 SHA-256 of the element's canonical form, or NULL. */
ZOVADU_NODISCARD char *dci_xmlsig_sha256(unsigned char *digest, dci_xml_node *element, int *length, int with_comments,
                                         int exclude_signature);

/* dci_xmlsig_digestinfo returns the length of the PKCS#1 DigestInfo written
 * into the zeroed 256-byte buffer (digest length + 15 for SHA-1, + 19 for
 * SHA-256), or -1 for another algorithm or a digest that does not fit. */
int dci_xmlsig_digestinfo(unsigned char *buffer, const unsigned char *digest, int length, int algorithm);
/* dci_xmlsig_digest_length returns 20 for SHA-1 (0) and 32 for any other value. */
int dci_xmlsig_digest_length(int algorithm);
/* dci_xmlsig_digestinfo_length returns 35 for SHA-1 (0), 51 for SHA-256 (1) and 32 for any other value. */
int dci_xmlsig_digestinfo_length(int algorithm);

/* dci_xmlsig_verify returns 0 when the first XML-Signature Signature element
 * among the children of the document element verifies with the signer's
 * certificate: every Reference (the whole document, enveloped, or a
 * child of the document element by its Id attribute, the name in any letter
 * case as the signer writes it, the value unique in the document) has its
 * digest, and SignatureValue is the signer's RSA signature over SignedInfo.
 * Digests made over the older canonical form of the same nodes are accepted
 * too; that form differs from Canonical XML only in its escaping and attribute
 * order. Digest and signature values must be well-formed base64. Returns -1 for
 * anything else, including documents that are not strictly well formed or
 * longer than DCI_XMLSIG_MAX_DOCUMENT. Whether the signer is trusted is the
 * caller's question. */
ZOVADU_NODISCARD int dci_xmlsig_verify(const char *document, const dbcert *signer);

#ifdef __cplusplus
}
#endif

#endif
