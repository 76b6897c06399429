// The four database file layouts (index and content file of the certificate
// and of the KDM kind): writers that give the whole file text and readers
// over a parsed document.
#pragma once

#include "certificates/kdm_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDomDocument;

enum class DbKind { Certificates, Kdms };
enum class DbFile { Index, Content };

// How a content file's entries are collected: `Update` keeps one running
// entry for the whole document (the rewrite of one content file); `Scan`
// starts a fresh entry per top-level node and keeps only entries that hold a
// certificate (the rebuild from the folders).
enum class ContentRead { Update, Scan };

namespace dbfile {

extern const char *const kCertIndexName;   // "serCrt_db_content.xml"
extern const char *const kKdmIndexName;    // "kdm_db_content.xml"
extern const char *const kCertContentName; // "serCrt_content.dbc"
extern const char *const kKdmContentName;  // "kdm_content.dbc"

// The whole text of a file of the given layout.
QByteArray write(const QList<s_kdm_srv_struct> &list, DbKind kind, DbFile file);

// Reads an index document. Only SERVER and KDM elements of the root become
// records.
QList<s_kdm_srv_struct> readIndex(const QDomDocument &document, DbKind kind);

// Reads a content document.
QList<s_kdm_srv_struct> readContent(const QDomDocument &document, DbKind kind, ContentRead mode);

// Writes the bytes to `path` through a temporary file that replaces it only
// once complete; on failure the old file stays and `error` holds
// "Error: Failed to open file %1" (or "Error: Failed to write file %1").
bool save(const QString &path, const QByteArray &bytes, QString &error);

} // namespace dbfile
