#include "reel_parser.h"

#include "subtitle_time.h"

#include <climits>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Alignments, font effect and script, text orientation, ruby position.
const AttrEnumEntry TableA[] = {
    {"HAlign.center", 0}, {"HAlign.left", 1}, {"HAlign.right", 2},
    {"VAlign.center", 0}, {"VAlign.top", 1}, {"VAlign.bottom", 2},
    {"Effect.border", 1}, {"Effect.none", 0}, {"Effect.shadow", 2},
    {"Script.normal", 0}, {"Script.super", 1}, {"Script.sub", 2},
    {"Direction.horizontal", 0}, {"Direction.vertical", 1},
    {"Direction.ltr", 0}, {"Direction.rtl", 0}, {"Direction.ttb", 1}, {"Direction.btt", 1},
    {"Position.before", 0}, {"Position.after", 1},
    {nullptr, 0},
};

// Text direction.
const AttrEnumEntry TableB[] = {
    {"Direction.ltr", 0}, {"Direction.rtl", 1}, {"Direction.ttb", 2}, {"Direction.btt", 3},
    {nullptr, 0},
};

// Rotation.
const AttrEnumEntry TableC[] = {
    {"Direction.none", 0}, {"Direction.right", 90}, {"Direction.left", -90},
    {nullptr, 0},
};

// The text after the first nine characters ("urn:uuid:"); empty when shorter.
std::string withoutUrnPrefix(const std::string &text)
{
    return text.size() > 9 ? text.substr(9) : std::string();
}

std::string absoluteName(const fs::path &path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal().string();
}

bool isExistingFile(const std::string &name)
{
    std::error_code ec;
    return !name.empty() && fs::exists(fs::path(name), ec);
}

void keepAspectInRange(double &aspect)
{
    if (aspect < 0.25 || aspect > 4.0)
        aspect = 1.0;
}

} // namespace

std::string localNameOf(const std::string &name)
{
    const size_t colon = name.find(':');
    return toLower(colon == std::string::npos ? name : name.substr(colon + 1));
}

std::string normalizedPath(const std::string &path)
{
    std::string result;
    result.reserve(path.size());
    size_t pos = 0;
    while (pos < path.size()) {
        const size_t slash = path.find('/', pos + 1);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        // One "/name" segment: drop a prefix up to its first colon.
        std::string segment = path.substr(pos, end - pos);
        const size_t colon = segment.find(':');
        if (colon != std::string::npos && !segment.empty() && segment[0] == '/')
            segment = "/" + segment.substr(colon + 1);
        result += segment;
        pos = end;
    }
    return toLower(result);
}

XMLReelParser::XMLReelParser(ReelSubtitle &reel)
    : m_reel(reel)
{
}

Font XMLReelParser::topFont() const
{
    return m_fonts.empty() ? Font() : m_fonts.back();
}

std::string XMLReelParser::documentFolder() const
{
    const fs::path folder = fs::path(m_reel.documentPath).parent_path();
    if (!folder.empty())
        return folder.string();
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string(".") : current.string();
}

void XMLReelParser::OnXMLNodeStart(const XMLNode &node)
{
    const std::string name = localNameOf(node.name);
    if (name == "subtitlereel") {
        m_smpte = true;
        m_startTime = 900000;
    } else if (name == "font") {
        OnFontStart(node);
    } else if (name == "text") {
        OnTextStart(node);
    } else if (name == "ruby") {
        OnRubyStart(normalizedPath(node.path));
    } else if (name == "rotate") {
        OnRotateStart(node);
    } else if (name == "hgroup") {
        OnHGroupStart(normalizedPath(node.path));
    }
}

void XMLReelParser::OnXMLNodeEnd(const XMLNode &node)
{
    const std::string name = localNameOf(node.name);
    if (name == "image") {
        OnImage(node);
    } else if (name == "text") {
        // nothing to finish
    } else if (name == "space") {
        OnSpaceEnd(node, normalizedPath(node.path));
    } else if (name == "rt") {
        OnRubyRtEnd(node, normalizedPath(node.path));
    } else if (name == "rb") {
        OnRubyRbEnd(normalizedPath(node.path));
    } else if (name == "rotate") {
        OnFontEnd();
    } else if (name == "subtitle") {
        OnSubtitle(node);
    } else if (name == "font") {
        OnFontEnd();
    } else if (name == "loadfont") {
        OnLoadFont(node);
    } else if (name == "dcsubtitle") {
        // nothing to finish
    } else if (name == "editrate" && m_smpte) {
        OnEditRate(node);
    } else if (name == "timecoderate" && m_smpte) {
        OnTimeCodeRate(node);
    } else if (name == "starttime" && m_smpte) {
        OnStartTime(node);
    } else if (name == "id" && m_smpte) {
        m_reel.subtitleId = withoutUrnPrefix(node.text);
    } else if (name == "subtitleid" && !m_smpte) {
        m_reel.subtitleId = node.text;
    } else if (name == "movietitle" && !m_smpte) {
        m_reel.title = node.text;
    } else if (name == "contenttitletext" && m_smpte) {
        m_reel.title = node.text;
    } else if (name == "reelnumber") {
        m_reel.reelNumber = static_cast<uint32_t>(toIntClamped(node.text));
    } else if (name == "language") {
        m_reel.language = node.text;
        if (m_smpte)
            convertToFullName();
    }
}

