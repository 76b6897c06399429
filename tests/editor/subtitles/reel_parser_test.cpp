/*
 * Checks that XMLReelParser turns Interop and SMPTE subtitle XML into a ReelSubtitle: reel
 * identity, font locators, spots, and each text's runs, spaces, rubies and horizontal groups. Most
 * tests go through parse, which fails the test when Parse returns nonzero and can report whether
 * the root was read as SMPTE. The run tests compare a full reading with one made with
 * Detail::Elements, where runs are only counted into droppedRuns. The last test covers the helpers
 * that drop namespace prefixes from names and paths.
 */
#include "editor/subtitles/reel_parser.h"

#include <gtest/gtest.h>

namespace {

// Parses document into a fresh reel and expects a return of 0, printing the parser's error text
// otherwise; when smpte is given it receives IsSmpte() after the parse.
ReelSubtitle parse(const std::string &document, bool *smpte = nullptr)
{
    ReelSubtitle reel;
    XMLReelParser parser(reel);
    std::string error;
    EXPECT_EQ(parser.Parse(document, &error), 0) << error;
    if (smpte)
        *smpte = parser.IsSmpte();
    return reel;
}

// Interop reel with one outer font and two spots. The first spot holds a text and an image. The
// second sits under two nested Script="super" fonts, and its text has a space and a ruby with an
// empty base.
const char *const Interop = R"(<?xml version="1.0" encoding="UTF-8"?>
<DCSubtitle Version="1.0">
  <SubtitleID>b2b7ff5c-3c4a-4a35-9c6a-1234567890ab</SubtitleID>
  <MovieTitle>Night Train</MovieTitle>
  <ReelNumber>2</ReelNumber>
  <Language>de</Language>
  <LoadFont Id="MainFont" URI="main.ttf"/>
  <Font Id="MainFont" Size="40" Color="FF00FF00" Underline="yes" Underlined="yes" AspectAdjust="5">
    <Subtitle SpotNumber="1" TimeIn="00:00:01:000" TimeOut="00:00:02:000" FadeUpTime="300" FadeDownTime="-5">
      <Text VAlign="bottom" VPosition="10" HAlign="LEFT" Direction="ltr">Hello
</Text>
      <Image HAlign="center" VPosition="5">0001.png</Image>
    </Subtitle>
    <Font Script="super" Italic="yes">
      <Font Script="super" AspectAdjust="0.25" Spacing="0.5">
        <Subtitle SpotNumber="2" TimeIn="00:00:03:000" TimeOut="00:00:04:000">
          <Text>a<Space/>b<Ruby><Rb></Rb><Rt Size="0.7" Position="after">r</Rt></Ruby></Text>
        </Subtitle>
      </Font>
    </Font>
  </Font>
</DCSubtitle>
)";

