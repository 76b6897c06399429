/*
 * Checks the subtitle time readers and how XMLReelParser lays spots out in time. The first tests
 * turn time texts into ticks of 4 ms: they rewrite each text with fromMilliToTicks or
 * fromEditToTicks, read the result with DLPTimeToTicks, and require the direct readers to agree
 * with that path. The rest build Interop documents from spot() strings, parse them, and compare
 * each spot's times, fades and texts with Span lists through expectSpots. They cover overlapping
 * spots being cut into pieces, windows that clip and shift, a SMPTE start time being subtracted,
 * and the cap on elements.
 */
#include "editor/subtitles/reel_parser.h"
#include "editor/subtitles/subtitle_time.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(SubtitleTime, Notations)
{
    // For example, 00:01:02:125 is 62 s times 250 plus 125, giving 15625. 00:01:02.500 gives the
    // same, because 500 ms become 125 ticks, and dots are accepted as separators. A text with
    // three fields or none reads as 0, and 596524 hours lies past the int range and saturates.
    struct Case {
        const char *text;
        int ticks;
    } interop[] = {
        {"00:01:02:125", 15625},
        {"00:01:02.500", 15625},
        {"00.01.02.500", 15625},
        {"00:00:01.5", 251}, // 5 milliseconds, not half a second
        {"-1:00:00:10", 10}, // a negative field counts as 0
        {"4294967296:0:0:0", 0},
        {"596524:0:0:0", INT_MAX}, // beyond the int range: saturates
        {"1:2:3", 0},
        {"", 0},
    };
    for (const Case &c : interop)
        EXPECT_EQ(DLPTimeToTicks(fromMilliToTicks(c.text).c_str()), c.ticks) << c.text;

    // Only the point form is rewritten, into colon form with 125 ticks; a text in colon form
    // passes through unchanged.
    EXPECT_EQ(fromMilliToTicks("00:01:02.500"), "0:1:2:125");
    EXPECT_EQ(fromMilliToTicks("00:01:02:125"), "00:01:02:125");
}

TEST(SubtitleTime, EditUnitsReplaceTheWholeLastField)
{
    // At 24 frames per second, 12 frames are half a second, or 125 ticks, and this replaces the
    // frame field: 3600*250 + 5*250 + 125 = 901375.
    EXPECT_EQ(fromEditToTicks("01:00:05:12", 24, 1), "01:00:05:125");
    EXPECT_EQ(DLPTimeToTicks(fromEditToTicks("01:00:05:12", 24, 1).c_str()), 901375);
    // At 25 fps, 13 frames are 130 ticks, so 250 + 130 = 380; at 24 fps, 23 frames are 239.58
    // ticks, kept as 239.
    EXPECT_EQ(DLPTimeToTicks(fromEditToTicks("00:00:01:13", 25, 1).c_str()), 380);
    EXPECT_EQ(DLPTimeToTicks(fromEditToTicks("00:00:00:23", 24, 1).c_str()), 239);
    // A three-digit frame field is replaced whole, not in part.
    EXPECT_EQ(fromEditToTicks("00:00:10:120", 24, 1), "00:00:10:1250");
    // Five frames at 24 fps are 52 ticks, written with three digits as 052; a text with three
    // fields and a zero rate are both left as they are.
    EXPECT_EQ(fromEditToTicks("00:00:00:5", 24, 1), "00:00:00:052");
    EXPECT_EQ(fromEditToTicks("00:00:00", 24, 1), "00:00:00");
    EXPECT_EQ(fromEditToTicks("0:0:0:1", 0, 1), "0:0:0:1");
    // With rate 1 over INT_MAX and a frame field of 4294967295, only the leading 0:0:0:9 is
    // checked.
    EXPECT_EQ(fromEditToTicks("0:0:0:4294967295", 1, INT_MAX).substr(0, 7), "0:0:0:9");
}

