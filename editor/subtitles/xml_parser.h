#pragma once

#include "editor/subtitles/epilog_scan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Event-driven XML parsing over Expat. Texts are UTF-8 as Expat delivers
// them; element names keep their namespace prefixes.

struct XMLProperty {
    std::string name; // as written, with any prefix
    std::string value;
};

struct XMLNode {
    std::string name;                    // as written, with any prefix
    std::string text;                    // character data directly inside
    std::string path;                    // "/root/child/..." down to this node
    std::vector<XMLProperty> attributes; // document order, xmlns included
    uint32_t depth = 0;                  // set at the end tag; 0 for the root
};

// One row of a keyword table: "Attribute.keyword" -> value. Tables end with
// a row whose key is null.
struct AttrEnumEntry {
    const char *key;
    int value;
};

class XMLParser
{
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser &) = delete;
    XMLParser &operator=(const XMLParser &) = delete;

    // Parses one whole document. 0 on success; 1 on failure with
    // "line N: message" in `error` (when given). One document per object.
    int Parse(const std::string &document, std::string *error);
    int Parse(const char *data, size_t size, std::string *error);
    // Parsing without a copy of the document: Buffer gives the parser's own
    // input buffer for a document of at most `capacity` bytes (null when it
    // cannot), the caller writes the whole document into it and ParseBuffer
    // parses its first `size` bytes, exactly as Parse(data, size) would.
    char *Buffer(size_t capacity);
    int ParseBuffer(size_t size, std::string *error);

    // Parsing a document that `read` hands over a part at a time: each call
    // writes up to `capacity` bytes of it into `buffer` and returns how many,
    // 0 at its end or less on a failure, which fails the parse with "line 0:
    // read failed". `read` is called until it returns 0 or less, even after
    // a parse error. A UTF-8 or US-ASCII document is parsed part by part and
    // never held whole, and the hooks see exactly what Parse of the whole
    // document shows them; one in another encoding, or any document when
    // Expat was built without context bytes, is gathered first, in one
    // buffer when it is no larger than `sizeHint` bytes. One difference: text
    // cut by a part reaches OnXMLNodeData at the next tag, so an Abort from
    // there names that tag's line.
    using ReadFunction = std::function<long long(char *buffer, size_t capacity)>;
    int ParseFrom(const ReadFunction &read, size_t sizeHint, std::string *error);
    // Expat keeps each part in a buffer of a power of two bytes, with up to
    // a kilobyte of the part before and any token left unfinished there:
    // parts of 14 KiB keep that buffer at 16 KiB. While an item stays
    // unfinished, parts grow with it.
    static constexpr size_t kPartBytes = 14 * 1024;

    void Stop() { m_stopped = true; }
    bool IsStopped() const { return m_stopped; }

    // Elements nested deeper than this end the parse with an error: every
    // open element keeps its whole path, so unbounded nesting would cost
    // memory quadratic in the depth.
    static constexpr size_t MaxDepth = 256;

protected:
    // Ends the parse from inside a hook; Parse then fails with the reason.
    void Abort(const std::string &reason);
    // Inside a hook: the bytes of the document parsed so far, and its size as
    // given to Parse or as hinted to ParseFrom.
    size_t ParsedBytes() const;
    size_t DocumentBytes() const { return m_documentBytes; }
    // Parts of ParseFrom after the first kilobyte; smaller ones cut documents
    // in more places.
    void SetPartBytes(size_t bytes) { m_partBytes = bytes > 0 ? bytes : 1; }

private:
    // The result of a parse whose last Expat call returned `status`.
    int Finish(int status, std::string *error);

protected:
    virtual void OnXMLNodeStart(const XMLNode &) {}
    virtual void OnXMLNodeEnd(const XMLNode &) {}
    virtual void OnXMLNodeData(const XMLNode &, const std::string &) {}