TEST(ReelParser, ReadsInteropIdentityFontsAndElements)
{
    // Starts true so the check below shows that Parse cleared it for a DCSubtitle root.
    bool smpte = true;
    const ReelSubtitle reel = parse(Interop, &smpte);
    EXPECT_FALSE(smpte);
    EXPECT_EQ(reel.subtitleId, "b2b7ff5c-3c4a-4a35-9c6a-1234567890ab");
    EXPECT_EQ(reel.title, "Night Train");
    EXPECT_EQ(reel.reelNumber, 2u);
    EXPECT_EQ(reel.language, "de"); // only SMPTE languages become names
    ASSERT_EQ(reel.fontLocators.size(), 1u);
    // The font Id "MainFont" is expected in lower case, both here and on the fragment's font.
    EXPECT_EQ(reel.fontLocators[0].id, "mainfont");
    EXPECT_EQ(reel.fontLocators[0].uri, "main.ttf");
    EXPECT_FALSE(reel.fontLocators[0].resolvedPath.empty());

    ASSERT_EQ(reel.subtitles.size(), 2u);
    const Subtitle &first = reel.subtitles[0];
    EXPECT_EQ(first.spotNumber, 1);
    // Times come out in ticks of 4 ms: one second, 00:00:01:000, reads as 250, and two seconds as
    // 500.
    EXPECT_EQ(first.timeIn, 250);
    EXPECT_EQ(first.timeOut, 500);
    // FadeUpTime 300 is expected to read as 249, while the negative FadeDownTime stays as written.
    EXPECT_EQ(first.fadeUp, 249);
    EXPECT_EQ(first.fadeDown, -5);
    ASSERT_EQ(first.texts.size(), 1u);
    ASSERT_EQ(first.images.size(), 1u);
    const Text &hello = first.texts[0];
    EXPECT_EQ(hello.elementIndex, 0);
    // LEFT and bottom are expected as the values 1 and 2, so the upper case of HAlign is still
    // understood.
    EXPECT_EQ(hello.hAlign, 1);
    EXPECT_EQ(hello.vAlign, 2);
    EXPECT_DOUBLE_EQ(hello.vPosition, 10.0);
    ASSERT_EQ(hello.fragments.size(), 1u);
    // The newline before </Text> leaves no trace in the run.
    EXPECT_EQ(hello.fragments[0].text, "Hello");
    const Font &font = hello.fragments[0].font;
    EXPECT_EQ(font.id, "mainfont");
    EXPECT_EQ(font.size, 40);
    EXPECT_EQ(font.color, 0xFF00FF00u);
    EXPECT_TRUE(font.underline); // Interop reads "Underlined"
    // The outer AspectAdjust of 5 is expected to read as 1.0, unlike the inner 0.25 checked below.
    EXPECT_DOUBLE_EQ(font.aspectAdjust, 1.0);
    // Texts and images share one element numbering in document order: the text is 0 and the image
    // is 1.
    EXPECT_EQ(first.images[0].elementIndex, 1);
    EXPECT_EQ(first.images[0].FetchContent(), "0001.png");

    const Text &nested = reel.subtitles[1].texts.at(0);
    ASSERT_EQ(nested.fragments.size(), 4u); // a, space, b, empty ruby base
    const Font &inner = nested.fragments[0].font;
    // Two nested Script="super" fonts give script 1 and scriptLevel 2, and Italic from the outer
    // font is inherited.
    EXPECT_EQ(inner.script, 1);
    EXPECT_EQ(inner.scriptLevel, 2);
    EXPECT_TRUE(inner.italic);
    EXPECT_DOUBLE_EQ(inner.aspectAdjust, 0.25);
    EXPECT_DOUBLE_EQ(inner.spacing, 0.5);
    EXPECT_EQ(nested.fragments[1].kind, "<Space>");
    // The space run is marked by its kind rather than by text, and is expected to carry a size of
    // 0.5.
    EXPECT_DOUBLE_EQ(nested.fragments[1].spaceSize, 0.5);
    EXPECT_EQ(nested.fragments[3].text, "");
    // The empty Rb still yields a run, linked to ruby 0, whose Rt gives Size 0.7, Position "after"
    // as 1 and the annotation r.
    EXPECT_EQ(nested.fragments[3].rubyIndex, 0);
    ASSERT_EQ(nested.rubies.size(), 1u);
    EXPECT_DOUBLE_EQ(nested.rubies[0].size, 0.7);
    EXPECT_EQ(nested.rubies[0].position, 1);
    ASSERT_EQ(nested.rubies[0].annotation.size(), 1u);
    EXPECT_EQ(nested.rubies[0].annotation[0].text, "r");
}

// The runs of a text in order: fragments as text@ruby (a space as _, a group
// placeholder as {group}), then each group's and each ruby's runs.
std::string runsOf(const Text &text)
{
    // Draws one run: a space (non-empty kind) as _, a group placeholder as {n} in place of its
    // text, and a ruby link as an @n suffix.
    const auto run = [](const TextFragment &f) {
        std::string shown = f.kind.empty() ? f.text : "_";
        if (f.groupIndex >= 0)
            shown = "{" + std::to_string(f.groupIndex) + "}";
        return f.rubyIndex >= 0 ? shown + "@" + std::to_string(f.rubyIndex) : shown;
    };
    std::string result;
    for (const TextFragment &f : text.fragments)
        result += run(f) + " ";
    // Groups and rubies follow the top-level runs, each opened by | or |r, so an empty group or
    // ruby shows as a bare marker.
    for (const TextHGroup &group : text.groups) {
        result += "|";
        for (const TextFragment &f : group.fragments)
            result += " " + run(f);
    }
    for (const TextRuby &ruby : text.rubies) {
        result += "|r";
        for (const TextFragment &f : ruby.annotation)
            result += " " + run(f);
    }
    return result;
}

