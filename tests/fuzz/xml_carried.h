// What a text becomes on its way through one of the program's XML files: the
// writers leave out characters that XML does not allow, and the DOM reader
// reads a text of white space alone (as QChar counts it) as no text at all.
// Line ends come back as they were written.
#pragma once

#include <QString>

inline QString xmlCarried(const QString &text)
{
    const auto allowed = [](ushort c) { return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xFFFD); };
    QString kept;
    kept.reserve(text.size());
    bool blank = true;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
            blank = false;
        } else if (!c.isSurrogate() && allowed(c.unicode())) {
            kept += c;
            blank = blank && c.isSpace();
        }
    }
    return blank ? QString() : kept;
}
