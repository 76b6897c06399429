// ETM key ciphering and writer: encrypts and decrypts the key entries
// through key-cipher functions, and writes a record as a signed
// DCinemaSecurityMessage document.
#include <zovadu/dbetm.h>
#include "dbetm_internal.h"

#include <zovadu/dbcert_check.h>
#include "dbcert_internal.h"
#include "dbkdm_internal.h"
#include <zovadu/dbkey.h>
#include <zovadu/dci_base64.h>
#include "dci_base64_private.h"
#include <zovadu/dci_date.h>
#include <zovadu/dci_uri.h>
#include <zovadu/dci_uuid.h>
#include "dci_xml_private.h"
#include <zovadu/dci_xml_write.h>
#include <zovadu/dci_xmlsig.h>
#include "zovadu_ossl.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>

using namespace zovadu;

using dci_xml_detail::Place;

namespace {

constexpr size_t kCipherFirstLine = 52;
constexpr size_t kCipherLine = 76;
// Indent given to both dci_xmlsig_keyinfo and dci_xmlsig_sign_refs, so the KeyInfo that fitsSigned
// measures has the same indent as the one written into the signature.
const char kIndent[] = "  ";
// Ids written when the record has none; writeDocument stores them into the record before the body
// is built, so they stay set afterwards.
const char kDefaultPublicId[] = "ID_AuthenticatedPublic";
const char kDefaultPrivateId[] = "ID_AuthenticatedPrivate";
// Closes the root after the Signature; fitsSigned counts it with sizeof, NUL included, before
// anything is signed.
const char kEndTag[] = "</DCinemaSecurityMessage>\n";
// Bytes reserved for the Signature element beyond KeyInfo's text in the size estimate of
// fitsSigned.
constexpr size_t kSignatureRoom = DBETM_SIGNATURE_ROOM;

// Appends one entry's CipherData with its cipher bytes in base64, wrapped at kCipherFirstLine
// characters for the first line and kCipherLine for each line after it. A failed encoding is
// thrown as bad_alloc, which dbetm_write turns into "System error" and no document.
void appendCipher(std::string &out, const dbetm_key &entry)
{
    char *base64 = dci_base64_encode(entry.cipher, entry.cipher_length);
    if (base64 == nullptr)
        throw std::bad_alloc();
    const std::string text = base64;
    std::free(base64);
    out += "      <enc:CipherData>\n        <enc:CipherValue>";
    dci_base64_detail::appendWrapped(out, text, kCipherFirstLine, kCipherLine);
    out += "</enc:CipherValue>\n      </enc:CipherData>\n";
}

// The XML declaration, the optional header comment and the root start tag. The header comment is
// closed with "-->" right after its text, which is why writableTexts checks it with
// CommentEnd::RightAfterText: a text ending in "-" would give "--->". Root attributes go in
// verbatim after a tab. Only DBETM_FLAVOUR_SMPTE takes the SMPTE ETM namespace; every other
// flavour gets the Interop KDM one.
std::string header(const dbetm *etm, int flavour)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (etm->header_comment != nullptr)
        out += std::string("<!-- ") + etm->header_comment + "-->\n";
    out += "<DCinemaSecurityMessage\n";
    if (etm->root_attributes != nullptr)
        out += std::string("\t") + etm->root_attributes + "\n";
    out += std::string("\txmlns=\"") + (flavour == DBETM_FLAVOUR_SMPTE ? DCI_URI_ETM_SMPTE : DCI_URI_KDM_INTEROP)
           + "\">\n";
    return out;
}

// The whole text of the signer's issuer name, as the Signer element gives it.
std::string signerIssuer(const dbcert *signer)
{
    std::string text;
    wholeNameText(signer, NameOf::Issuer, text);
    return text;
}