TEST(SubtitleTime, DirectReadingsMatchTheRewrittenTexts)
{
    // These texts have wrapping or saturating fields, negatives, spaces, signs, trailing junk, too
    // few fields and a fractional frame; there are also empty and non-numeric inputs.
    const char *const texts[] = {"01:00:05:12",
                                 "00:01:02.500",
                                 "00.01.02.500",
                                 "0:0:0:4294967295",
                                 "0:0:0:2147483648",
                                 "0:0:0:-3",
                                 " 1: +2:3: 4 junk",
                                 "2147483647:0:0:0",
                                 "-1:00:00:10",
                                 "1:2:3",
                                 "4294967296:0:0:0",
                                 "0:0:0:99999999999",
                                 "1:2:3:4.5",
                                 "",
                                 "x"};
    // The rates include zero, a fractional 1000/1001, negative values and INT_MAX denominators.
    const int rates[][2] = {{24, 1}, {25, 1}, {0, 1}, {1000, 1001}, {-1, INT_MAX}, {1, INT_MAX}, {3, -7}};
    for (const char *text : texts) {
        // For every text and rate, each direct reader must give the same ticks as rewriting the
        // text and reading it with DLPTimeToTicks.
        EXPECT_EQ(milliTimeToTicks(text), DLPTimeToTicks(fromMilliToTicks(text).c_str())) << text;
        EXPECT_EQ(tickTimeToTicks(text), DLPTimeToTicks(text)) << text;
        for (const auto &rate : rates)
            EXPECT_EQ(editTimeToTicks(text, rate[0], rate[1]),
                      DLPTimeToTicks(fromEditToTicks(text, rate[0], rate[1]).c_str()))
                << text << " at " << rate[0] << "/" << rate[1];
    }
}

// Parses document into a fresh reel and fails the test with the parser's error text when Parse
// returns nonzero.
ReelSubtitle parse(const std::string &document)
{
    ReelSubtitle reel;
    XMLReelParser parser(reel);
    std::string error;
    EXPECT_EQ(parser.Parse(document, &error), 0) << error;
    return reel;
}

// An Interop spot in ticks with one text whose content is the label.
std::string spot(int in, int out, const std::string &label, const std::string &extra = std::string())
{
    // Times use only the tick field, so in and out are ticks directly; extra is pasted in as
    // further attributes.
    return "<Subtitle TimeIn='0:0:0:" + std::to_string(in) + "' TimeOut='0:0:0:" + std::to_string(out) + "' " + extra
           + "><Text>" + label + "</Text></Subtitle>";
}

// The expected shape of one spot after parsing; each text is compared by its first run and its
// element index.
struct Span {
    int in;
    int out;
    int fadeUp;
    int fadeDown;
    std::vector<std::pair<std::string, int>> texts; // label and element index
};

// Stops at the first mismatch in the number of spots or texts, so the indexing that follows stays
// in range.
void expectSpots(const ReelSubtitle &reel, const std::vector<Span> &expected, const char *name)
{
    ASSERT_EQ(reel.subtitles.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Subtitle &s = reel.subtitles[i];
        EXPECT_EQ(s.timeIn, expected[i].in) << name << " spot " << i;
        EXPECT_EQ(s.timeOut, expected[i].out) << name << " spot " << i;
        EXPECT_EQ(s.fadeUp, expected[i].fadeUp) << name << " spot " << i;
        EXPECT_EQ(s.fadeDown, expected[i].fadeDown) << name << " spot " << i;
        ASSERT_EQ(s.texts.size(), expected[i].texts.size()) << name << " spot " << i;
        for (size_t t = 0; t < s.texts.size(); ++t) {
            EXPECT_EQ(s.texts[t].fragments.at(0).text, expected[i].texts[t].first) << name << " spot " << i;
            EXPECT_EQ(s.texts[t].elementIndex, expected[i].texts[t].second) << name << " spot " << i;
        }
    }
}

