// Document texts as messages quote them: bytes that are no well-formed
// UTF-8 shown byte by byte, other characters as they stand, and a huge text
// cut to a bounded length between two characters.
#include "shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using zovadu::kShownTextMax;
using zovadu::shownText;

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

} // namespace
