// Document texts as messages quote them: bytes that are no well-formed
// UTF-8 shown byte by byte, characters that show as nothing or turn the
// text around them as escapes, other characters as they stand, and a huge
// text cut to a bounded length between two characters; a record's error
// text quoting one is cut once, keeping its quote and mark.
#include "kdm_chain.h"
#include <zovadu/cxx/message_text.h>

#include <zovadu/dbetm.h>

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using zovadu::kShownTextMax;
using zovadu::shownText;

// True when the text is well-formed UTF-8.
bool isUtf8(const std::string &text)
{
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || at + length > text.size())
            return false;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        at += length;
    }
    return true;
}

size_t lineAt(const std::string &text, size_t at)
{
    return static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) + 1;
}

std::string repeated(const std::string &piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kE = "\xC3\xA9"; // U+00E9

TEST(ShownText, BrokenUtf8ShowsByteByByteAndOtherScriptsStand)
{
    struct Case {
        const char *name;
        std::string_view text;
        char quote;
        std::string shown;
    };
    const Case cases[] = {
        {"sequence cut by the end", "ab\xE2\x80", '\0', "ab\\xE2\\x80"},
        {"sequence cut by a letter", "\xE2\x80x", '\0', "\\xE2\\x80x"},
        {"overlong form and surrogate", "\xC0\xAF\xED\xA0\x80", '\0', "\\xC0\\xAF\\xED\\xA0\\x80"},
        {"zero byte inside", std::string_view("a\0b", 3), '\0', "a\\u0000b"},
        {"other scripts, the quote and the other quote", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80'\"", '\'',
         "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\\'\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownText(c.text, c.quote), c.shown) << c.name;
}

// A name text, whose escapes read as in the document, shows its backslashes
// and quotes as they stand; characters that show as nothing are still
// escapes.
TEST(ShownText, ANameTextShowsItsBackslashesAsTheyStand)
{
    EXPECT_EQ(shownText("/O=Soci\\xC3\\xA9t\\xC3\\xA9\n\"CN=a\\,b\"\xE2\x80\xAE", '\0', kShownTextMax,
                        zovadu::Backslash::AsItStands),
              "/O=Soci\\xC3\\xA9t\\xC3\\xA9\\n\"CN=a\\,b\"\\u202E");
}

// Characters that show as nothing are escaped like the controls: the
// zero-width space and joiners, the byte-order mark and the tag characters
// (which spell hidden text); their neighbours stand.
TEST(ShownText, InvisibleFormatCharactersShowAsEscapes)
{
    struct Case {
        const char *name;
        std::string_view text;
        std::string shown;
    };
    const Case cases[] = {
        {"zero-width space",
         "a\xE2\x80\x8B"
         "b",
         "a\\u200Bb"},
        {"zero-width non-joiner", "\xE2\x80\x8C", "\\u200C"},
        {"zero-width joiner", "\xE2\x80\x8D", "\\u200D"},
        {"byte-order mark", "\xEF\xBB\xBFkdm.xml", "\\uFEFFkdm.xml"},
        {"first tag character", "\xF3\xA0\x80\x80", "\\U000E0000"},
        {"tag letter A", "x\xF3\xA0\x81\x81", "x\\U000E0041"},
        {"cancel tag", "\xF3\xA0\x81\xBF", "\\U000E007F"},
        {"hair space before them stands", "\xE2\x80\x8A", "\xE2\x80\x8A"},
        {"variation selector after them stands", "\xF3\xA0\x84\x80", "\xF3\xA0\x84\x80"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownText(c.text), c.shown) << c.name;
}

// Every character shows as an escape exactly when ICU's character data
// (which the table of format characters was taken from) calls it a
// control, a line or paragraph separator or a format character (category
// Cf), or it lies in the block of the tag characters; every other
// character, the backslash aside, stands as it is.
TEST(ShownText, EveryFormatCharacterIsEscapedAndNothingElse)
{
    SCOPED_TRACE(std::string("ICU's Unicode ") + U_UNICODE_VERSION);
    int formatCharacters = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const int8_t type = u_charType(c);
        formatCharacters += type == U_FORMAT_CHAR ? 1 : 0;
        const bool hidden = type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR
                            || type == U_PARAGRAPH_SEPARATOR || (c >= 0xE0000 && c <= 0xE007F) || c == '\\';
        char utf8[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(utf8, length, c);
        const std::string text(utf8, static_cast<size_t>(length));
        const std::string shown = shownText(text);
        const bool asItIs = shown == text;
        const bool escaped = shown.size() > 1 && shown[0] == '\\';
        if (hidden ? !escaped : !asItIs)
            ADD_FAILURE() << std::hex << "U+" << c << " shows as " << shown;
    }
    EXPECT_GT(formatCharacters, 160);
}

// A text that shows in more than kShownTextMax bytes is cut before the
// character that would pass them, never inside an escape or a character;
// one of many megabytes whose every byte needs an escape takes no more.
TEST(ShownText, LongTextsAreCutBetweenCharacters)
{
    const std::string full(kShownTextMax, 'a');
    const std::string almost(kShownTextMax - 2, 'a');
    struct Case {
        const char *name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"as long as shown whole", full, full},
        {"one letter more", full + "a", full + "..."},
        {"an escape that does not fit", almost + "\xE2\x80\xAE", almost + "..."},
        {"a character that does not fit", almost + "a\xE6\x97\xA5", almost + "a..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownText(c.text), c.shown) << c.name;
    const std::string shown = shownText(std::string(16 * 1024 * 1024, '\x01'));
    EXPECT_LE(shown.size(), kShownTextMax + 3);
    EXPECT_EQ(shown.substr(0, 12), "\\u0001\\u0001");
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

// A refusal that quotes a document's text keeps the whole quote: the text
// is cut once, between two characters, with "..." and the closing quote
// after it, and the error text is well-formed UTF-8. A text read through a
// fixed buffer (the message id, a key id) is quoted whole, not cut inside
// a character where the buffer ends.
TEST(ShownText, ErrorTextsQuoteTextsCutOnceBetweenCharacters)
{
    const std::string good = kdmtest::signedKdm(2, 1);
    ASSERT_FALSE(good.empty());
    auto withText = [&good](const std::string &element, const std::string &text) {
        std::string out = good;
        const size_t start = out.find("<" + element + ">") + element.size() + 2;
        out.replace(start, out.find("</" + element + ">", start) - start, text);
        return out;
    };
    struct Case {
        const char *element;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"MessageId", "urn:uuid:" + repeated(kE, 30), "urn:uuid:" + repeated(kE, 30)},
        {"KeyId", "urn:uuid:" + repeated(kE, 25) + "z", "urn:uuid:" + repeated(kE, 25) + "z"},
        {"CompositionPlaylistId", "x" + repeated(kE, 40), "x" + repeated(kE, 40)},
        {"ContentKeysNotValidBefore", repeated(kE, 1000), repeated(kE, kShownTextMax / 2) + "..."},
        {"ContentKeysNotValidAfter", "x" + repeated(kE, 1000), "x" + repeated(kE, kShownTextMax / 2 - 1) + "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        const std::string text = withText(c.element, c.text);
        kdmtest::Loaded read(text);
        EXPECT_EQ(read.rc, -1);
        const std::string error = dbkdm_get_error(read.kdm);
        EXPECT_EQ(error, "Invalid <" + std::string(c.element) + "> xml tag on line "
                             + std::to_string(lineAt(text, text.find("<" + std::string(c.element) + ">"))) + ": \""
                             + c.quoted + "\"");
        EXPECT_TRUE(isUtf8(error));
    }
    // A message longer than an error text holds is cut once, between two
    // characters, and marked.
    dbetm *etm = dbetm_new();
    for (const std::string &message : {repeated(kE, 400), "a" + repeated(kE, 400)}) {
        dbetm_set_error(etm, "%s", message.c_str());
        const std::string error = dbetm_get_error(etm);
        EXPECT_LE(error.size(), static_cast<size_t>(DBETM_ERROR_MAX));
        EXPECT_GE(error.size(), static_cast<size_t>(DBETM_ERROR_MAX) - 1);
        EXPECT_TRUE(isUtf8(error));
        EXPECT_EQ(error.substr(error.size() - 3), "...");
        EXPECT_EQ(error.substr(0, error.size() - 3), message.substr(0, error.size() - 3));
    }
    dbetm_free(etm);
}

} // namespace