TEST(SubtitleTiming, OverlapsAreCutAndMerged)
{
    // Spots without fade attributes are expected to come out with fades of 20 each.
    const std::string fades = "FadeUpTime='30' FadeDownTime='40'";
    struct Case {
        const char *name;
        std::string spots;
        std::vector<Span> expected;
    } cases[] = {
        {"short overlap moves the start",
         spot(0, 1000, "P") + spot(995, 2000, "N"),
         {{0, 1000, 20, 20, {{"P", 0}}}, {1005, 2000, 20, 20, {{"N", 0}}}}},
        {"no overlap",
         spot(0, 1000, "P") + spot(1000, 2000, "N"),
         {{0, 1000, 20, 20, {{"P", 0}}}, {1000, 2000, 20, 20, {{"N", 0}}}}},
        {"new spot ends later",
         spot(0, 1000, "P") + spot(500, 2000, "N", fades),
         {{0, 500, 20, 0, {{"P", 0}}}, {500, 1000, 0, 0, {{"N", 1}, {"P", 0}}}, {1000, 2000, 0, 40, {{"N", 0}}}}},
        {"new spot inside",
         spot(0, 2000, "P", fades) + spot(500, 1000, "N"),
         {{0, 500, 30, 0, {{"P", 0}}}, {500, 1000, 0, 0, {{"N", 1}, {"P", 0}}}, {1000, 2000, 0, 0, {{"P", 0}}}}},
        {"both end together",
         spot(0, 1000, "P") + spot(500, 1000, "N"),
         {{0, 500, 20, 0, {{"P", 0}}}, {500, 1000, 0, 20, {{"N", 1}, {"P", 0}}}}},
    };
    // A 5-tick overlap pushes N's start 10 ticks later, to 1005, without a split, and touching
    // spots stay apart. A longer overlap cuts the spots into before, shared and after pieces. The
    // shared piece lists the new spot's text first, with element index 1, and the earlier one's
    // after it. Edges where a cut falls get fades of 0.
    for (const Case &c : cases)
        expectSpots(parse("<DCSubtitle>" + c.spots + "</DCSubtitle>"), c.expected, c.name);
}

TEST(SubtitleTiming, FadesAndImagesAndDroppedSpots)
{
    // The first spot ends where it starts, at 0, and is dropped along with its image.
    const ReelSubtitle reel = parse("<DCSubtitle>"
                                    "<Subtitle TimeIn='0:0:0:0' TimeOut='0:0:0:0'><Image>gone.png</Image></Subtitle>"
                                    "<Subtitle TimeIn='0:0:0:0' TimeOut='0:0:1:0' FadeUpTime='0:0:0:300' "
                                    "FadeDownTime='0.0.1.0'><Text>a</Text><Image>1.png</Image></Subtitle>"
                                    "</DCSubtitle>");
    ASSERT_EQ(reel.subtitles.size(), 1u); // the spot ending at 0 is dropped with its image
    const Subtitle &s = reel.subtitles[0];
    // A fade of 300 ticks and one of a second (250 ticks, written with dots) both read as 249.
    EXPECT_EQ(s.fadeUp, 249);
    EXPECT_EQ(s.fadeDown, 249);
    ASSERT_EQ(s.images.size(), 1u);
    EXPECT_EQ(s.images[0].fileName, "1.png");
    EXPECT_EQ(s.images[0].elementIndex, 1); // numbering restarted after the dropped spot
}

TEST(SubtitleTiming, WindowSelectsAndShiftsSpots)
{
    ReelSubtitle reel;
    // Only spots within ticks 1000 to 2000 are kept, shifted back by 1000. Spot a, ending at 1200,
    // becomes 0 to 200, and b, ending at 2500, is cut to 800 to 1000. The spot ending at 1000 and
    // the one starting at 2000 are left out.
    reel.windowStart = 1000;
    reel.windowLength = 1000;
    XMLReelParser parser(reel);
    ASSERT_EQ(parser.Parse("<DCSubtitle>" + spot(0, 1000, "before") + spot(500, 1200, "a") + spot(1800, 2500, "b")
                               + spot(2000, 2100, "after") + "</DCSubtitle>",
                           nullptr),
              0);
    expectSpots(reel, {{0, 200, 20, 20, {{"a", 0}}}, {800, 1000, 20, 20, {{"b", 0}}}}, "window");
}

