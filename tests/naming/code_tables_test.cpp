/*
 * Checks the sixteen naming code lists and the code -> value tables the dialog builds from them.
 * kLists pairs each list with its expected value count, its count of distinct codes and its item-0
 * text. lookUpIn, tableSize and totalSize reach a dialog's table by that same label, so a new list
 * needs an entry in kLists and in both helpers under one label. The tests walk each list through
 * its table and pin exact values and display texts. They also check that filling twice or over
 * user codes keeps built-in values, that content words map to content types, and that combo boxes
 * show item 0 and then each value at its own index.
 */
#include "naming_dialog_fixture.h"

#include "naming/code_lists.h"
#include "naming/code_tables.h"

#include <QComboBox>
#include <QMap>
#include <QSet>

#include <functional>

using namespace naming;

namespace {

// One list with its filled table, for checks that run over all sixteen.
struct ListCase {
    const char *name;
    const CodeList &(*list)();
    // count is the number of values, at positions 1 to count; distinct is the number of keys the
    // filled table holds, which is lower than count where codes repeat, as in rating (373 values,
    // 111 codes) and studio (51, 48).
    int count;    // values
    int distinct; // keys of the table
    const char *noneText;
};

// Order matters: ComboItemsFollowTheLists walks this array in step with its own array of expected
// item counts, and name is the label that lookUpIn and tableSize match on.
const ListCase kLists[] = {
    {"content type", contentTypeList, 12, 12, "(No Content Type Information)"},
    {"version", contentTypeVersionList, 24, 24, "(No Version)"},
    {"identifier", contentTypeIdentifierList, 2, 2, "(No Identifier)"},
    {"luminance", luminanceList, 6, 6, "(No Luminance)"},
    {"frame rate", frameRateList, 7, 7, "(No FrameRate)"},
    {"aspect ratio", aspectRatioList, 3, 3, "(No Projector Aspect Ratio Information)"},
    {"audio language", languageAudioList, 58, 58, "(No Language Audio Information)"},
    {"subtitle language", languageSubtitleList, 59, 59, "(No Subtitles Information)"},
    {"territory", territoryList, 116, 116, "(No Territory Information)"},
    {"rating", ratingList, 373, 111, "(No Rating Information)"},
    {"audio type", audioTypeList, 8, 8, "(No Sound)"},
    {"studio", studioList, 51, 48, "(No Studio Information)"},
    {"resolution", resolutionList, 2, 2, "(No Resolution Information)"},
    {"package type", packageTypeList, 10, 10, "(No Package Type Information)"},
    {"package standard", packageStandardList, 4, 4, "(No Package Standard)"},
    {"facility", facilityList, 349, 349, "(No Facility Information)"},
};

// Code -> value through the dialog's table for the named list.
std::function<int(const QString &)> lookUpIn(const DlgNameConvention &t, const QString &name)
{
// Each expansion compares the label and, on a match, returns a lambda holding the dialog by
// reference, so the returned function must not outlive t.
#define NAMING_TABLE(label, member)                                                                                    \
    if (name == QLatin1String(label))                                                                                  \
        return [&t](const QString &c) { return lookUpCode(t.member, c); };
    NAMING_TABLE("content type", m_contentTypeTable)
    NAMING_TABLE("version", m_contentTypeVersionTable)
    NAMING_TABLE("identifier", m_contentTypeIdentifierTable)
    NAMING_TABLE("luminance", m_luminanceTable)
    NAMING_TABLE("frame rate", m_frameRateTable)
    NAMING_TABLE("aspect ratio", m_aspectRatioTable)
    NAMING_TABLE("audio language", m_languageAudioTable)
    NAMING_TABLE("subtitle language", m_languageSubtitleTable)
    NAMING_TABLE("territory", m_territoryTable)
    NAMING_TABLE("rating", m_ratingTable)
    NAMING_TABLE("audio type", m_audioTypeTable)
    NAMING_TABLE("studio", m_studioTable)
    NAMING_TABLE("resolution", m_resolutionTable)
    NAMING_TABLE("package type", m_packageTypeTable)
    NAMING_TABLE("package standard", m_packageStandardTable)
    NAMING_TABLE("facility", m_facilityTable)
#undef NAMING_TABLE
    ADD_FAILURE() << "no table " << name.toStdString();
    // An unknown label is recorded as a test failure; the lambda returns -1, which differs from 0
    // and from every position the cases expect, so the checks that use it fail as well.
    return [](const QString &) { return -1; };
}

// Uses the same labels as lookUpIn; an unknown label gives -1, which then shows up as a size
// mismatch.
int tableSize(const DlgNameConvention &t, const QString &name)
{
    const QList<std::pair<const char *, int>> sizes = {
        {"content type", t.m_contentTypeTable.size()},
        {"version", t.m_contentTypeVersionTable.size()},
        {"identifier", t.m_contentTypeIdentifierTable.size()},
        {"luminance", t.m_luminanceTable.size()},
        {"frame rate", t.m_frameRateTable.size()},
        {"aspect ratio", t.m_aspectRatioTable.size()},
        {"audio language", t.m_languageAudioTable.size()},
        {"subtitle language", t.m_languageSubtitleTable.size()},
        {"territory", t.m_territoryTable.size()},
        {"rating", t.m_ratingTable.size()},
        {"audio type", t.m_audioTypeTable.size()},
        {"studio", t.m_studioTable.size()},
        {"resolution", t.m_resolutionTable.size()},
        {"package type", t.m_packageTypeTable.size()},
        {"package standard", t.m_packageStandardTable.size()},
        {"facility", t.m_facilityTable.size()},
    };
    for (const auto &s : sizes) {
        if (name == QLatin1String(s.first))
            return s.second;
    }
    return -1;
}

// The tests compare this sum before and after lookups or a second fill to show that no key was
// added to any table.
int totalSize(const DlgNameConvention &t)
{
    int n = 0;
    for (const ListCase &c : kLists)
        n += tableSize(t, QLatin1String(c.name));
    return n;
}

// The tables as the dialog holds them once InitTables has filled them.
class CodeTablesTest : public NamingDialogTest
{
protected:
    const DlgNameConvention &tables() const { return *dlg; }
};

} // namespace

