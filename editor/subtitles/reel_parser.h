#pragma once

#include "editor/subtitles/subtitle_model.h"
#include "editor/subtitles/xml_parser.h"

#include <climits>
#include <unordered_map>

// Reads an Interop DCSubtitle or SMPTE subtitle document into a ReelSubtitle:
// identity, font locators, the fonts in force and, per spot, its texts and
// images with their timing.
class XMLReelParser : public XMLParser
{
public:
    // What the reel keeps of each text: everything, or the element alone
    // (placement, order and timing) with its runs counted, not kept, for
    // readers that only look at the spots' elements and files.
    enum class Detail { Full, Elements };

    explicit XMLReelParser(ReelSubtitle &reel, Detail detail = Detail::Full);
    ~XMLReelParser() override = default;

    // Overlapping spots copy each other's texts and images; past this many
    // elements in the reel (texts, images and the runs of the texts) the
    // parse ends with an error rather than letting a small crafted file
    // claim unbounded memory.
    static constexpr size_t MaxElements = 1000000;

    // True once a SubtitleReel (SMPTE) element has been met.
    bool IsSmpte() const { return m_smpte; }

protected:
    void OnXMLNodeStart(const XMLNode &node) override;
    void OnXMLNodeEnd(const XMLNode &node) override;
    void OnXMLNodeData(const XMLNode &node, const std::string &chunk) override;

private:
    void OnFontStart(const XMLNode &node);
    void OnFontEnd();
    void OnLoadFont(const XMLNode &node);
    void OnTextStart(const XMLNode &node);
    void OnTextData(const std::string &path, const std::string &chunk, int rubyIndex);
    void OnImage(const XMLNode &node);
    void OnSpaceEnd(const XMLNode &node, const std::string &path);
    void OnRotateStart(const XMLNode &node);
    void OnRubyStart(const std::string &path);
    void OnRubyRbData(const std::string &path, const std::string &chunk);
    void OnRubyRbEnd(const std::string &path);
    void OnRubyRtData(const std::string &path, const std::string &chunk);
    void OnRubyRtEnd(const XMLNode &node, const std::string &path);
    void OnHGroupStart(const std::string &path);
    void OnSubtitle(const XMLNode &node);
    void OnEditRate(const XMLNode &node);
    void OnTimeCodeRate(const XMLNode &node);
    void OnStartTime(const XMLNode &node);

    bool keepsRuns() const;
    void ImageBaseFromXMLNode(ImageBase &element, const XMLNode &node) const;
    void convertToFullName();
    const Font &topFont() const;
    std::string documentFolder();
    std::string fontFileOf(const std::string &id);
    int readTime(std::string_view value) const;
    int readFade(const std::string &value) const;
    void appendSpot(Subtitle spot);
    void makeRoomForSpots(size_t more);

    bool m_smpte = false;
    int m_elementCounter = 0;
    int m_startTime = 0;
    bool m_firstSpot = true;
    int m_timeCodeRate = 24;
    int m_editRateNumerator = 24;
    int m_editRateDenominator = 1;
    int m_rateNumerator = 24;
    int m_rateDenominator = 1;
    int m_ticksPerSecond = 250;
    ReelSubtitle &m_reel;
    Detail m_detail;
    std::vector<Font> m_fonts;
    std::vector<PngImage> m_pendingImages;
    std::vector<Text> m_pendingTexts;
    // Per pending text: how many runs it has and where the last ones went,
    // the same with or without the runs kept.
    struct RunTally {
        static constexpr int kNoRun = INT_MIN;
        size_t runs = 0; // fragments, ruby annotations and group fragments
        size_t rubies = 0;
        size_t groups = 0;
        int lastRuby = kNoRun;      // ruby index of the text's last fragment
        int lastGroupRuby = kNoRun; // ruby index of the last group's last fragment
    };
    std::vector<RunTally> m_pendingTallies;
    struct OpenElement {
        std::string name;   // local name
        std::string path;   // normalized
        bool underSubtitle; // below a subtitle element
        bool underText;     // below a text element
        bool inRb;          // a ruby base or inside one
        bool inRt;          // a ruby annotation or inside one
        bool takesText;     // character data here belongs to a subtitle text
    };
    std::vector<OpenElement> m_open; // the first m_openCount: from the root to the current element
    size_t m_openCount = 0;
    // Looked up once per parse: the folder fonts resolve against and the
    // font file of each font id.
    bool m_folderKnown = false;
    std::string m_folder;
    std::unordered_map<std::string, std::string> m_fontFiles;
    size_t m_elementCount = 0; // texts, runs and images held by the reel's spots
};

// The element's name after its prefix, lower-cased.
std::string localNameOf(const std::string &name);
// The path with every element's prefix removed, lower-cased.
std::string normalizedPath(const std::string &path);