void XMLReelParser::OnXMLNodeData(const XMLNode &node, const std::string &chunk)
{
    const std::string path = normalizedPath(node.path);
    if (!contains(path, "/subtitle/"))
        return;
    if (!endswith(path, "/text") && !contains(path, "/text/"))
        return;
    const std::string name = localNameOf(node.name);
    if (name == "rb" || contains(path, "/rb/"))
        OnRubyRbData(path, chunk);
    else if (name == "rt" || contains(path, "/rt/"))
        OnRubyRtData(path, chunk);
    else
        OnTextData(path, chunk, -1);
}

void XMLReelParser::convertToFullName()
{
    static const char *const names[][2] = {
        {"en", "English"}, {"ar", "Arabic"}, {"fr", "French"}, {"de", "Dutch"},
        {"it", "Italian"}, {"ja", "Japanese"}, {"ch", "Chinese"},
    };
    for (const auto &row : names) {
        if (m_reel.language == row[0]) {
            m_reel.language = row[1];
            return;
        }
    }
}

// ---- fonts ----

void XMLReelParser::OnFontStart(const XMLNode &node)
{
    Font font = topFont();
    if (GetAttrString(node, font.id, m_smpte ? "ID" : "Id") || !font.id.empty())
        font.id = toLower(font.id);
    GetAttrIntBase(node, font.color, "Color", 16);
    GetAttrEnum(node, font.effect, "Effect", TableA);
    GetAttrIntBase(node, font.effectColor, "EffectColor", 16);
    GetAttrBool(node, font.italic, "Italic", "no", "yes");
    GetAttrEnum(node, font.script, "Script", TableA);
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
    if (GetAttrDoubleClamped(node, font.aspectAdjust, "AspectAdjust", 0, 0))
        keepAspectInRange(font.aspectAdjust);
    GetAttrDoubleClamped(node, font.spacing, "Spacing", 0, 0);
    if (font.id.empty() && !m_reel.fontLocators.empty())
        font.id = m_reel.fontLocators.front().id;
    if (!font.id.empty()) {
        const std::string name = font.id + ".tff";
        if (isExistingFile(name))
            font.file = absoluteName(name);
        else
            font.file = absoluteName(fs::path(documentFolder()) / name);
    }
    m_fonts.push_back(font);
}

void XMLReelParser::OnFontEnd()
{
    if (!m_fonts.empty())
        m_fonts.pop_back();
}

void XMLReelParser::OnRotateStart(const XMLNode &node)
{
    Font font = topFont();
    int rotation = 0;
    GetAttrEnum(node, rotation, "Direction", TableC);
    font.rotation = rotation;
    m_fonts.push_back(font);
}

void XMLReelParser::OnLoadFont(const XMLNode &node)
{
    FontLocator locator;
    if (m_smpte) {
        GetAttrString(node, locator.id, "ID");
        locator.uri = withoutUrnPrefix(node.text);
    } else {
        GetAttrString(node, locator.id, "Id");
        GetAttrString(node, locator.uri, "URI");
    }
    locator.id = toLower(locator.id);
    if (!locator.uri.empty()) {
        if (isExistingFile(locator.uri))
            locator.resolvedPath = absoluteName(locator.uri);
        else
            locator.resolvedPath = absoluteName(fs::path(documentFolder()) / locator.uri);
    }
    Font font;
    font.file = locator.resolvedPath;
    m_fonts.push_back(font);
    m_reel.fontLocators.push_back(locator);
}

// ---- display elements ----

void XMLReelParser::ImageBaseFromXMLNode(ImageBase &element, const XMLNode &node) const
{
    GetAttrDoubleClamped(node, element.hPosition, "HPosition", 0, 0);
    GetAttrDoubleClamped(node, element.vPosition, "VPosition", 0, 0);
    GetAttrEnum(node, element.hAlign, "HAlign", TableA);
    GetAttrEnum(node, element.vAlign, "VAlign", TableA);
    if (GetAttrDoubleClamped(node, element.zPosition, "ZPosition", 0, 0) && m_smpte)
        element.zPosition = -element.zPosition;
}

void XMLReelParser::OnTextStart(const XMLNode &node)
{
    Text text;
    ImageBaseFromXMLNode(text, node);
    GetAttrEnum(node, text.orientation, "Direction", TableA);
    GetAttrEnum(node, text.direction, "Direction", TableB);
    text.elementIndex = m_elementCounter;
    m_pendingTexts.push_back(std::move(text));
    if (m_elementCounter < INT_MAX)
        ++m_elementCounter;
}