// Every kind of run: where each goes, and the count kept for each text when
// the runs are not kept.
TEST(ReelParser, RunsOfEveryKindAndTheirCount)
{
    // Text 1 is vertical and mixes these cases: a group holding a ruby, an empty group, an Rt
    // holding only a newline, and spaces in both a base and an annotation. Text 2 is horizontal,
    // with a group, a bare Rb and Rt, and a ruby with two bases. Text 3 has a ruby without Rb.
    const std::string document = R"(<DCSubtitle><Subtitle TimeIn="0:0:0:0" TimeOut="0:0:1:0">
        <Text Direction="ttb">a<HGroup>12<Space/><Ruby><Rb>x</Rb><Rt>y</Rt></Ruby></HGroup>b
<Space/><HGroup></HGroup><Ruby><Rb></Rb><Rt>
</Rt></Ruby><Ruby><Rb><Space/></Rb><Rt><Space/>z</Rt></Ruby></Text>
        <Text>q<HGroup>34</HGroup><Rb>w</Rb><Rt>v</Rt><Ruby><Rb>1</Rb><Rb>2</Rb></Ruby></Text>
        <Text><Ruby><Rt><Space/></Rt></Ruby><Ruby><Rb/></Ruby></Text>
        </Subtitle></DCSubtitle>)";
    // In text 1 the first group becomes {0} and holds 12, the space and x of ruby 0; the empty
    // group is {1}; the empty Rb gives a bare @1; and the newline-only Rt leaves ruby 1 without an
    // annotation. In text 2 the group is inlined as 34, the stray Rb and Rt add nothing, and both
    // bases link to ruby 0. In text 3 the Rt-only ruby adds no base run.
    const std::vector<std::string> expected = {
        "a {0} b _ {1} @1 _@2 | 12 _ x@0||r y|r|r _ z",
        "q 34 1@0 2@0 |r",
        "@1 |r _|r",
    };
    ReelSubtitle full, elements;
    XMLReelParser fullParser(full);
    // Detail::Elements keeps the texts but not their runs, and counts those runs in droppedRuns
    // instead.
    XMLReelParser elementsParser(elements, XMLReelParser::Detail::Elements);
    ASSERT_EQ(fullParser.Parse(document, nullptr), 0);
    ASSERT_EQ(elementsParser.Parse(document, nullptr), 0);
    const std::vector<Text> &kept = full.subtitles.at(0).texts;
    const std::vector<Text> &counted = elements.subtitles.at(0).texts;
    ASSERT_EQ(kept.size(), expected.size());
    ASSERT_EQ(counted.size(), expected.size());
    for (size_t t = 0; t < kept.size(); ++t) {
        EXPECT_EQ(runsOf(kept[t]), expected[t]) << t;
        // Counts every run of the full reading: top-level, annotation and group runs alike.
        size_t runs = kept[t].fragments.size();
        for (const TextRuby &ruby : kept[t].rubies)
            runs += ruby.annotation.size();
        for (const TextHGroup &group : kept[t].groups)
            runs += group.fragments.size();
        EXPECT_EQ(counted[t].droppedRuns, runs) << t;
        EXPECT_TRUE(counted[t].fragments.empty() && counted[t].rubies.empty() && counted[t].groups.empty()) << t;
    }
}

TEST(ReelParser, ScriptLevelInheritsThroughSubscript)
{
    // The inner Font sets only Size, yet its text is expected to keep script 2 with level -2 from
    // the outer Script="sub".
    const ReelSubtitle reel = parse(R"(<DCSubtitle><SubtitleID>x</SubtitleID>
        <Font Script="sub"><Font Size="30"><Subtitle TimeIn="0:0:0:0" TimeOut="0:0:1:0"><Text>t</Text></Subtitle></Font></Font>
        </DCSubtitle>)");
    const Font &font = reel.subtitles.at(0).texts.at(0).fragments.at(0).font;
    EXPECT_EQ(font.script, 2);
    EXPECT_EQ(font.scriptLevel, -2);
}

