// The one way outside XML becomes a DOM: a bounded streaming pre-pass
// refuses documents nested deeper than the DOM builder can take (it recurses
// per level and would overflow the stack) before any DOM is built.
#pragma once

#include "app/base/regular_file.h"

#include <QByteArray>
#include <QString>

class QDomDocument;

// Deeper documents are refused. No file this program reads needs more than
// a dozen levels.
constexpr int kMaxXmlDepth = 256;

// True when the bytes are nested at most `maxDepth` elements deep. Malformed
// XML also gives true here: the DOM builder reports it.
bool xmlDepthWithin(const QByteArray &bytes, int maxDepth = kMaxXmlDepth);

// Parses the bytes with namespace processing. False for malformed or too
// deeply nested XML, for more than kMaxTaskFileBytes, and for a document
// that does not fit in memory: it never throws.
bool parseXmlBytes(const QByteArray &bytes, QDomDocument &document);

// Reads the regular file at `path` (at most `maxBytes`; a larger file is
// refused before it is read) and parses it as parseXmlBytes does. False for
// anything that cannot be read that way.
bool parseXmlFile(const QString &path, QDomDocument &document, qint64 maxBytes);
