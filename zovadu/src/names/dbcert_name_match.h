// zovadu: distinguished names written as text in documents (RFC 4514, RFC
// 2253 or the X509_NAME_oneline text), matched against certificates' names and read
// for their parts by one rule (internal, C++ only).
#pragma once

#include <zovadu/dbcert.h>
#include "zovadu_ossl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zovadu {

// The most characters of a name that a text names, counted on the name,
// not on a text of it (see nameCharacters), whatever form a document gives
// the name in. A name of more characters is named by none of its texts;
// the writers write no longer name.
constexpr size_t kNameTextMax = 256;
// The most characters a text of such a name takes in any form: the
// X509_NAME_oneline text writes a character of four UTF-8 bytes, or one of a
// UniversalString, as 16 ("\xF0\x9F\x98\x80"). A longer text is not read.
constexpr size_t kNameTextLongest = 16 * kNameTextMax;

// The characters of a UTF-8 text: every byte but a continuation byte starts
// one. Counting stops once past `stop`.
size_t textCharacters(std::string_view text, size_t stop = kNameTextLongest);

// The characters of a name: for each attribute the short name of its type
// (the numeric type for a type the crypto library does not name), '=' and
// the characters of its value (UTF-8 characters; the bytes of a value that
// is no text), and one separator between attributes. That is the length of
// the name's RFC 2253 text without its escapes, the same whichever text a
// document gives the name in. Counting stops once past `stop`.
size_t nameCharacters(const X509_NAME *name, size_t stop = SIZE_MAX);

// True when a name has at most kNameTextMax characters (nameCharacters):
// the one rule of the readers and the writers.
bool withinNameMax(const X509_NAME *name);

// The ways the values of a name's attributes may be held (internal to the
// comparisons).
struct HeldForms;

// A distinguished name as a document gives it: the issuer or subject of an
// X509IssuerSerial, a Signer or a recipient. Every comparison of such a
// text with a certificate's name, or of two such texts, and every part
// taken from one follows this one rule:
// - blanks (XML white space) around the text are layout, but for those at
//   its end that a text written of the name ends in (the one-line text
//   writes a value's byte 0x20 as a blank: the low byte of a BMPString's
//   U+6620); the text within them has 1 to kNameTextLongest characters,
//   else it names nothing;
// - it names only names of at most kNameTextMax characters, counted on the
//   name, not on the text: a name's X509_NAME_oneline text may take twelve
//   characters for a CJK character, and blanks a text holds between its
//   RDNs are no part of the name;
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
//   a text names a name only by being one of its one-line texts. A text
//   names a certificate's name it is the older one-line text of, whatever
//   bytes it holds: the text the library wrote before version 3.0, which
//   escapes no '/' or '+' of a value and writes '/' between the attributes
//   of one RDN; compared with another text, only a one-line text read two
//   ways only in "\x" escapes of bytes as the crypto library writes them
//   is taken for the older text of what the other reads as. Where the
//   writers write the same text for several names, the certificates a
//   search holds decide (IssuerSearch): the text names the one name among
//   them that has it, and none when two of them have it;
// - in a one-line text a "/type=" (or "+type=") starts an attribute only
//   where a value follows it: names hold no empty value, so a base64
//   dnQualifier ending in "/c=" or "/o=" is read whole;
// - the one-line text writes a value's bytes in its string type, which the
//   text does not give: a BMPString's two bytes a character, a
//   T61String's Latin-1 bytes. Two texts name one name also when the one is
//   a one-line text and the other reads as a name whose values, held in the
//   string types a certificate may give them, have that one-line text;
// - a part is taken from the reading of its value: a value whose escapes
//   are all "\x" and two upper-case digits of a byte outside printable
//   ASCII, as the crypto library writes the bytes of UTF-8 text, reads as
//   those bytes; a part whose value or place differs otherwise between the
//   readings is none, and so is one of bytes that are no UTF-8 text, while
//   the other values are read (a T61String's Latin-1 bytes beside a
//   PrintableString common name). A caller that matched the text to a
//   certificate's name takes the parts from that name instead.
class NameText
{
public:
    explicit NameText(const char *text);
    ~NameText();
    NameText(const NameText &) = delete;
    NameText &operator=(const NameText &) = delete;