void XMLReelParser::OnImage(const XMLNode &node)
{
    PngImage image;
    image.fileName = node.text;
    if (m_smpte && image.fileName.find("urn:uuid:") != std::string::npos)
        image.fileName = withoutUrnPrefix(image.fileName);
    ImageBaseFromXMLNode(image, node);
    image.elementIndex = m_elementCounter;
    m_pendingImages.push_back(std::move(image));
    if (m_elementCounter < INT_MAX)
        ++m_elementCounter;
}

void XMLReelParser::OnTextData(const std::string &path, const std::string &chunk, int rubyIndex)
{
    if (endswith(path, "text/ruby") || m_pendingTexts.empty())
        return;
    const std::string data = trim_eol(chunk);
    if (rubyIndex == -1 && data.empty())
        return;
    Text &target = m_pendingTexts.back();
    TextFragment fragment(data, topFont(), rubyIndex);
    if (target.orientation == 1 && !target.groups.empty()
        && (endswith(path, "hgroup") || contains(path, "/hgroup/")))
        target.groups.back().fragments.push_back(std::move(fragment));
    else
        target.fragments.push_back(std::move(fragment));
}

void XMLReelParser::OnRubyStart(const std::string &path)
{
    if (endswith(path, "/ruby") && !m_pendingTexts.empty())
        m_pendingTexts.back().rubies.push_back(TextRuby());
}

void XMLReelParser::OnRubyRbData(const std::string &path, const std::string &chunk)
{
    if (!contains(path, "/ruby/rb") || m_pendingTexts.empty())
        return;
    const int lastRuby = static_cast<int>(m_pendingTexts.back().rubies.size()) - 1;
    OnTextData(path, chunk, lastRuby);
}

void XMLReelParser::OnRubyRbEnd(const std::string &path)
{
    if (!contains(path, "/ruby/rb") || m_pendingTexts.empty())
        return;
    const Text &text = m_pendingTexts.back();
    if (text.rubies.empty())
        return;
    const int lastRuby = static_cast<int>(text.rubies.size()) - 1;
    const bool baseInText = !text.fragments.empty() && text.fragments.back().rubyIndex == lastRuby;
    const bool baseInGroup = !text.groups.empty() && !text.groups.back().fragments.empty()
                             && text.groups.back().fragments.back().rubyIndex == lastRuby;
    if (!baseInText && !baseInGroup)
        OnTextData(path, std::string(), lastRuby);
}

void XMLReelParser::OnRubyRtData(const std::string &path, const std::string &chunk)
{
    if (!contains(path, "/ruby/rt") || m_pendingTexts.empty() || m_pendingTexts.back().rubies.empty())
        return;
    const std::string data = trim_eol(chunk);
    if (data.empty())
        return;
    m_pendingTexts.back().rubies.back().annotation.push_back(TextFragment(data, topFont(), -1));
}

void XMLReelParser::OnRubyRtEnd(const XMLNode &node, const std::string &path)
{
    if (!endswith(path, "/ruby/rt") || m_pendingTexts.empty() || m_pendingTexts.back().rubies.empty())
        return;
    TextRuby &ruby = m_pendingTexts.back().rubies.back();
    GetAttrDoubleClamped(node, ruby.size, "Size", 0, 0);
    GetAttrDoubleClamped(node, ruby.offset, "Offset", 0, 0);
    GetAttrDoubleClamped(node, ruby.spacing, "Spacing", 0, 0);
    if (GetAttrDoubleClamped(node, ruby.aspectAdjust, "AspectAdjust", 0, 0))
        keepAspectInRange(ruby.aspectAdjust);
    GetAttrEnum(node, ruby.position, "Position", TableA);
}

void XMLReelParser::OnHGroupStart(const std::string &path)
{
    if (!endswith(path, "hgroup") || m_pendingTexts.empty() || m_pendingTexts.back().orientation != 1)
        return;
    Text &text = m_pendingTexts.back();
    text.groups.push_back(TextHGroup());
    TextFragment placeholder(std::string(), topFont(), -1);
    placeholder.groupIndex = static_cast<int>(text.groups.size()) - 1;
    text.fragments.push_back(std::move(placeholder));
}

void XMLReelParser::OnSpaceEnd(const XMLNode &node, const std::string &path)
{
    if (!contains(path, "/subtitle/") || !contains(path, "/text/") || !endswith(path, "/space")
        || m_pendingTexts.empty())
        return;
    Text &text = m_pendingTexts.back();
    TextFragment space(std::string(), topFont(), -1);
    space.kind = "<Space>";
    space.spaceSize = GetAttrDoubleOr(node, "Size", 0.5);
    if (endswith(path, "/rt/space")) {
        if (!text.rubies.empty())
            text.rubies.back().annotation.push_back(std::move(space));
    } else if (endswith(path, "/hgroup/space")) {
        if (!text.groups.empty())
            text.groups.back().fragments.push_back(std::move(space));
    } else {
        if (endswith(path, "/rb/space"))
            space.rubyIndex = static_cast<int>(text.rubies.size()) - 1;
        text.fragments.push_back(std::move(space));
    }
}
