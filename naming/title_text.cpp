/*
 * Text routines for titles. leftWhole cuts text without splitting a surrogate pair, and
 * cleanFilmTitle builds on it. Other routines strip separator characters, recognise the texts that
 * mean "no interior ratio", and decode HTML entities in one pass. splitInto yields QStringRef
 * views into the caller's string, which must outlive the parts.
 */
#include "naming/title_text.h"

namespace naming {

QString leftWhole(const QString &text, int max)
{
    if (max < 0)
        max = 0;
    if (text.size() <= max)
        return text;
    int n = max;
    // Example: max 14 with a pair at indexes 13 and 14 keeps 13 units. at(n) is in range because
    // size exceeds max here.
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

QString cleanFilmTitle(const QString &text)
{
    QString t = text;
    // Blanks go before the cut, so all 14 kept units count toward the title.
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('_'));
    return leftWhole(t, kFilmTitleLength);
}

QString withoutSeparators(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('_'));
    t.remove(QLatin1Char('-'));
    return t;
}

bool isNoInteriorAspectRatio(const QString &text)
{
    return text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("0.00")
           || text == QLatin1String("000");
}

QString unescapeHtml(const QString &text)
{
    static const struct {
        const char *entity;
        QChar ch;
    } entities[] = {{"&lt;", QLatin1Char('<')},
                    {"&gt;", QLatin1Char('>')},
                    {"&quot;", QLatin1Char('"')},
                    {"&amp;", QLatin1Char('&')}};
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &e : entities) {
                const QLatin1String name(e.entity);
                // Each match moves past its whole entity, so "&amp;lt;" becomes "&lt;", not "<".
                // Near the end midRef is shorter than the entity and cannot match.
                if (text.midRef(i, name.size()) == name) {
                    out += e.ch;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

void splitInto(const QStringRef &text, QChar separator, QVector<QStringRef> &parts)
{
    parts.resize(0);
    const QString *string = text.string();
    const int begin = text.position();
    const int end = begin + text.size();
    int start = begin;
    for (int i = begin; i < end; ++i) {
        // Separators at either end or side by side give empty parts: "a__b" yields "a", "", "b".
        if (string->at(i) == separator) {
            parts.append(QStringRef(string, start, i - start));
            start = i + 1;
        }
    }
    // The part after the last separator is always added, so an empty text gives one empty part.
    parts.append(QStringRef(string, start, end - start));
}

bool isUsableCustomCode(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace naming
