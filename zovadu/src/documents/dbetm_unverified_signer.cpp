// The finding for an ETM whose signer was not verified: a signature its
// signer's key did not recover, a key larger than the library verifies, or
// a signer missing, and why.
#include "dbetm_unverified_signer.h"

#include "dbetm_internal.h"
#include "dbetm_serial.h"

#include "dbcert_name_match.h"
#include "dbcheck_internal.h"
#include <zovadu/cxx/message_text.h>
#include "zovadu_ossl.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace zovadu {

namespace {

const char kTwoIssuersHaveTheSignersText[] =
    "two certificates in KeyInfo have different issuers whose one-line text is the Signer's X509IssuerName, "
    "so it names neither";
const char kCutText[] = "the signer's issuer text is cut and names no certificate";
// When even the reason cannot be told.
const char kNoneNamed[] = "no certificate in KeyInfo is the one the Signer names";
// The issuers a reason lists at most: a message quotes at most three texts.
constexpr size_t kListedIssuers = 2;

// The bits of a certificate's RSA key, or 0.
int rsaKeyBits(const dbcert *node)
{
    EVP_PKEY *key = node->x509 != nullptr ? X509_get0_pubkey(node->x509) : nullptr;
    const int bits = isRsaKey(key) ? EVP_PKEY_get_bits(key) : 0;
    ERR_clear_error();
    return bits;
}

// True when the text is what a writer that cut issuer texts past
// kMaxKeptNameText bytes wrote of the whole text: its start, cut at most a
// character before that many bytes.
bool cutOf(std::string_view text, const std::string &whole)
{
    return whole.size() > kMaxKeptNameText && text.size() + 3 >= kMaxKeptNameText && text.size() < whole.size()
           && whole.compare(0, text.size(), text) == 0;
}

// Why no certificate of KeyInfo is the one the Signer names.
std::string whyMissing(const dbetm *etm)
{
    NameText issuer(etm->signer_issuer);
    if (issuer.blank())
        return "the Signer's X509IssuerName is empty";
    // A text of more characters than any name of at most kNameTextMax has is
    // not read, whatever it would name.
    if (!issuer.usable())
        return "the Signer's X509IssuerName has more than " + std::to_string(kNameTextLongest)
               + " characters; names of more than " + std::to_string(kNameTextMax) + " are not matched";
    const std::string serial = etm->signer_serial_text != nullptr
                                   ? shownText(etm->signer_serial_text, '\0', kShownSerialMax)
                                   : std::string("none");
    int certificates = 0;
    // Each issuer's text once, the first few in KeyInfo's order to quote.
    std::unordered_set<std::string> issuers;
    std::vector<std::string> listedIssuers;
    for (const dbcert *node = dbcert_next(etm->chain, nullptr); node != nullptr; node = dbcert_next(etm->chain, node)) {
        ++certificates;
        std::string whole;
        if (!serialNames(etm->signer_serial, etm->signer_serial_text, node)
            || !wholeTextOf(node->x509 != nullptr ? X509_get_issuer_name(node->x509) : nullptr, node->issuer, whole))
            continue;
        if (cutOf(issuer.trimmed(), whole))
            return kCutText;
        if (const size_t characters = issuer.issuerCharactersBeyondMax(node))
            return "the signer's issuer name has " + std::to_string(characters) + " characters; names of more than "
                   + std::to_string(kNameTextMax) + " are not matched";
        if (issuers.insert(whole).second && listedIssuers.size() < kListedIssuers)
            listedIssuers.push_back(whole);
    }
    const std::string signer = "the Signer's X509IssuerName " + quotedText(issuer.trimmed());
    // What the text alone tells, after what was searched.
    const std::string reason = issuer.whyNamesNothing();
    const std::string told = reason.empty() ? std::string() : "; the Signer's text " + reason;
    if (certificates == 0)
        return "KeyInfo holds no certificate to find " + signer + " and X509SerialNumber " + serial + " in" + told;
    if (issuers.empty())
        return "none of the " + std::to_string(certificates) + " certificates in KeyInfo has the Signer's "
               + "X509SerialNumber " + serial + ", searched with " + signer + told;
    std::string listed;
    for (size_t i = 0; i < listedIssuers.size(); ++i)
        listed += (i == 0 ? "" : ", ") + quotedText(listedIssuers[i]);
    if (issuers.size() > kListedIssuers)
        listed += " and " + std::to_string(issuers.size() - kListedIssuers) + " more";
    return signer + " names none of the issuers of KeyInfo's certificates of the Signer's X509SerialNumber " + serial
           + ": " + listed + told;
}

int addMissing(dbcheck_list *results, const std::string &why)
{
    return dbcheck_add(results, DBCHECK_ETM_SIGNER_MISSING, why.c_str()) >= 0 ? 1 : 0;
}

} // namespace

int addUnverifiedSigner(const dbetm *etm, dbcheck_list *results)
{
    IssuerSearch search(etm->chain, etm->signer_issuer);
    const dbcert *larger = nullptr;
    for (const dbcert *node = findNamed(search, etm->signer_serial, etm->signer_serial_text, nullptr); node != nullptr;
         node = findNamed(search, etm->signer_serial, etm->signer_serial_text, node)) {
        if ((rsaKeyBits(node) + 7) / 8 <= DBETM_SIGNATURE_MAX)
            return add(results, DBCHECK_ETM_SIGNATURE_INTEGRITY_FAILURE);
        if (larger == nullptr)
            larger = node;
    }
    if (larger == nullptr) {
        try {
            return addMissing(results, search.ambiguous() ? kTwoIssuersHaveTheSignersText : whyMissing(etm));
        } catch (const std::bad_alloc &) {
            return dbcheck_add(results, DBCHECK_ETM_SIGNER_MISSING, kNoneNamed) >= 0 ? 1 : 0;
        }
    }
    char detail[128];
    std::snprintf(detail, sizeof detail,
                  "the signer's RSA key has %d bits; signatures are verified for keys of at most %d",
                  rsaKeyBits(larger), DBETM_SIGNATURE_MAX * 8);
    return dbcheck_add(results, DBCHECK_CERT_INVALID_RSA_SIZE, detail) >= 0 ? 1 : 0;
}

} // namespace zovadu