// Builds AuthenticatedPublic and AuthenticatedPrivate, the parts the signature covers. MessageId
// comes from head.uuid, so writeDocument sets a fresh uuid before calling this. The serial is the
// signer's serial text, already checked non-empty. Ids are escaped for attributes and the message
// type and annotation as text, while the issue date and both extension texts go in as given.
std::string body(const dbetm *etm, const dbcert *signer, const std::string &serial)
{
    char urn[DCI_UUID_URN_SIZE];
    dci_uuid_to_urn(urn, etm->head.uuid);
    std::string out;
    out +=
        "  <AuthenticatedPublic Id=\"" + dci_xml_detail::plainEscaped(etm->public_id, Place::AttributeValue) + "\">\n";
    out += std::string("    <MessageId>") + urn + "</MessageId>\n";
    out += "    <MessageType>" + escaped(etm->message_type) + "</MessageType>\n";
    if (etm->annotation != nullptr)
        out += "    <AnnotationText>" + escaped(etm->annotation) + "</AnnotationText>\n";
    // issue_date was formatted by writeDocument from the current time just before, so it needs no
    // escaping.
    out += std::string("    <IssueDate>") + etm->issue_date + "</IssueDate>\n";
    out += "    <Signer xmlns:ds=\"" DCI_XMLSIG_NAMESPACE "\">\n";
    // The issuer's name as KeyInfo writes it: plain text that reads back unchanged.
    out += "      <ds:X509IssuerName>" + dci_xml_detail::plainEscaped(signerIssuer(signer).c_str(), Place::Text)
           + "</ds:X509IssuerName>\n";
    out += "      <ds:X509SerialNumber>" + serial + "</ds:X509SerialNumber>\n";
    out += "    </Signer>\n";
    // Extension texts are XML fragments put between the tags unchanged; an absent one gives an
    // empty element.
    if (etm->required_extensions != nullptr)
        out += std::string("    <RequiredExtensions>\n") + etm->required_extensions + "\n    </RequiredExtensions>\n";
    else
        out += "    <RequiredExtensions/>\n";
    if (etm->noncritical_extensions != nullptr)
        out += std::string("    <NonCriticalExtensions>\n") + etm->noncritical_extensions
               + "\n    </NonCriticalExtensions>\n";
    else
        out += "    <NonCriticalExtensions/>\n";
    out += "  </AuthenticatedPublic>\n";
    const std::string privateStart = "  <AuthenticatedPrivate Id=\""
                                     + dci_xml_detail::plainEscaped(etm->private_id, Place::AttributeValue)
                                     + "\" xmlns:enc=\"" DCI_URI_XMLENC "\"";
    // With no keys AuthenticatedPrivate is an empty element; otherwise there is one EncryptedKey
    // per entry, each marked RSA-OAEP, in the record's key order.
    if (etm->key_count == 0)
        return out + privateStart + "/>\n";
    out += privateStart + ">\n";
    for (int32_t i = 0; i < etm->key_count; ++i) {
        out += "    <enc:EncryptedKey>\n";
        out += "      <enc:EncryptionMethod Algorithm=\"" DCI_URI_XMLENC_RSA_OAEP "\"/>\n";
        appendCipher(out, etm->keys[i]);
        out += "    </enc:EncryptedKey>\n";
    }
    return out + "  </AuthenticatedPrivate>\n";
}

// Outcome of buildChain; writeDocument reports TooLong with its own message and CopyFailed as
// "Invalid certificate".
enum class Chain { Built, CopyFailed, TooLong };

// The signer and its issuers from the issuer list, each once. A chain that
// goes on past the depth cap is refused: cut, it would lack its root.
Chain buildChain(dbetm *etm, const dbcert *signer)
{
    // The record's chain is emptied and refilled, so KeyInfo carries this signer's chain and not
    // what an earlier read or write left there.
    dbcert_list *chain = dbetm_get_chain(etm);
    if (chain == nullptr)
        return Chain::CopyFailed;
    dbetm_clear_chain(etm);
    std::set<std::string> seen;
    // Walks up from the signer through dbcert_find_issuer. It ends at a certificate that is its
    // own issuer, at one whose issuer is not in the list, or at a thumbprint already seen, which
    // stops a loop within the list.
    for (const dbcert *current = signer; current != nullptr;) {
        const std::string id(reinterpret_cast<const char *>(current->thumbprint), DBCERT_THUMBPRINT_LEN);
        if (!seen.insert(id).second)
            break;
        // Checked before copying: with the cap at N, N certificates build, and meeting an (N+1)th
        // distinct one returns TooLong with the first N left in the chain.
        if (seen.size() > DBCERT_CHAIN_DEPTH_MAX)
            return Chain::TooLong;
        dbcert *copy = dbcert_clone(current);
        if (copy == nullptr)
            return Chain::CopyFailed;
        dbcert_append(chain, copy);
        const dbcert *issuer =
            etm->issuer_list != nullptr ? dbcert_find_issuer(etm->issuer_list, current, nullptr) : nullptr;
        current = issuer == current ? nullptr : issuer;
    }
    return Chain::Built;
}