private:
    static void startElement(void *userData, const char *name, const char **attributes);
    static void endElement(void *userData, const char *name);
    static void characterData(void *userData, const char *data, int length);
    // At the end of the root element: the text after it is scanned from here.
    void startEpilog();
    class PartReader;
    int parseInParts(PartReader &reader, const char *head, size_t headSize, size_t sizeHint, std::string *error);
    // The size of the part after `fed` bytes of a document of about `sizeHint`.
    size_t nextPartBytes(size_t fed, size_t sizeHint) const;
    int parseGathered(PartReader &reader, const char *head, size_t headSize, size_t sizeHint, std::string *error);
    void deliver(const char *data, size_t length);
    // Hands over character data held back at the end of a part.
    void deliverHeld();
    bool nearPartEnd(const char *data, int length) const;
    void holdOrJoin(const char *data, int length);
    bool continuesRun(const char *data, int length, bool reachesEnd) const;
    bool heldRunMadeInvalid() const;

    struct ParserHandle;
    ParserHandle *m_parser;
    std::string m_path;
    std::vector<XMLNode> m_stack; // the open elements are the first m_depth
    size_t m_depth = 0;
    // Elements Expat has opened and not closed, hooks stopped or not, and
    // the text after the root element once that has ended.
    size_t m_expatOpen = 0;
    EpilogScan m_epilog;
    bool m_stopped = false;
    std::string m_abortReason; // empty while not aborted
    size_t m_documentBytes = 0;
    size_t m_partBytes = kPartBytes;
    std::string m_chunk; // the character data handed to OnXMLNodeData
    // Parsing in parts: character data running to the end of a part is held
    // back, as the next part may go on with it.
    bool m_inParts = false;
    bool m_lastPart = false;
    const char *m_partEnd = nullptr;
    bool m_inCdata = false;
    bool m_holding = false;
    long long m_heldEnd = 0; // document offset just past the held data
    std::string m_held;
};

// Attribute accessors. Names are compared without regard to letter case; the
// first matching attribute is used. When none matches, out-values are left
// unchanged (the result is then false) and the ...Or forms return the default.
// Numbers are read like atoi/strtoul/atof of the C locale (a point before the
// decimals in any locale), clamped to the target type's range.
// The value of the first matching attribute; null when none matches.
const std::string *GetAttrValue(const XMLNode &node, std::string_view name);
bool GetAttrString(const XMLNode &node, std::string &out, std::string_view name);
std::string GetAttrStringOr(const XMLNode &node, std::string_view name, const char *defaultValue);
bool GetAttrInt(const XMLNode &node, int &out, std::string_view name);
int GetAttrIntOr(const XMLNode &node, std::string_view name, int defaultValue);
bool GetAttrIntBase(const XMLNode &node, uint32_t &out, std::string_view name, int base);
bool GetAttrDoubleClamped(const XMLNode &node, double &out, std::string_view name, double minimum, double maximum);
double GetAttrDoubleOr(const XMLNode &node, std::string_view name, double defaultValue);
// Sets out only when the value equals one of the two words (any case).
bool GetAttrBool(const XMLNode &node, bool &out, std::string_view name, const char *falseWord, const char *trueWord);
// Looks up "name.value" in the table (any case); sets out on the first match.
bool GetAttrEnum(const XMLNode &node, int &out, std::string_view name, const AttrEnumEntry *table);
std::string GetText(const XMLNode &node);
void GetTextString(const XMLNode &node, std::string &out);
void GetTextInt(const XMLNode &node, unsigned int &out);
int TextToInt(const XMLNode &node);

// Leading decimal integer as atoi reads it, clamped to int instead of
// overflowing.
int toIntClamped(const std::string &text);

// String helpers on UTF-8 text (only ASCII letters change case).
std::string trim(const std::string &text);     // drops " \t\r\n" at both ends
std::string trim_eol(const std::string &text); // drops trailing "\r\n" characters
std::string toLower(const std::string &text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool endswith(const std::string &text, const std::string &suffix); // any case
bool contains(const std::string &text, const std::string &part);   // any case
