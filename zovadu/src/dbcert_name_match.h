// zovadu: distinguished names written as text in documents (RFC 4514, RFC
// 2253 or the one-line form), matched against certificates' names and read
// for their parts by one rule (internal, C++ only).
#pragma once

#include "dbcert.h"
#include "zovadu_ossl.h"

#include <string>

namespace zovadu {

// The longest name text that names anything.
constexpr size_t kNameTextMax = 256;

// A distinguished name as a document gives it: the issuer or subject of an
// X509IssuerSerial, a Signer or a recipient. Every comparison of such a
// text with a certificate's name, or of two such texts, and every part
// taken from one follows this one rule:
// - a text of 1 to kNameTextMax characters; a longer or an empty text names
//   nothing;
// - it names a certificate's name when it is one of the three texts the
//   library writes of that name (the RFC 2253 text a node keeps, the
//   one-line form, the RFC 2253 form in certificate order) or, read as a
//   name, is that name by meaning, as X.509 name matching compares names
//   (the same RDNs with the same attribute types, string values compared
//   after folding letter case and runs of blanks);
// - it is read as a name in RFC 4514 order (the last RDN first), in
//   certificate order, and, when it starts with '/', in the one-line form
//   (each attribute after a '/', in certificate order). The texts are read
//   once, when a comparison first needs them.
class NameText
{
public:
    explicit NameText(const char *text) : m_text(text) {}

    // True when the text names the issuer / subject of the node's
    // certificate (or, without one, is the node's text).
    bool namesIssuerOf(const dbcert *node) { return namesNameOf(node, Which::Issuer); }
    bool namesSubjectOf(const dbcert *node) { return namesNameOf(node, Which::Subject); }

    // True when the text and another name one name: they are the same text,
    // or there is a name (one of those either reads as) that both name.
    bool sameNameAs(NameText &other);

    // The UTF-8 value of the first attribute of that type (in certificate
    // order) of the name the text reads as: the one-line form for a text
    // that starts with '/', else RFC 4514. False when there is none, or
    // the text reads as no name.
    bool part(int nid, std::string &value);

private:
    enum class Which { Issuer, Subject };
    bool namesNameOf(const dbcert *node, Which which);
    bool usable() const;
    void read();
    bool names(const X509_NAME *name, const char *kept);

    const char *m_text;
    bool m_read = false;
    NamePtr m_lastFirst;
    NamePtr m_certificateOrder;
    NamePtr m_oneLine;
};

} // namespace zovadu
