// Reading a content file from its bytes. A refresh reads the content file of
// every entry folder: a file laid out as the database writes it is read
// directly, without building a document; any other file is parsed into a
// document and read from there. Both give the same entries.
#pragma once

#include "certificates/db_file_format.h"

#include <QByteArray>
#include <QList>

namespace dbfile {

// The entries of a content file's bytes, as readContent reads them from the
// parsed document. False, with `out` empty, when the bytes are not a
// document that parseXmlBytes takes; `reason`, when given, then says why.
bool readContentBytes(const QByteArray &bytes, DbKind kind, ContentRead mode, QList<s_kdm_srv_struct> &out,
                      QString *reason = nullptr);

} // namespace dbfile