// Counts, item 0 and the index -> code -> index round trip of every list: a
// code's value is its last position, and every position yields a code.
TEST_F(CodeTablesTest, EveryListRoundTripsThroughItsTable)
{
    for (const ListCase &c : kLists) {
        SCOPED_TRACE(c.name);
        const CodeList &list = c.list();
        // An ASSERT inside the loop ends the whole test, not only this list, since every index
        // bound below depends on count.
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(tableSize(tables(), QLatin1String(c.name)), c.distinct);
        EXPECT_EQ(list.display(0), QString::fromUtf8(c.noneText));
        // Item 0 carries the none text but no code; positions past the end or below zero give an
        // empty code and text instead of failing.
        EXPECT_TRUE(list.code(0).isEmpty());
        EXPECT_TRUE(list.code(c.count + 1).isEmpty());
        EXPECT_TRUE(list.display(c.count + 1).isEmpty());
        EXPECT_TRUE(list.code(-1).isEmpty());

        const auto lookUp = lookUpIn(tables(), QLatin1String(c.name));
        // An empty code maps to 0, the value of item 0.
        EXPECT_EQ(lookUp(QString()), 0);
        // QMap::insert replaces an existing key, so after this loop each code holds its last
        // position. That is what the table must return for a repeated code, for example rating AA
        // at 331.
        QMap<QString, int> lastPosition;
        for (int v = 1; v <= list.size(); ++v) {
            const QString code = list.code(v);
            EXPECT_FALSE(code.isEmpty()) << v;
            // Titles join their fields with '_', as the composed titles in these tests show, so a
            // code with an underscore or a blank would not stay one field.
            EXPECT_FALSE(code.contains(QLatin1Char(' ')) || code.contains(QLatin1Char('_'))) << v;
            EXPECT_FALSE(list.display(v).isEmpty()) << v;
            lastPosition.insert(code, v);
        }
        for (int v = 1; v <= list.size(); ++v) {
            const QString code = list.code(v);
            EXPECT_EQ(lookUp(code), lastPosition.value(code)) << v;
            // Only a list without repeated codes can promise that every position maps back to
            // itself.
            if (c.count == c.distinct) {
                EXPECT_EQ(lookUp(code), v) << v;
            }
        }
        // No display text repeats, even where codes do.
        QSet<QString> texts;
        for (int v = 1; v <= list.size(); ++v)
            texts.insert(list.display(v));
        // A set size equal to count means all display texts differ, so a combo item can be told
        // apart even where its code repeats.
        EXPECT_EQ(texts.size(), c.count);
    }
}

