// zovadu: pieces shared by the ETM and KDM sources (internal, C++ only).
#pragma once

#include <zovadu/dbetm.h>
#include <zovadu/dci_xml_node.h>
#include <zovadu/dci_xml_write.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace zovadu {

// True when `index` names one of the record's key entries.
inline bool validIndex(const dbetm *etm, int index)
{
    return etm != nullptr && index >= 0 && index < etm->key_count;
}

// The text escaped for XML (no text as empty); throws std::bad_alloc when
// memory runs out.
inline std::string escaped(const char *text)
{
    const char *out = dci_xml_escape(text != nullptr ? text : "");
    if (out == nullptr)
        throw std::bad_alloc();
    return out;
}

// Zeroes and releases a heap block (NULL is ignored).
void wipeFree(void *block, size_t size);

// The ETM copy rule: at most size characters, the buffer's last byte NUL;
// the length in the buffer, or -1 for no text or a size below 1.
int copyBounded(const char *text, char *buffer, int size);

// True when an encrypted-key entry names no recipient other than the
// certificate (always for no certificate).
bool entryIsFor(const dbetm_key &entry, const dbcert *cert);
// Why entry #index (entryIsFor) is not for the certificate: which of its
// names or its serial is not the certificate's, and why where the texts
// tell; "" when it is for it. Throws std::bad_alloc.
std::string whyNotFor(const dbetm_key &entry, int index, const dbcert *cert);

// The most of a serial's text a message shows (a 64-bit serial has 20
// digits).
constexpr size_t kShownSerialMax = 64;
// A name text of a document quoted as messages show it: its backslashes
// and quotes as they stand, so that its escapes read as in the document.
std::string quotedText(std::string_view text);
// A serial a document gives, as messages show it: its text when it has one,
// else its value, "none" for no serial.
std::string serialShown(uint64_t serial, const char *text);

// How the decryption of one key entry ended.
enum class Decryption { Done, NotFor, NoFunction, NoCipher, ShortCipher, Refused };
// Decrypts key entry #index (a valid index) as dbetm_decrypt_key does.
Decryption decryptEntry(dbetm *etm, int index, dbetm_key_cipher_fn fn, void *value);
// Why key entry #index, which the document lacks, gave no plain bytes.
// Throws std::bad_alloc.
std::string whyNoEntry(const dbetm *etm, int index);
// Why key entry #index gave no plain bytes, ending as `outcome` tells
// (NotFor: not for `cert`). Throws std::bad_alloc.
std::string whyUndecrypted(const dbetm *etm, int index, Decryption outcome, const dbcert *cert);

// Sets the record's error text for a decryption that gave no key, with the
// reason why() gives; without memory for it, the error says only that.
template <typename Why>
void setNoKeyDecrypted(dbetm *etm, Why why)
{
    try {
        const std::string reason = why();
        dbetm_set_error(etm, "no key decrypted: %s", reason.c_str());
    } catch (const std::bad_alloc &) {
        dbetm_set_error(etm, "no key decrypted");
    }
}

// Grows an array of `size`-byte items geometrically so that it holds one
// more than `count`; false (array unchanged) when memory runs out.
bool growArray(void **items, int32_t count, int32_t *capacity, size_t size);

// Owns text the XML reader allocated with malloc.
struct TextDeleter {
    void operator()(char *text) const { std::free(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

// True for an element whose name or local name is `name`, case ignored.
bool nameMatches(const dci_xml_node *node, const char *name);

// True for the document element of a tree the reader gave (under no other
// element but the XML declaration's); false for NULL.
bool isDocumentElement(const dci_xml_node *node);

// The first element of that name below `parent`, depth first; NULL for no
// parent or none found.
dci_xml_node *firstBelow(dci_xml_node *parent, const char *name);

// The only child element of that name, or NULL when there is none or more
// than one (or no parent).
dci_xml_node *onlyChild(dci_xml_node *parent, const char *name);

// " on line N" for an element read from a document; empty for one made
// otherwise.
std::string lineOf(const dci_xml_node *element);

// The element's name as written, shown as messages show document texts;
// "?" for none.
std::string nameOf(const dci_xml_node *element);

// Reader refusals; each sets the error text and returns -1. A required
// element not found below `within`: "<name> xml tag expected in <within> on
// line N".
int missing(dbetm *etm, const char *name, const dci_xml_node *within);
// An element whose text is not what it must be: "Invalid <name> xml tag on
// line N: "text"", the text quoted as messages quote document texts.
int invalid(dbetm *etm, const dci_xml_node *element, const char *text);
// An element given a second time where a document holds it once: "<name>
// xml tag repeated on line N", the line of the second.
int repeated(dbetm *etm, const char *name, const dci_xml_node *second);

// Takes over a heap text and removes the blanks around it, in place; NULL
// (the text released) for a blank text, and for NULL.
char *trimmedText(char *text);

// The instant of a certificate's validity text; false when it has none.
bool certTime(const char *text, int64_t &out);

// Checks a text a writer puts into a document: UTF-8 made only of characters
// XML 1.0 allows (none for no text). Otherwise sets the error "invalid UTF-8
// in the <field>" or "invalid character U+XXXX in the <field>" and returns
// false.
bool writableText(dbetm *etm, const char *text, const char *field);

// Checks a name text a writer puts into a document like writableText and
// that the readers take the name it stands for: 1 to 256 characters of the
// name (zovadu::nameCharacters), not of the text. A text that is the whole
// RFC 2253 text of `name` (a certificate's name, or NULL), as the writers
// write it, stands for that name; another for the name it reads as.
// Otherwise sets the error "empty <field>" or "<field> longer than 256
// characters" and returns false.
bool writableName(dbetm *etm, const char *text, const X509_NAME *name, const char *field);

// What follows a comment's text in the document: a blank and "-->", or
// "-->" right after the text.
enum class CommentEnd { AfterBlank, RightAfterText };

// Checks a comment's text like writableText and that it holds no "--" (nor
// ends with '-' when "-->" follows it directly); otherwise sets the error
// "<field> text holds --" (or "... ends with -") and returns false.
bool writableComment(dbetm *etm, const char *text, const char *field, CommentEnd end);

// Load a document into the record as dbetm_load_string and dbetm_load_file
// do, and hand back the tree read (the caller deletes it), for a reader that
// goes on reading it; NULL after a failure, with the record's error text
// set (for a document that does not read, the reader's message and line).
dci_xml_node *loadEtmString(dbetm *etm, const char *text);
dci_xml_node *loadEtmFile(dbetm *etm, FILE *file);

// The AuthenticatedPublic element of a tree the loaders gave.
dci_xml_node *authenticatedPublicOf(dci_xml_node *tree);

} // namespace zovadu
