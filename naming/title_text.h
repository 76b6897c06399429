#pragma once

#include <QString>
#include <QStringRef>
#include <QVector>

// Text rules shared by the naming convention dialog's title handling.
namespace naming {

// The longest film title a composition title carries.
constexpr int kFilmTitleLength = 14;

// The first `max` UTF-16 units of the text, one less when the cut would fall
// between the two halves of a surrogate pair.
QString leftWhole(const QString &text, int max);

// A film title as the title carries it: blanks (U+0020) and "_" removed, cut
// to kFilmTitleLength.
QString cleanFilmTitle(const QString &text);

// Free text of a sub-field without the title's separators "_" and "-".
QString withoutSeparators(const QString &text);

// True for the texts that stand for "no interior aspect ratio".
bool isNoInteriorAspectRatio(const QString &text);

// Undoes QString::toHtmlEscaped (&lt; &gt; &quot; &amp;) in one pass.
QString unescapeHtml(const QString &text);

// The parts of the text between the separators, as QString::split gives
// them (empty parts kept), each a reference at its own place in the text's
// string, so that parts next to each other span the text between them.
// `parts` is emptied first and keeps its room.
void splitInto(const QStringRef &text, QChar separator, QVector<QStringRef> &parts);

// A user-defined studio or facility name that a title can carry: not empty,
// no white space, no "_" and no "-".
bool isUsableCustomCode(const QString &name);

} // namespace naming
