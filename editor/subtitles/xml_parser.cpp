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
