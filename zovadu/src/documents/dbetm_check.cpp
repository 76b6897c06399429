// ETM checks: part digests, signature, signer chain and validity, the
// encrypted keys against the recipient, and the signer's standing in
// trusted and revoked lists.
#include <zovadu/dbetm.h>
#include "dbetm_internal.h"
#include "dbetm_serial.h"
#include "dbetm_unverified_signer.h"

#include <zovadu/dbcert_check.h>
#include "dbcert_name_match.h"
#include "dbcheck_internal.h"
#include <zovadu/dbkdm.h>
#include "dci_base64_private.h"
#include <zovadu/dci_date.h>
#include <zovadu/dci_xmlsig.h>
#include "zovadu_ossl.h"

#include <cstring>
#include <new>
#include <string>

using zovadu::add;
using zovadu::certTime;

namespace {

constexpr int kUseSigner = 1;

// A digest value is base64, which may be wrapped or indented: it is
// compared with the computed digests as bytes.
bool partIntact(const char *value, const char *plain, const char *comments)
{
    return value != nullptr
           && (dci_base64_detail::sameBytes(value, plain) || dci_base64_detail::sameBytes(value, comments));
}

// Why a key entry's X509IssuerName names another issuer than the
// Recipient's: the two texts, and what either text alone tells.
std::string issuersDiffer(int index, zovadu::NameText &entry, zovadu::NameText &recipient)
{
    std::string why = "key entry #" + std::to_string(index) + "'s X509IssuerName " + zovadu::quotedText(entry.trimmed())
                      + " does not name the Recipient's issuer " + zovadu::quotedText(recipient.trimmed());
    const char *separator = ": ";
    for (const auto &[whose, text] :
         {std::pair<const char *, zovadu::NameText *>{"the key entry's text ", &entry},
          std::pair<const char *, zovadu::NameText *>{"the Recipient's text ", &recipient}}) {
        const std::string reason = text->whyNamesNothing();
        if (reason.empty())
            continue;
        why += separator + (whose + reason);
        separator = "; ";
    }
    return why;
}

// A key entry whose serial is not the Recipient's.
std::string serialsDiffer(int index, const dbetm_key &entry, const dbkdm_ext &kdm)
{
    return "key entry #" + std::to_string(index) + "'s X509SerialNumber "
           + zovadu::serialShown(entry.recipient_serial, entry.recipient_serial_text)
           + " is not the Recipient's X509SerialNumber "
           + zovadu::serialShown(kdm.recipient_serial, kdm.recipient_serial_text);
}

// 2014 with its reason; without memory for the reason, without one.
template <typename Why>
int addMismatch(dbcheck_list *results, Why why)
{
    try {
        const std::string detail = why();
        return dbcheck_add(results, DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER, detail.c_str()) >= 0 ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return add(results, DBCHECK_ETM_MISMATH_CIPHERED_KEY_VS_SIGNER);
    }
}

} // namespace

extern "C" {

int dbetm_check(dbetm *etm, dbcheck_list *results)
{
    if (etm == nullptr)
        return 0;
    if (etm->signature_value == nullptr)
        return add(results, DBCHECK_ETM_INVALID_XML);
    if (etm->flavour == DBETM_FLAVOUR_NONE)
        return add(results, DBCHECK_ETM_INVALID_NAMESPACE);
    int n = 0;
    if (!partIntact(etm->public_digest_value, etm->computed_digests[DBETM_DIGEST_PUBLIC],
                    etm->computed_digests[DBETM_DIGEST_PUBLIC_COMMENTS]))
        n += add(results, DBCHECK_ETM_PUBLIC_INTEGRITY_FAILURE);
    if (!partIntact(etm->private_digest_value, etm->computed_digests[DBETM_DIGEST_PRIVATE],
                    etm->computed_digests[DBETM_DIGEST_PRIVATE_COMMENTS]))
        n += add(results, DBCHECK_ETM_PRIVATE_INTEGRITY_FAILURE);
    if (etm->signer == nullptr) {
        n += zovadu::addUnverifiedSigner(etm, results);
    } else {
        n += dbcert_check_chain(etm->chain, etm->signer, etm->flavour, kUseSigner, results,
                                static_cast<time_t>(etm->issue_time));
        const int length = dci_xmlsig_digestinfo_length(etm->signature_algorithm);
        if (length != etm->decrypted_signature_length)
            n += add(results, DBCHECK_ETM_SIGNATURE_FAILURE);
        else if (std::memcmp(etm->decrypted_signature, etm->digest_info, static_cast<size_t>(length)) != 0
                 && std::memcmp(etm->decrypted_signature, etm->digest_info_comments, static_cast<size_t>(length)) != 0)
            n += add(results, DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE);
        int64_t notBefore = 0;
        int64_t notAfter = 0;
        const bool early = certTime(dbcert_get_not_before(etm->signer), notBefore) && etm->issue_time < notBefore;
        const bool late = certTime(dbcert_get_not_after(etm->signer), notAfter) && etm->issue_time > notAfter;
        if (early || late)
            n += add(results, DBCHECK_ETM_SIGNER_NOT_VALID_FOR_ISSUE_DATE);
    }
    // An encrypted key names its recipient: a KDM's keys must name the KDM's
    // recipient. A plain ETM names no recipient to compare with.
    const dbkdm_ext *kdm = etm->kdm;
    // The Recipient's issuer, read once for all the entries.
    zovadu::NameText recipient(kdm != nullptr ? kdm->recipient_issuer : nullptr);
    for (int32_t i = 0; i < etm->key_count; ++i) {
        const dbetm_key &entry = etm->keys[i];
        if (entry.cipher == nullptr || entry.cipher_length <= 0)
            n += add(results, DBCHECK_ETM_EMPTY_KEY_CIPHER);
        if (kdm == nullptr)
            continue;
        if (entry.recipient_issuer != nullptr && kdm->recipient_issuer != nullptr) {
            zovadu::NameText issuer(entry.recipient_issuer);
            if (!issuer.sameNameAs(recipient))
                n += addMismatch(results, [&] { return issuersDiffer(i, issuer, recipient); });
        }
        if (entry.recipient_serial != DBCERT_SERIAL_UNKNOWN) {
            // 0 names no certificate; any other serial is compared in full.
            if (entry.recipient_serial != 0 && entry.recipient_serial != kdm->recipient_serial)
                n += addMismatch(results, [&] { return serialsDiffer(i, entry, *kdm); });
        } else if (entry.recipient_serial_text != nullptr
                   && !zovadu::sameSerialText(entry.recipient_serial_text, kdm->recipient_serial,
                                              kdm->recipient_serial_text)) {
            // A serial longer than 64 bits, or one that is no number.
            n += addMismatch(results, [&] { return serialsDiffer(i, entry, *kdm); });
        }
    }
    return n;
}

int dbetm_check_chain(dbetm *etm, const dbcert_list *trusted, const dbcert_list *revoked,
                      const dbcert_list *key_revoked, dbcheck_list *results)
{
    if (etm == nullptr)
        return 0;
    if (etm->signature_value == nullptr)
        return add(results, DBCHECK_ETM_INVALID_XML);
    // Without a verified signer nothing can be trusted or cleared.
    if (etm->signer == nullptr)
        return zovadu::addUnverifiedSigner(etm, results);
    return dbcert_check_trust(etm->chain, etm->signer, trusted, revoked, key_revoked, results);
}

} // extern "C"
