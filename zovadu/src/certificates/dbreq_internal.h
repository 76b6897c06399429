// zovadu: pieces shared by the request and certificate generation sources (internal).
#pragma once

#include <openssl/x509.h>

namespace zovadu {

// Adds the subject entries C, ST, L, O, OU, CN (those given) and the
// dnQualifier (NULL: base64 of keyId; empty: none) as PrintableStrings. False
// when a value falls outside the PrintableString set or cannot be added.
bool addSubjectEntries(X509_NAME *name, const char *const values[6], const char *dnQualifier,
                       const unsigned char keyId[20]);

// SHA-1 over the public-key BIT STRING content of a request.
bool computeKeyIdOfRequest(X509_REQ *req, unsigned char out[20]);

} // namespace zovadu