// Every text the document takes from the record or the signer must be
// writable; false with the error naming the first that is not.
bool writableTexts(dbetm *etm, const dbcert *signer)
{
    // Each record text that the document holds, paired with the field name the error quotes. The
    // first text writableText refuses stops the check; null texts pass.
    const struct {
        const char *text;
        const char *field;
    } texts[] = {
        {etm->root_attributes, "root attributes"},
        {etm->public_id, "AuthenticatedPublic Id"},
        {etm->message_type, "message type"},
        {etm->annotation, "annotation"},
        {etm->required_extensions, "required extensions"},
        {etm->noncritical_extensions, "non-critical extensions"},
        {etm->private_id, "AuthenticatedPrivate Id"},
    };
    for (const auto &t : texts)
        if (!writableText(etm, t.text, t.field))
            return false;
    // The readers find the signer by this name.
    if (!writableName(etm, signerIssuer(signer).c_str(),
                      signer->x509 != nullptr ? X509_get_issuer_name(signer->x509) : nullptr, "signer's issuer name"))
        return false;
    // The trailer is closed with " -->", a blank after its text, so only "--" inside it is refused
    // and a final "-" is allowed.
    return writableComment(etm, etm->header_comment, "header comment", CommentEnd::RightAfterText)
           && writableComment(etm, etm->trailer_comment, "trailer comment", CommentEnd::AfterBlank);
}

// The signed document must be one that readers take: no larger than
// DCI_XMLSIG_MAX_DOCUMENT with its Signature, end tag and trailer comment.
// False with the error set when it would be larger.
bool fitsSigned(dbetm *etm, const dbcert *signer, size_t unsignedBytes)
{
    // KeyInfo is built here only to be measured; dci_xmlsig_sign_refs builds it again when
    // signing.
    const Text keyInfo(dci_xmlsig_keyinfo(signer, etm->chain, kIndent));
    if (!keyInfo) {
        dbetm_set_error(etm, "failed to generate signature");
        return false;
    }
    const size_t trailer =
        etm->trailer_comment != nullptr ? std::strlen(etm->trailer_comment) + sizeof "<!--  -->\n" : 0;
    // Example: 4000 unsigned bytes and a 3000-byte KeyInfo give 7000, plus kSignatureRoom, the end
    // tag and any trailer with its framing. That total is compared with DCI_XMLSIG_MAX_DOCUMENT
    // before the sign function is ever called.
    const size_t total = unsignedBytes + std::strlen(keyInfo.get()) + kSignatureRoom + sizeof kEndTag + trailer;
    if (total > DCI_XMLSIG_MAX_DOCUMENT) {
        dbetm_set_error(etm, "document too large to sign");
        return false;
    }
    return true;
}

