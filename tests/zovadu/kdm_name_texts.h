// The texts other tools write of a certificate's name, and the places of a
// KDM that hold one: the key entries, the Recipient and the Signer element.
#pragma once

#include "kdm_chain.h"
#include "older_one_line_texts.h"

#include <openssl/x509.h>

#include <string>
#include <vector>

namespace kdmtest {

// A name text of printable ASCII as a reason quotes it: between quotes as
// it stands, backslashes and quotes too, its first 128 characters and
// "..." when it is longer.
std::string quotedName(const std::string &text);

// A text escaped for XML character data.
std::string xmlText(const std::string &text);

// The texts of a name: certificate order (RFC 2253 escapes) and the
// X509_NAME_oneline text.
std::string certificateOrder(const X509_NAME *name);
std::string oneLine(const X509_NAME *name);
// The name in RFC 4514 order with attribute types in lower case and a
// blank after each comma (values as RFC 4514 escapes them).
std::string lowerCaseForm(const X509_NAME *name, const std::string &separator = ", ");

// Each EncryptedKey names its recipient by `issuer` and the serial in an
// X509IssuerSerial of its KeyInfo, as other tools write key entries.
void nameInKeyEntries(std::string &text, const std::string &issuer, unsigned long long serial);

// The Recipient element's issuer and subject written otherwise.
void nameRecipient(std::string &text, const std::string &issuer, const std::string &subject);

// The signer's issuer name in a Signer element written otherwise.
void nameSigner(std::string &text, const std::string &issuer);

// Where a KDM names its parties, and by which texts (an empty text leaves
// the library's): the Signer (the signer's issuer), the key entries (the
// recipient's issuer, with its serial) and the Recipient (the recipient's
// issuer and subject).
struct PartyTexts {
    std::string signer, keyEntries, recipientIssuer, recipientSubject;
};

// KDMs of two keys for the recipient, SMPTE then Interop, written by the
// signer (its issuers taken from `pool`), naming the parties by those
// texts, laid out as other tools write them and signed by xmlsec1 as `by`;
// "" for one that failed.
std::vector<std::string> kdmsNaming(const Party &signer, dbcert_list *pool, const dbcert *recipient,
                                    const PartyTexts &texts, const XmlsecSigner &by);

// A subject as `openssl req -utf8` writes it with string_mask=default: C
// and the common name as PrintableString, the accented O (Société) as
// a T61String of its Latin-1 bytes; the key's dnQualifier is added.
std::vector<certtest::NameEntry> reqDefaultSubject(const std::string &cn);

} // namespace kdmtest
