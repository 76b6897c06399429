// Spot timing of the reel parser: rates, start time, and fitting each new
// spot into the reel's list (window, fades, overlaps).
#include "editor/subtitles/reel_parser.h"

#include "editor/subtitles/subtitle_time.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MaxFade = 249;
constexpr int MinOverlap = 11; // shorter overlaps only move the later start
constexpr int OverlapShift = 10;

// Growth of the spot list by the count the document foretells: from this
// many spots on, to that count with a margin, when it is at most this many
// times the spots so far.
constexpr size_t kForetellingFrom = 64;
constexpr double kForetoldMargin = 1.03;
constexpr double kForetoldSlack = 16;
constexpr double kMostForetoldGrowth = 2.5;

// The pending elements moved into a list of their own size, their indexes
// moved by `shift`, then room for `more` copies after them.
template <class Element>
std::vector<Element> takeElements(std::vector<Element> &pending, int64_t shift, size_t more)
{
    std::vector<Element> taken;
    if (pending.empty() && more == 0)
        return taken;
    taken.reserve(pending.size() + more);
    for (Element &element : pending) {
        taken.push_back(std::move(element));
        taken.back().elementIndex = addTicks(taken.back().elementIndex, shift);
    }
    pending.clear();
    return taken;
}

// What a spot holds, counted in texts, images and text runs: the measure of
// the copies that overlapping spots make.
size_t weightOf(const Subtitle &spot)
{
    size_t weight = spot.images.size();
    for (const Text &text : spot.texts) {
        weight += 1 + text.fragments.size() + text.droppedRuns;
        for (const TextRuby &ruby : text.rubies)
            weight += ruby.annotation.size();
        for (const TextHGroup &group : text.groups)
            weight += group.fragments.size();
    }
    return weight;
}

} // namespace

void XMLReelParser::OnEditRate(const XMLNode &node)
{
    int numerator = 0;
    int denominator = 0;
    const int read = std::sscanf(node.text.c_str(), "%9d %9d", &numerator, &denominator);
    if (read >= 1)
        m_editRateNumerator = numerator;
    if (read == 2)
        m_editRateDenominator = denominator;
}

void XMLReelParser::OnTimeCodeRate(const XMLNode &node)
{
    const char *text = node.text.c_str();
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return;
    m_timeCodeRate = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    if (m_timeCodeRate != 0) {
        m_rateNumerator = m_timeCodeRate;
        m_rateDenominator = 1;
    }
}

void XMLReelParser::OnStartTime(const XMLNode &node)
{
    m_startTime = editTimeToTicks(node.text, m_rateNumerator, m_rateDenominator);
}

int XMLReelParser::readTime(std::string_view value) const
{
    if (m_smpte)
        return editTimeToTicks(value, m_rateNumerator, m_rateDenominator);
    return milliTimeToTicks(value);
}

int XMLReelParser::readFade(const std::string &value) const
{
    if (readsAsFourNumbers(value, ':', ':', ':') || (!m_smpte && readsAsFourNumbers(value, '.', '.', '.')))
        return readTime(value);
    return toIntClamped(value);
}

void XMLReelParser::OnSubtitle(const XMLNode &node)
{
    Subtitle spot;
    spot.spotNumber = GetAttrIntOr(node, "SpotNumber", 0);
    if (const std::string *fadeUp = GetAttrValue(node, "FadeUpTime"))
        spot.fadeUp = readFade(*fadeUp);
    if (const std::string *fadeDown = GetAttrValue(node, "FadeDownTime"))
        spot.fadeDown = readFade(*fadeDown);
    const std::string *in = GetAttrValue(node, "TimeIn");
    const std::string *out = GetAttrValue(node, "TimeOut");
    int timeIn = readTime(in ? std::string_view(*in) : std::string_view());
    int timeOut = readTime(out ? std::string_view(*out) : std::string_view());

    if (m_smpte && m_firstSpot) {
        if (timeIn < m_startTime)
            m_startTime = 0;
        m_firstSpot = false;
    }
    spot.timeInAsRead = timeIn;
    spot.timeOutAsRead = timeOut;
    if (m_smpte) {
        timeIn = addTicks(timeIn, -static_cast<int64_t>(m_startTime));
        timeOut = addTicks(timeOut, -static_cast<int64_t>(m_startTime));
    }

    // The reel's window.
    const int64_t windowStart = m_reel.windowStart;
    const int64_t windowLength = m_reel.windowLength;
    const int64_t windowEnd = windowStart + windowLength;
    if (timeOut <= windowStart || (windowLength > 0 && timeIn >= windowEnd)) {
        m_pendingTexts.clear();
        m_pendingTallies.clear();
        m_pendingImages.clear();
        m_elementCounter = 0;
        return;
    }
    if (windowLength > 0 && timeOut > windowEnd)
        timeOut = clampTicks(windowEnd);
    if (timeIn < windowStart)
        timeIn = clampTicks(windowStart);
    spot.timeIn = addTicks(timeIn, -windowStart);
    spot.timeOut = addTicks(timeOut, -windowStart);

    if (spot.fadeUp >= 250)
        spot.fadeUp = MaxFade;
    if (spot.fadeDown >= 250)
        spot.fadeDown = MaxFade;

    // Without runs kept, each text holds their count.
    if (!keepsRuns()) {
        for (size_t i = 0; i < m_pendingTexts.size(); ++i)
            m_pendingTexts[i].droppedRuns += m_pendingTallies[i].runs;
    }
    m_pendingTallies.clear();

    const size_t before = m_reel.subtitles.size();
    appendSpot(std::move(spot));
    for (size_t i = before; i < m_reel.subtitles.size(); ++i)
        m_elementCount += weightOf(m_reel.subtitles[i]);
    if (m_elementCount > MaxElements)
        Abort("more than " + std::to_string(MaxElements) + " subtitle elements");
    m_elementCounter = 0;
}

