// What strict reading adds to the XML reader: names, processing instruction
// targets, the XML declaration and namespaces as XML 1.0 with namespaces
// has them. The characters XML does not allow end the input itself.
#include "dci_xml_loader.h"

#include <zovadu/cxx/c_locale.h>

#include <new>
#include <vector>

namespace dci_xml_detail {
namespace {

const char kXmlnsNamespace[] = "http://www.w3.org/2000/xmlns/";

bool isNameStartChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(int c)
{
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The code point at *p of a UTF-8 text that the reader wrote; *p moves past it.
int nextCodePoint(const unsigned char **p)
{
    const unsigned char *s = *p;
    int c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more > 0)
        c &= 0x3F >> more;
    for (; more > 0 && (*s & 0xC0) == 0x80; --more)
        c = (c << 6) | (*s++ & 0x3F);
    *p = s;
    return c;
}

// Whether the `length` bytes at `name` are a name without ':' (NCName).
bool isNcName(const char *name, size_t length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    const unsigned char *end = p + length;
    for (bool first = true; p < end; first = false) {
        const int c = nextCodePoint(&p);
        if (c == ':' || !(first ? isNameStartChar(c) : isNameChar(c)))
            return false;
    }
    return length > 0;
}

// A qualified name: a name without ':', or two of them joined by one ':'.
bool isQualifiedName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    if (colon == nullptr)
        return isNcName(name, std::strlen(name));
    return isNcName(name, static_cast<size_t>(colon - name)) && isNcName(colon + 1, std::strlen(colon + 1));
}

// The length of a name's prefix, 0 without one.
size_t prefixLength(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon != nullptr ? static_cast<size_t>(colon - name) : 0;
}

// "1." and digits.
bool isVersion(const char *version)
{
    if (version[0] != '1' || version[1] != '.' || version[2] == '\0')
        return false;
    for (const char *p = version + 2; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

bool isAsciiLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter, then letters, digits, '.', '_' and '-' (EncName).
bool isEncodingName(const char *name)
{
    if (!isAsciiLetter(static_cast<unsigned char>(name[0])))
        return false;
    for (const char *p = name + 1; *p != '\0'; ++p)
        if (!isAsciiLetter(static_cast<unsigned char>(*p)) && !(*p >= '0' && *p <= '9') && *p != '.' && *p != '_'
            && *p != '-')
            return false;
    return true;
}

const char *valueOf(const dci_xml_attr &attr)
{
    return attr.value != nullptr ? attr.value : "";
}

} // namespace

Step Loader::checkStartTag(dci_xml_node *node, int ender)
{
    const dci_xml_element &e = node->value.element;
    if (e.name[0] == '?')
        return checkXmlDeclaration(node, ender);
    if (ender == '?') {
        report("Start tag <%s> ended by '?>'!", shownText(e.name).c_str());
        return fail(Step::Partial);
    }
    if (!isQualifiedName(e.name)) {
        report("Element name '%s' is not a qualified XML name!", shownText(e.name, '\'').c_str());
        return fail(Step::Partial);
    }
    for (int i = 0; i < e.num_attrs; ++i) {
        if (!isQualifiedName(e.attrs[i].name)) {
            report("Attribute name '%s' in element %s is not a qualified XML name!",
                   shownText(e.attrs[i].name, '\'').c_str(), shownText(e.name).c_str());
            return fail(Step::Partial);
        }
    }
    const Step step = bindNamespaces(node);
    return step != Step::Continue ? step : checkPrefixes(node);
}

// Version 1.x, then an encoding and a standalone choice if any, in this
// order, and nothing else.
Step Loader::checkXmlDeclaration(const dci_xml_node *node, int ender)
{
    if (ender != '?') {
        report("XML declaration not ended by '?>'!");
        return fail(Step::Partial);
    }
    const dci_xml_element &e = node->value.element;
    int i = 0;
    if (e.num_attrs == 0 || std::strcmp(e.attrs[0].name, "version") != 0) {
        report("XML declaration without its version first!");
        return fail(Step::Partial);
    }
    if (!isVersion(valueOf(e.attrs[i]))) {
        report("Version '%s' in the XML declaration is not 1.x!", shownText(valueOf(e.attrs[i]), '\'').c_str());
        return fail(Step::Partial);
    }
    ++i;
    if (i < e.num_attrs && std::strcmp(e.attrs[i].name, "encoding") == 0) {
        const Step step = checkEncoding(valueOf(e.attrs[i]));
        if (step != Step::Continue)
            return step;
        ++i;
    }
    if (i < e.num_attrs && std::strcmp(e.attrs[i].name, "standalone") == 0) {
        const char *standalone = valueOf(e.attrs[i]);
        if (std::strcmp(standalone, "yes") != 0 && std::strcmp(standalone, "no") != 0) {
            report("Standalone '%s' in the XML declaration is neither yes nor no!",
                   shownText(standalone, '\'').c_str());
            return fail(Step::Partial);
        }
        ++i;
    }
    if (i < e.num_attrs) {
        report("Attribute '%s' out of place in the XML declaration!", shownText(e.attrs[i].name, '\'').c_str());
        return fail(Step::Partial);
    }
    return Step::Continue;
}

// The reader decodes UTF-8 and UTF-16, told apart by the byte-order mark. A
// document declared UTF-16 must be in UTF-16; one declared UTF-8 is read as
// its byte-order mark says, as other readers of signed documents do.
Step Loader::checkEncoding(const char *name)
{
    if (!isEncodingName(name)) {
        report("Malformed encoding name '%s' in the XML declaration!", shownText(name, '\'').c_str());
        return fail(Step::Partial);
    }
    const bool utf8 = equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8");
    const bool utf16 = equalsIgnoringCase(name, "UTF-16") || equalsIgnoringCase(name, "UTF16");
    const bool readingUtf16 =
        m_in.encoding() == DCI_XML_ENCODING_UTF16BE || m_in.encoding() == DCI_XML_ENCODING_UTF16LE;
    if (!utf8 && !utf16) {
        report("Encoding '%s' in the XML declaration, which the reader cannot read!", shownText(name, '\'').c_str());
        return fail(Step::Partial);
    }
    if (utf16 && !readingUtf16) {
        report("Encoding '%s' in the XML declaration of a document in UTF-8!", shownText(name, '\'').c_str());
        return fail(Step::Partial);
    }
    return Step::Continue;
}

Step Loader::bindNamespaces(const dci_xml_node *node)
{
    const dci_xml_element &e = node->value.element;
    for (int i = 0; i < e.num_attrs; ++i) {
        const dci_xml_attr &attr = e.attrs[i];
        if (!isNamespaceDeclaration(attr.name))
            continue;
        const Step step = checkNamespaceDeclaration(attr, e.name);
        if (step != Step::Continue)
            return step;
        try {
            m_scope.bind(declaredPrefix(attr.name), valueOf(attr));
        } catch (const std::bad_alloc &) {
            dci_xml_error("Unable to allocate memory for name!");
            return fail(Step::Null);
        }
    }
    return Step::Continue;
}

// The prefixes xml and xmlns and their namespaces are reserved, and a prefix
// cannot be bound to no namespace.
Step Loader::checkNamespaceDeclaration(const dci_xml_attr &attr, const char *elementName)
{
    const char *prefix = declaredPrefix(attr.name);
    const char *uri = valueOf(attr);
    const bool xmlPrefix = std::strcmp(prefix, "xml") == 0;
    const char *cause = nullptr;
    if (std::strcmp(prefix, "xmlns") == 0)
        cause = "the prefix xmlns cannot be declared";
    else if (xmlPrefix != (std::strcmp(uri, kXmlNamespace) == 0))
        cause = xmlPrefix ? "the prefix xml has a namespace of its own" : "the xml namespace has a prefix of its own";
    else if (std::strcmp(uri, kXmlnsNamespace) == 0)
        cause = "the xmlns namespace cannot be bound";
    else if (*prefix != '\0' && *uri == '\0')
        cause = "a prefix cannot be bound to no namespace";
    if (cause == nullptr)
        return Step::Continue;
    report("Namespace declaration %s=\"%s\" in element %s: %s!", shownText(attr.name).c_str(),
           shownText(uri, '"').c_str(), shownText(elementName).c_str(), cause);
    return fail(Step::Partial);
}

// Every prefix in use is declared, and no two attributes have the same local
// name in the same namespace.
Step Loader::checkPrefixes(const dci_xml_node *node)
{
    const dci_xml_element &e = node->value.element;
    const size_t elementPrefix = prefixLength(e.name);
    if (elementPrefix > 0 && m_scope.uri(e.name, elementPrefix) == nullptr) {
        report("Namespace prefix '%s' of element %s is not declared!",
               shownText(std::string_view(e.name, elementPrefix), '\'').c_str(), shownText(e.name).c_str());
        return fail(Step::Partial);
    }
    const Step step = startAttributeTable(m_expandedNames);
    if (step != Step::Continue)
        return step;
    for (int i = 0; i < e.num_attrs; ++i) {
        const char *name = e.attrs[i].name;
        const size_t length = prefixLength(name);
        if (length == 0 || isNamespaceDeclaration(name))
            continue;
        const NamespaceScope::Namespace ns = m_scope.find(name, length);
        if (ns.uri == nullptr) {
            report("Namespace prefix '%s' of attribute %s in element %s is not declared!",
                   shownText(std::string_view(name, length), '\'').c_str(), shownText(name).c_str(),
                   shownText(e.name).c_str());
            return fail(Step::Partial);
        }
        const char *localName = name + length + 1;
        const uint64_t hash = textHash(localName, std::strlen(localName), ns.hash);
        const auto same = [&](int j) {
            const char *other = e.attrs[j].name;
            const size_t otherLength = prefixLength(other);
            return std::strcmp(localName, other + otherLength + 1) == 0
                   && std::strcmp(m_scope.uri(other, otherLength), ns.uri) == 0;
        };
        const int j = m_expandedNames.find(hash, same);
        if (j >= 0) {
            report("Attributes %s and %s in element %s are one attribute of one namespace!",
                   shownText(e.attrs[j].name).c_str(), shownText(name).c_str(), shownText(e.name).c_str());
            return fail(Step::Partial);
        }
        m_expandedNames.add(hash, i);
    }
    return Step::Continue;
}

// A target is a name without ':', not xml in any letter case, and is
// followed by white space or by "?>".
Step Loader::checkInstruction(const char *target, size_t length, int follower)
{
    if (!isNcName(target, length)) {
        report("Processing instruction target '%s' is not an XML name without ':'!",
               shownText(std::string_view(target, length), '\'').c_str());
        return fail(Step::Partial);
    }
    if (length == 3 && zovadu::asciiLower(target[0]) == 'x' && zovadu::asciiLower(target[1]) == 'm'
        && zovadu::asciiLower(target[2]) == 'l') {
        report("Processing instruction target '%s' is reserved!",
               shownText(std::string_view(target, length), '\'').c_str());
        return fail(Step::Partial);
    }
    if (follower != '?' && follower != '>' && follower != kEnd && !isSpace(follower)) {
        report("No white space after the target of processing instruction <?%s>!",
               shownText(std::string_view(target, length)).c_str());
        return fail(Step::Partial);
    }
    return Step::Continue;
}

// Leaving an element, the top node the load was given or one of its
// ancestors ends its bindings, the last ones in scope.
void Loader::leaveScope(const dci_xml_node *node)
{
    size_t own = 0;
    if (isElement(node))
        for (int i = 0; i < node->value.element.num_attrs; ++i)
            own += isNamespaceDeclaration(node->value.element.attrs[i].name) ? 1 : 0;
    m_scope.unbind(m_scope.mark() - own);
}

// Puts in scope the bindings of `node` and its ancestors, the nearest
// binding of a prefix last.
bool Loader::seedScope(const dci_xml_node *node)
{
    try {
        std::vector<const dci_xml_node *> chain;
        for (; node != nullptr; node = node->parent)
            if (isElement(node))
                chain.push_back(node);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const dci_xml_element &e = (*it)->value.element;
            for (int i = 0; i < e.num_attrs; ++i)
                if (isNamespaceDeclaration(e.attrs[i].name))
                    m_scope.bind(declaredPrefix(e.attrs[i].name), valueOf(e.attrs[i]));
        }
    } catch (const std::bad_alloc &) {
        dci_xml_error("Unable to allocate memory for name!");
        m_failed = true;
        return false;
    }
    return true;
}

} // namespace dci_xml_detail
