// The runs of the spots' texts: fragments, ruby bases and annotations,
// horizontal groups and spaces. Each pending text has a tally of its runs,
// which decides where a run goes; with Detail::Elements the tally is all that
// is kept.
#include "editor/subtitles/reel_parser.h"

#include "editor/subtitles/reel_paths.h"

namespace {

// Ruby position.
const AttrEnumEntry kPositionTable[] = {{"Position.before", 0}, {"Position.after", 1}, {nullptr, 0}};

// True when the chunk is nothing but line ends, that is trim_eol leaves nothing.
bool onlyLineEnds(const std::string &chunk)
{
    // An empty chunk also gives npos, so it counts as nothing but line ends.
    return chunk.find_last_not_of("\r\n") == std::string::npos;
}

} // namespace

// Only Detail::Full stores fragments, rubies and groups. The callers below update the tally before
// asking this, so the run count is right at every detail level, and OnSubtitle adds it to
// droppedRuns when runs are not kept.
bool XMLReelParser::keepsRuns() const
{
    return m_detail == Detail::Full;
}

void XMLReelParser::OnTextData(const std::string &path, const std::string &chunk, int rubyIndex)
{
    // Text lying directly inside a ruby, between its rb and rt, is not a run.
    if (ends(path, "text/ruby") || m_pendingTexts.empty())
        return;
    // A ruby base (rubyIndex 0 or more) keeps even an empty chunk, so the empty base run that
    // OnRubyRbEnd asks for is not lost.
    if (rubyIndex == -1 && onlyLineEnds(chunk))
        return;
    // m_pendingTexts and m_pendingTallies grow in step; the back of each belongs to the same text,
    // and only the texts list is checked for emptiness.
    Text &target = m_pendingTexts.back();
    RunTally &tally = m_pendingTallies.back();
    // Only vertical texts (orientation 1) route runs into a group, and only once OnHGroupStart has
    // counted one.
    const bool inGroup = target.orientation == 1 && tally.groups > 0 && (ends(path, "hgroup") || has(path, "/hgroup/"));
    // The ruby index noted here lets OnRubyRbEnd tell whether the current ruby already got a base
    // run. For example, base text of ruby 0 sets lastRuby to 0.
    ++tally.runs;
    (inGroup ? tally.lastGroupRuby : tally.lastRuby) = rubyIndex;
    if (!keepsRuns())
        return;
    // trim_eol drops trailing line ends only, and the fragment takes a copy of the current top
    // font.
    TextFragment fragment(trim_eol(chunk), topFont(), rubyIndex);
    if (inGroup)
        target.groups.back().fragments.push_back(std::move(fragment));
    else
        target.fragments.push_back(std::move(fragment));
}

void XMLReelParser::OnRubyStart(const std::string &path)
{
    // Rubies are counted in every detail mode, so rubies - 1 names the current ruby either way.
    if (!ends(path, "/ruby") || m_pendingTexts.empty())
        return;
    ++m_pendingTallies.back().rubies;
    if (keepsRuns())
        m_pendingTexts.back().rubies.push_back(TextRuby());
}

void XMLReelParser::OnRubyRbData(const std::string &path, const std::string &chunk)
{
    if (!has(path, "/ruby/rb") || m_pendingTexts.empty())
        return;
    // Before any ruby is counted this is -1, and the base text is handled as plain text.
    const int lastRuby = static_cast<int>(m_pendingTallies.back().rubies) - 1;
    OnTextData(path, chunk, lastRuby);
}

void XMLReelParser::OnRubyRbEnd(const std::string &path)
{
    if (!has(path, "/ruby/rb") || m_pendingTexts.empty())
        return;
    const RunTally &tally = m_pendingTallies.back();
    if (tally.rubies == 0)
        return;
    // A ruby whose base had no text still gets an empty base run.
    const int lastRuby = static_cast<int>(tally.rubies) - 1;
    // For example, <ruby><rb/> with rubies at 1 and lastRuby still -1 adds an empty base run with
    // index 0.
    if (tally.lastRuby != lastRuby && tally.lastGroupRuby != lastRuby)
        OnTextData(path, std::string(), lastRuby);
}