// A code that no table holds looks up as 0, and matching is exact: lower case, a trailing blank or
// a display word such as PROMO (whose code is PRO) also gives 0.
TEST_F(CodeTablesTest, PinnedPositionsRepeatsAndExactLookUps)
{
    struct Case {
        const char *table;
        const char *code;
        int value;
    } cases[] = {
        // short lists: codes that differ from their texts, hyphenated codes
        {"content type", "FTR", 1},
        {"content type", "PRO", 4},
        {"content type", "PROMO", 0},
        {"content type", "POL", 12},
        {"content type", "RTG-T", 7},
        {"content type", "RTG", 0},
        {"content type", "ftr", 0},
        {"version", "12", 12},
        {"version", "A", 13},
        {"version", "L", 24},
        {"version", "13", 0},
        {"identifier", "3D", 2},
        {"luminance", "35fl", 1},
        {"luminance", "3.5", 0},
        {"luminance", "35", 0},
        {"frame rate", "96", 7},
        {"aspect ratio", "C", 3},
        {"audio type", "51-HI-VI", 8},
        {"audio type", "HI", 0},
        {"audio type", "10", 4},
        {"resolution", "2K", 1},
        {"resolution", "2k", 0},
        {"package type", "VF1", 3},
        {"package type", "vf1", 0},
        {"package standard", "IOP", 1},
        {"package standard", "INTEROP", 0},
        {"package standard", "SMPTE-3D", 4},
        // languages: subtitle value is the audio value plus one
        {"audio language", "EN", 16},
        {"subtitle language", "EN", 17},
        {"subtitle language", "FR", 22},
        {"audio language", "XX", 0},
        {"subtitle language", "XX", 1},
        {"audio language", "QMS", 8},
        {"subtitle language", "NAN", 11},
        {"audio language", "EU", 18},
        {"audio language", "VI", 58},
        {"audio language", "en", 0},
        {"subtitle language", "EN ", 0},
        // territories
        {"territory", "INT", 1},
        {"territory", "KH", 15},
        {"territory", "GH", 37},
        {"territory", "TW", 104},
        {"territory", "UK", 112},
        {"territory", "US", 113},
        {"territory", "VN", 116},
        {"territory", "AR", 3},
        {"territory", "tw", 0},
        {"territory", "Tw", 0},
        {"territory", "TW ", 0},
        // ratings: the last row of a repeated code wins
        {"rating", "TD", 1},
        {"rating", "AA", 331},
        {"rating", "18", 366},
        {"rating", "PG", 369},
        {"rating", "R", 371},
        {"rating", "G", 367},
        {"rating", "06", 200},
        {"rating", "6", 0},
        {"rating", "07", 334},
        {"rating", "I", 99},
        {"rating", "1", 0},
        {"rating", "AL", 197},
        {"rating", "P9", 147},
        {"rating", "P5", 291},
        {"rating", "R5", 0},
        {"rating", "K5", 63},
        {"rating", "0+", 256},
        {"rating", "18+", 259},
        {"rating", "013", 299},
        {"rating", "13", 370},
        {"rating", "10", 285},
        {"rating", "RB", 373},
        {"rating", "aa", 0},
        {"rating", "AA ", 0},
        // studios and facilities
        {"studio", "PC", 31},
        {"studio", "WC", 48},
        {"studio", "LA", 18},
        {"studio", "LS", 0},
        {"studio", "CL", 4},
        {"studio", "DI", 6},
        {"studio", "di", 0},
        {"studio", "VEX", 46},
        {"studio", "ZHDK", 51},
        {"studio", "ZHK", 0},
        {"facility", "CL", 52},
        {"facility", "ZHK", 347},
        {"facility", "ZHDK", 0},
        {"facility", "IFS", 169},
        {"facility", "BJ", 31},
        {"facility", "01S", 1},
        {"facility", "ZWB", 349},
    };
    // Taken before the lookups, so that a lookup that inserted the missing key (as a map's
    // indexing operator does) would show as growth.
    const int sizeBefore = totalSize(tables());
    for (const Case &c : cases) {
        EXPECT_EQ(lookUpIn(tables(), QLatin1String(c.table))(QString::fromUtf8(c.code)), c.value)
            << c.table << " " << c.code;
    }
    // Looking up codes that no table holds added nothing.
    EXPECT_EQ(totalSize(tables()), sizeBefore);
    // R5 is in no list and LS is only studio LA's display word; neither may have been added by the
    // lookups above.
    EXPECT_FALSE(tables().m_ratingTable.contains(QStringLiteral("R5")));
    EXPECT_FALSE(tables().m_studioTable.contains(QStringLiteral("LS")));
}