    // True when the text names the issuer / subject of the node's
    // certificate (or, without one, is the node's text and stands for a
    // name of at most kNameTextMax characters).
    bool namesIssuerOf(const dbcert *node) { return namesNameOf(node, Which::Issuer); }
    bool namesSubjectOf(const dbcert *node) { return namesNameOf(node, Which::Subject); }

    // The characters of the issuer's / subject's name of the node's
    // certificate (or, without one, of the name the node's text stands for)
    // when the text names it but for that name's length: more than
    // kNameTextMax characters. 0 otherwise.
    size_t issuerCharactersBeyondMax(const dbcert *node) { return charactersBeyondMax(node, Which::Issuer); }
    size_t subjectCharactersBeyondMax(const dbcert *node) { return charactersBeyondMax(node, Which::Subject); }

    // Why the text names no name, where the text alone tells: it is empty,
    // longer than any text of a name, stands for a name of more than
    // kNameTextMax characters, or is a one-line text read two ways, which
    // names only what it is the one-line text of. "" where it does not
    // tell. Throws std::bad_alloc when memory runs out.
    std::string whyNamesNothing();

    // True when the text is the X509_NAME_oneline text of the name, or its
    // older one-line text (see above).
    bool isOneLineOf(const X509_NAME *name);
    // True when the text is a one-line text, which the writers may write
    // for more than one name (see above).
    bool oneLineOfSeveral();

    // True when the text and another name one name: they are the same text,
    // or there is a name (one of those either reads as, or such a name with
    // its values in other string types) that both name, or both are
    // one-line texts read two ways only in escapes of bytes that write the
    // same attributes with the same bytes.
    bool sameNameAs(NameText &other);

    // The UTF-8 value of the first attribute of that type (in certificate
    // order) of the name the text reads as: the X509_NAME_oneline text for a text
    // that starts with '/', else RFC 4514. False when there is none, the
    // text reads as no name or a name of more than kNameTextMax characters,
    // or its readings differ in that value.
    bool part(int nid, std::string &value);

    // True when the name the text stands for has at most kNameTextMax
    // characters (withinNameMax): the name it reads as (in RFC 4514 order, or
    // the one-line text's), or, for a text that reads as no name, the text
    // within its blanks. False when the text is not read.
    bool readsWithinNameMax();

    // True when the text is read: 1 to kNameTextLongest characters within
    // its blanks.
    bool usable() const { return m_usable; }
    // True when the text is none, or blanks only.
    bool blank() const { return m_trimmed.empty(); }

    // The text as given, within its blanks, and the blanks after it.
    const char *text() const { return m_text; }
    std::string_view trimmed() const { return m_trimmed; }
    std::string_view trailing() const { return m_trailing; }

private:
    enum class Which { Issuer, Subject };
    // A name the text reads as, with what the comparisons take of it worked
    // out once, when the text is read: whether it has at most kNameTextMax
    // characters and, when it has, the texts the library writes of it,
    // whole; the ways its values may be held in other string types, when a
    // comparison first needs them. A name of more characters is compared
    // with nothing.
    struct ReadName {
        NamePtr name;
        bool withinMax = false;
        std::string text;             // RFC 2253, the last RDN first
        std::string certificateOrder; // RFC 2253 in certificate order
        std::string oneLine;          // X509_NAME_oneline
        std::string olderOneLine;     // as X509_NAME_oneline wrote it before 3.0
        std::unique_ptr<HeldForms> held;
    };
    static void keep(ReadName &read, NamePtr name);