TEST(SubtitleTiming, SpotListsEndNearTheirSize)
{
    // Plain spots take one entry each, overlapping ones two: either way the
    // list's capacity ends close to its size, for a small reel.
    for (const int step : {500, 100}) {
        // At step 500 the 150-tick spots never touch. At step 100 each overlaps the next by 50
        // ticks, which cuts them into 2 * 2100 - 1 = 4199 pieces.
        std::string document = "<DCSubtitle>";
        for (int i = 0; i < 2100; ++i)
            document += spot(i * step, i * step + 150, "t") + "\n";
        const ReelSubtitle reel = parse(document + "</DCSubtitle>");
        ASSERT_EQ(reel.subtitles.size(), step == 500 ? 2100u : 4199u);
        // The capacity may exceed the size by at most a tenth.
        EXPECT_LE(reel.subtitles.capacity(), reel.subtitles.size() * 11 / 10) << step;
    }
}

TEST(SubtitleTiming, CopiesFromOverlapsAreBounded)
{
    // One crowded spot with nested spots inside it: each nested spot copies
    // the crowd twice. The crowd is a few texts of many runs: a file of some
    // 50 kB must not claim gigabytes.
    std::string document = "<DCSubtitle><Subtitle TimeIn='0:0:0:0' TimeOut='0:0:0:100000'><Image>a.png</Image>";
    // Twenty texts of 100 spaces each, plus an image, make up the crowd. Each of the 600 spots
    // added below nests inside the one before it.
    for (int i = 0; i < 20; ++i) {
        document += "<Text>";
        for (int r = 0; r < 100; ++r)
            document += "<Space/>";
        document += "</Text>";
    }
    document += "</Subtitle>";
    for (int i = 1; i <= 600; ++i)
        document += spot(i * 20, 100000 - i * 20, "n");
    document += "</DCSubtitle>";

    ReelSubtitle reel;
    XMLReelParser parser(reel);
    std::string error;
    // The cap makes Parse return 1 with the element message, rather than copying the crowd for
    // every nested spot.
    EXPECT_EQ(parser.Parse(document, &error), 1);
    EXPECT_NE(error.find(": more than 1000000 subtitle elements"), std::string::npos) << error;
    // Counts what the reel still holds: each image, and each text together with its runs.
    size_t held = 0;
    for (const Subtitle &s : reel.subtitles) {
        held += s.images.size();
        for (const Text &text : s.texts)
            held += 1 + text.fragments.size();
    }
    // The held count may pass MaxElements only by the fixed slack given here.
    EXPECT_LE(held, XMLReelParser::MaxElements + 2 * 2022);
}

// The loader reads reels without their text runs: spots, elements, their
// order and the element cap must come out as in the full reading.
TEST(SubtitleTiming, ElementsOnlyReadingMatchesTheFullOne)
{
    // Forty spots of mixed lengths, so that neighbours overlap, followed by a spot with two images
    // around a text whose ruby has a space in its annotation.
    std::string overlapping = "<DCSubtitle>";
    for (int i = 1; i <= 40; ++i)
        overlapping += spot(i * 100, i * 100 + 150 + (i % 3) * 40, "t") + "\n";
    overlapping += "<Subtitle TimeIn='0:0:0:9000' TimeOut='0:0:0:9500'><Image>a.png</Image><Text VAlign='top'>"
                   "<Ruby><Rb>b</Rb><Rt>r<Space/></Rt></Ruby> tail<Space/></Text><Image>b.png</Image></Subtitle>"
                   "</DCSubtitle>";
    // The same crowded document as in the test above, which reaches the element cap.
    std::string crowded = "<DCSubtitle><Subtitle TimeIn='0:0:0:0' TimeOut='0:0:0:100000'>";
    for (int i = 0; i < 20; ++i) {
        crowded += "<Text>";
        for (int r = 0; r < 100; ++r)
            crowded += "<Space/>";
        crowded += "</Text>";
    }
    crowded += "</Subtitle>";
    for (int i = 1; i <= 600; ++i)
        crowded += spot(i * 20, 100000 - i * 20, "n");
    crowded += "</DCSubtitle>";

    for (const std::string &document : {overlapping, crowded}) {
        ReelSubtitle full, elements;
        XMLReelParser fullParser(full);
        XMLReelParser elementsParser(elements, XMLReelParser::Detail::Elements);
        std::string fullError, elementsError;
        // Both readings must return the same code and the same error text, so Detail::Elements
        // reaches the cap at the same point.
        EXPECT_EQ(fullParser.Parse(document, &fullError), elementsParser.Parse(document, &elementsError));
        EXPECT_EQ(fullError, elementsError);
        ASSERT_EQ(full.subtitles.size(), elements.subtitles.size());
        for (size_t i = 0; i < full.subtitles.size(); ++i) {
            const Subtitle &a = full.subtitles[i];
            const Subtitle &b = elements.subtitles[i];
            EXPECT_EQ(a.timeIn, b.timeIn);
            EXPECT_EQ(a.timeOut, b.timeOut);
            ASSERT_EQ(a.texts.size(), b.texts.size());
            ASSERT_EQ(a.images.size(), b.images.size());
            for (size_t t = 0; t < a.texts.size(); ++t) {
                // No group appears in these documents, so the runs here are top-level runs plus
                // annotation runs.
                size_t runs = a.texts[t].fragments.size();
                for (const TextRuby &ruby : a.texts[t].rubies)
                    runs += ruby.annotation.size();
                EXPECT_EQ(a.texts[t].elementIndex, b.texts[t].elementIndex);
                EXPECT_EQ(runs, b.texts[t].droppedRuns);
                EXPECT_TRUE(b.texts[t].fragments.empty());
            }
            for (size_t m = 0; m < a.images.size(); ++m) {
                EXPECT_EQ(a.images[m].elementIndex, b.images[m].elementIndex);
                EXPECT_EQ(a.images[m].fileName, b.images[m].fileName);
            }
        }
    }
}

