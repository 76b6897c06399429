// KDM reader: the ETM part, then the KDM's public data from its required
// extensions (SMPTE KDMRequiredExtensions or the Interop elements), and the
// quick tests whether a text or file is a KDM.
#include <zovadu/dbkdm.h>
#include "dbkdm_internal.h"
#include "dbetm_held_once.h"
#include "dbetm_internal.h"
#include "dbetm_serial.h"

#include "dbcert_name_match.h"

#include <zovadu/dci_base64.h>
#include <zovadu/dci_date.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_uuid.h>
#include <zovadu/dci_xml_read.h>
#include <zovadu/dci_xmlsig.h>
#include "zovadu_ossl.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace zovadu;

namespace {

const char kChannelFlag[] = "audio-disable-above-channel";
constexpr int kDeclarationLength = 5;
// A KDM is a signed document: read strictly and no larger than DCI_XMLSIG_MAX_DOCUMENT.
// That size holds more than 10,000 encrypted keys, more than one decrypt call
// handles (DBETM_DECRYPT_KEYS_MAX): the rest stay undecrypted, and the key
// check reports them.
constexpr int kSignedLoad = DCI_XML_LOAD_STRICT | DCI_XML_LOAD_SIGNED_LIMIT;

struct TreeDeleter {
    void operator()(dci_xml_node *node) const { dci_xml_delete(node); }
};
using Tree = std::unique_ptr<dci_xml_node, TreeDeleter>;

dci_xml_node *below(dci_xml_node *root, const char *name)
{
    if (root == nullptr)
        return nullptr;
    if (nameMatches(root, name))
        return root;
    return firstBelow(root, name);
}

int memoryError(dbkdm *kdm)
{
    dbetm_set_error(kdm, "Memory error");
    return -1;
}

// Stores the value of the name's attribute of that type, read as the
// certificate searches read names; leaves the field when there is none.
void storePart(char *&field, const char *text, int nid)
{
    std::string part;
    if (NameText(text).part(nid, part))
        replaceText(field, part.c_str());
}

// Reads the UUID an element holds.
int readUuid(dbkdm *kdm, dci_xml_node *element, unsigned char out[DBKDM_KEY_BYTES])
{
    char buffer[DBETM_NUMBER_BUFFER];
    const char *text = dci_xml_get_text_buf(element, buffer, sizeof buffer);
    if (text == nullptr || dci_uuid_from_urn(out, text) != DBKDM_KEY_BYTES) {
        // The whole text is quoted, not the buffer's cut of it.
        Text whole(dci_xml_get_text(element));
        return invalid(kdm, element, whole.get());
    }
    return 0;
}

// The number at the start of a serial's whole text (leading zeros may make
// it longer than the buffer numbers are cut to).
uint64_t readSerial(const char *text)
{
    return text != nullptr ? leadingDecimal(text) : DBCERT_SERIAL_UNKNOWN;
}

int readValidity(dbkdm *kdm, dci_xml_node *root, const char *name, char *&text, int64_t &time)
{
    dci_xml_node *element = requiredBelow(kdm, root, name);
    if (element == nullptr)
        return -1;
    std::free(text);
    text = dci_xml_get_text(element);
    dci_date parsed;
    if (text == nullptr || dci_date_parse(text, &parsed) != 0 || (time = dci_date_to_time64(text)) < 0)
        return invalid(kdm, element, text);
    return 0;
}

int readRecipient(dbkdm *kdm, dci_xml_node *root)
{
    dbkdm_ext *ext = kdm->kdm;
    dci_xml_node *recipient = requiredBelow(kdm, root, "Recipient");
    if (recipient == nullptr)
        return -1;
    dci_xml_node *pair = requiredBelow(kdm, recipient, "X509IssuerSerial");
    if (pair == nullptr)
        return -1;
    dci_xml_node *issuer;
    dci_xml_node *serial;
    dci_xml_node *subject;
    if (!issuerSerialOf(kdm, pair, issuer, serial)
        || !onlyOne(kdm, recipient, "X509SubjectName", Within::Descendants, Presence::Optional, subject))
        return -1;
    if (issuer != nullptr) {
        std::free(ext->recipient_issuer);
        ext->recipient_issuer = dci_xml_get_text(issuer);
        storePart(ext->recipient_issuer_cn, ext->recipient_issuer, NID_commonName);
    }
    if (serial != nullptr) {
        std::free(ext->recipient_serial_text);
        ext->recipient_serial_text = serialTextOf(serial);
        ext->recipient_serial = readSerial(ext->recipient_serial_text);
    }
    if (subject != nullptr) {
        std::free(ext->recipient_subject);
        ext->recipient_subject = dci_xml_get_text(subject);
        storePart(ext->recipient_cn, ext->recipient_subject, NID_commonName);
        storePart(ext->recipient_dnqualifier, ext->recipient_subject, NID_dnQualifier);
    }
    return 0;
}

int readDevices(dbkdm *kdm, dci_xml_node *root)
{
    dbkdm_ext *ext = kdm->kdm;
    dci_xml_node *info;
    if (!onlyOne(kdm, root, "AuthorizedDeviceInfo", Within::Descendants, Presence::Optional, info))
        return -1;
    if (info == nullptr)
        return 0;
    dci_xml_node *id = requiredBelow(kdm, info, "DeviceListIdentifier");
    if (id == nullptr)
        return -1;
    dci_xml_node *description;
    if (!onlyOne(kdm, info, "DeviceListDescription", Within::Descendants, Presence::Optional, description))
        return -1;
    dci_xml_node *list = requiredBelow(kdm, info, "DeviceList");
    if (list == nullptr)
        return -1;
    std::free(ext->device_list_id);
    ext->device_list_id = dci_xml_get_text(id);
    if (description != nullptr) {
        std::free(ext->device_list_description);
        ext->device_list_description = dci_xml_get_text(description);
    }
    for (dci_xml_node *node = firstBelow(list, "CertificateThumbprint"); node != nullptr;
         node = dci_xml_find_element(node, list, "CertificateThumbprint", nullptr, nullptr, DCI_XML_DESCEND)) {
        Text text(dci_xml_get_text(node));
        if (text)
            (void)dbkdm_add_device_base64(kdm, text.get());
    }
    return 0;
}

// Adds the listed key ids; an id listed again (or already held) keeps one
// entry, as dbkdm_add_key does. The ids are indexed as they are read, so a
// long list reads in time linear in its length.
int readKeys(dbkdm *kdm, dci_xml_node *root)
{
    dci_xml_node *list = requiredBelow(kdm, root, "KeyIdList");
    if (list == nullptr)
        return -1;
    dbkdm_ext *ext = kdm->kdm;
    const bool smpte = ext->flavour == DBETM_FLAVOUR_SMPTE;
    KeyIdIndex index;
    for (int i = 0; i < ext->key_count; ++i)
        index.emplace(keyIdOf(ext->keys[i].key_id), i);
    for (dci_xml_node *child = list->child; child != nullptr; child = child->next) {
        unsigned char id[DBKDM_KEY_BYTES];
        int type = DBKDM_KEY_NULL;
        if (smpte) {
            if (!nameMatches(child, "TypedKeyId"))
                continue;
            dci_xml_node *typeNode = requiredBelow(kdm, child, "KeyType");
            if (typeNode == nullptr)
                return -1;
            dci_xml_node *idNode = requiredBelow(kdm, child, "KeyId");
            if (idNode == nullptr || readUuid(kdm, idNode, id) != 0)
                return -1;
            Text typeText(dci_xml_get_text(typeNode));
            type = dbkdm_key_type_code(typeText.get());
        } else {
            if (!nameMatches(child, "KeyId"))
                continue;
            if (readUuid(kdm, child, id) != 0)
                return -1;
        }
        const auto [entry, added] = index.try_emplace(keyIdOf(id), -1);
        if (added)
            entry->second = appendKey(ext, id);
        if (entry->second < 0)
            return memoryError(kdm);
        setKeyValue(ext->keys[entry->second], nullptr, type);
    }
    return 0;
}

int readForensicFlags(dbkdm *kdm, dci_xml_node *root)
{
    dbkdm_ext *ext = kdm->kdm;
    dci_xml_node *list;
    if (!onlyOne(kdm, root, "ForensicMarkFlagList", Within::Descendants, Presence::Optional, list))
        return -1;
    if (list == nullptr)
        return 0;
    for (dci_xml_node *flag = firstBelow(list, "ForensicMarkFlag"); flag != nullptr;
         flag = dci_xml_find_element(flag, list, "ForensicMarkFlag", nullptr, nullptr, DCI_XML_DESCEND)) {
        Text text(dci_xml_get_text(flag));
        if (!text)
            continue;
        if (const char *word = std::strstr(text.get(), kChannelFlag)) {
            const char *digits = word + sizeof kChannelFlag - 1;
            if (*digits != '\0')
                ++digits;
            long channel = 0;
            for (int n = 0; std::isdigit(static_cast<unsigned char>(*digits)) && n < 4; ++digits, ++n)
                channel = channel * 10 + (*digits - '0');
            if (channel >= 1 && channel <= DBKDM_CHANNEL_MAX && !std::isdigit(static_cast<unsigned char>(*digits)))
                ext->audio_channel = static_cast<int32_t>(channel);
        } else if (std::strstr(text.get(), "audio-disable") != nullptr) {
            ext->audio_disable = 1;
        } else if (std::strstr(text.get(), "picture-disable") != nullptr) {
            ext->picture_disable = 1;
        }
    }
    if (ext->audio_channel != 0)
        ext->audio_disable = 0;
    return 0;
}

int parseExtensions(dbkdm_ext *ext, dbkdm *kdm, dci_xml_node *tree)
{
    ext->flavour = 0;
    if (!eachHeldOnce(kdm, tree))
        return -1;
    dci_xml_node *root = tree;
    const char *type = kdm->message_type != nullptr ? kdm->message_type : "";
    if (std::strstr(type, DCI_HOST_SMPTE) != nullptr) {
        ext->flavour = DBETM_FLAVOUR_SMPTE;
        root = nameMatches(tree, "KDMRequiredExtensions") ? tree : requiredBelow(kdm, tree, "KDMRequiredExtensions");
        if (root == nullptr)
            return -1;
        dci_xml_node *nested;
        if (root == tree
            && !onlyOne(kdm, tree, "KDMRequiredExtensions", Within::Descendants, Presence::Optional, nested))
            return -1;
        if (root->value.element.closed == 0) {
            dbetm_set_error(kdm, "Unclosed <%s> xml tag%s", nameOf(root).c_str(), lineOf(root).c_str());
            return -1;
        }
    } else if (std::strstr(type, DCI_HOST_INTEROP) != nullptr) {
        ext->flavour = DBETM_FLAVOUR_INTEROP;
    }
    dci_xml_node *cpl = requiredBelow(kdm, root, "CompositionPlaylistId");
    if (cpl == nullptr || readUuid(kdm, cpl, ext->cpl_id) != 0 || readRecipient(kdm, root) != 0)
        return -1;
    dci_xml_node *title = requiredBelow(kdm, root, "ContentTitleText");
    dci_xml_node *authenticator;
    if (title == nullptr
        || !onlyOne(kdm, root, "ContentAuthenticator", Within::Descendants, Presence::Optional, authenticator))
        return -1;
    std::free(ext->content_title);
    ext->content_title = dci_xml_get_text(title);
    if (authenticator != nullptr) {
        std::free(ext->content_authenticator);
        ext->content_authenticator = dci_xml_get_text(authenticator);
    }
    if (readValidity(kdm, root, "ContentKeysNotValidBefore", ext->not_valid_before, ext->not_valid_before_time) != 0
        || readValidity(kdm, root, "ContentKeysNotValidAfter", ext->not_valid_after, ext->not_valid_after_time) != 0)
        return -1;
    if (ext->flavour == DBETM_FLAVOUR_SMPTE && readDevices(kdm, root) != 0)
        return -1;
    if (readKeys(kdm, root) != 0 || readForensicFlags(kdm, root) != 0)
        return -1;
    return 0;
}

// Clears the record but keeps its error text.
void clearKeepingError(dbkdm *kdm)
{
    std::string error = dbetm_get_error(kdm);
    dbkdm_clear(kdm);
    if (!error.empty())
        dbetm_set_error(kdm, "%s", error.c_str());
}

// Reads the extensions from the document's own tree, where every namespace
// declaration stands in scope and lines are the document's.
int readExtensions(dbkdm *kdm, dci_xml_node *tree)
{
    // The ETM reader keeps the extensions of exactly one such element.
    dci_xml_node *part = authenticatedPublicOf(tree);
    dci_xml_node *extensions = requiredChild(kdm, part, "RequiredExtensions");
    if (extensions == nullptr)
        return -1;
    if (kdm->required_extensions == nullptr) {
        dbetm_set_error(kdm, "Empty <%s> xml tag%s", nameOf(extensions).c_str(), lineOf(extensions).c_str());
        return -1;
    }
    return dbkdm_parse_extensions(kdm->kdm, kdm, extensions);
}

template <typename Loader>
int load(dbkdm *kdm, Loader loadEtm)
{
    if (extOf(kdm) == nullptr)
        return -1;
    dbkdm_clear(kdm);
    Tree tree(loadEtm());
    if (!tree || readExtensions(kdm, tree.get()) != 0) {
        clearKeepingError(kdm);
        return -1;
    }
    return 0;
}

size_t skipBlanks(const unsigned char *data, size_t pos, size_t size)
{
    while (pos < size && (data[pos] == ' ' || data[pos] == '\t' || data[pos] == '\n' || data[pos] == '\r'))
        ++pos;
    return pos;
}

const size_t kNotXml = static_cast<size_t>(-1);

// Where the document to parse starts when the text starts like XML, else
// kNotXml. A document reads strictly only when its XML declaration opens it:
// a UTF-8 byte-order mark and blanks before the declaration are passed over.
// The test is one of bytes, so a text in UTF-16 never starts like XML, and
// neither does one whose UTF-16 byte-order mark stands before the bytes
// "<?xml": those are no UTF-16 text, which the reader would take it for.
size_t xmlStart(const unsigned char *data, size_t size)
{
    size_t pos = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        pos = 3;
    pos = skipBlanks(data, pos, size);
    if (size - pos < kDeclarationLength || std::memcmp(data + pos, "<?xml", kDeclarationLength) != 0)
        return kNotXml;
    return pos;
}

int isKdmTree(dci_xml_node *tree)
{
    if (tree == nullptr)
        return 0;
    Tree owned(tree);
    if (below(tree, "DCinemaSecurityMessage") == nullptr)
        return 0;
    for (dci_xml_node *type = below(tree, "MessageType"); type != nullptr;
         type = dci_xml_find_element(type, tree, "MessageType", nullptr, nullptr, DCI_XML_DESCEND)) {
        Text text(dci_xml_get_text(type));
        if (text && (std::strstr(text.get(), "KDM") != nullptr || std::strstr(text.get(), "kdm") != nullptr))
            return 1;
    }
    return 0;
}

} // namespace

