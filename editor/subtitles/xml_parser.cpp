#include "editor/subtitles/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

struct XMLParser::ParserHandle {
    XML_Parser expat;
};

XMLParser::XMLParser() : m_parser(new ParserHandle{XML_ParserCreate(nullptr)})
{
    XML_Parser p = m_parser->expat;
    if (!p)
        return;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &XMLParser::startElement, &XMLParser::endElement);
    XML_SetCharacterDataHandler(p, &XMLParser::characterData);
    XML_SetNamespaceDeclHandler(
        p, [](void *, const XML_Char *, const XML_Char *) {}, [](void *, const XML_Char *) {});
    // No external entity is ever loaded: no handler is installed and
    // parameter entities stay off. Expat's amplification limits stay on.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XMLParser::~XMLParser()
{
    if (m_parser->expat)
        XML_ParserFree(m_parser->expat);
    delete m_parser;
}

int XMLParser::Parse(const std::string &document, std::string *error)
{
    return Parse(document.data(), document.size(), error);
}

int XMLParser::Parse(const char *data, size_t size, std::string *error)
{
    if (error)
        error->clear();
    XML_Parser p = m_parser->expat;
    if (!p) {
        if (error)
            *error = "line 0: out of memory";
        return 1;
    }
    // Expat takes int lengths: feed very large documents in chunks.
    const size_t chunk = size_t(INT_MAX) / 2;
    size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const size_t length = std::min(chunk, size - offset);
        const bool last = offset + length == size;
        status = XML_Parse(p, data ? data + offset : "", static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
    } while (status == XML_STATUS_OK && offset < size);

    return Finish(status, error);
}

char *XMLParser::Buffer(size_t capacity)
{
    XML_Parser p = m_parser->expat;
    // Expat takes int lengths.
    if (!p || capacity > size_t(INT_MAX) / 2)
        return nullptr;
    return static_cast<char *>(XML_GetBuffer(p, static_cast<int>(capacity)));
}

int XMLParser::ParseBuffer(size_t size, std::string *error)
{
    if (error)
        error->clear();
    // An empty document ends the way XML_Parse ends it.
    if (size == 0 || !m_parser->expat)
        return Parse("", 0, error);
    // The call XML_Parse makes once it has copied a document in.
    return Finish(XML_ParseBuffer(m_parser->expat, static_cast<int>(size), XML_TRUE), error);
}

int XMLParser::Finish(int status, std::string *error)
{
    XML_Parser p = m_parser->expat;
    if (status == XML_STATUS_OK)
        return 0;
    const XML_Error code = XML_GetErrorCode(p);
    if (code == XML_ERROR_FINISHED)
        return 0;
    if (error) {
        const char *message = m_abortReason ? m_abortReason : XML_ErrorString(code);
        *error = "line " + std::to_string(XML_GetCurrentLineNumber(p)) + ": " + (message ? message : "");
    }
    return 1;
}

void XMLParser::Abort(const char *reason)
{
    if (m_abortReason)
        return;
    m_abortReason = reason;
    m_stopped = true;
    XML_StopParser(m_parser->expat, XML_FALSE);
}

void XMLParser::startElement(void *userData, const char *name, const char **attributes)
{
    auto *self = static_cast<XMLParser *>(userData);
    if (self->m_stopped)
        return;
    if (self->m_depth >= MaxDepth) {
        self->Abort("elements nested too deeply");
        return;
    }
    self->m_path += '/';
    self->m_path += name;

    // Stack entries are reused from element to element: their strings keep
    // their storage, so that a document does not cost allocations per node.
    if (self->m_depth == self->m_stack.size())
        self->m_stack.emplace_back();
    XMLNode &node = self->m_stack[self->m_depth++];
    node.name.assign(name);
    node.text.clear();
    node.path.assign(self->m_path);
    node.depth = 0;
    size_t count = 0;
    for (const char **a = attributes; a && a[0]; a += 2)
        ++count;
    node.attributes.resize(count);
    size_t i = 0;
    for (const char **a = attributes; a && a[0]; a += 2, ++i) {
        node.attributes[i].name.assign(a[0]);
        node.attributes[i].value.assign(a[1] ? a[1] : "");
    }
    self->OnXMLNodeStart(node);
}

void XMLParser::endElement(void *userData, const char *)
{
    auto *self = static_cast<XMLParser *>(userData);
    if (self->m_stopped)
        return;
    if (self->m_depth == 0) {
        self->m_stopped = true;
    } else {
        XMLNode &top = self->m_stack[self->m_depth - 1];
        // Trim in place: " \t\r\n" at both ends.
        const size_t last = top.text.find_last_not_of(" \t\r\n");
        if (last == std::string::npos) {
            top.text.clear();
        } else {
            top.text.erase(last + 1);
            top.text.erase(0, top.text.find_first_not_of(" \t\r\n"));
        }
        top.depth = static_cast<uint32_t>(self->m_depth - 1);
        self->OnXMLNodeEnd(top);
        --self->m_depth;
    }
    const size_t slash = self->m_path.rfind('/');
    self->m_path.erase(slash == std::string::npos ? 0 : slash);
}

