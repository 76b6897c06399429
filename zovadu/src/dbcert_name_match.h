// zovadu: distinguished names written as text (RFC 4514, RFC 2253) matched
// against certificates' names by meaning (internal, C++ only).
#pragma once

#include "dbcert.h"
#include "zovadu_ossl.h"

namespace zovadu {

// Which way round a name text lists its RDNs.
enum class NameOrder {
    LastFirst,        // RFC 4514: the last RDN of the certificate first
    CertificateOrder, // the order the certificate keeps
};

// Reads a distinguished name text: RDNs separated by ',' (or ';'),
// attribute-value pairs of one RDN joined by '+', attribute types as short
// or long names in any letter case or as numeric OIDs (also after "OID."),
// values as escaped strings (a backslash before a special character or two
// hexadecimal digits), quoted strings, or '#' and the hexadecimal DER form;
// blanks around separators are passed over. The name in certificate order,
// or NULL when the text is no such name.
NamePtr nameFromText(const char *text, NameOrder order);

// An issuer name text as documents give it, matched against certificates:
// by the three texts the library writes of an issuer (the node's issuer
// text, the one-line form, the certificate-order RFC 2253 form), and else by
// meaning, as X.509 name matching compares names (the same RDNs with the
// same attribute types, string values compared after folding letter case and
// runs of blanks). The text is parsed once, when a text match first fails.
class IssuerText
{
public:
    explicit IssuerText(const char *text) : m_text(text) {}
    // True when the text names the issuer of the node's certificate.
    bool names(const dbcert *node);

private:
    const char *m_text;
    bool m_parsed = false;
    NamePtr m_lastFirst;
    NamePtr m_certificateOrder;
};

// True when two name texts a document gives are equal as texts or name the
// same name (both read in RFC 4514 order).
bool sameNameText(const char *a, const char *b);

} // namespace zovadu
