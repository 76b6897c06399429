// Distinguished names written as text compared with certificates' names and
// with each other, and read for their parts; the search of a list by issuer
// name and serial.
#include "dbcert_name_match.h"

#include "name_readers.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zovadu {

namespace {

bool sameName(const X509_NAME *a, const X509_NAME *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // The comparison is of both names' canonical forms, which fold letter
    // case and blanks in string values; a value that cannot be put into that
    // form (not UTF-8, say) matches nothing.
    ERR_set_mark();
    const bool same = X509_NAME_cmp(a, b) == 0;
    ERR_pop_to_mark();
    return same;
}

// True when both names have the same DER form (also names that X.509 name
// matching cannot compare).
bool sameEncoding(const X509_NAME *a, const X509_NAME *b)
{
    const unsigned char *derA = nullptr;
    const unsigned char *derB = nullptr;
    size_t lengthA = 0;
    size_t lengthB = 0;
    return X509_NAME_get0_der(a, &derA, &lengthA) == 1 && X509_NAME_get0_der(b, &derB, &lengthB) == 1
           && lengthA == lengthB && std::memcmp(derA, derB, lengthA) == 0;
}

// The string types a certificate may hold a value in whose content bytes
// differ: UTF-8 (also the bytes of a PrintableString or IA5String), a
// BMPString, a UniversalString and a T61String (Latin-1, as the crypto
// library reads it).
constexpr unsigned long kHeldTypes[] = {B_ASN1_UTF8STRING, B_ASN1_BMPSTRING, B_ASN1_UNIVERSALSTRING, B_ASN1_T61STRING};

struct StringFree {
    void operator()(ASN1_STRING *p) const { ASN1_STRING_free(p); }
};
using StringPtr = std::unique_ptr<ASN1_STRING, StringFree>;

// One way to hold an entry's value: the string and what a one-line text
// writes of the entry with it.
struct Held {
    StringPtr value;
    std::string piece;
    bool sameRdn; // the entry is of the RDN of the entry before it
};

// The ways an entry's value may be held, each with its one-line pieces
// ("/type=value", or "+type=value" after an entry of the same RDN, and the
// piece the older one-line text writes); pieces written alike are listed
// once.
std::vector<Held> heldForms(const X509_NAME_ENTRY *entry, bool sameRdn)
{
    std::vector<Held> forms;
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    if (length < 0) {
        ERR_clear_error();
        return forms;
    }
    for (const unsigned long type : kHeldTypes) {
        ASN1_STRING *held = nullptr;
        ERR_set_mark();
        const bool made = ASN1_mbstring_copy(&held, utf8, length, MBSTRING_UTF8, type) > 0;
        NamePtr alone(made ? X509_NAME_new() : nullptr);
        const bool added = alone
                           && X509_NAME_add_entry_by_OBJ(alone.get(), X509_NAME_ENTRY_get_object(entry), held->type,
                                                         ASN1_STRING_get0_data(held), ASN1_STRING_length(held), -1, 0)
                                  == 1;
        char *oneline = added ? X509_NAME_oneline(alone.get(), nullptr, 0) : nullptr;
        std::string older = added ? olderOneLine(alone.get()) : std::string();
        ERR_pop_to_mark();
        Held form{StringPtr(held), oneline != nullptr ? oneline : "", sameRdn};
        OPENSSL_free(oneline);
        if (form.piece.empty())
            continue;
        if (sameRdn)
            form.piece[0] = '+';
        auto listed = [&](const std::string &piece) {
            return std::any_of(forms.begin(), forms.end(), [&](const Held &h) { return h.piece == piece; });
        };
        StringPtr copy(!older.empty() && older != form.piece ? ASN1_STRING_dup(form.value.get()) : nullptr);
        if (!listed(form.piece))
            forms.push_back(std::move(form));
        if (copy && !listed(older))
            forms.push_back(Held{std::move(copy), std::move(older), sameRdn});
    }
    OPENSSL_free(utf8);
    return forms;
}

// The ways each entry of a name may be held (heldForms), entry by entry.
using EntryForms = std::vector<std::vector<Held>>;

EntryForms entryForms(const X509_NAME *read)
{
    const int count = X509_NAME_entry_count(read);
    EntryForms forms;
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(read, i);
        const bool sameRdn =
            i > 0 && X509_NAME_ENTRY_set(entry) == X509_NAME_ENTRY_set(X509_NAME_get_entry(read, i - 1));
        forms.push_back(heldForms(entry, sameRdn));
    }
    return forms;
}

