// zovadu: distinguished names written as text in documents (RFC 4514, RFC
// 2253 or the X509_NAME_oneline text), matched against certificates' names and read
// for their parts by one rule (internal, C++ only).
#pragma once

#include "dbcert.h"
#include "zovadu_ossl.h"

#include <string>
#include <string_view>
#include <vector>

namespace zovadu {

// The longest name text that names anything, in characters.
constexpr size_t kNameTextMax = 256;

// A distinguished name as a document gives it: the issuer or subject of an
// X509IssuerSerial, a Signer or a recipient. Every comparison of such a
// text with a certificate's name, or of two such texts, and every part
// taken from one follows this one rule:
// - blanks (XML white space) around the text are layout; the text within
//   them has 1 to kNameTextMax characters, else it names nothing;
// - it names a certificate's name when it is one of the three texts the
//   library writes of that name, whole (the RFC 2253 text, the RFC 2253
//   form in certificate order, the X509_NAME_oneline text) or, read as a
//   name, is that name by meaning, as X.509 name matching compares names
//   (the same RDNs with the same attribute types, string values compared
//   after folding letter case and runs of blanks);
// - it is read as a name in RFC 4514 order (the last RDN first), in
//   certificate order, and, when it starts with '/', in the X509_NAME_oneline
//   text (each attribute after a '/', in certificate order). The texts are
//   read once, when a comparison first needs them;
// - a one-line text may be read as two different names: the crypto
//   library escapes no backslash, so "\x41" is read as "A" and is also the
//   X509_NAME_oneline text of those four characters, and "\+OU=x" may be a
//   backslash ending the value; it writes '+' between the attributes of one
//   RDN, where writers that do not escape it write a '+' of the value. Such
//   a text names a name only by being its X509_NAME_oneline text. Where the
//   crypto library writes the same text for several names, the certificates
//   a search holds decide (IssuerSearch): the text names the one name among
//   them that has it, and none when two of them have it;
// - a part is taken from the reading of its value: a value whose escapes
//   are all "\x" and two upper-case digits of a byte outside printable
//   ASCII, as the crypto library writes the bytes of UTF-8 text, reads as
//   those bytes; a part whose value or place differs otherwise between the
//   readings is none.
class NameText
{
public:
    explicit NameText(const char *text);

    // True when the text names the issuer / subject of the node's
    // certificate (or, without one, is the node's text).
    bool namesIssuerOf(const dbcert *node) { return namesNameOf(node, Which::Issuer); }
    bool namesSubjectOf(const dbcert *node) { return namesNameOf(node, Which::Subject); }

    // True when the text is the X509_NAME_oneline text of the name.
    bool isOneLineOf(const X509_NAME *name) const;
    // True when the crypto library writes this one-line text for more than
    // one name (see above).
    bool oneLineOfSeveral();

    // True when the text and another name one name: they are the same text,
    // or there is a name (one of those either reads as) that both name.
    bool sameNameAs(NameText &other);

    // The UTF-8 value of the first attribute of that type (in certificate
    // order) of the name the text reads as: the X509_NAME_oneline text for a text
    // that starts with '/', else RFC 4514. False when there is none, the
    // text reads as no name, or its readings differ in that value.
    bool part(int nid, std::string &value);

    // True when the text can name anything: 1 to kNameTextMax characters
    // within its blanks.
    bool usable() const { return m_usable; }
    // True when the text is none, or blanks only.
    bool blank() const { return m_trimmed.empty(); }

private:
    enum class Which { Issuer, Subject };
    bool namesNameOf(const dbcert *node, Which which);
    bool isText(const char *text) const;
    void read();
    bool names(const X509_NAME *name, const char *kept);

    const char *m_text;
    std::string_view m_trimmed;
    bool m_usable = false;
    bool m_read = false;
    NamePtr m_lastFirst;
    NamePtr m_certificateOrder;
    NamePtr m_oneLine;
    // A one-line text read two ways: somewhere (m_twoReadings), in its
    // attributes (m_twoStructures), in these attributes' values other than
    // as the crypto library writes bytes.
    bool m_twoReadings = false;
    bool m_twoStructures = false;
    std::vector<int> m_twoValues;
    // The crypto library writes this one-line text for two different names.
    bool m_sharedOneLine = false;
};

// A search of a list's certificates by the issuer name a text gives and a
// serial (dbcert_find_issuer_serial). The certificates of the list are
// those the search holds: a one-line text that the crypto library writes
// for several names names an issuer only when exactly one issuer name of
// the list has it for its X509_NAME_oneline text (certificates of one
// issuer count once). That is judged once per search, so a search walked
// on from each hit costs one pass over the list.
class IssuerSearch
{
public:
    IssuerSearch(const dbcert_list *list, const char *issuer) : m_list(list), m_text(issuer) {}

    // The next certificate after `start` (from the first for NULL) with that
    // serial whose issuer the text names; NULL when there is none.
    dbcert *next(uint64_t serial, const dbcert *start);

private:
    bool namesAmongTheList(const dbcert *node);

    const dbcert_list *m_list;
    NameText m_text;
    enum class Judged { NotYet, OneName, SeveralNames };
    Judged m_judged = Judged::NotYet;
};

} // namespace zovadu