void XMLParser::characterData(void *userData, const char *data, int length)
{
    auto *self = static_cast<XMLParser *>(userData);
    if (self->m_stopped || self->m_depth == 0 || length <= 0)
        return;
    const std::string chunk(data, static_cast<size_t>(length));
    XMLNode &top = self->m_stack[self->m_depth - 1];
    top.text += chunk;
    self->OnXMLNodeData(top, chunk);
}

// ---- accessors ----

namespace {

inline char lowerByte(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const char *a, size_t aLength, const char *b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; ++i)
        if (lowerByte(a[i]) != lowerByte(b[i]))
            return false;
    return true;
}

const XMLProperty *findAttribute(const XMLNode &node, std::string_view name)
{
    for (const XMLProperty &attribute : node.attributes) {
        if (equalsIgnoringCase(attribute.name.data(), attribute.name.size(), name.data(), name.size()))
            return &attribute;
    }
    return nullptr;
}

double toDouble(const std::string &text)
{
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

int toIntClamped(const std::string &text)
{
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

const std::string *GetAttrValue(const XMLNode &node, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? &attribute->value : nullptr;
}

bool GetAttrString(const XMLNode &node, std::string &out, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    out = attribute->value;
    return true;
}

std::string GetAttrStringOr(const XMLNode &node, std::string_view name, const char *defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (attribute)
        return attribute->value;
    return defaultValue ? defaultValue : "";
}

bool GetAttrInt(const XMLNode &node, int &out, std::string_view name)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    out = toIntClamped(attribute->value);
    return true;
}

int GetAttrIntOr(const XMLNode &node, std::string_view name, int defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? toIntClamped(attribute->value) : defaultValue;
}

bool GetAttrIntBase(const XMLNode &node, uint32_t &out, std::string_view name, int base)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    if (base != 0 && (base < 2 || base > 36))
        base = 10;
    const unsigned long long value = std::strtoull(attribute->value.c_str(), nullptr, base);
    out = value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
    return true;
}

bool GetAttrDoubleClamped(const XMLNode &node, double &out, std::string_view name, double minimum, double maximum)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    double value = toDouble(attribute->value);
    if (minimum < maximum) {
        if (value < minimum)
            value = minimum;
        if (value > maximum)
            value = maximum;
    }
    out = value;
    return true;
}

double GetAttrDoubleOr(const XMLNode &node, std::string_view name, double defaultValue)
{
    const XMLProperty *attribute = findAttribute(node, name);
    return attribute ? toDouble(attribute->value) : defaultValue;
}

bool GetAttrBool(const XMLNode &node, bool &out, std::string_view name, const char *falseWord, const char *trueWord)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    const std::string &value = attribute->value;
    if (falseWord && equalsIgnoringCase(value.data(), value.size(), falseWord, std::strlen(falseWord)))
        out = false;
    else if (trueWord && equalsIgnoringCase(value.data(), value.size(), trueWord, std::strlen(trueWord)))
        out = true;
    return true;
}

bool GetAttrEnum(const XMLNode &node, int &out, std::string_view name, const AttrEnumEntry *table)
{
    const XMLProperty *attribute = findAttribute(node, name);
    if (!attribute)
        return false;
    // Each key is "name.value".
    const std::string &value = attribute->value;
    for (const AttrEnumEntry *row = table; row && row->key; ++row) {
        const size_t length = std::strlen(row->key);
        if (length != name.size() + 1 + value.size() || row->key[name.size()] != '.')
            continue;
        if (equalsIgnoringCase(row->key, name.size(), name.data(), name.size())
            && equalsIgnoringCase(row->key + name.size() + 1, value.size(), value.data(), value.size())) {
            out = row->value;
            break;
        }
    }
    return true;
}

std::string GetText(const XMLNode &node)
{
    return node.text;
}

void GetTextString(const XMLNode &node, std::string &out)
{
    out = node.text;
}

void GetTextInt(const XMLNode &node, unsigned int &out)
{
    out = static_cast<unsigned int>(toIntClamped(node.text));
}

int TextToInt(const XMLNode &node)
{
    return toIntClamped(node.text);
}

// ---- string helpers ----

std::string trim(const std::string &text)
{
    static const char *const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string trim_eol(const std::string &text)
{
    const size_t last = text.find_last_not_of("\r\n");
    if (last == std::string::npos)
        return std::string();
    return text.substr(0, last + 1);
}

std::string toLower(const std::string &text)
{
    std::string lower(text);
    for (char &c : lower)
        c = lowerByte(c);
    return lower;
}

bool endswith(const std::string &text, const std::string &suffix)
{
    if (suffix.size() > text.size())
        return false;
    return equalsIgnoringCase(text.data() + text.size() - suffix.size(), suffix.size(), suffix.data(), suffix.size());
}

bool contains(const std::string &text, const std::string &part)
{
    if (part.size() > text.size())
        return false;
    for (size_t start = 0; start + part.size() <= text.size(); ++start)
        if (equalsIgnoringCase(text.data() + start, part.size(), part.data(), part.size()))
            return true;
    return false;
}
