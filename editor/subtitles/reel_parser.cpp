/*
 * Turns the element starts, ends and character data that XMLParser reports into a ReelSubtitle.
 * Each start records an OpenElement whose normalized path and flags derive from its parent, and
 * each end pops it and dispatches on the local name. Character data reaches the text, ruby base or
 * ruby annotation handlers only inside a subtitle's text. Interop and SMPTE documents share the
 * handlers: m_smpte, set when a SubtitleReel element opens, switches attribute names, identifier
 * prefixes and the ZPosition sign. Font files resolve first against the working directory and then
 * beside the document, cached per parse.
 */
#include "editor/subtitles/reel_parser.h"

#include "editor/subtitles/reel_paths.h"
#include "editor/subtitles/subtitle_time.h"

#include <climits>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::string_view_literals;

namespace {

// Alignments, font effect and script, text orientation.
const AttrEnumEntry TableA[] = {
    {"HAlign.center", 0},        {"HAlign.left", 1},        {"HAlign.right", 2},  {"VAlign.center", 0},
    {"VAlign.top", 1},           {"VAlign.bottom", 2},      {"Effect.border", 1}, {"Effect.none", 0},
    {"Effect.shadow", 2},        {"Script.normal", 0},      {"Script.super", 1},  {"Script.sub", 2},
    {"Direction.horizontal", 0}, {"Direction.vertical", 1}, {"Direction.ltr", 0}, {"Direction.rtl", 0},
    {"Direction.ttb", 1},        {"Direction.btt", 1},      {nullptr, 0},
};

// Text direction.
const AttrEnumEntry TableB[] = {
    {"Direction.ltr", 0}, {"Direction.rtl", 1}, {"Direction.ttb", 2}, {"Direction.btt", 3}, {nullptr, 0},
};

// Rotation.
const AttrEnumEntry TableC[] = {
    {"Direction.none", 0},
    {"Direction.right", 90},
    {"Direction.left", -90},
    {nullptr, 0},
};

// The text after the first nine characters ("urn:uuid:"); empty when shorter.
std::string withoutUrnPrefix(const std::string &text)
{
    // Text of nine characters or fewer gives an empty string: "urn:uuid:" alone yields "". The
    // first nine characters are dropped whatever they are.
    return text.size() > 9 ? text.substr(9) : std::string();
}

std::string absoluteName(const fs::path &path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // When fs::absolute fails, the path as given is normalized instead, so a name is always
    // returned: "a/./b/../c" becomes "a/c".
    return (ec ? path : absolute).lexically_normal().string();
}

bool isExistingFile(const std::string &name)
{
    std::error_code ec;
    // An empty name counts as missing without touching the file system, and an error from exists
    // also gives false.
    return !name.empty() && fs::exists(fs::path(name), ec);
}

} // namespace

std::string localNameOf(const std::string &name)
{
    // Only the first colon splits: "a:B:c" yields "b:c".
    const size_t colon = name.find(':');
    return toLower(colon == std::string::npos ? name : name.substr(colon + 1));
}

