// ETM reader: fills the record from a DCinemaSecurityMessage document and
// keeps what the checks need (the digests computed while reading and the
// decrypted signature value), plus the quick file test.
#include <zovadu/dbetm.h>
#include "dbetm_extension_text.h"
#include "dbetm_held_once.h"
#include "dbetm_internal.h"
#include "dbetm_serial.h"

#include <zovadu/dci_base64.h>
#include "dci_base64_private.h"
#include <zovadu/dci_date.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_uuid.h>
#include "dci_xml_private.h"
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "dci_xmlsig_private.h"
#include <zovadu/cxx/message_text.h>
#include "zovadu_ossl.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace zovadu;

namespace {

const char kRootName[] = "DCinemaSecurityMessage";
constexpr int kSniffMinimum = 32;
constexpr int kDeclarationLength = 5;
// Signed documents are read strictly and no larger than DCI_XMLSIG_MAX_DOCUMENT.
// That size holds more than 10,000 encrypted keys, more than one decrypt call
// handles (DBETM_DECRYPT_KEYS_MAX): the rest stay undecrypted, and the key
// check reports them.
constexpr int kSignedLoad = DCI_XML_LOAD_STRICT | DCI_XML_LOAD_SIGNED_LIMIT;

int flavourOf(const dci_xml_node *root)
{
    const dci_xml_element &e = root->value.element;
    std::string attribute = "xmlns";
    if (e.local_name != e.name)
        attribute += ":" + std::string(e.name, static_cast<size_t>(e.local_name - e.name - 1));
    const char *uri = nullptr;
    for (int i = 0; i < e.num_attrs; ++i)
        if (std::strcmp(e.attrs[i].name, attribute.c_str()) == 0)
            uri = e.attrs[i].value;
    if (uri == nullptr)
        return DBETM_FLAVOUR_NONE;
    if (std::strstr(uri, DCI_HOST_SMPTE) != nullptr)
        return DBETM_FLAVOUR_SMPTE;
    if (std::strstr(uri, DCI_HOST_INTEROP) != nullptr)
        return DBETM_FLAVOUR_INTEROP;
    return std::strstr(uri, DCI_HOST_VENDOR) != nullptr ? DBETM_FLAVOUR_VENDOR : DBETM_FLAVOUR_NONE;
}

// The algorithm named by an Algorithm attribute: 0 SHA-1, 1 SHA-256, -1 other.
int algorithmOf(const dci_xml_node *element)
{
    const char *uri = element != nullptr ? dci_xml_get_attr(element, "Algorithm") : nullptr;
    if (uri == nullptr)
        return -1;
    if (std::strstr(uri, "sha1") != nullptr)
        return DCI_XMLSIG_SHA1;
    return std::strstr(uri, "sha256") != nullptr ? DCI_XMLSIG_SHA256 : -1;
}

// The SHA-1 of a certificate's public key, which tells keys apart.
using KeyId = std::array<unsigned char, DBCERT_KEY_ID_LEN>;

KeyId keyIdOf(const dbcert *node)
{
    KeyId id;
    std::memcpy(id.data(), node->key_id, id.size());
    return id;
}

int fail(dbetm *etm, const char *message)
{
    dbetm_set_error(etm, "%s", message);
    return -1;
}

int tooLarge(dbetm *etm)
{
    dbetm_set_error(etm, "Document larger than %d bytes", DCI_XMLSIG_MAX_DOCUMENT);
    return -1;
}

// Stores the text of an extension element (none: the stored text stays);
// false when its top elements would carry more declarations than a text
// may.
bool storeExtensionText(dbetm *etm, dci_xml_node *element, char *&stored)
{
    if (element == nullptr)
        return true;
    std::free(stored);
    if (extensionText(element, stored))
        return true;
    dbetm_set_error(etm, "<%s> xml tag%s: namespace declarations of its elements larger than %zu bytes",
                    nameOf(element).c_str(), lineOf(element).c_str(), kCarriedDeclarationsMax);
    return false;
}

int readPublic(dbetm *etm, dci_xml_node *root)
{
    dci_xml_node *part = requiredChild(etm, root, "AuthenticatedPublic");
    if (part == nullptr)
        return -1;
    const char *id = dci_xml_get_attr(part, "Id");
    if (id == nullptr)
        return missing(etm, "Id", part);
    replaceText(etm->public_id, id);

    dci_xml_node *messageId = requiredChild(etm, part, "MessageId");
    if (messageId == nullptr)
        return -1;
    char buffer[DBETM_NUMBER_BUFFER];
    const char *urn = dci_xml_get_text_buf(messageId, buffer, sizeof buffer);
    unsigned char uuid[DCI_UUID_BYTES];
    if (urn == nullptr || dci_uuid_from_urn(uuid, urn) != DCI_UUID_BYTES) {
        // The whole text is quoted, not the buffer's cut of it, which may
        // end inside a character.
        Text whole(dci_xml_get_text(messageId));
        std::printf("failed to convert uuid %s\n", shownText(whole.get()).c_str());
        return invalid(etm, messageId, whole.get());
    }
    dbasset_set_uuid(&etm->head, uuid);

    dci_xml_node *type = requiredChild(etm, part, "MessageType");
    if (type == nullptr)
        return -1;
    std::free(etm->message_type);
    etm->message_type = dci_xml_get_text(type);

    dci_xml_node *signer = requiredChild(etm, part, "Signer");
    if (signer == nullptr)
        return -1;
    dci_xml_node *issuer = requiredChild(etm, signer, "X509IssuerName");
    if (issuer == nullptr)
        return -1;
    std::free(etm->signer_issuer);
    etm->signer_issuer = dci_xml_get_text(issuer);
    dci_xml_node *serial = requiredChild(etm, signer, "X509SerialNumber");
    if (serial == nullptr)
        return -1;
    // The value comes from the whole text: a number written with leading
    // zeros may be longer than the buffer numbers are cut to.
    std::free(etm->signer_serial_text);
    etm->signer_serial_text = serialTextOf(serial);
    etm->signer_serial = decimalSerial(etm->signer_serial_text);

    dci_xml_node *date = requiredChild(etm, part, "IssueDate");
    if (date == nullptr)
        return -1;
    std::free(etm->issue_date);
    etm->issue_date = dci_xml_get_text(date);
    etm->issue_time = etm->issue_date != nullptr ? dci_date_to_time64(etm->issue_date) : -1;

    dci_xml_node *required;
    dci_xml_node *noncritical;
    dci_xml_node *annotation;
    if (!onlyOne(etm, part, "RequiredExtensions", Within::Children, Presence::Optional, required)
        || !onlyOne(etm, part, "NonCriticalExtensions", Within::Children, Presence::Optional, noncritical)
        || !onlyOne(etm, part, "AnnotationText", Within::Children, Presence::Optional, annotation))
        return -1;
    if (!storeExtensionText(etm, required, etm->required_extensions)
        || !storeExtensionText(etm, noncritical, etm->noncritical_extensions))
        return -1;
    if (annotation != nullptr) {
        std::free(etm->annotation);
        etm->annotation = dci_xml_get_text(annotation);
    }
    return 0;
}

// Appends an entry for one EncryptedKey; a CipherValue that is not base64
// gives an entry without cipher bytes, which the checks report.
int readEncryptedKey(dbetm *etm, dci_xml_node *key)
{
    // The method is not read (the key cipher function knows its own), but
    // like every element an entry holds once it may not be given twice.
    dci_xml_node *method;
    dci_xml_node *name;
    if (!onlyOne(etm, key, "EncryptionMethod", Within::Children, Presence::Optional, method)
        || !onlyOne(etm, key, "CarriedKeyName", Within::Descendants, Presence::Optional, name))
        return -1;
    // The recipient as the first issuer name and serial of the entry's
    // KeyInfo give it (another X509Data may name another certificate); in an
    // X509IssuerSerial, as in every one, each is given once. Names elsewhere
    // in the entry (where other namespaces' elements may stand) name no
    // recipient.
    dci_xml_node *keyInfo;
    if (!onlyOne(etm, key, "KeyInfo", Within::Children, Presence::Optional, keyInfo))
        return -1;
    dci_xml_node *issuer = firstBelow(keyInfo, "X509IssuerName");
    dci_xml_node *serial = firstBelow(keyInfo, "X509SerialNumber");
    dci_xml_node *pair = firstBelow(keyInfo, "X509IssuerSerial");
    if (pair != nullptr && !issuerSerialOf(etm, pair, issuer, serial))
        return -1;
    dci_xml_node *data = requiredBelow(etm, key, "CipherData");
    if (data == nullptr)
        return -1;
    dci_xml_node *value = requiredBelow(etm, data, "CipherValue");
    if (value == nullptr)
        return -1;
    Text text(dci_xml_get_text(value));
    if (!text)
        return invalid(etm, value, "");
    const int capacity = static_cast<int>(std::strlen(text.get())) + 1;
    auto *bytes = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(capacity)));
    if (bytes == nullptr)
        return fail(etm, "System error");
    int count = 0;
    if (dci_base64_decode(bytes, &count, text.get(), capacity) != 0)
        count = 0;
    int index;
    if (count > 0) {
        index = dbetm_add_cipher_key(etm, bytes, count);
    } else {
        index = -1;
        if (growArray(reinterpret_cast<void **>(&etm->keys), etm->key_count, &etm->key_capacity, sizeof(dbetm_key))) {
            index = etm->key_count++;
            std::memset(&etm->keys[index], 0, sizeof(dbetm_key));
            etm->keys[index].recipient_serial = DBCERT_SERIAL_UNKNOWN;
        }
    }
    std::free(bytes);
    if (index < 0)
        return fail(etm, "Memory error");
    dbetm_key &entry = etm->keys[index];
    if (issuer != nullptr)
        entry.recipient_issuer = dci_xml_get_text(issuer);
    if (serial != nullptr) {
        entry.recipient_serial_text = serialTextOf(serial);
        entry.recipient_serial = decimalSerial(entry.recipient_serial_text);
    }
    if (name != nullptr)
        entry.carried_key_name = dci_xml_get_text(name);
    return 0;
}

