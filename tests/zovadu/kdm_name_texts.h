// The texts other tools write of a certificate's name, and the places of a
// KDM that hold one: the key entries, the Recipient and the Signer element.
#pragma once

#include "older_one_line.h"

#include <openssl/x509.h>

#include <string>

namespace kdmtest {

// A text escaped for XML character data.
std::string xmlText(const std::string &text);

// The texts of a name: certificate order (RFC 2253 escapes) and the
// X509_NAME_oneline text.
std::string certificateOrder(const X509_NAME *name);
std::string oneLine(const X509_NAME *name);
// The X509_NAME_oneline text as OpenSSL wrote it before 3.0.
using ::olderOneLine;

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

} // namespace kdmtest