// Checks, fills and signs the record in a fixed order: signer, non-empty ciphers (so the keys must
// be encrypted first), writable texts, default Ids, a fresh uuid and issue time, the chain, the
// size, then the signature. A failure returns NULL with the error set; allocation failures throw
// up to dbetm_write.
char *writeDocument(dbetm *etm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour)
{
    // The error is cleared first, so after this call it holds only this call's message.
    dbetm_set_error(etm, nullptr);
    if (signer == nullptr) {
        dbetm_set_error(etm, "missing signer");
        return nullptr;
    }
    for (int32_t i = 0; i < etm->key_count; ++i) {
        if (etm->keys[i].cipher == nullptr || etm->keys[i].cipher_length <= 0) {
            dbetm_set_error(etm, "empty key #%d", static_cast<int>(i));
            return nullptr;
        }
    }
    if (!writableTexts(etm, signer))
        return nullptr;
    if (etm->public_id == nullptr)
        replaceText(etm->public_id, kDefaultPublicId);
    if (etm->private_id == nullptr)
        replaceText(etm->private_id, kDefaultPrivateId);
    // Each write makes a new MessageId and IssueDate, so writing the same record twice gives two
    // different documents.
    unsigned char uuid[DCI_UUID_BYTES];
    dbasset_set_uuid(&etm->head, dci_uuid_generate(uuid));
    etm->issue_time = static_cast<int64_t>(dci_date_now_utc());
    char date[DCI_DATE_BUFFER_SIZE];
    // replaceText gives NULL when it cannot copy, so a still-null Id here means the default could
    // not be stored.
    if (etm->public_id == nullptr || etm->private_id == nullptr
        || dci_date_format64(etm->issue_time, date, 0) == nullptr || replaceText(etm->issue_date, date) == nullptr) {
        dbetm_set_error(etm, "System error");
        return nullptr;
    }
    // An empty serial text is treated as CopyFailed and reported as "Invalid certificate" without
    // building the chain.
    const std::string serial = serialText(signer);
    const Chain chain = serial.empty() ? Chain::CopyFailed : buildChain(etm, signer);
    if (chain == Chain::TooLong) {
        dbetm_set_error(etm, "signer chain longer than %d certificates", DBCERT_CHAIN_DEPTH_MAX);
        return nullptr;
    }
    if (chain != Chain::Built) {
        dbetm_set_error(etm, "Invalid certificate");
        return nullptr;
    }
    const std::string head = header(etm, flavour);
    const std::string lines = body(etm, signer, serial);
    if (!fitsSigned(etm, signer, head.size() + lines.size()))
        return nullptr;
    dbetm_sign_context context{etm, sign, value};
    // SMPTE signs with RSA-SHA256 and every other flavour with RSA-SHA1; the same method is passed
    // for both algorithm arguments.
    const int method = flavour == DBETM_FLAVOUR_SMPTE ? DCI_XMLSIG_RSA_SHA256 : DCI_XMLSIG_RSA_SHA1;
    // The signature covers head and lines through one reference. Each signing step goes to the
    // caller's sign function through dbetm_sign_adapter and context.
    char *signature = dci_xmlsig_sign_refs(head.c_str(), lines.c_str(), signer, etm->chain, dbetm_sign_adapter,
                                           &context, 1, kIndent, method, method);
    if (signature == nullptr) {
        dbetm_set_error(etm, "failed to generate signature");
        return nullptr;
    }
    std::string out = head + lines + signature + kEndTag;
    std::free(signature);
    // The trailer comment comes after the end tag, outside the signed part.
    if (etm->trailer_comment != nullptr)
        out += std::string("<!-- ") + etm->trailer_comment + " -->\n";
    return heapCopy(out);
}

} // namespace