int readPrivate(dbetm *etm, dci_xml_node *root)
{
    dci_xml_node *part = requiredChild(etm, root, "AuthenticatedPrivate");
    if (part == nullptr)
        return -1;
    const char *id = dci_xml_get_attr(part, "Id");
    if (id == nullptr) {
        dbetm_set_error(etm, "<AuthenticatedPrivate> xml attribute 'Id' expected%s", lineOf(part).c_str());
        return -1;
    }
    replaceText(etm->private_id, id);
    for (dci_xml_node *child = part->child; child != nullptr; child = child->next)
        if (nameMatches(child, "EncryptedKey") && readEncryptedKey(etm, child) != 0)
            return -1;
    return 0;
}

bool storeDigests(dci_xml_node *element, int algorithm, char **plain, char **comments)
{
    std::free(*plain);
    std::free(*comments);
    *plain = dci_xmlsig_digest(element, nullptr, nullptr, 0, algorithm);
    *comments = dci_xmlsig_digest(element, nullptr, nullptr, 1, algorithm);
    return *plain != nullptr && *comments != nullptr;
}

// Digests SignedInfo both ways and builds the two DigestInfo blocks.
int readSignedInfo(dbetm *etm, dci_xml_node *info)
{
    for (int comments = 0; comments < 2; ++comments) {
        unsigned char digest[DCI_XMLSIG_SHA256_BYTES];
        int length = 0;
        char *&text = etm->computed_digests[DBETM_DIGEST_SIGNED_INFO + comments];
        std::free(text);
        text = dci_xmlsig_digest(info, digest, &length, comments, etm->signature_algorithm);
        if (text == nullptr)
            return fail(etm, "System error");
        dci_xmlsig_digestinfo(comments != 0 ? etm->digest_info_comments : etm->digest_info, digest, length,
                              etm->signature_algorithm);
    }
    return 0;
}