// The name `read` (its RDNs and values) with each value held in a string
// type, of the ways `forms` (entryForms) gives, such that `oneLine` is the
// name's X509_NAME_oneline text; NULL when no such types give it. The text
// is matched entry by entry from its start; where two ways of holding a
// value both match, each is followed. The text's first `within` characters
// are matched at least: blanks after them are layout where no value holds
// them.
NamePtr typedAs(const X509_NAME *read, const EntryForms &forms, std::string_view oneLine, size_t within)
{
    const int count = X509_NAME_entry_count(read);
    // Where the text is matched up to, and the form taken for each entry so far.
    std::map<size_t, std::vector<size_t>> reached{{0, {}}};
    for (int i = 0; i < count && !reached.empty(); ++i) {
        std::map<size_t, std::vector<size_t>> next;
        for (const auto &[at, taken] : reached) {
            for (size_t f = 0; f < forms[i].size(); ++f) {
                const std::string &piece = forms[i][f].piece;
                if (oneLine.compare(at, piece.size(), piece) != 0 || next.count(at + piece.size()) != 0)
                    continue;
                std::vector<size_t> more = taken;
                more.push_back(f);
                next.emplace(at + piece.size(), std::move(more));
            }
        }
        reached = std::move(next);
    }
    const auto whole = reached.lower_bound(within);
    if (count == 0 || whole == reached.end())
        return nullptr;
    NamePtr name(X509_NAME_new());
    for (int i = 0; name && i < count; ++i) {
        const ASN1_STRING *value = forms[i][whole->second[i]].value.get();
        const bool sameRdn = forms[i][whole->second[i]].sameRdn;
        ERR_set_mark();
        const int added = X509_NAME_add_entry_by_OBJ(
            name.get(), X509_NAME_ENTRY_get_object(X509_NAME_get_entry(read, i)), value->type,
            ASN1_STRING_get0_data(value), ASN1_STRING_length(value), -1, sameRdn ? -1 : 0);
        ERR_pop_to_mark();
        if (added != 1)
            name.reset();
    }
    return name;
}

// The characters of an attribute type's short name, or of its numeric
// type when the crypto library does not name it.
size_t typeCharacters(const ASN1_OBJECT *type)
{
    const int nid = OBJ_obj2nid(type);
    const char *shortName = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    if (shortName != nullptr)
        return std::strlen(shortName);
    char numeric[80];
    const int length = OBJ_obj2txt(numeric, sizeof numeric, type, 1);
    return length > 0 ? static_cast<size_t>(length) : 0;
}

// The characters of a value in its string type; the bytes of one that
// holds no text.
size_t valueCharacters(const ASN1_STRING *value)
{
    unsigned char *utf8 = nullptr;
    ERR_set_mark();
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    ERR_pop_to_mark();
    if (length < 0)
        return static_cast<size_t>(std::max(ASN1_STRING_length(value), 0));
    const size_t characters =
        textCharacters(std::string_view(reinterpret_cast<const char *>(utf8), static_cast<size_t>(length)), SIZE_MAX);
    OPENSSL_free(utf8);
    return characters;
}

} // namespace

struct HeldForms {
    EntryForms entries;
};

size_t textCharacters(std::string_view text, size_t stop)
{
    size_t characters = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > stop)
            break;
    }
    return characters;
}

size_t nameCharacters(const X509_NAME *name, size_t stop)
{
    size_t characters = 0;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count && characters <= stop; ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        characters += (i > 0 ? 1 : 0) + typeCharacters(X509_NAME_ENTRY_get_object(entry)) + 1
                      + valueCharacters(X509_NAME_ENTRY_get_data(entry));
    }
    return characters;
}

bool withinNameMax(const X509_NAME *name)
{
    return name != nullptr && nameCharacters(name, kNameTextMax) <= kNameTextMax;
}

NameText::NameText(const char *text) : m_text(text)
{
    if (text == nullptr)
        return;
    const char *begin = text;
    while (isBlank(*begin))
        ++begin;
    const char *end = begin + std::strlen(begin);
    while (end > begin && isBlank(end[-1]))
        --end;
    m_trimmed = std::string_view(begin, static_cast<size_t>(end - begin));
    m_trailing = std::string_view(end);
    const size_t characters = textCharacters(m_trimmed);
    m_usable = characters >= 1 && characters <= kNameTextLongest;
}

NameText::~NameText() = default;

