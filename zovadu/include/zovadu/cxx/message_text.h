// zovadu: texts taken from a document, file names and paths, as messages
// show them (C++ only; the program's messages use it too).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zovadu {

// The most of a text a message shows, escapes included. A document may
// hold a name or value of many megabytes, which no message needs whole and
// whose escapes would take several times its size. A message quotes at
// most three texts, so that it fits a record's error text (510 bytes) whole
// and is never cut a second time.
constexpr size_t kShownTextMax = 128;
// The most of a file name or path a message shows: the longest path a
// system takes, whatever its escapes.
constexpr size_t kShownPathMax = 8192;

// The text as a message shows it, so that it reads the same in a box or a
// log as in the document: control characters (C0, DEL and C1, U+0085
// among them), the line and paragraph separators and every format
// character (Unicode's category Cf: the bidirectional formatting
// characters, the zero-width space and joiners, the soft hyphen, the
// byte-order mark, the tag characters and the others) are written as
// escapes ("\n", "\r", "\t", else "\u" and four hexadecimal digits, as
// "\u202E", or "\U" and eight above U+FFFF), a byte that is no part of
// well-formed UTF-8 as "\x" and two digits, and the backslash and `quote`
// (the character the message puts around the text, if any) each after a
// backslash. Every other character stands as it is. At most `max` bytes
// are shown: a longer text is cut before the character that would pass
// them and "..." follows. Never throws: when memory runs out the text
// shows as "?". Every message of the library and the program that quotes
// a document's text, a file name or a path shows it so.
//
// A text whose own escapes the reader compares with the document's (a
// distinguished name's "\xC3" or "\,") shows its backslashes as they stand
// (Backslash::AsItStands): then only the hidden characters are escaped,
// and `quote` should be none.
enum class Backslash { Escaped, AsItStands };
std::string shownText(std::string_view text, char quote = '\0', size_t max = kShownTextMax,
                      Backslash backslash = Backslash::Escaped) noexcept;
// The same for a text that may be NULL (shown as an empty text).
std::string shownText(const char *text, char quote = '\0', size_t max = kShownTextMax,
                      Backslash backslash = Backslash::Escaped) noexcept;

// One character a reader met (a code point) shown as above; nothing for the
// end of the input (a negative value).
std::string shownCharacter(int c, char quote) noexcept;

} // namespace zovadu