// Items whose text is not "code (description)", and texts kept exactly as
// they stand: trailing blanks, double blanks, typos, accents, en dashes.
TEST(CodeListsTest, DisplayTextsAreExact)
{
    struct Case {
        const CodeList &(*list)();
        int value;
        const char *code;
        const char *display;
    } cases[] = {
        {contentTypeList, 4, "PRO", "PROMO (PRO)"},
        {contentTypeList, 9, "ADV", "ADV (Advertisment, all commercials, including music videos)"},
        {contentTypeList, 10, "XSN", "XSN (Transitional, Digital Black and \"Put Your 3D Glasses On Now\")"},
        {contentTypeList, 12, "POL", "POL (Policy Trailer, \"Trun off Cell phones\", etc.)"},
        {contentTypeVersionList, 13, "A", "Version A"},
        {luminanceList, 1, "35fl", "3.5"},
        {packageStandardList, 3, "IOP-3D", "INTEROP-3D"},
        {aspectRatioList, 2, "S", "S (Scope (2:39:1) 2048x858@2k, 4096x1716@4k)"},
        {languageAudioList, 8, "QMS", "QMS (CHINESE - MANDARIN SIMPLIFIED (Subtitles Only)) "},
        {languageSubtitleList, 9, "QMS", "QMS (CHINESE - MANDARIN SIMPLIFIED (Subtitles Only)) "},
        {languageSubtitleList, 1, "XX", "XX (No Subtitles)"},
        {territoryList, 115, "VE", "VE (VENZUELA)"},
        {ratingList, 12, "06", "6 (AUSTRIA FEATURE OVER 6)"},
        {ratingList, 26, "A", "A (BULGAIRA TRAILER A) "},
        {ratingList, 63, "K5", "K15 (FINLAND TRAILER K-15)"},
        {ratingList, 76, "12", "12 (FRANCE TRAILER VIEWERS OVER 12)_"},
        {ratingList, 95, "I", "1 (HONG KONG FEATURE I)"},
        {ratingList, 147, "P9", "P2 (JAPAN FEATURE  PG-12)"},
        {ratingList, 190, "AL", "AA (LUXEMBOURG TRAILER ALL AGES)"},
        {ratingList, 373, "RB", "RB (UNITED STATES FEATURE RED BAND)"},
        {studioList, 18, "LA", "LS (LOCAL ACQUISITION)"},
        {studioList, 29, "PC", "PC (DREAMWORKS)"},
        {studioList, 46, "VEX", "VEX VIRTUAL EXPERIENCE"},
        {studioList, 51, "ZHDK", "ZHDK (Z\u00d6RCHER HOCHSCHULE DER K\u00d6NSTE)"},
        {facilityList, 152, "FRS", "FRS (FRESTO POST \u2013 INDONESIA)"},
        {facilityList, 169, "IFS", "IFS IFS (INTERNATIONALE FILMSCHULE K\u00d6LN GMBH)"},
        {facilityList, 123, "DXL", "DXL (DCINEX - LI\u00c8GE)"},
    };
    // Code and display are checked together, so an item whose display word differs from its code,
    // such as K15 shown for K5, is pinned on both sides.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.list().code(c.value), QString::fromUtf8(c.code));
        EXPECT_EQ(c.list().display(c.value), QString::fromUtf8(c.display));
    }
}