// Stores the digest value of each part named by exactly one Reference, and
// digests each such part once, after all References are counted.
int readReferences(dbetm *etm, dci_xml_node *info, dci_xml_node *root)
{
    int matches[2] = {0, 0};
    for (dci_xml_node *ref = info->child; ref != nullptr; ref = ref->next) {
        if (!nameMatches(ref, "Reference"))
            continue;
        dci_xml_node *method;
        dci_xml_node *value;
        if (!onlyOne(etm, ref, "DigestMethod", Within::Children, Presence::Optional, method)
            || !onlyOne(etm, ref, "DigestValue", Within::Children, Presence::Optional, value))
            return -1;
        const char *uri = dci_xml_get_attr(ref, "URI");
        const int algorithm = algorithmOf(method);
        if (uri == nullptr || uri[0] != '#' || algorithm < 0 || value == nullptr)
            continue;
        const int part = std::strcmp(uri + 1, etm->public_id) == 0    ? 0
                         : std::strcmp(uri + 1, etm->private_id) == 0 ? 1
                                                                      : -1;
        if (part < 0)
            continue;
        ++matches[part];
        char *&digestValue = part == 0 ? etm->public_digest_value : etm->private_digest_value;
        std::free(digestValue);
        digestValue = dci_xml_get_text(value);
        (part == 0 ? etm->public_digest_algorithm : etm->private_digest_algorithm) = algorithm;
    }
    for (int part = 0; part < 2; ++part) {
        char *&digestValue = part == 0 ? etm->public_digest_value : etm->private_digest_value;
        // A part named by two References is bound to neither.
        if (matches[part] > 1) {
            std::free(digestValue);
            digestValue = nullptr;
        }
        if (matches[part] != 1)
            continue;
        dci_xml_node *element = onlyChild(root, part == 0 ? "AuthenticatedPublic" : "AuthenticatedPrivate");
        const int algorithm = part == 0 ? etm->public_digest_algorithm : etm->private_digest_algorithm;
        const int slot = part == 0 ? DBETM_DIGEST_PUBLIC : DBETM_DIGEST_PRIVATE;
        if (!storeDigests(element, algorithm, &etm->computed_digests[slot], &etm->computed_digests[slot + 1]))
            return fail(etm, "System error");
    }
    return 0;
}