namespace zovadu {

// The order of checks decides the outcome: no function, then no cipher, then a cipher shorter than
// DBETM_MIN_KEY_BYTES. An entry that already holds plain bytes is then Done without calling fn.
// The index is not checked here; callers check it first.
Decryption decryptEntry(dbetm *etm, int index, dbetm_key_cipher_fn fn, void *value)
{
    dbetm_key &entry = etm->keys[index];
    if (fn == nullptr)
        return Decryption::NoFunction;
    if (entry.cipher == nullptr)
        return Decryption::NoCipher;
    if (entry.cipher_length < DBETM_MIN_KEY_BYTES)
        return Decryption::ShortCipher;
    if (entry.plain != nullptr)
        return Decryption::Done;
    // The result is accepted only when fn gives 1 to DBETM_CIPHER_BUFFER bytes and all of them are
    // stored. The stack buffer is wiped whatever the outcome.
    unsigned char out[DBETM_CIPHER_BUFFER];
    const int n = fn(etm, index, value, entry.cipher, entry.cipher_length, out);
    const bool done = n > 0 && n <= DBETM_CIPHER_BUFFER && dbetm_set_plain_key(etm, index, out, n) == n;
    OPENSSL_cleanse(out, sizeof out);
    return done ? Decryption::Done : Decryption::Refused;
}

std::string whyNoEntry(const dbetm *etm, int index)
{
    return "the document has no key entry #" + std::to_string(index) + " (it has " + std::to_string(etm->key_count)
           + ")";
}

// Text for why an entry gave no key; Done has no reason and gives an empty string. NotFor is
// explained against cert, which dbetm_decrypt_key passes as NULL.
std::string whyUndecrypted(const dbetm *etm, int index, Decryption outcome, const dbcert *cert)
{
    const std::string entry = "key entry #" + std::to_string(index);
    switch (outcome) {
    case Decryption::Done: break;
    case Decryption::NotFor: return whyNotFor(etm->keys[index], index, cert);
    case Decryption::NoFunction: return "no key-cipher function was given";
    case Decryption::NoCipher: return entry + " holds no cipher bytes";
    case Decryption::ShortCipher:
        return entry + "'s cipher has " + std::to_string(etm->keys[index].cipher_length) + " bytes, fewer than "
               + std::to_string(DBETM_MIN_KEY_BYTES);
    case Decryption::Refused: return "the key-cipher function did not decrypt " + entry;
    }
    return std::string();
}

} // namespace zovadu