TEST(SubtitleTiming, SmpteStartTimeAndRate)
{
    // At 25 fps, 01:00:01:13 reads as 900000 + 250 + 130 = 900380, which is kept in timeInAsRead.
    // Subtracting the one-hour start time gives 380, and the out time gives 500.
    const ReelSubtitle shifted = parse("<SubtitleReel><TimeCodeRate>25</TimeCodeRate><StartTime>01:00:00:00</StartTime>"
                                       "<Subtitle TimeIn='01:00:01:13' TimeOut='01:00:02:00'><Text>x</Text></Subtitle>"
                                       "</SubtitleReel>");
    ASSERT_EQ(shifted.subtitles.size(), 1u);
    EXPECT_EQ(shifted.subtitles[0].timeInAsRead, 900380);
    EXPECT_EQ(shifted.subtitles[0].timeIn, 380);
    EXPECT_EQ(shifted.subtitles[0].timeOut, 500);

    // Times before the start time after the first spot are dropped.
    const ReelSubtitle early = parse("<SubtitleReel>"
                                     "<Subtitle TimeIn='01:00:05:12' TimeOut='01:00:06:00'><Text>x</Text></Subtitle>"
                                     "<Subtitle TimeIn='00:00:01:00' TimeOut='00:00:02:00'><Text>y</Text></Subtitle>"
                                     "</SubtitleReel>");
    // With no StartTime or TimeCodeRate, 01:00:05:12 reads as 1375, which matches a one-hour start
    // and 24 frames per second. The later spot at one second lies before that start and is
    // dropped.
    ASSERT_EQ(early.subtitles.size(), 1u);
    EXPECT_EQ(early.subtitles[0].timeIn, 1375);
}

TEST(SubtitleTiming, ExtremeTimesSaturate)
{
    // The start time of 596523 hours lies past the int range, and neither spot is expected to
    // survive.
    const ReelSubtitle smpte = parse("<SubtitleReel><StartTime>596523:0:0:0</StartTime>"
                                     "<Subtitle TimeIn='2147483647:0:0:0' TimeOut='2147483647:0:0:0'/>"
                                     "<Subtitle TimeIn='0:0:0:0' TimeOut='2147483647:0:0:0'/></SubtitleReel>");
    EXPECT_TRUE(smpte.subtitles.empty());

    const ReelSubtitle interop =
        parse("<DCSubtitle>" + spot(0, INT_MAX, "P") + spot(INT_MAX - 5, INT_MAX, "N") + "</DCSubtitle>");
    ASSERT_EQ(interop.subtitles.size(), 2u);
    EXPECT_EQ(interop.subtitles[0].timeOut, INT_MAX);
    EXPECT_EQ(interop.subtitles[1].timeIn, INT_MAX); // moved 10 ticks, capped
}

} // namespace
