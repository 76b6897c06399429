// The one way outside XML becomes a DOM: a bounded streaming pre-pass
// refuses documents nested deeper than the DOM builder can take (it recurses
// per level and would overflow the stack), or with more nodes than memory
// should hold, before any DOM is built.
#pragma once

#include "app/base/regular_file.h"

#include <QByteArray>
#include <QString>

class QDomDocument;

// Deeper documents are refused. No file this program reads needs more than
// a dozen levels.
constexpr int kMaxXmlDepth = 256;

// Documents of more nodes are refused. A DOM node takes a few hundred bytes,
// so a document of tiny elements costs many times its size (8 MiB of "<a/>"
// build a DOM of 450 MB). The largest files this program reads, indexes of
// the certificate database at their cap, hold about 2.6 million; a task
// rarely more than some thousands.
constexpr int kMaxXmlNodes = 4000000;

// Elements with more attributes, and document types defining more, are
// refused. The DOM builder and the streaming reader both compare each
// attribute of an element with the ones before it, and the streaming reader
// each attribute definition with the ones before it, so a million would take
// hours. The files this program reads carry at most a handful per element;
// those it writes have no document type.
constexpr int kMaxXmlAttributes = 256;

// Documents with more prefixed namespace declarations in scope at once are
// refused. At each end tag the DOM builder walks every prefix in scope once
// for each of them: 256 on the root of 200,000 elements take 20 s and more.
// A default namespace takes one place however often it is declared. The
// files this program writes declare none.
constexpr int kMaxXmlNamespaces = 16;

// The limit the bytes go beyond, in words that name its value ("an element
// with more than 256 attributes"); empty when they are nested at most
// `maxDepth` elements deep, make at most about `maxNodes` DOM nodes (elements,
// attributes, texts, comments, processing instructions), have no element with
// more than `maxAttributes` attributes, no document type defining more or
// referencing a parameter entity, and at most `maxNamespaces` prefixed
// namespace declarations in scope at once. Malformed XML is within: the DOM
// builder reports it.
QString xmlLimitBreached(const QByteArray &bytes, int maxDepth = kMaxXmlDepth, int maxNodes = kMaxXmlNodes,
                         int maxAttributes = kMaxXmlAttributes, int maxNamespaces = kMaxXmlNamespaces);
bool xmlWithinLimits(const QByteArray &bytes, int maxDepth = kMaxXmlDepth, int maxNodes = kMaxXmlNodes,
                     int maxAttributes = kMaxXmlAttributes, int maxNamespaces = kMaxXmlNamespaces);

// Parses the bytes with namespace processing. False for XML beyond the limits
// above, for more than kMaxTaskFileBytes, for a document that does not fit in
// memory, and for one that is not well-formed, bytes that are not valid in
// its encoding (xml_encoding.h) included: it never throws. `reason`, when
// given, receives why in words for a message: the limit, or the line (and
// column) where the document is not well-formed and what is wrong there.
bool parseXmlBytes(const QByteArray &bytes, QDomDocument &document, QString *reason = nullptr);

// Reads the regular file at `path` (at most `maxBytes`; a larger file is
// refused before it is read) and parses it as parseXmlBytes does. False for
// anything that cannot be read that way; `reason` as above, or why the file
// could not be read (readRefusal).
bool parseXmlFile(const QString &path, QDomDocument &document, qint64 maxBytes, QString *reason = nullptr);