// Adds the certificates of every X509Data: one each as this library writes
// them, or a whole chain in one as other signers do. An X509IssuerSerial is
// recorded on the certificate of its X509Data that it names, or on the first
// when it names none of them. Whether a one-line text names a certificate is
// judged among all certificates of the KeyInfo, as the signer search judges
// it, so every certificate is added before any is named.
int readKeyInfo(dbetm *etm, dci_xml_node *keyInfo)
{
    dbcert_list *chain = dbetm_get_chain(etm);
    if (chain == nullptr)
        return 0;
    // Each X509Data that adds certificates, with its first and last.
    struct Added {
        dci_xml_node *data;
        dbcert *first;
        dbcert *last;
    };
    std::vector<Added> datas;
    int added = dbcert_count(chain);
    for (dci_xml_node *data = keyInfo->child; data != nullptr && added < DBCERT_LIST_MAX; data = data->next) {
        if (!nameMatches(data, "X509Data"))
            continue;
        Added certificates{data, nullptr, nullptr};
        for (dci_xml_node *value = firstBelow(data, "X509Certificate"); value != nullptr && added < DBCERT_LIST_MAX;
             value = dci_xml_find_element(value, data, "X509Certificate", nullptr, nullptr, DCI_XML_DESCEND)) {
            Text text(dci_xml_get_text(value));
            dbcert *node = text ? dbcert_add_base64(chain, text.get()) : nullptr;
            if (node == nullptr)
                continue;
            ++added;
            if (certificates.first == nullptr)
                certificates.first = node;
            certificates.last = node;
        }
        if (certificates.first != nullptr)
            datas.push_back(certificates);
    }
    // The one-line texts two issuers of the chain share, found once for the
    // searches of every X509Data.
    const SharedOneLineTexts shared(chain);
    for (const Added &certificates : datas) {
        dci_xml_node *pair = firstBelow(certificates.data, "X509IssuerSerial");
        if (pair == nullptr)
            continue;
        dci_xml_node *issuerElement;
        dci_xml_node *serialElement;
        if (!issuerSerialOf(etm, pair, issuerElement, serialElement))
            return -1;
        Text issuer(dci_xml_get_text(issuerElement));
        Text serial(dci_xml_get_text(serialElement));
        Text serialText(serialTextOf(serialElement));
        // Among this X509Data's certificates.
        IssuerSearch search(chain, issuer.get(), &shared);
        dbcert *named = findNamed(search, decimalSerial(serialText.get()), serialText.get(),
                                  dbcert_prev(chain, certificates.first), dbcert_next(chain, certificates.last));
        dbcert *node = named != nullptr ? named : certificates.first;
        dbcert_set_keyinfo_issuer(node, issuer.get());
        dbcert_set_keyinfo_serial(node, serial.get());
    }
    return 0;
}

