// Subtitle documents come from outside: the reel parser with its timing
// rules must survive any bytes, and a document handed over in parts must
// read exactly as the same document handed over whole: in the program's own
// parts, and in parts of a size the input's bytes pick, the reader told a
// size the document may not have.
#include "editor/subtitles/reel_parser.h"
#include "editor/subtitles/subtitle_time.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string runsOf(const Text &text)
{
    std::string runs;
    for (const TextFragment &fragment : text.fragments)
        runs += fragment.text + '\x1f' + fragment.kind + '\x1f' + fragment.font.id + '\x1e';
    for (const TextRuby &ruby : text.rubies)
        for (const TextFragment &fragment : ruby.annotation)
            runs += fragment.text + '\x1d';
    for (const TextHGroup &group : text.groups)
        for (const TextFragment &fragment : group.fragments)
            runs += fragment.text + '\x1c';
    return runs;
}

bool sameReel(const ReelSubtitle &a, const ReelSubtitle &b)
{
    if (a.subtitles.size() != b.subtitles.size() || a.fontLocators.size() != b.fontLocators.size()
        || a.subtitleId != b.subtitleId || a.title != b.title || a.language != b.language
        || a.reelNumber != b.reelNumber)
        return false;
    for (size_t i = 0; i < a.subtitles.size(); ++i) {
        const Subtitle &x = a.subtitles[i];
        const Subtitle &y = b.subtitles[i];
        if (x.timeIn != y.timeIn || x.timeOut != y.timeOut || x.fadeUp != y.fadeUp || x.fadeDown != y.fadeDown
            || x.timeInAsRead != y.timeInAsRead || x.timeOutAsRead != y.timeOutAsRead || x.spotNumber != y.spotNumber
            || x.texts.size() != y.texts.size() || x.images.size() != y.images.size())
            return false;
        for (size_t t = 0; t < x.texts.size(); ++t) {
            if (x.texts[t].elementIndex != y.texts[t].elementIndex || x.texts[t].droppedRuns != y.texts[t].droppedRuns
                || runsOf(x.texts[t]) != runsOf(y.texts[t]))
                return false;
        }
        for (size_t m = 0; m < x.images.size(); ++m) {
            if (x.images[m].fileName != y.images[m].fileName || x.images[m].elementIndex != y.images[m].elementIndex)
                return false;
        }
    }
    return true;
}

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