    bool namesNameOf(const dbcert *node, Which which);
    size_t charactersBeyondMax(const dbcert *node, Which which);
    // True when `text` is the text as given, or within its blanks (see
    // above).
    bool isText(const char *text) const;
    bool isText(const std::string &text) const { return isText(text.c_str()); }
    // True when the text is a name's one-line text (`current`) or, read two
    // ways only in escapes of bytes, its older one (`older`).
    bool isOneLine(const std::string &current, const std::string &older);
    void read();
    bool names(const X509_NAME *name, const char *kept);
    // names, whatever the name's length.
    bool namesAtAnyLength(const X509_NAME *name, const char *kept);
    bool names(const ReadName &read);
    // The characters of the name the text stands for (readsWithinNameMax).
    size_t characters();
    bool namesByMeaning(const X509_NAME *name);
    // True when this text reads as a name that the one-line text `oneLine`
    // is the X509_NAME_oneline text of, its values held in other string
    // types, and names that name too.
    bool namesTypedAs(NameText &oneLine);

    const char *m_text;
    std::string_view m_trimmed;
    std::string_view m_trailing;
    bool m_usable = false;
    bool m_read = false;
    ReadName m_lastFirst;
    ReadName m_certificateOrder;
    ReadName m_oneLine;
    // The name the text reads as where its DER form cannot be made (a
    // one-line text's Latin-1 bytes read into a UTF8String): compared with
    // nothing, read only for its parts.
    NamePtr m_unencoded;
    bool m_readAsOneLine = false;
    // A one-line text read two ways: somewhere (m_twoReadings), in its
    // attributes (m_twoStructures), in these attributes' values other than
    // as the crypto library writes bytes.
    bool m_twoReadings = false;
    bool m_twoStructures = false;
    std::vector<int> m_twoValues;
    // A one-line text's attributes as read: numeric type and value bytes.
    std::vector<std::pair<std::string, std::string>> m_oneLineValues;
    // Read two ways only in "\x" escapes of bytes as the crypto library
    // writes them.
    bool m_escapedBytesOnly = false;
};

// The one-line texts that two different issuer names of a list's
// certificates have (certificates of one issuer count once), the
// X509_NAME_oneline text or the older one-line text of each, found in one
// pass over the list as it is when this is made.
class SharedOneLineTexts
{
public:
    explicit SharedOneLineTexts(const dbcert_list *list);

    // True when the text, taken as the comparison with one name takes it
    // (within its blanks, with the blanks after it that a one-line text
    // ends in), is a one-line text of two different issuer names of the
    // list.
    bool sharedBy(const NameText &text) const;

private:
    // The names that have one text, which ends in these blanks.
    struct Written {
        std::string blanks;
        const X509_NAME *first;
        bool several;
    };
    // By the texts without the blanks they end in.
    std::unordered_map<std::string, std::vector<Written>> m_byText;
};

// A search of a list's certificates by the issuer name a text gives and a
// serial (dbcert_find_issuer_serial). The certificates of the list are
// those the search holds: a one-line text, which the writers may write for
// several names, names an issuer only when exactly one issuer name of the
// list has it for a one-line text of its own (SharedOneLineTexts). That is
// judged once a search, when a certificate of that serial is named by such
// a text, in one pass over the list; searches of one list that does
// not change meanwhile (those of KeyInfo's X509Data) may share one pass.
class IssuerSearch
{
public:
    IssuerSearch(const dbcert_list *list, const char *issuer, const SharedOneLineTexts *shared = nullptr)
        : m_list(list),
          m_shared(shared),
          m_text(issuer)
    {}
    IssuerSearch(const IssuerSearch &) = delete;
    IssuerSearch &operator=(const IssuerSearch &) = delete;

    // The next certificate after `start` (from the first for NULL) and
    // before `end` (to the last for NULL) with that serial whose issuer the
    // text names; NULL when there is none.
    dbcert *next(uint64_t serial, const dbcert *start, const dbcert *end = nullptr);

    // True when a certificate of that serial whose issuer the text names was
    // passed over because two different issuer names of the list have the
    // text for their one-line text.
    bool ambiguous() const { return m_judged == Judged::SeveralNames; }

private:
    bool namesAmongTheList(const dbcert *node);

    const dbcert_list *m_list;
    const SharedOneLineTexts *m_shared;
    NameText m_text;
    enum class Judged { NotYet, OneName, SeveralNames };
    Judged m_judged = Judged::NotYet;
};

} // namespace zovadu
