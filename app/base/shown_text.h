// Texts that come from outside (file names, paths, a document's text) as the
// program's messages quote them: one escaping for every message box, refusal
// text and stderr line, the same as the security library's messages use.
#pragma once

#include <QByteArray>
#include <QString>

// The text as a message shows it: control characters, the line and
// paragraph separators and every format character (Unicode's category Cf:
// the bidirectional formatting characters, zero-width space and joiners,
// the soft hyphen, the byte-order mark, the tag characters, ...) as escapes
// ("\n", "\u202E", "\U000E0041"), a backslash as "\\"; every other
// character as it is. A text longer than a message needs is cut on a
// character boundary and "..." follows.
QString shownText(const QString &text);

// A file name or path as a message shows it: escaped as above, cut only
// beyond the longest path a system takes.
QString shownPath(const QString &path);

// A path as the system holds its bytes, for one that is no text in the
// locale's encoding: as above, a byte that is no part of well-formed UTF-8
// as "\x" and two hexadecimal digits ("\xE9").
QString shownPath(const QByteArray &bytes);
