// Whether the bytes of an XML document are text in its own encoding. The DOM
// builder puts U+FFFD in place of bytes its decoder cannot read and goes on:
// a file saved in another encoding than it says would be read wrong without
// a word. Readers refuse such a file as not well-formed instead.
#pragma once

#include <QByteArray>
#include <QString>

// The encoding the DOM builder decodes the bytes with: UTF-32 or UTF-16 when
// a byte-order mark or the zero bytes around the first "<" say so, else
// UTF-8; an encoding the XML declaration names and the system knows takes
// over from either.
// Lines end at CR, LF or CR LF, as the XML reader counts them.
struct XmlEncodingCheck {
    QString encoding; // the name of that encoding
    int badLine = 0;  // the line of the first bytes it cannot read; 0: none
    // What is wrong at that line: "bytes not valid in <encoding>" (with the
    // declared encoding when the system does not know it), or "the
    // character U+FFFE (or U+FFFF), which XML does not allow".
    QString problem;
};

XmlEncodingCheck checkXmlEncoding(const QByteArray &bytes);