// Filling inserts only: a second fill changes nothing, a user code equal to a
// built-in one takes the built-in value, other user codes keep theirs.
TEST_F(CodeTablesTest, FillOnlyInsertsAndBuiltInCodesWin)
{
    // A fresh dialog whose tables hold no built-in rows, so the user codes below are present
    // before any fill.
    DlgNameConvention t; // as the constructor leaves it: no built-in rows yet
    t.m_studioTable.insert(QStringLiteral("DI"), 53);
    t.m_studioTable.insert(QStringLiteral("MYSTUDIO"), 54);
    t.m_studioTable.insert(QStringLiteral("di"), 55);
    t.m_facilityTable.insert(QStringLiteral("ZWB"), 351);
    t.m_facilityTable.insert(QStringLiteral("MYLAB"), 352);
    t.InitTables(QString());
    // DI is a built-in studio code, so the fill replaces the user's 53 with its position 6; di
    // differs in case and keeps 55.
    EXPECT_EQ(t.m_studioTable.value(QStringLiteral("DI")), 6);
    EXPECT_EQ(t.m_studioTable.value(QStringLiteral("MYSTUDIO")), 54);
    EXPECT_EQ(t.m_studioTable.value(QStringLiteral("di")), 55);
    // 50 keys: the 48 distinct built-in codes plus MYSTUDIO and di.
    EXPECT_EQ(t.m_studioTable.size(), 50);
    EXPECT_EQ(t.m_facilityTable.value(QStringLiteral("ZWB")), 349);
    EXPECT_EQ(t.m_facilityTable.value(QStringLiteral("MYLAB")), 352);
    // 350 keys: 349 built-in codes plus MYLAB, with the user's ZWB taking the built-in value 349.
    EXPECT_EQ(t.m_facilityTable.size(), 350);

    const int before = totalSize(t);
    // A second fill adds no key, and repeated codes still map to their last row (rating AA 331,
    // studio PC 31).
    t.InitTables(QString());
    EXPECT_EQ(totalSize(t), before);
    EXPECT_EQ(lookUpCode(t.m_ratingTable, QStringLiteral("AA")), 331);
    EXPECT_EQ(lookUpCode(t.m_studioTable, QStringLiteral("PC")), 31);
}

// contentTypeForWord takes only the exact lower-case words; a capital, a trailing blank or an
// unknown word falls back to CT_FTR.
TEST(CodeTablesPresetTest, ContentWordChoosesContentType)
{
    struct Case {
        const char *word;
        CONTENT_TYPE type;
        const char *code;
    } cases[] = {
        {"feature", CT_FTR, "FTR"},  {"trailer", CT_TLR, "TLR"},       {"teaser", CT_TSR, "TSR"},
        {"promo", CT_PRO, "PRO"},    {"test", CT_TST, "TST"},          {"rating", CT_RTG_F, "RTG-F"},
        {"short", CT_SHR, "SHR"},    {"advertisement", CT_ADV, "ADV"}, {"transitional", CT_XSN, "XSN"},
        {"psa", CT_PSA, "PSA"},      {"policy", CT_POL, "POL"},        {"Trailer", CT_FTR, "FTR"},
        {"anything", CT_FTR, "FTR"}, {"short ", CT_FTR, "FTR"},
    };
    for (const Case &c : cases) {
        const CONTENT_TYPE type = contentTypeForWord(QString::fromUtf8(c.word));
        EXPECT_EQ(type, c.type) << c.word;
        // A content type's value is also the position of its code in contentTypeList.
        EXPECT_EQ(contentTypeList().code(type), QString::fromUtf8(c.code)) << c.word;
    }
}

// The combo boxes show item 0 and then the display list, so item v is value v.
TEST(CodeListsComboTest, ComboItemsFollowTheLists)
{
    // Each count is the list's value count plus one for item 0, in kLists order, for example 374 =
    // 373 ratings + 1.
    const int expected[] = {13, 25, 3, 7, 8, 4, 59, 60, 117, 374, 9, 52, 3, 11, 5, 350};
    int i = 0;
    for (const ListCase &c : kLists) {
        SCOPED_TRACE(c.name);
        const QStringList items = comboItems(c.list());
        ASSERT_EQ(items.size(), expected[i++]);
        for (int v = 0; v < items.size(); ++v)
            EXPECT_EQ(items.at(v), c.list().display(v)) << v;
    }

    QComboBox box;
    // The stale item must not survive: 374 items are exactly item 0 plus the 373 ratings, with
    // item 0 current.
    box.addItem(QStringLiteral("stale"));
    fillComboBox(&box, ratingList());
    EXPECT_EQ(box.count(), 374);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.itemText(0), QStringLiteral("(No Rating Information)"));
    // The box keeps the display text's trailing blank.
    EXPECT_EQ(box.itemText(26), QStringLiteral("A (BULGAIRA TRAILER A) "));
    EXPECT_EQ(box.itemText(373), QStringLiteral("RB (UNITED STATES FEATURE RED BAND)"));
}
