// zovadu: distinguished names' texts read into the crypto library's name
// objects (RFC 4514, RFC 2253 and the X509_NAME_oneline text), and the
// one-line text older versions of the crypto library wrote (internal, C++
// only). The matching that takes them is in dbcert_name_match.h.
#pragma once

#include "zovadu_ossl.h"

#include <memory>
#include <string>
#include <vector>

namespace zovadu {

// Blanks around a name's text and between its parts: XML white space.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct ObjectFree {
    void operator()(ASN1_OBJECT *p) const { ASN1_OBJECT_free(p); }
};

// One attribute-value pair read from the text.
struct Pair {
    std::unique_ptr<ASN1_OBJECT, ObjectFree> type;
    int valueType = V_ASN1_UTF8STRING;
    std::string value;
};
using Rdn = std::vector<Pair>;

// Reads an RFC 4514 or RFC 2253 text into its RDNs, in the order written:
// attribute types as numeric OIDs (also after "OID."), short or long names
// in any letter case; values as strings with their escapes, quoted, or '#'
// and the DER form of a string. False when the text is none such.
bool readNameText(const char *text, std::vector<Rdn> &rdns);

// How a value of a one-line text reads: one way, two ways only in "\\xHH"
// escapes of bytes written as the crypto library writes them (a byte or
// those four characters), or two ways otherwise.
enum class OneLineValue { OneWay, BytesAsWritten, TwoWays };

// Where a one-line text reads two ways.
struct OneLineReadings {
    bool twoStructures = false;       // another RDN or attribute in the other reading
    std::vector<OneLineValue> values; // per attribute
};

// Reads the X509_NAME_oneline text: '/', an attribute type, '=' and the value, for
// each attribute in certificate order. In a value "\\xHH" stands for a
// byte and a backslash before '/' or '+' for that character, as the crypto
// library writes them; writers that do not escape '/' or '+' leave it to
// the next "/type=" with a known type and a value to start the next
// attribute: names hold no empty value, so "/c=" or "/o=" ending a base64
// dnQualifier is the value's. The reader notes where the text is also the
// crypto library's text of another name: it escapes no backslash, so
// "\\xHH" may be those four characters, and "\\/type=" or "\\+type=" a
// backslash ending the value; and a '+' before "type=" it writes between
// the attributes of one RDN. False when the text is none such.
bool readOneLineText(const char *text, std::vector<Pair> &pairs, OneLineReadings &readings);

// The X509_NAME_oneline text as the crypto library wrote it before version
// 3.0: each attribute after a '/' (also those of one RDN), its short name
// (its numeric type when it has none), '=' and its value's bytes, a byte
// outside printable ASCII as "\\x" and two upper-case digits, and no
// backslash before a '/' or '+' of a value. A GeneralString whose length is
// a multiple of four and whose bytes are those of a UniversalString's ASCII
// characters shows every fourth byte, as the library writes it.
std::string olderOneLine(const X509_NAME *name);

// A name of the RDNs read, in the order given, its values' bytes in the
// string types read, as they are: no DER form of it is made.
NamePtr entriesOf(const std::vector<Rdn> &rdns, RdnOrder order);

// A copy of such a name through its DER form, which orders the attributes
// of an RDN as a certificate's name holds them. NULL when the form cannot
// be made: its canonical form takes every value's characters, and a
// UTF8String of bytes that are no UTF-8 text (a T61String's Latin-1 bytes
// that a one-line text wrote) has none.
NamePtr encoded(const X509_NAME *name);

} // namespace zovadu