void XMLReelParser::OnRubyRtData(const std::string &path, const std::string &chunk)
{
    // An annotation needs a counted ruby to attach to.
    if (!has(path, "/ruby/rt") || m_pendingTexts.empty() || m_pendingTallies.back().rubies == 0)
        return;
    if (onlyLineEnds(chunk))
        return;
    // Each annotation chunk counts as one run of the text, like a base or plain fragment.
    ++m_pendingTallies.back().runs;
    if (keepsRuns())
        m_pendingTexts.back().rubies.back().annotation.push_back(TextFragment(trim_eol(chunk), topFont(), -1));
}

void XMLReelParser::OnRubyRtEnd(const XMLNode &node, const std::string &path)
{
    if (!keepsRuns() || !ends(path, "/ruby/rt") || m_pendingTexts.empty() || m_pendingTallies.back().rubies == 0)
        return;
    TextRuby &ruby = m_pendingTexts.back().rubies.back();
    // Equal bounds of 0 and 0 turn clamping off, so size, offset and spacing are taken as read.
    GetAttrDoubleClamped(node, ruby.size, "Size", 0, 0);
    GetAttrDoubleClamped(node, ruby.offset, "Offset", 0, 0);
    GetAttrDoubleClamped(node, ruby.spacing, "Spacing", 0, 0);
    // The range check runs only when the attribute is present.
    if (GetAttrDoubleClamped(node, ruby.aspectAdjust, "AspectAdjust", 0, 0))
        keepAspectInRange(ruby.aspectAdjust);
    // A value matching no table row leaves the default position, 0.
    GetAttrEnum(node, ruby.position, "Position", kPositionTable);
}

void XMLReelParser::OnHGroupStart(const std::string &path)
{
    // Horizontal texts get no groups; their hgroup content stays in the text's own fragments.
    if (!ends(path, "hgroup") || m_pendingTexts.empty() || m_pendingTexts.back().orientation != 1)
        return;
    // The group and its placeholder among the text's fragments.
    RunTally &tally = m_pendingTallies.back();
    ++tally.groups;
    // The reset keeps a ruby index from an earlier group from matching in OnRubyRbEnd, and
    // lastRuby = -1 marks the placeholder as the text's last plain run.
    tally.lastGroupRuby = RunTally::kNoRun;
    ++tally.runs;
    tally.lastRuby = -1;
    if (!keepsRuns())
        return;
    Text &text = m_pendingTexts.back();
    text.groups.push_back(TextHGroup());
    TextFragment placeholder(std::string(), topFont(), -1);
    // The placeholder points at the group it stands for; the second group gets index 1.
    placeholder.groupIndex = static_cast<int>(text.groups.size()) - 1;
    text.fragments.push_back(std::move(placeholder));
}

void XMLReelParser::OnSpaceEnd(const XMLNode &node, const std::string &path)
{
    if (!has(path, "/subtitle/") || !has(path, "/text/") || !ends(path, "/space") || m_pendingTexts.empty())
        return;
    RunTally &tally = m_pendingTallies.back();
    enum class Into { Annotation, Group, Text } into = Into::Text;
    int rubyIndex = -1;
    // A space inside an annotation needs a ruby and keeps rubyIndex -1.
    if (ends(path, "/rt/space")) {
        if (tally.rubies == 0)
            return;
        into = Into::Annotation;
    } else if (ends(path, "/hgroup/space")) {
        if (tally.groups == 0)
            return;
        into = Into::Group;
        tally.lastGroupRuby = rubyIndex;
    } else {
        // A space inside a ruby base belongs to the current ruby; any other space is plain with
        // -1.
        if (ends(path, "/rb/space"))
            rubyIndex = static_cast<int>(tally.rubies) - 1;
        tally.lastRuby = rubyIndex;
    }
    ++tally.runs;
    if (!keepsRuns())
        return;
    Text &text = m_pendingTexts.back();
    TextFragment space(std::string(), topFont(), rubyIndex);
    space.kind = "<Space>";
    // Without a Size attribute a space is 0.5 wide.
    space.spaceSize = GetAttrDoubleOr(node, "Size", 0.5);
    if (into == Into::Annotation)
        text.rubies.back().annotation.push_back(std::move(space));
    else if (into == Into::Group)
        text.groups.back().fragments.push_back(std::move(space));
    else
        text.fragments.push_back(std::move(space));
}