void NameText::keep(ReadName &read, NamePtr name)
{
    read.name = std::move(name);
    read.withinMax = withinNameMax(read.name.get());
    if (!read.withinMax)
        return;
    nameText(read.name.get(), RdnOrder::LastFirst, read.text, NameLength::Whole);
    nameText(read.name.get(), RdnOrder::CertificateOrder, read.certificateOrder, NameLength::Whole);
    char *oneline = X509_NAME_oneline(read.name.get(), nullptr, 0);
    read.oneLine = oneline != nullptr ? oneline : "";
    OPENSSL_free(oneline);
    read.olderOneLine = olderOneLine(read.name.get());
    ERR_clear_error();
}

bool NameText::isText(const char *text) const
{
    if (text == nullptr || m_text == nullptr)
        return false;
    if (std::strcmp(text, m_text) == 0)
        return true;
    // Within the blanks before it. Blanks after it may be the last value's
    // own: the one-line text writes a byte 0x20 as a blank, the low byte
    // of a BMPString's character U+6620, say.
    const std::string_view written(text);
    const size_t beyond = written.size() >= m_trimmed.size() ? written.size() - m_trimmed.size() : SIZE_MAX;
    return beyond <= m_trailing.size() && written.compare(0, m_trimmed.size(), m_trimmed) == 0
           && written.compare(m_trimmed.size(), beyond, m_trailing, 0, beyond) == 0;
}

void NameText::read()
{
    if (m_read)
        return;
    m_read = true;
    if (!m_usable)
        return;
    std::vector<Rdn> rdns;
    if (readNameText(m_text, rdns)) {
        NamePtr entries = entriesOf(rdns, RdnOrder::LastFirst);
        keep(m_lastFirst, encoded(entries.get()));
        if (!m_lastFirst.name)
            m_unencoded = std::move(entries);
        if (rdns.size() > 1)
            keep(m_certificateOrder, encoded(entriesOf(rdns, RdnOrder::CertificateOrder).get()));
        return;
    }
    std::vector<Pair> pairs;
    OneLineReadings readings;
    if (readOneLineText(m_text, pairs, readings)) {
        rdns.clear();
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (readings.values[i] != OneLineValue::OneWay)
                m_twoReadings = true;
            if (readings.values[i] == OneLineValue::TwoWays)
                m_twoValues.push_back(OBJ_obj2nid(pairs[i].type.get()));
            char type[80];
            const int length = OBJ_obj2txt(type, sizeof type, pairs[i].type.get(), 1);
            m_oneLineValues.emplace_back(length > 0 ? std::string(type, std::min(size_t(length), sizeof type - 1)) : "",
                                         pairs[i].value);
            rdns.emplace_back();
            rdns.back().push_back(std::move(pairs[i]));
        }
        m_twoStructures = readings.twoStructures;
        m_escapedBytesOnly = m_twoReadings && !m_twoStructures && m_twoValues.empty();
        m_twoReadings = m_twoReadings || m_twoStructures;
        m_readAsOneLine = true;
        NamePtr entries = entriesOf(rdns, RdnOrder::CertificateOrder);
        keep(m_oneLine, encoded(entries.get()));
        if (!m_oneLine.name)
            m_unencoded = std::move(entries);
    }
}

bool NameText::isOneLine(const std::string &current, const std::string &older)
{
    if (!m_usable || m_trimmed.front() != '/')
        return false;
    if (isText(current))
        return true;
    read();
    return m_escapedBytesOnly && isText(older);
}

bool NameText::isOneLineOf(const X509_NAME *name)
{
    if (!m_usable || name == nullptr || m_trimmed.front() != '/')
        return false;
    char *oneline = X509_NAME_oneline(name, nullptr, 0);
    const bool same = isText(oneline);
    OPENSSL_free(oneline);
    if (same)
        return true;
    // The older text of the name at hand, whatever bytes the text holds.
    return isText(olderOneLine(name));
}

bool NameText::oneLineOfSeveral()
{
    read();
    return m_readAsOneLine;
}

bool NameText::names(const X509_NAME *name, const char *kept)
{
    if (!m_usable || name == nullptr)
        return false;
    // A name longer than names are is named by none.
    return withinNameMax(name) && namesAtAnyLength(name, kept);
}

bool NameText::namesAtAnyLength(const X509_NAME *name, const char *kept)
{
    if (!m_usable || name == nullptr)
        return false;
    // The texts the library writes, whole: a kept text may be cut, and a cut
    // text is no name's.
    std::string text;
    if (wholeTextOf(name, kept, text) && isText(text.c_str()))
        return true;
    if (nameText(name, RdnOrder::CertificateOrder, text, NameLength::Whole) && isText(text.c_str()))
        return true;
    if (isOneLineOf(name))
        return true;
    return namesByMeaning(name);
}

