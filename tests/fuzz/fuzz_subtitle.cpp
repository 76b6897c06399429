// Subtitle documents come from outside: the reel parser with its timing
// rules must survive any bytes, and a document handed over in parts must
// read exactly as the same document handed over whole: in the program's own
// parts, and in parts of a size the input's bytes pick, the reader told a
// size the document may not have. The target reads in the locale of its
// environment (see environment_locale.cpp), where the document must read as
// it reads in the C locale: every number, name and text the same.
#include "editor/subtitles/reel_parser.h"
#include "editor/subtitles/subtitle_time.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Numbers compare as read: a NaN the reader let through is the same NaN.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameFont(const Font &a, const Font &b)
{
    return a.id == b.id && a.file == b.file && a.color == b.color && a.effect == b.effect
           && a.effectColor == b.effectColor && a.script == b.script && a.size == b.size
           && a.scriptLevel == b.scriptLevel && a.italic == b.italic && a.underline == b.underline && a.bold == b.bold
           && sameNumber(a.aspectAdjust, b.aspectAdjust) && sameNumber(a.spacing, b.spacing)
           && sameNumber(a.rotation, b.rotation);
}

bool sameRuns(const std::vector<TextFragment> &a, const std::vector<TextFragment> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].kind != b[i].kind || !sameNumber(a[i].spaceSize, b[i].spaceSize)
            || a[i].rubyIndex != b[i].rubyIndex || a[i].groupIndex != b[i].groupIndex
            || !sameFont(a[i].font, b[i].font))
            return false;
    }
    return true;
}

bool samePlace(const ImageBase &a, const ImageBase &b)
{
    return a.hAlign == b.hAlign && a.vAlign == b.vAlign && sameNumber(a.vPosition, b.vPosition)
           && sameNumber(a.hPosition, b.hPosition) && sameNumber(a.zPosition, b.zPosition)
           && a.elementIndex == b.elementIndex;
}

bool sameText(const Text &a, const Text &b)
{
    if (!samePlace(a, b) || a.orientation != b.orientation || a.direction != b.direction
        || a.droppedRuns != b.droppedRuns || !sameRuns(a.fragments, b.fragments) || a.rubies.size() != b.rubies.size()
        || a.groups.size() != b.groups.size())
        return false;
    for (size_t r = 0; r < a.rubies.size(); ++r) {
        const TextRuby &x = a.rubies[r];
        const TextRuby &y = b.rubies[r];
        if (!sameRuns(x.annotation, y.annotation) || !sameNumber(x.size, y.size) || x.position != y.position
            || !sameNumber(x.offset, y.offset) || !sameNumber(x.spacing, y.spacing)
            || !sameNumber(x.aspectAdjust, y.aspectAdjust))
            return false;
    }
    for (size_t g = 0; g < a.groups.size(); ++g) {
        if (!sameRuns(a.groups[g].fragments, b.groups[g].fragments))
            return false;
    }
    return true;
}

bool sameReel(const ReelSubtitle &a, const ReelSubtitle &b)
{
    if (a.subtitles.size() != b.subtitles.size() || a.fontLocators.size() != b.fontLocators.size()
        || a.subtitleId != b.subtitleId || a.title != b.title || a.language != b.language
        || a.reelNumber != b.reelNumber || a.windowStart != b.windowStart || a.windowLength != b.windowLength)
        return false;
    for (size_t f = 0; f < a.fontLocators.size(); ++f) {
        const FontLocator &x = a.fontLocators[f];
        const FontLocator &y = b.fontLocators[f];
        if (x.id != y.id || x.uri != y.uri || x.resolvedPath != y.resolvedPath)
            return false;
    }
    for (size_t i = 0; i < a.subtitles.size(); ++i) {
        const Subtitle &x = a.subtitles[i];
        const Subtitle &y = b.subtitles[i];
        if (x.timeIn != y.timeIn || x.timeOut != y.timeOut || x.fadeUp != y.fadeUp || x.fadeDown != y.fadeDown
            || x.timeInAsRead != y.timeInAsRead || x.timeOutAsRead != y.timeOutAsRead || x.spotNumber != y.spotNumber
            || x.texts.size() != y.texts.size() || x.images.size() != y.images.size())
            return false;
        for (size_t t = 0; t < x.texts.size(); ++t) {
            if (!sameText(x.texts[t], y.texts[t]))
                return false;
        }
        for (size_t m = 0; m < x.images.size(); ++m) {
            if (x.images[m].fileName != y.images[m].fileName || !samePlace(x.images[m], y.images[m]))
                return false;
        }
    }
    return true;
}