// Walks the path one segment at a time, each running from a '/' to the next, so
// "/dcst:SubtitleReel/dcst:Font" becomes "/subtitlereel/font". Only ASCII capitals are lowered, so
// the result does not depend on the locale.
std::string normalizedPath(const std::string &path)
{
    std::string result;
    result.reserve(path.size());
    size_t pos = 0;
    while (pos < path.size()) {
        // Searching from pos + 1 keeps the segment's own leading '/' from ending it.
        size_t end = path.find('/', pos + 1);
        if (end == std::string::npos)
            end = path.size();
        // One "/name" segment: drop a prefix up to its first colon.
        size_t from = pos;
        // A path without a leading slash keeps its first segment whole, colon and all: "a:b/c:d"
        // gives "a:b/d".
        if (path[pos] == '/') {
            result += '/';
            from = pos + 1;
            const size_t colon = path.find(':', from);
            if (colon != std::string::npos && colon < end)
                from = colon + 1;
        }
        for (size_t i = from; i < end; ++i) {
            const char c = path[i];
            result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        pos = end;
    }
    return result;
}

XMLReelParser::XMLReelParser(ReelSubtitle &reel, Detail detail) : m_reel(reel), m_detail(detail) {}

const Font &XMLReelParser::topFont() const
{
    // With no font open, a default-constructed Font stands in; being static, it outlives every
    // reference returned.
    static const Font defaultFont;
    return m_fonts.empty() ? defaultFont : m_fonts.back();
}

std::string XMLReelParser::documentFolder()
{
    // Resolved once per parse. A document path without a folder resolves against the current
    // directory, and "." is used if even that lookup fails.
    if (!m_folderKnown) {
        const fs::path folder = fs::path(m_reel.documentPath).parent_path();
        std::error_code ec;
        const fs::path current = folder.empty() ? fs::current_path(ec) : folder;
        m_folder = ec ? std::string(".") : current.string();
        m_folderKnown = true;
    }
    return m_folder;
}

std::string XMLReelParser::fontFileOf(const std::string &id)
{
    auto known = m_fontFiles.find(id);
    // A cached id skips the file system. The cache stops growing at 1024 ids, and past that each
    // new id checks the disk on every lookup.
    if (known != m_fontFiles.end())
        return known->second;
    const std::string name = id + ".tff";
    // A name found relative to the working directory wins over one beside the document.
    std::string file = isExistingFile(name) ? absoluteName(name) : absoluteName(fs::path(documentFolder()) / name);
    if (m_fontFiles.size() < 1024)
        m_fontFiles.emplace(id, file);
    return file;
}

void XMLReelParser::OnXMLNodeStart(const XMLNode &node)
{
    // The normalized path of each open element, kept for its data and end.
    // Entries are reused from element to element, keeping their storage.
    if (m_openCount == m_open.size())
        m_open.emplace_back();
    OpenElement &open = m_open[m_openCount];
    const size_t colon = node.name.find(':');
    // Drops everything up to the first colon, then lowers ASCII capitals, matching localNameOf
    // without its copies.
    open.name.assign(node.name, colon == std::string::npos ? 0 : colon + 1, std::string::npos);
    for (char &c : open.name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // The parent's normalized path plus this element's local name equals
    // normalizedPath(node.path), at a fraction of the cost.
    // Where the element sits follows from its parent's place, without
    // searching the path.
    if (m_openCount == 0) {
        // Only the root, or an element met with nothing open, pays for a full normalizedPath and
        // substring searches; its flags then come from the whole path.
        open.path = normalizedPath(node.path);
        open.underSubtitle = has(open.path, "/subtitle/");
        open.underText = has(open.path, "/text/");
        open.inRb = open.name == "rb"sv || has(open.path, "/rb/");
        open.inRt = open.name == "rt"sv || has(open.path, "/rt/");
    } else {
        const OpenElement &parent = m_open[m_openCount - 1];
        open.path.assign(parent.path);
        open.path += '/';
        open.path += open.name;
        // The flag is true for descendants of a subtitle, not for the subtitle itself: in
        // /subtitle/text the text is under a subtitle, but the subtitle element is not.
        open.underSubtitle = parent.underSubtitle || parent.name == "subtitle"sv;
        open.underText = parent.underText || parent.name == "text"sv;
        open.inRb = open.name == "rb"sv || parent.inRb;
        open.inRt = open.name == "rt"sv || parent.inRt;
    }
    // Data counts for a text only below a subtitle and at or below a text element:
    // Subtitle/Text/Font takes text, while a Text outside any Subtitle does not.
    open.takesText = open.underSubtitle && (open.name == "text"sv || open.underText);
    ++m_openCount;
    const std::string &path = open.path;
    const std::string &name = open.name;
    // Meeting SubtitleReel switches every later element to SMPTE handling and sets the start time.
    if (name == "subtitlereel"sv) {
        m_smpte = true;
        m_startTime = 900000;
    } else if (name == "font"sv) {
        OnFontStart(node);
    } else if (name == "text"sv) {
        OnTextStart(node);
    } else if (name == "ruby"sv) {
        OnRubyStart(path);
    } else if (name == "rotate"sv) {
        OnRotateStart(node);
    } else if (name == "hgroup"sv) {
        OnHGroupStart(path);
    }
}

void XMLReelParser::OnXMLNodeEnd(const XMLNode &node)
{
    // The entry stays in place until the next element start reuses it.
    const bool opened = m_openCount > 0;
    std::string unopenedPath, unopenedName;
    if (opened) {
        --m_openCount;
    } else {
        unopenedPath = normalizedPath(node.path);
        unopenedName = localNameOf(node.name);
    }
    // After the decrement, m_openCount indexes the element just closed; its entry stays valid
    // until the next start reuses the slot.
    const std::string &path = opened ? m_open[m_openCount].path : unopenedPath;
    const std::string &name = opened ? m_open[m_openCount].name : unopenedName;
    if (name == "image"sv) {
        OnImage(node);
    } else if (name == "text"sv) {
        // nothing to finish
    } else if (name == "space"sv) {
        OnSpaceEnd(node, path);
    } else if (name == "rt"sv) {
        OnRubyRtEnd(node, path);
    } else if (name == "rb"sv) {
        OnRubyRbEnd(path);
    } else if (name == "rotate"sv) {
        // Rotate pushes onto the font stack, so its end pops like a Font's.
        OnFontEnd();
    } else if (name == "subtitle"sv) {
        OnSubtitle(node);
    } else if (name == "font"sv) {
        OnFontEnd();
    } else if (name == "loadfont"sv) {
        OnLoadFont(node);
    } else if (name == "dcsubtitle"sv) {
        // nothing to finish
    } else if (name == "editrate"sv && m_smpte) {
        // An EditRate, TimeCodeRate or StartTime ends before any SubtitleReel start is ignored, as
        // are Interop's SubtitleID and MovieTitle once SMPTE is set.
        OnEditRate(node);
    } else if (name == "timecoderate"sv && m_smpte) {
        OnTimeCodeRate(node);
    } else if (name == "starttime"sv && m_smpte) {
        OnStartTime(node);
    } else if (name == "id"sv && m_smpte) {
        m_reel.subtitleId = withoutUrnPrefix(node.text);
    } else if (name == "subtitleid"sv && !m_smpte) {
        m_reel.subtitleId = node.text;
    } else if (name == "movietitle"sv && !m_smpte) {
        m_reel.title = node.text;
    } else if (name == "contenttitletext"sv && m_smpte) {
        m_reel.title = node.text;
    } else if (name == "reelnumber"sv) {
        m_reel.reelNumber = static_cast<uint32_t>(toIntClamped(node.text));
    } else if (name == "language"sv) {
        m_reel.language = node.text;
        // Only SMPTE reels get the code expanded, and a code not in the table stays as written.
        if (m_smpte)
            convertToFullName();
    }
}

void XMLReelParser::OnXMLNodeData(const XMLNode &, const std::string &chunk)
{
    // Data outside any open element, or in an element that does not take text, is dropped.
    if (m_openCount == 0 || !m_open[m_openCount - 1].takesText)
        return;
    const OpenElement &open = m_open[m_openCount - 1];
    // inRb is tested first, so a base inside an annotation goes to the base handler.
    if (open.inRb)
        OnRubyRbData(open.path, chunk);
    else if (open.inRt)
        OnRubyRtData(open.path, chunk);
    else
        OnTextData(open.path, chunk, -1);
}

void XMLReelParser::convertToFullName()
{
    static const char *const names[][2] = {
        {"en", "English"}, {"ar", "Arabic"},   {"fr", "French"},  {"de", "Dutch"},
        {"it", "Italian"}, {"ja", "Japanese"}, {"ch", "Chinese"},
    };
    // Matching is exact and case-sensitive on the whole code: "EN" or "en-US" is left as it is.
    for (const auto &row : names) {
        if (m_reel.language == row[0]) {
            m_reel.language = row[1];
            return;
        }
    }
}

// ---- fonts ----

// The font stack only dresses the runs: without them it is not kept.

void XMLReelParser::OnFontStart(const XMLNode &node)
{
    if (!keepsRuns())
        return;
    // Each font starts as a copy of the one in force, so any attribute it omits is inherited.
    Font font(topFont());
    // SMPTE names the attribute ID and Interop names it Id; an inherited id is lowered too.
    if (GetAttrString(node, font.id, m_smpte ? "ID" : "Id") || !font.id.empty())
        font.id = toLower(font.id);
    GetAttrIntBase(node, font.color, "Color", 16);
    GetAttrEnum(node, font.effect, "Effect", TableA);
    GetAttrIntBase(node, font.effectColor, "EffectColor", 16);
    GetAttrBool(node, font.italic, "Italic", "no", "yes");
    GetAttrEnum(node, font.script, "Script", TableA);
    // A script of 1 raises the level by one and 2 lowers it, saturating at the int limits; a
    // script of 0 with a nonzero level takes 1 or 2 from the level's sign. For example, script 1
    // inside a level-1 font gives level 2.
    if (font.script == 1)
        font.scriptLevel = font.scriptLevel < INT_MAX ? font.scriptLevel + 1 : INT_MAX;
    else if (font.script == 2)
        font.scriptLevel = font.scriptLevel > INT_MIN ? font.scriptLevel - 1 : INT_MIN;
    else if (font.scriptLevel > 0)
        font.script = 1;
    else if (font.scriptLevel < 0)
        font.script = 2;
    GetAttrInt(node, font.size, "Size");
    GetAttrBool(node, font.underline, m_smpte ? "Underline" : "Underlined", "no", "yes");
    GetAttrBool(node, font.bold, "Weight", "normal", "bold");
    // Only an AspectAdjust that was read is passed to keepAspectInRange; when the attribute is
    // absent, the inherited value stays untouched.
    if (GetAttrDoubleClamped(node, font.aspectAdjust, "AspectAdjust", 0, 0))
        keepAspectInRange(font.aspectAdjust);
    GetAttrDoubleClamped(node, font.spacing, "Spacing", 0, 0);
    // A font without an id takes the id of the first LoadFont, so only locators met before it can
    // apply.
    if (font.id.empty() && !m_reel.fontLocators.empty())
        font.id = m_reel.fontLocators.front().id;
    if (!font.id.empty())
        font.file = fontFileOf(font.id);
    m_fonts.push_back(font);
}

void XMLReelParser::OnFontEnd()
{
    if (!m_fonts.empty())
        m_fonts.pop_back();
}

void XMLReelParser::OnRotateStart(const XMLNode &node)
{
    if (!keepsRuns())
        return;
    Font font(topFont());
    // Rotation starts at 0 and keeps the rest of the font in force; TableC maps none, right and
    // left to 0, 90 and -90.
    int rotation = 0;
    GetAttrEnum(node, rotation, "Direction", TableC);
    font.rotation = rotation;
    m_fonts.push_back(font);
}

void XMLReelParser::OnLoadFont(const XMLNode &node)
{
    FontLocator locator;
    // SMPTE carries the font's location as the element's text after the prefix, and Interop
    // carries it as the URI attribute.
    if (m_smpte) {
        GetAttrString(node, locator.id, "ID");
        locator.uri = withoutUrnPrefix(node.text);
    } else {
        GetAttrString(node, locator.id, "Id");
        GetAttrString(node, locator.uri, "URI");
    }
    locator.id = toLower(locator.id);
    // An empty URI leaves resolvedPath empty; otherwise a path found from the working directory
    // wins over one beside the document.
    if (!locator.uri.empty()) {
        if (isExistingFile(locator.uri))
            locator.resolvedPath = absoluteName(locator.uri);
        else
            locator.resolvedPath = absoluteName(fs::path(documentFolder()) / locator.uri);
    }
    if (keepsRuns()) {
        Font font;
        font.file = locator.resolvedPath;
        m_fonts.push_back(font);
    }
    // Every LoadFont adds a locator, even one with no id or URI.
    m_reel.fontLocators.push_back(locator);
}

// ---- display elements ----

void XMLReelParser::ImageBaseFromXMLNode(ImageBase &element, const XMLNode &node) const
{
    GetAttrDoubleClamped(node, element.hPosition, "HPosition", 0, 0);
    GetAttrDoubleClamped(node, element.vPosition, "VPosition", 0, 0);
    GetAttrEnum(node, element.hAlign, "HAlign", TableA);
    GetAttrEnum(node, element.vAlign, "VAlign", TableA);
    // A ZPosition read from an SMPTE document is stored negated, and Interop's is stored as read.
    if (GetAttrDoubleClamped(node, element.zPosition, "ZPosition", 0, 0) && m_smpte)
        element.zPosition = -element.zPosition;
}

void XMLReelParser::OnTextStart(const XMLNode &node)
{
    Text text;
    ImageBaseFromXMLNode(text, node);
    // Direction is read twice: TableA maps it to orientation and TableB to writing direction, so
    // Direction.ttb gives orientation 1 and direction 2.
    GetAttrEnum(node, text.orientation, "Direction", TableA);
    GetAttrEnum(node, text.direction, "Direction", TableB);
    // Texts and images draw from one counter, so elementIndex gives their document order; the
    // counter stops at INT_MAX instead of overflowing.
    text.elementIndex = m_elementCounter;
    m_pendingTexts.push_back(std::move(text));
    // One tally is pushed per pending text, keeping m_pendingTallies index-aligned with
    // m_pendingTexts.
    m_pendingTallies.emplace_back();
    if (m_elementCounter < INT_MAX)
        ++m_elementCounter;
}

void XMLReelParser::OnImage(const XMLNode &node)
{
    PngImage image;
    image.fileName = node.text;
    // Only an SMPTE name containing "urn:uuid:" is cut, and the cut drops its first nine
    // characters wherever the prefix sits.
    if (m_smpte && image.fileName.find("urn:uuid:") != std::string::npos)
        image.fileName = withoutUrnPrefix(image.fileName);
    ImageBaseFromXMLNode(image, node);
    // An image takes its index at its end tag, while a text takes its index at its start tag.
    image.elementIndex = m_elementCounter;
    m_pendingImages.push_back(std::move(image));
    if (m_elementCounter < INT_MAX)
        ++m_elementCounter;
}