bool NameText::names(const ReadName &read)
{
    if (!m_usable || !read.name || !read.withinMax)
        return false;
    if (isText(read.text) || isText(read.certificateOrder) || isOneLine(read.oneLine, read.olderOneLine))
        return true;
    return namesByMeaning(read.name.get());
}

bool NameText::namesByMeaning(const X509_NAME *name)
{
    // A text read two ways names no name by meaning: only its own.
    read();
    if (m_twoReadings)
        return false;
    return sameName(m_lastFirst.name.get(), name) || sameName(m_certificateOrder.name.get(), name)
           || sameName(m_oneLine.name.get(), name);
}

bool NameText::namesNameOf(const dbcert *node, Which which)
{
    if (node == nullptr)
        return false;
    const char *kept = which == Which::Issuer ? node->issuer : node->subject;
    // Without a certificate, the kept text stands for the name, held to the
    // same most characters.
    if (node->x509 == nullptr)
        return m_usable && isText(kept) && readsWithinNameMax();
    return names(which == Which::Issuer ? X509_get_issuer_name(node->x509) : X509_get_subject_name(node->x509), kept);
}

bool NameText::sameNameAs(NameText &other)
{
    if (!m_usable || !other.m_usable)
        return false;
    if (m_trimmed == other.m_trimmed)
        return true;
    read();
    other.read();
    // One-line texts that read two ways only in escapes of bytes and write
    // the same values are one name's texts, today's or the older one, in
    // whichever string types its values are held (bytes that are no UTF-8
    // text read as no name to compare). A name read over the most
    // characters is compared with nothing, as below.
    const auto withinMax = [](const ReadName &read) { return !read.name || read.withinMax; };
    if (m_escapedBytesOnly && other.m_escapedBytesOnly && m_oneLineValues == other.m_oneLineValues
        && withinMax(m_oneLine) && withinMax(other.m_oneLine))
        return true;
    // Names over the most characters are compared with nothing.
    for (const ReadName *name : {&m_lastFirst, &m_certificateOrder, &m_oneLine, &other.m_lastFirst,
                                 &other.m_certificateOrder, &other.m_oneLine}) {
        if (name->withinMax && names(*name) && other.names(*name))
            return true;
    }
    return namesTypedAs(other) || other.namesTypedAs(*this);
}

bool NameText::namesTypedAs(NameText &oneLine)
{
    if (oneLine.m_trimmed.front() != '/')
        return false;
    for (ReadName *name : {&m_lastFirst, &m_certificateOrder}) {
        if (!name->withinMax)
            continue;
        if (!name->held)
            name->held.reset(new HeldForms{entryForms(name->name.get())});
        const NamePtr typed =
            typedAs(name->name.get(), name->held->entries,
                    std::string_view(oneLine.m_trimmed.data(), oneLine.m_trimmed.size() + oneLine.m_trailing.size()),
                    oneLine.m_trimmed.size());
        if (typed && names(typed.get(), nullptr) && oneLine.names(typed.get(), nullptr))
            return true;
    }
    return false;
}

bool NameText::readsWithinNameMax()
{
    if (!m_usable)
        return false;
    read();
    const ReadName &name = m_oneLine.name ? m_oneLine : m_lastFirst;
    return name.name ? name.withinMax : textCharacters(m_trimmed, kNameTextMax) <= kNameTextMax;
}

size_t NameText::characters()
{
    read();
    const ReadName &name = m_oneLine.name ? m_oneLine : m_lastFirst;
    return name.name ? nameCharacters(name.name.get()) : textCharacters(m_trimmed, SIZE_MAX);
}

size_t NameText::charactersBeyondMax(const dbcert *node, Which which)
{
    if (node == nullptr || !m_usable)
        return 0;
    const char *kept = which == Which::Issuer ? node->issuer : node->subject;
    if (node->x509 == nullptr) {
        const size_t count = isText(kept) ? characters() : 0;
        return count > kNameTextMax ? count : 0;
    }
    const X509_NAME *name =
        which == Which::Issuer ? X509_get_issuer_name(node->x509) : X509_get_subject_name(node->x509);
    const size_t count = nameCharacters(name);
    return count > kNameTextMax && namesAtAnyLength(name, kept) ? count : 0;
}