namespace zovadu {

void takeRecipientParts(dbkdm_ext &ext, const dbcert *cert)
{
    if (cert == nullptr)
        return;
    // The node's own parts, as dbkdm_set_recipient takes them.
    if (ext.recipient_subject != nullptr && NameText(ext.recipient_subject).namesSubjectOf(cert)) {
        replaceText(ext.recipient_cn, dbcert_get_cn(cert));
        replaceText(ext.recipient_dnqualifier, dbcert_get_dn_qualifier(cert));
    }
    if (ext.recipient_issuer != nullptr && NameText(ext.recipient_issuer).namesIssuerOf(cert))
        replaceText(ext.recipient_issuer_cn, dbcert_get_issuer_cn(cert));
}

} // namespace zovadu

extern "C" {

int dbkdm_parse_extensions(dbkdm_ext *ext, dbkdm *kdm, dci_xml_node *tree)
{
    if (ext == nullptr || kdm == nullptr || kdm->kdm != ext || tree == nullptr)
        return -1;
    try {
        return parseExtensions(ext, kdm, tree);
    } catch (const std::bad_alloc &) {
        return memoryError(kdm);
    }
}

int dbkdm_load_string(dbkdm *kdm, const char *text)
{
    return load(kdm, [&] { return loadEtmString(kdm, text); });
}

int dbkdm_load_file(dbkdm *kdm, FILE *file)
{
    return load(kdm, [&] { return loadEtmFile(kdm, file); });
}

int dbkdm_sniff_string(const char *text, int length)
{
    if (text == nullptr || length < DBKDM_SNIFF_BYTES || length > DCI_XMLSIG_MAX_DOCUMENT)
        return 0;
    const size_t start = xmlStart(reinterpret_cast<const unsigned char *>(text), DBKDM_SNIFF_BYTES);
    if (start == kNotXml)
        return 0;
    const std::string copy(text + start, static_cast<size_t>(length) - start);
    return isKdmTree(dci_xml_load_string_opts(nullptr, copy.c_str(), dci_xml_opaque_type, kSignedLoad));
}

int dbkdm_sniff_file(const char *path)
{
    if (path == nullptr)
        return 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int result = 0;
    struct stat st;
    unsigned char data[DBKDM_SNIFF_BYTES];
    size_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= DCI_XMLSIG_MAX_DOCUMENT) {
        ssize_t n;
        while (got < sizeof data && (n = ::read(fd, data + got, sizeof data - got)) > 0)
            got += static_cast<size_t>(n);
    }
    const size_t start = got == sizeof data ? xmlStart(data, got) : kNotXml;
    if (start != kNotXml && ::lseek(fd, static_cast<off_t>(start), SEEK_SET) == static_cast<off_t>(start))
        result = isKdmTree(dci_xml_load_fd_opts(nullptr, fd, dci_xml_opaque_type, kSignedLoad));
    ::close(fd);
    return result;
}

} // extern "C"
