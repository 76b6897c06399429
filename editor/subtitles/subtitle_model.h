#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One subtitle reel as read from an Interop DCSubtitle or SMPTE subtitle
// document. Texts are UTF-8; times are ticks of 1/250 second; colours ARGB.

struct Font {
    std::string id;   // lower-cased font identifier
    std::string file; // absolute path of the font file derived from the id
    uint32_t color = 0xFFFFFFFF;
    int effect = 2; // 0 none, 1 border, 2 shadow
    uint32_t effectColor = 0xFF000000;
    int script = 0; // 0 normal, 1 superscript, 2 subscript
    int size = 42;
    int scriptLevel = 0; // superscript nesting (>0) or subscript nesting (<0)
    bool italic = false;
    bool underline = false;
    bool bold = false;
    double aspectAdjust = 1.0; // 0.25 .. 4
    double spacing = 0.0;
    double rotation = 0.0; // degrees
    double reserved = 1.0;
};

struct FontLocator {
    std::string id;           // lower-cased
    std::string uri;          // the reference as written
    std::string resolvedPath; // absolute path the parser settled on
    std::vector<char> content;
};

struct TextFragment {
    TextFragment(std::string text, const Font &font, int rubyIndex)
        : text(std::move(text)),
          rubyIndex(rubyIndex),
          font(font)
    {}
    explicit TextFragment(const Font &font) : font(font) {}

    std::string text;
    std::string kind; // empty for text, "<Space>" for a space
    double spaceSize = 0.0;
    int rubyIndex = -1;  // ruby whose base this fragment is
    int groupIndex = -1; // horizontal group this placeholder stands for
    Font font;
};

struct TextRuby {
    std::vector<TextFragment> annotation;
    double size = 0.5;
    int position = 0; // 0 before the base, 1 after
    double offset = 0.0;
    double spacing = 0.0;
    double aspectAdjust = 1.0;
};

struct TextHGroup {
    std::vector<TextFragment> fragments;
};

// Common placement of the texts and images of a spot.
class ImageBase
{
public:
    virtual ~ImageBase() = default;
    // Name of a file the element needs; empty when it needs none.
    virtual std::string FetchContent() const { return std::string(); }

    int hAlign = 0; // 0 center, 1 left, 2 right
    int vAlign = 0; // 0 center, 1 top, 2 bottom
    double vPosition = 0.0;
    double hPosition = 0.0;
    double zPosition = 0.0;
    int elementIndex = 0; // position among the spot's texts and images
};

class PngImage : public ImageBase
{
public:
    std::string FetchContent() const override { return fileName; }

    std::string fileName;
    std::vector<char> content;
};

class Text : public ImageBase
{
public:
    int orientation = 0; // 0 horizontal, 1 vertical
    int direction = 0;   // 0 ltr, 1 rtl, 2 ttb, 3 btt
    std::vector<TextFragment> fragments;
    std::vector<TextRuby> rubies;
    std::vector<TextHGroup> groups;
    // Runs read but not kept (XMLReelParser::Detail::Elements): the number
    // of fragments, ruby annotations and group fragments dropped.
    size_t droppedRuns = 0;
};

// One subtitle spot. The numbers come first: no padding before the lists.
struct Subtitle {
    int spotNumber = 0;
    int timeInAsRead = 0;
    int timeOutAsRead = 0;
    int timeIn = 0;
    int timeOut = 0;
    int fadeUp = 20;
    int fadeDown = 20;
    int reserved = 0;
    std::vector<Text> texts;
    std::vector<PngImage> images;
};

struct ReelSubtitle {
    std::string documentPath; // fonts resolve against its folder
    int reserved = 0;
    int windowStart = 0;   // ticks
    int windowLength = -1; // ticks; -1: no end
    std::string subtitleId;
    std::string title;
    uint32_t reelNumber = 0;
    std::string language;
    std::vector<FontLocator> fontLocators;
    std::vector<Subtitle> subtitles;
};