std::string NameText::whyNamesNothing()
{
    if (blank())
        return "is empty";
    if (!m_usable)
        return "has more than " + std::to_string(kNameTextLongest) + " characters; names of more than "
               + std::to_string(kNameTextMax) + " are not matched";
    read();
    if (!readsWithinNameMax())
        return "names a name of " + std::to_string(characters()) + " characters; names of more than "
               + std::to_string(kNameTextMax) + " are not matched";
    if (m_twoReadings && !m_escapedBytesOnly)
        return "is a one-line text that reads as more than one name, and so names only a name whose one-line "
               "text it is";
    return std::string();
}

bool NameText::part(int nid, std::string &value)
{
    read();
    if (m_readAsOneLine
        && (m_twoStructures || std::find(m_twoValues.begin(), m_twoValues.end(), nid) != m_twoValues.end()))
        return false;
    const ReadName &name = m_readAsOneLine ? m_oneLine : m_lastFirst;
    if (name.name)
        return name.withinMax && nameEntryUtf8(name.name.get(), nid, value) > 0;
    // Values that are text are read whatever their neighbours hold.
    return m_unencoded && withinNameMax(m_unencoded.get()) && nameEntryUtf8(m_unencoded.get(), nid, value) > 0;
}

SharedOneLineTexts::SharedOneLineTexts(const dbcert_list *list)
{
    for (const dbcert *n = dbcert_next(list, nullptr); n != nullptr; n = dbcert_next(list, n)) {
        const X509_NAME *issuer = n->x509 != nullptr ? X509_get_issuer_name(n->x509) : nullptr;
        char *oneline = issuer != nullptr ? X509_NAME_oneline(issuer, nullptr, 0) : nullptr;
        if (oneline == nullptr)
            continue;
        const std::string current = oneline;
        OPENSSL_free(oneline);
        const std::string older = olderOneLine(issuer);
        for (const std::string *text : {&current, &older}) {
            if (text == &older && older == current)
                break;
            size_t end = text->size();
            while (end > 0 && isBlank((*text)[end - 1]))
                --end;
            std::vector<Written> &written = m_byText[text->substr(0, end)];
            const std::string blanks = text->substr(end);
            const auto same =
                std::find_if(written.begin(), written.end(), [&](const Written &w) { return w.blanks == blanks; });
            if (same == written.end())
                written.push_back(Written{blanks, issuer, false});
            else if (!same->several && !sameName(same->first, issuer) && !sameEncoding(same->first, issuer))
                same->several = true;
        }
    }
}

bool SharedOneLineTexts::sharedBy(const NameText &text) const
{
    // The texts the comparison with one name takes the text for: within
    // the blanks before it, with none, some or all of those after it.
    const auto found = m_byText.find(std::string(text.trimmed()));
    if (found == m_byText.end())
        return false;
    const X509_NAME *first = nullptr;
    for (const Written &w : found->second) {
        if (text.trailing().compare(0, w.blanks.size(), w.blanks) != 0)
            continue;
        if (w.several || (first != nullptr && !sameName(first, w.first) && !sameEncoding(first, w.first)))
            return true;
        first = first != nullptr ? first : w.first;
    }
    return false;
}

dbcert *IssuerSearch::next(uint64_t serial, const dbcert *start, const dbcert *end)
{
    for (dbcert *node = dbcert_next(m_list, start); node != nullptr && node != end; node = dbcert_next(m_list, node)) {
        if (node->serial == serial && m_text.namesIssuerOf(node) && namesAmongTheList(node))
            return node;
    }
    return nullptr;
}

bool IssuerSearch::namesAmongTheList(const dbcert *node)
{
    // Only a one-line text, today's or the older one, may be written alike
    // for several names.
    if (node->x509 == nullptr || !m_text.oneLineOfSeveral())
        return true;
    if (m_judged == Judged::NotYet) {
        const bool shared =
            m_shared != nullptr ? m_shared->sharedBy(m_text) : SharedOneLineTexts(m_list).sharedBy(m_text);
        m_judged = shared ? Judged::SeveralNames : Judged::OneName;
    }
    return m_judged == Judged::OneName;
}

} // namespace zovadu

dbcert *dbcert_find_issuer_serial(const dbcert_list *list, const char *issuer, uint64_t serial, const dbcert *start)
{
    if (list == nullptr || issuer == nullptr)
        return nullptr;
    // One of the three texts of the issuer name, or the same name written
    // otherwise (forms that other signers write): a name of 1 to 256
    // characters, in a text of up to 4,096.
    return zovadu::IssuerSearch(list, issuer).next(serial, start);
}