// Adds a spot holding the pending elements after the last one. Where the two
// overlap by more than 10 ticks, the previous spot is cut at the new start,
// the new spot shows the elements of both up to the earlier end, and an
// extra spot shows the rest of the longer one. Shorter overlaps move the new
// start 10 ticks later.
void XMLReelParser::appendSpot(Subtitle spot)
{
    makeRoomForSpots(2);
    std::vector<Subtitle> &spots = m_reel.subtitles;
    const int64_t overlap = spots.empty() ? 0 : static_cast<int64_t>(spots.back().timeOut) - spot.timeIn;
    if (overlap < MinOverlap) {
        if (overlap > 0)
            spot.timeIn = addTicks(spot.timeIn, OverlapShift);
        spot.texts = takeElements(m_pendingTexts, 0, 0);
        spot.images = takeElements(m_pendingImages, 0, 0);
        spots.push_back(std::move(spot));
        return;
    }

    Subtitle &previous = spots.back();
    spot.fadeUp = 0;
    previous.fadeDown = 0;
    // Whichever of the two ends later leaves a tail after the other ends;
    // the tail becomes a spot of its own, with copies of that one's
    // elements, and the merged spot ends with the earlier one.
    const bool newEndsLater = spot.timeOut > previous.timeOut;
    const bool hasExtra = spot.timeOut != previous.timeOut;
    Subtitle extra;
    if (hasExtra) {
        const Subtitle &longer = newEndsLater ? spot : previous;
        extra.timeIn = std::min(spot.timeOut, previous.timeOut);
        extra.timeOut = longer.timeOut;
        extra.fadeUp = 0;
        extra.fadeDown = longer.fadeDown;
        extra.texts = newEndsLater ? m_pendingTexts : previous.texts;
        extra.images = newEndsLater ? m_pendingImages : previous.images;
        spot.timeOut = extra.timeIn;
        spot.fadeDown = 0;
        extra.spotNumber = spot.spotNumber;
        extra.timeInAsRead = extra.timeIn;
        extra.timeOutAsRead = extra.timeOut;
    }

    // The new elements first, numbered after the previous spot's.
    const int64_t k = static_cast<int64_t>(previous.images.size()) + static_cast<int64_t>(previous.texts.size());
    spot.texts = takeElements(m_pendingTexts, k, previous.texts.size());
    spot.images = takeElements(m_pendingImages, k, previous.images.size());
    spot.texts.insert(spot.texts.end(), previous.texts.begin(), previous.texts.end());
    spot.images.insert(spot.images.end(), previous.images.begin(), previous.images.end());
    previous.timeOut = spot.timeIn;

    spots.push_back(std::move(spot));
    if (hasExtra)
        spots.push_back(std::move(extra));
}

// Room for `more` spots after the last. The list grows to a little above
// the count that the share of the document read so far foretells, by an
// eighth at least; while that count is far off, it doubles. Overlapping
// spots take two entries each, so the spots written in the document would
// not tell; a list ending near its capacity keeps the reel small.
void XMLReelParser::makeRoomForSpots(size_t more)
{
    std::vector<Subtitle> &spots = m_reel.subtitles;
    if (spots.capacity() - spots.size() >= more)
        return;
    const size_t size = spots.size();
    size_t wanted = std::max<size_t>(2 * size, 8);
    const size_t read = ParsedBytes();
    const size_t total = DocumentBytes();
    if (size >= kForetellingFrom && read > 0 && total > read) {
        const double foretold = static_cast<double>(size) * static_cast<double>(total) / static_cast<double>(read);
        const double ample = foretold * kForetoldMargin + kForetoldSlack;
        if (ample <= kMostForetoldGrowth * static_cast<double>(size))
            wanted = std::max(static_cast<size_t>(ample), size + size / 8);
    }
    spots.reserve(std::max(wanted, size + more));
}
