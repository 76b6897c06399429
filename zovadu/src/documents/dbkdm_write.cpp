// KDM writer: builds a key block per content key, encrypts the blocks for
// the recipient, writes the required extensions and hands the record to the
// ETM writer for the envelope and the signature.
#include <zovadu/dbkdm.h>
#include "dbkdm_internal.h"
#include "dbetm_internal.h"

#include "dbcert_internal.h"
#include <zovadu/dbkey.h>
#include <zovadu/dci_base64.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_uuid.h>
#include "dci_xml_private.h"
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "zovadu_ossl.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using namespace zovadu;

using dci_xml_detail::Place;

namespace {

// The returned string is built from the call's result while the local buffer is still alive.
std::string urn(const unsigned char id[DBKDM_KEY_BYTES])
{
    char text[DCI_UUID_URN_SIZE];
    return dci_uuid_to_urn(text, id);
}

// Each line ends in a newline; requiredExtensions drops the last one.
void line(std::string &out, int indent, const std::string &text)
{
    out.append(static_cast<size_t>(indent), ' ');
    out += text;
    out += '\n';
}

// The text goes in unchanged, so callers escape any free text before passing it.
void element(std::string &out, int indent, const char *name, const std::string &text)
{
    line(out, indent, std::string("<") + name + ">" + text + "</" + name + ">");
}

// Appends one plain key block per key entry; false when one cannot be added.
bool addBlocks(dbkdm *kdm, const unsigned char signerId[DBKDM_THUMBPRINT_BYTES], bool smpte)
{
    // Each block holds, in order: structure id, signer thumbprint, CPL id, key type (SMPTE only),
    // key id, both validity texts and the content key. The buffer is sized for SMPTE; an Interop
    // block is shorter by kKeyTypeLength, which is why the length passed on is p - block. The
    // fixed-width date copies rely on writeKdm having normalised both texts first.
    const dbkdm_ext *ext = kdm->kdm;
    for (int i = 0; i < ext->key_count; ++i) {
        const dbkdm_key &key = ext->keys[i];
        unsigned char block[DBKDM_BLOCK_SMPTE];
        unsigned char *p = block;
        std::memcpy(p, smpte ? kSmpteStructureId : kInteropStructureId, DBKDM_KEY_BYTES);
        p += DBKDM_KEY_BYTES;
        std::memcpy(p, signerId, DBKDM_THUMBPRINT_BYTES);
        p += DBKDM_THUMBPRINT_BYTES;
        std::memcpy(p, ext->cpl_id, DBKDM_KEY_BYTES);
        p += DBKDM_KEY_BYTES;
        if (smpte) {
            std::memcpy(p, keyTypeName(key.key_type), kKeyTypeLength);
            p += kKeyTypeLength;
        }
        std::memcpy(p, key.key_id, DBKDM_KEY_BYTES);
        p += DBKDM_KEY_BYTES;
        std::memcpy(p, ext->not_valid_before, DBKDM_DATE_LEN);
        p += DBKDM_DATE_LEN;
        std::memcpy(p, ext->not_valid_after, DBKDM_DATE_LEN);
        p += DBKDM_DATE_LEN;
        std::memcpy(p, key.content_key, DBKDM_KEY_BYTES);
        p += DBKDM_KEY_BYTES;
        const int index = dbetm_add_plain_key(kdm, block, static_cast<int>(p - block));
        // The plain key bytes are wiped before the result is checked, so the failure path leaves
        // no key on the stack either.
        OPENSSL_cleanse(block, sizeof block);
        if (index < 0)
            return false;
    }
    return true;
}

// SMPTE wraps everything in KDMRequiredExtensions with its namespace; Interop writes the same
// children without a wrapper and never writes device info or forensic flags. The indents place the
// text inside the envelope that the ETM writer builds.
std::string requiredExtensions(const dbkdm_ext *ext, bool smpte, const std::string &recipientSerial)
{
    std::string out;
    if (smpte)
        line(out, 6, "<KDMRequiredExtensions xmlns=\"" DCI_URI_KDM_SMPTE "\">");
    // The recipient's names are plain text, written to read back unchanged.
    line(out, 8, "<Recipient>");
    line(out, 10, "<X509IssuerSerial xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\">");
    element(out, 12, "ds:X509IssuerName", dci_xml_detail::plainEscaped(ext->recipient_issuer, Place::Text));
    element(out, 12, "ds:X509SerialNumber", recipientSerial);
    line(out, 10, "</X509IssuerSerial>");
    element(out, 10, "X509SubjectName", dci_xml_detail::plainEscaped(ext->recipient_subject, Place::Text));
    line(out, 8, "</Recipient>");
    element(out, 8, "CompositionPlaylistId", urn(ext->cpl_id));
    if (ext->content_title != nullptr)
        element(out, 8, "ContentTitleText", escaped(ext->content_title));
    else
        line(out, 8, "<ContentTitleText/>");
    if (ext->content_authenticator != nullptr)
        element(out, 8, "ContentAuthenticator", escaped(ext->content_authenticator));
    element(out, 8, "ContentKeysNotValidBefore", ext->not_valid_before);
    element(out, 8, "ContentKeysNotValidAfter", ext->not_valid_after);
    if (smpte) {
        line(out, 6, "<AuthorizedDeviceInfo>");
        if (ext->device_list_id != nullptr)
            element(out, 8, "DeviceListIdentifier", escaped(ext->device_list_id));
        else
            line(out, 8, "<DeviceListIdentifier/>");
        if (ext->device_list_description != nullptr)
            element(out, 8, "DeviceListDescription", escaped(ext->device_list_description));
        // An empty list is still written, because the reader requires DeviceList whenever
        // AuthorizedDeviceInfo is present.
        if (ext->device_count == 0) {
            line(out, 8, "<DeviceList/>");
        } else {
            line(out, 8, "<DeviceList>");
            for (int i = 0; i < ext->device_count; ++i) {
                char *text = dci_base64_encode(ext->devices[i].thumbprint, DBKDM_THUMBPRINT_BYTES);
                if (text == nullptr)
                    throw std::bad_alloc();
                element(out, 10, "CertificateThumbprint", text);
                std::free(text);
            }
            line(out, 8, "</DeviceList>");
        }
        line(out, 6, "</AuthorizedDeviceInfo>");
    }
    // KeyIdList is always written, empty when there are no keys, since the reader requires it in
    // both flavours.
    if (ext->key_count == 0) {
        line(out, 6, "<KeyIdList/>");
    } else {
        line(out, 6, "<KeyIdList>");
        for (int i = 0; i < ext->key_count; ++i) {
            const dbkdm_key &key = ext->keys[i];
            if (!smpte) {
                element(out, 8, "KeyId", urn(key.key_id));
                continue;
            }
            // MDEK keys take the vendor scope; every other key type takes the standard KDM scope.
            const char *scope = key.key_type == DBKDM_KEY_MDEK ? DCI_URI_KDM_SCOPE_VENDOR : DCI_URI_KDM_SCOPE;
            line(out, 8, "<TypedKeyId>");
            line(out, 10, std::string("<KeyType scope=\"") + scope + "\">" + keyTypeName(key.key_type) + "</KeyType>");
            element(out, 10, "KeyId", urn(key.key_id));
            line(out, 8, "</TypedKeyId>");
        }
        line(out, 6, "</KeyIdList>");
    }
    if (smpte && (ext->audio_disable != 0 || ext->audio_channel != 0 || ext->picture_disable != 0)) {
        line(out, 6, "<ForensicMarkFlagList>");
        if (ext->audio_disable != 0)
            element(out, 8, "ForensicMarkFlag", DCI_URI_FLAG_AUDIO_DISABLE);
        if (ext->audio_channel != 0) {
            char channel[8];
            // Written as a dash and two digits: channel 7 gives "-07". The reader skips the
            // character after the flag word and reads up to four digits, so "07" comes back as 7.
            std::snprintf(channel, sizeof channel, "-%02d", static_cast<int>(ext->audio_channel % 100));
            element(out, 8, "ForensicMarkFlag", std::string(DCI_URI_FLAG_AUDIO_ABOVE_CHANNEL) + channel);
        }
        if (ext->picture_disable != 0)
            element(out, 8, "ForensicMarkFlag", DCI_URI_FLAG_PICTURE_DISABLE);
        line(out, 6, "</ForensicMarkFlagList>");
    }
    if (smpte)
        line(out, 6, "</KDMRequiredExtensions>");
    // The trailing newline is dropped so that the text ends at its last closing tag.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Rewrites a validity text in the 25-character form the key blocks carry;
// false with the error set when it is no ISO 8601 instant.
bool normaliseValidity(dbkdm *kdm, char *&text, const char *which)
{
    // The field is replaced in place by its normalised form, so the record keeps the 25-character
    // text after the write.
    char normal[DCI_DATE_BUFFER_SIZE];
    int64_t time = 0;
    if (!normalisedInstant(text, normal, time)) {
        dbetm_set_error(kdm, "invalid %s date", which);
        return false;
    }
    if (replaceText(text, normal) == nullptr)
        throw std::bad_alloc();
    return true;
}

// The KDM's own texts must be writable; false with the error naming the first
// that is not.
bool writableKdmTexts(dbkdm *kdm)
{
    // Each text is checked in turn, and the first one that cannot be written sets the error and
    // ends the check.
    const dbkdm_ext *ext = kdm->kdm;
    const struct {
        const char *text;
        const char *field;
    } texts[] = {
        {ext->content_title, "content title"},
        {ext->content_authenticator, "content authenticator"},
        {ext->device_list_id, "device list identifier"},
        {ext->device_list_description, "device list description"},
    };
    // The readers compare the key entries with these names and take the
    // recipient's parts from them.
    const X509 *recipient = ext->recipient != nullptr ? ext->recipient->x509 : nullptr;
    // When a recipient certificate is held, writableName is also given that certificate's issuer
    // or subject name.
    if (!writableName(kdm, ext->recipient_issuer, recipient != nullptr ? X509_get_issuer_name(recipient) : nullptr,
                      "recipient's issuer name")
        || !writableName(kdm, ext->recipient_subject, recipient != nullptr ? X509_get_subject_name(recipient) : nullptr,
                         "recipient's subject name"))
        return false;
    for (const auto &t : texts)
        if (!writableText(kdm, t.text, t.field))
            return false;
    return true;
}

char *writeKdm(dbkdm *kdm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour)
{
    dbkdm_ext *ext = kdm->kdm;
    // A missing recipient or signer returns null without setting an error text.
    if (ext->recipient == nullptr || signer == nullptr)
        return nullptr;
    // Key blocks carry both validity texts in their 25-character form.
    if (!normaliseValidity(kdm, ext->not_valid_before, "not-valid-before")
        || !normaliseValidity(kdm, ext->not_valid_after, "not-valid-after") || !writableKdmTexts(kdm))
        return nullptr;
    const std::string recipientSerial = serialText(ext->recipient);
    if (recipientSerial.empty()) {
        dbetm_set_error(kdm, "Invalid certificate");
        return nullptr;
    }
    unsigned char signerId[DBKDM_THUMBPRINT_BYTES];
    dbcert_get_cert_id(signer, signerId);
    const bool smpte = flavour == DBETM_FLAVOUR_SMPTE;
    // Key entries from an earlier write are cleared, so writing the same record twice does not add
    // its blocks twice.
    dbetm_clear_keys(kdm);
    if (!addBlocks(kdm, signerId, smpte))
        return nullptr;
    (void)dbetm_encrypt_keys(kdm, ext->recipient, nullptr, nullptr);
    const std::string text = requiredExtensions(ext, smpte, recipientSerial);
    if (dbetm_set_required_extensions(kdm, text.c_str()) == nullptr
        || dbetm_set_message_type(kdm, smpte ? DCI_URI_KDM_MESSAGE_TYPE : DCI_URI_KDM_INTEROP) == nullptr)
        return nullptr;
    // With no signing function given, the default one treats `value` as a dbkey.
    return dbetm_write(kdm, signer, sign != nullptr ? sign : dbkdm_sign_default, value, flavour);
}

} // namespace

extern "C" {

// Memory failures raised while building the texts become a null result; in that path no error text
// is set by this function.
char *dbkdm_write(dbkdm *kdm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour)
{
    if (extOf(kdm) == nullptr)
        return nullptr;
    try {
        return writeKdm(kdm, signer, sign, value, flavour);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int dbkdm_sign_default(dbetm *, void *value, const unsigned char *in, int length, unsigned char *out)
{
    const auto *key = static_cast<const dbkey *>(value);
    // The key's size must equal DBETM_SIGN_BYTES exactly; a smaller or larger key returns -1
    // before any signing.
    EVP_PKEY *pkey = key != nullptr ? dbkey_get_pkey(key) : nullptr;
    // The signature must fill the 256 bytes the writer takes, no more, no less.
    if (pkey == nullptr || EVP_PKEY_get_size(pkey) != DBETM_SIGN_BYTES)
        return -1;
    // The result is whatever dbkey_private_encrypt returns for the digest input.
    return dbkey_private_encrypt(key, in, length, out);
}

} // extern "C"