// This thread reads in the C locale while the object lives.
class InTheCLocale
{
public:
    InTheCLocale() : m_old(uselocale(cLocale())) {}
    ~InTheCLocale() { uselocale(m_old); }
    InTheCLocale(const InTheCLocale &) = delete;
    InTheCLocale &operator=(const InTheCLocale &) = delete;

private:
    static locale_t cLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }

    locale_t m_old;
};

// The reel parser cutting what it is handed into parts of a chosen size.
class PartReelParser : public XMLReelParser
{
public:
    PartReelParser(ReelSubtitle &reel, Detail detail, size_t partBytes) : XMLReelParser(reel, detail)
    {
        SetPartBytes(partBytes);
    }
};

// How the document is handed over in parts: the part size, and the size the
// reader is told beforehand (a file's size, which it may no longer have when
// it is read).
struct Parts {
    size_t bytes;
    size_t sizeHint;
};

// Parts that any change to the input changes: a document's first bytes are
// nearly always the same, so they would pick one size for every input. Small
// parts cut every item somewhere; larger ones cut long items and the text
// after the root element at other places than the program's own parts. One
// time in four the document is larger or smaller than the reader was told.
Parts pickedParts(const uint8_t *data, size_t size)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    constexpr uint32_t kSmallPart = 64;
    constexpr uint32_t kLargePart = 16 * 1024;
    const uint32_t pick = hash >> 3;
    const size_t bytes = 1 + ((hash & 1) ? pick % kSmallPart : pick % kLargePart);
    switch ((hash >> 1) & 3) {
    case 0: return {bytes, size / 2};
    case 1: return {bytes, size * 2 + 1};
    default: return {bytes, size};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    // Whole, then in the program's own parts and in the picked ones.
    const Parts partings[] = {{XMLParser::kPartBytes, size}, pickedParts(data, size)};
    for (const XMLReelParser::Detail detail : {XMLReelParser::Detail::Full, XMLReelParser::Detail::Elements}) {
        ReelSubtitle wholeReel;
        XMLReelParser wholeParser(wholeReel, detail);
        std::string wholeError;
        const int wholeResult = wholeParser.Parse(bytes, &wholeError);
        for (const Subtitle &spot : wholeReel.subtitles)
            for (const PngImage &image : spot.images)
                (void)image.FetchContent();

        {
            const InTheCLocale cLocale;
            ReelSubtitle cReel;
            XMLReelParser cParser(cReel, detail);
            std::string cError;
            if (cParser.Parse(bytes, &cError) != wholeResult || cError != wholeError || !sameReel(wholeReel, cReel))
                __builtin_trap();
        }

        for (const Parts &parts : partings) {
            ReelSubtitle partReel;
            PartReelParser partParser(partReel, detail, parts.bytes);
            size_t offset = 0;
            const auto read = [&](char *buffer, size_t capacity) -> long long {
                const size_t n = std::min(capacity, size - offset);
                if (n > 0)
                    std::memcpy(buffer, data + offset, n);
                offset += n;
                return static_cast<long long>(n);
            };
            std::string partError;
            const int partResult = partParser.ParseFrom(read, parts.sizeHint, &partError);
            if (wholeResult != partResult || wholeError != partError || !sameReel(wholeReel, partReel))
                __builtin_trap();
        }
    }

    // The time notations on their own (as an attribute value, which holds no
    // zero byte): read straight, as the rewritten text reads.
    const std::string value(bytes.c_str());
    if (milliTimeToTicks(value) != DLPTimeToTicks(fromMilliToTicks(value).c_str()))
        __builtin_trap();
    const int numerator = size > 1 ? data[1] % 61 - 1 : 25;
    if (editTimeToTicks(value, numerator, 1) != DLPTimeToTicks(fromEditToTicks(value, numerator, 1).c_str()))
        __builtin_trap();
    return 0;
}