// The signer: a chain certificate named by the Signer's issuer and serial
// whose key recovers the signature value. A value that is not strict base64
// (text after its padding, say) recovers nothing. KeyInfo is not signed, so
// anyone may add candidates: one whose key is beyond any digital-cinema
// certificate's is passed over before any RSA work, and each key is tried
// once, so that the search costs at most one bounded operation per distinct
// key of the chain list.
void findSigner(dbetm *etm)
{
    unsigned char signature[DBETM_SIGNATURE_MAX];
    int length = 0;
    if (etm->chain == nullptr || etm->signer_issuer == nullptr || !dci_base64_detail::isWellFormed(etm->signature_value)
        || dci_base64_decode(signature, &length, etm->signature_value, sizeof signature) != 0 || length <= 0)
        return;
    unsigned char recovered[DBCERT_MAX_RSA_BYTES];
    std::set<KeyId> tried;
    IssuerSearch search(etm->chain, etm->signer_issuer);
    for (dbcert *node = findNamed(search, etm->signer_serial, etm->signer_serial_text, nullptr); node != nullptr;
         node = findNamed(search, etm->signer_serial, etm->signer_serial_text, node)) {
        if (dbcert_rsa_key_in_bounds(node) == 0 || !tried.insert(keyIdOf(node)).second)
            continue;
        const int n = dbcert_public_decrypt(node, length, signature, recovered);
        if (n >= 1 && n <= DBETM_SIGNATURE_MAX) {
            std::memcpy(etm->decrypted_signature, recovered, static_cast<size_t>(n));
            etm->decrypted_signature_length = n;
            etm->signer = node;
            return;
        }
    }
}

int parseTree(dbetm *etm, dci_xml_node *tree)
{
    dci_xml_node *root = nameMatches(tree, kRootName) ? tree : firstBelow(tree, kRootName);
    if (root == nullptr || root->value.element.closed == 0 || !isDocumentElement(root))
        return fail(etm, "<DCinemaSecurityMessage> xml tag expected");
    if (!eachHeldOnce(etm, root))
        return -1;
    etm->flavour = flavourOf(root);
    if (readPublic(etm, root) != 0 || readPrivate(etm, root) != 0)
        return -1;

    dci_xml_node *signature = requiredChild(etm, root, "Signature");
    if (signature == nullptr)
        return -1;
    dci_xml_node *info = requiredChild(etm, signature, "SignedInfo");
    if (info == nullptr)
        return -1;
    // The canonical form is the library's own whatever the document names,
    // but the name may not be given twice.
    dci_xml_node *canonicalization;
    if (!onlyOne(etm, info, "CanonicalizationMethod", Within::Children, Presence::Optional, canonicalization))
        return -1;
    dci_xml_node *method = requiredChild(etm, info, "SignatureMethod");
    if (method == nullptr)
        return -1;
    etm->signature_algorithm = algorithmOf(method);
    if (etm->signature_algorithm < 0) {
        dbetm_set_error(etm, "Unsupported <SignatureMethod> Algorithm%s: \"%s\"", lineOf(method).c_str(),
                        shownText(dci_xml_get_attr(method, "Algorithm"), '"').c_str());
        return -1;
    }
    if (readSignedInfo(etm, info) != 0 || readReferences(etm, info, root) != 0)
        return -1;
    dci_xml_node *value = requiredChild(etm, signature, "SignatureValue");
    if (value == nullptr)
        return -1;
    std::free(etm->signature_value);
    etm->signature_value = dci_xml_get_text(value);
    dci_xml_node *keyInfo;
    if (!onlyOne(etm, signature, "KeyInfo", Within::Children, Presence::Optional, keyInfo)
        || (keyInfo != nullptr && readKeyInfo(etm, keyInfo) != 0))
        return -1;
    findSigner(etm);
    return 0;
}

// Fills the record from a tree the reader gave (NULL: the load failed, and
// `why` holds the reader's first message) and hands the tree back, or
// deletes it and gives NULL when the record cannot be filled.
dci_xml_node *parsedTree(dbetm *etm, dci_xml_node *tree, const dci_xml_detail::FirstError &why)
{
    if (tree == nullptr) {
        fail(etm, why.text().empty() ? "Not a well-formed XML document" : why.text().c_str());
        return nullptr;
    }
    if (dbetm_parse(etm, tree) != 0) {
        dci_xml_delete(tree);
        return nullptr;
    }
    return tree;
}