TEST(ReelParser, HorizontalGroupsOnlyGroupVerticalText)
{
    const ReelSubtitle reel = parse(R"(<DCSubtitle><SubtitleID>x</SubtitleID>
        <Subtitle TimeIn="0:0:0:0" TimeOut="0:0:1:0">
          <Text Direction="ttb">a<HGroup>12</HGroup></Text>
          <Text>b<HGroup>34</HGroup></Text>
        </Subtitle></DCSubtitle>)");
    const Subtitle &spot = reel.subtitles.at(0);
    const Text &vertical = spot.texts.at(0);
    // Direction "ttb" is expected as orientation 1 and direction 2; only in such text does an
    // HGroup become a group with a placeholder run.
    EXPECT_EQ(vertical.orientation, 1);
    EXPECT_EQ(vertical.direction, 2);
    ASSERT_EQ(vertical.groups.size(), 1u);
    ASSERT_EQ(vertical.groups[0].fragments.size(), 1u);
    EXPECT_EQ(vertical.groups[0].fragments[0].text, "12");
    ASSERT_EQ(vertical.fragments.size(), 2u);
    EXPECT_EQ(vertical.fragments[1].groupIndex, 0);

    const Text &horizontal = spot.texts.at(1);
    EXPECT_TRUE(horizontal.groups.empty());
    // In horizontal text the group's content is read as a plain run after b.
    ASSERT_EQ(horizontal.fragments.size(), 2u);
    EXPECT_EQ(horizontal.fragments[1].text, "34");
}

TEST(ReelParser, LineBreakDataAddsNoFragmentButSpacesDo)
{
    const ReelSubtitle reel = parse("<DCSubtitle><Subtitle TimeIn='0:0:0:0' TimeOut='0:0:1:0'>"
                                    "<Text>\n</Text><Text>  </Text></Subtitle></DCSubtitle>");
    const Subtitle &spot = reel.subtitles.at(0);
    // A text holding only a newline gets no fragment, while a text of two spaces keeps them as one
    // fragment.
    EXPECT_TRUE(spot.texts.at(0).fragments.empty());
    ASSERT_EQ(spot.texts.at(1).fragments.size(), 1u);
    EXPECT_EQ(spot.texts.at(1).fragments[0].text, "  ");
}

TEST(ReelParser, RecognisesSmpteAndItsForms)
{
    bool smpte = false;
    // SMPTE reel with the dcst prefix on every element, two LoadFont entries and a font that sets
    // both Underline and Underlined.
    const ReelSubtitle reel = parse(R"(<dcst:SubtitleReel xmlns:dcst="http://www.smpte-ra.org/schemas/428-7/2010/DCST">
        <dcst:Id>urn:uuid:0f8a7e5c-1111-2222-3333-444455556666</dcst:Id>
        <dcst:ContentTitleText>Film</dcst:ContentTitleText>
        <dcst:Language>de</dcst:Language>
        <dcst:LoadFont ID="F1">urn:uuid:f</dcst:LoadFont>
        <dcst:LoadFont ID="F2">short</dcst:LoadFont>
        <dcst:SubtitleList><dcst:Font Underline="yes" Underlined="no">
          <dcst:Subtitle TimeIn="00:00:01:00" TimeOut="00:00:02:00"><dcst:Text>t</dcst:Text></dcst:Subtitle>
        </dcst:Font></dcst:SubtitleList></dcst:SubtitleReel>)",
                                    &smpte);
    EXPECT_TRUE(smpte);
    // The urn:uuid: prefix is dropped from the Id and from LoadFont URIs.
    EXPECT_EQ(reel.subtitleId, "0f8a7e5c-1111-2222-3333-444455556666");
    EXPECT_EQ(reel.title, "Film");
    EXPECT_EQ(reel.language, "Dutch");
    ASSERT_EQ(reel.fontLocators.size(), 2u);
    EXPECT_EQ(reel.fontLocators[0].uri, "f");
    EXPECT_EQ(reel.fontLocators[1].uri, ""); // shorter than the urn prefix
    // The first spot lies before the one-hour default start: no shift.
    EXPECT_EQ(reel.subtitles.at(0).timeIn, 250);
    // SMPTE reads Underline, so Underlined="no" does not clear it.
    EXPECT_TRUE(reel.subtitles.at(0).texts.at(0).fragments.at(0).font.underline);

    // An Id shorter than the prefix gives an empty subtitleId; a SubtitleReel root without a
    // namespace parses too.
    const ReelSubtitle shortId = parse("<SubtitleReel><Id>urn:uuid</Id></SubtitleReel>");
    EXPECT_EQ(shortId.subtitleId, "");
}

TEST(ReelParser, PathHelpersDropPrefixes)
{
    EXPECT_EQ(localNameOf("dcst:SubtitleReel"), "subtitlereel");
    EXPECT_EQ(localNameOf("Text"), "text");
    // Each step loses only its part up to the first colon and is lower-cased, so a:b:Text becomes
    // b:text.
    EXPECT_EQ(normalizedPath("/dcst:Reel/List/a:b:Text"), "/reel/list/b:text");
}

} // namespace