extern "C" {

// Encrypts an entry's plain key. A given fn takes precedence over cert; without fn, cert's public
// key is used with OAEP; with neither, -1. Once the cipher is stored, the entry's recipient names
// and serial come from cert, or are cleared when cert is NULL.
int dbetm_encrypt_key(dbetm *etm, int index, const dbcert *cert, dbetm_key_cipher_fn fn, void *value)
{
    if (!validIndex(etm, index))
        return -1;
    dbetm_key &entry = etm->keys[index];
    if (entry.plain == nullptr || entry.plain_length < DBETM_MIN_KEY_BYTES)
        return -1;
    unsigned char out[DBETM_CIPHER_BUFFER];
    int n;
    if (fn != nullptr)
        n = fn(etm, index, value, entry.plain, entry.plain_length, out);
    else
        n = cert != nullptr ? dbcert_public_encrypt_oaep(cert, entry.plain_length, entry.plain, out) : -1;
    if (n <= 0 || n > DBETM_CIPHER_BUFFER || dbetm_set_cipher_key(etm, index, out, n) != n)
        return -1;
    if (cert != nullptr) {
        try {
            std::string name;
            // Whole names as wholeNameText gives them; when it gives none, the entry keeps its
            // earlier text.
            if (wholeNameText(cert, NameOf::Subject, name))
                replaceText(entry.recipient_subject, name.c_str());
            if (wholeNameText(cert, NameOf::Issuer, name))
                replaceText(entry.recipient_issuer, name.c_str());
        } catch (const std::bad_alloc &) {
            return -1;
        }
        entry.recipient_serial = cert->serial;
        std::free(entry.recipient_serial_text);
        entry.recipient_serial_text = dbcert_serial_text(cert);
    } else {
        replaceText(entry.recipient_subject, nullptr);
        replaceText(entry.recipient_issuer, nullptr);
        replaceText(entry.recipient_serial_text, nullptr);
        entry.recipient_serial = DBCERT_SERIAL_UNKNOWN;
    }
    return 0;
}

// Counts the entries encrypted. Failing entries are skipped, so a result below key_count means
// some stayed without a new cipher. A NULL etm gives 0.
int dbetm_encrypt_keys(dbetm *etm, const dbcert *cert, dbetm_key_cipher_fn fn, void *value)
{
    int done = 0;
    for (int i = 0; etm != nullptr && i < etm->key_count; ++i)
        if (dbetm_encrypt_key(etm, i, cert, fn, value) == 0)
            ++done;
    return done;
}

// A NULL etm gives -1 with no error, as there is no record to hold one. Any other failure stores
// its reason through setNoKeyDecrypted, which builds the text only through the lambda.
int dbetm_decrypt_key(dbetm *etm, int index, dbetm_key_cipher_fn fn, void *value)
{
    if (etm == nullptr)
        return -1;
    if (!validIndex(etm, index)) {
        setNoKeyDecrypted(etm, [&] { return whyNoEntry(etm, index); });
        return -1;
    }
    const Decryption outcome = decryptEntry(etm, index, fn, value);
    if (outcome == Decryption::Done)
        return 0;
    setNoKeyDecrypted(etm, [&] { return whyUndecrypted(etm, index, outcome, nullptr); });
    return -1;
}

// Decrypts every entry meant for cert and returns how many hold plain keys, counting those
// decrypted earlier. Entries with no cipher give NoCipher and entries not for cert give NotFor,
// neither calling fn.
int dbetm_decrypt_keys(dbetm *etm, const dbcert *cert, dbetm_key_cipher_fn fn, void *value)
{
    if (etm == nullptr)
        return 0;
    // A KDM's recipient named by the certificate's names: its parts are
    // that certificate's.
    if (etm->kdm != nullptr)
        takeRecipientParts(*etm->kdm, cert);
    int done = 0;
    int calls = 0;
    // The first entry that gave nothing, and how, to tell why when none did.
    int first = -1;
    Decryption firstOutcome = Decryption::Done;
    for (int i = 0; i < etm->key_count; ++i) {
        const dbetm_key &entry = etm->keys[i];
        Decryption outcome = Decryption::NoCipher;
        if (entry.cipher != nullptr) {
            outcome = Decryption::NotFor;
            if (entryIsFor(entry, cert)) {
                // An entry that already holds its plain bytes costs no decryption.
                const bool costs = entry.plain == nullptr && entry.cipher_length >= DBETM_MIN_KEY_BYTES;
                if (costs && calls >= DBETM_DECRYPT_KEYS_MAX)
                    continue;
                calls += costs ? 1 : 0;
                outcome = decryptEntry(etm, i, fn, value);
            }
        }
        if (outcome == Decryption::Done) {
            ++done;
        } else if (first < 0) {
            first = i;
            firstOutcome = outcome;
        }
    }
    // With none done, the reason given is the first failing entry's, or that the document has no
    // entries.
    if (done == 0) {
        setNoKeyDecrypted(etm, [&] {
            return first < 0 ? std::string("the document has no key entry")
                             : whyUndecrypted(etm, first, firstOutcome, cert);
        });
    }
    return done;
}

// Key-cipher adapters: value is the dbcert or dbkey that does the work; the record and index
// arguments are not used.
int dbetm_encrypt_with_certificate(dbetm *, int, void *value, const unsigned char *in, int length, unsigned char *out)
{
    return dbcert_public_encrypt_oaep(static_cast<const dbcert *>(value), length, in, out);
}

int dbetm_encrypt_with_key(dbetm *, int, void *value, const unsigned char *in, int length, unsigned char *out)
{
    return dbkey_public_encrypt_oaep(static_cast<const dbkey *>(value), in, length, out);
}

int dbetm_decrypt_with_key(dbetm *, int, void *value, const unsigned char *in, int length, unsigned char *out)
{
    return dbkey_private_decrypt_oaep(static_cast<const dbkey *>(value), in, length, out);
}

// Passes each signing call to the sign function given to dbetm_write. A NULL context or no
// function gives -1, which makes the signature call fail.
int dbetm_sign_adapter(void *context, const unsigned char *in, int length, unsigned char *out)
{
    auto *c = static_cast<dbetm_sign_context *>(context);
    if (c == nullptr || c->sign == nullptr)
        return -1;
    return c->sign(c->etm, c->value, in, length, out);
}

// A bad_alloc from any step, including a failed base64 encoding, becomes "System error" and NULL.
char *dbetm_write(dbetm *etm, const dbcert *signer, dbetm_sign_fn sign, void *value, int flavour)
{
    if (etm == nullptr)
        return nullptr;
    try {
        return writeDocument(etm, signer, sign, value, flavour);
    } catch (const std::bad_alloc &) {
        dbetm_set_error(etm, "System error");
        return nullptr;
    }
}

} // extern "C"