int loaded(dci_xml_node *tree)
{
    if (tree == nullptr)
        return -1;
    dci_xml_delete(tree);
    return 0;
}

size_t skipBlanks(const unsigned char *data, size_t pos, size_t size)
{
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\n' || data[pos] == '\r'))
        ++pos;
    return pos;
}

} // namespace

namespace zovadu {

dci_xml_node *loadEtmString(dbetm *etm, const char *text)
{
    if (etm == nullptr || text == nullptr)
        return nullptr;
    dbetm_clear(etm);
    if (dci_xmlsig_detail::isUtf16Text(text)) {
        fail(etm, "UTF-16 text: read the document from its file");
        return nullptr;
    }
    if (dci_xmlsig_detail::tooLong(nullptr, text)) {
        tooLarge(etm);
        return nullptr;
    }
    dci_xml_detail::FirstError why;
    return parsedTree(etm, dci_xml_load_string_opts(nullptr, text, dci_xml_opaque_type, kSignedLoad), why);
}

dci_xml_node *loadEtmFile(dbetm *etm, FILE *file)
{
    if (etm == nullptr || file == nullptr)
        return nullptr;
    dbetm_clear(etm);
    const long start = std::ftell(file);
    struct stat st;
    if (start >= 0 && ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_size - start > DCI_XMLSIG_MAX_DOCUMENT) {
        tooLarge(etm);
        return nullptr;
    }
    dci_xml_detail::FirstError why;
    dci_xml_node *tree = dci_xml_load_file_opts(nullptr, file, dci_xml_opaque_type, kSignedLoad);
    // A file that grew while it was read stops the reader at the limit.
    if (tree == nullptr && start >= 0 && std::ftell(file) - start > DCI_XMLSIG_MAX_DOCUMENT) {
        tooLarge(etm);
        return nullptr;
    }
    return parsedTree(etm, tree, why);
}

dci_xml_node *authenticatedPublicOf(dci_xml_node *tree)
{
    dci_xml_node *root = nameMatches(tree, kRootName) ? tree : firstBelow(tree, kRootName);
    return onlyChild(root, "AuthenticatedPublic");
}

} // namespace zovadu

extern "C" {

int dbetm_parse(dbetm *etm, dci_xml_node *tree)
{
    if (etm == nullptr || tree == nullptr)
        return -1;
    dbetm_set_error(etm, nullptr);
    try {
        return parseTree(etm, tree);
    } catch (const std::bad_alloc &) {
        return fail(etm, "System error");
    }
}

int dbetm_load_string(dbetm *etm, const char *text)
{
    return loaded(zovadu::loadEtmString(etm, text));
}

int dbetm_load_file(dbetm *etm, FILE *file)
{
    return loaded(zovadu::loadEtmFile(etm, file));
}

int dbetm_sniff(const char *path)
{
    if (path == nullptr)
        return 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char data[DBETM_SNIFF_BYTES];
    struct stat st;
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ssize_t n;
        while (got < static_cast<ssize_t>(sizeof data)
               && (n = ::read(fd, data + got, sizeof data - static_cast<size_t>(got))) > 0)
            got += n;
    }
    ::close(fd);
    if (got < kSniffMinimum)
        return 0;
    const size_t size = static_cast<size_t>(got);
    size_t pos = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        pos = 3;
    if (pos + 2 <= size && data[pos] == 0xFE && data[pos + 1] == 0xFF)
        pos += 2;
    if (pos + 2 <= size && data[pos] == 0xFF && data[pos + 1] == 0xFE)
        pos += 2;
    pos = skipBlanks(data, pos, size);
    if (size - pos < kDeclarationLength || std::memcmp(data + pos, "<?xml", kDeclarationLength) != 0)
        return 0;
    pos += kDeclarationLength;
    for (; pos < size; ++pos) {
        if (data[pos] != '<')
            continue;
        if (size - pos >= 4 && std::memcmp(data + pos, "<!--", 4) == 0)
            continue;
        const size_t name = skipBlanks(data, pos + 1, size);
        const size_t length = sizeof kRootName - 1;
        return size - name >= length && std::memcmp(data + name, kRootName, length) == 0 ? 1 : 0;
    }
    return 0;
}

} // extern "C"
