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

// Larger files are not read: refused before a byte is parsed. An index of
// 2,000 servers with two certificates each is about 3 MiB (some 40,000
// servers fit the cap); a content file holds one server (under 1 KiB a
// certificate) or the KDMs of one folder (about 1 KiB each).
constexpr qint64 kMaxIndexBytes = qint64(64) << 20;
constexpr qint64 kMaxContentBytes = qint64(16) << 20;

// The whole text of a file of the given layout.
QByteArray write(const QList<s_kdm_srv_struct> &list, DbKind kind, DbFile file);

// True when the certificate-kind index written from `list` reads back as
// exactly `list`: each record holds only what that index carries (a server
// name and certificates), every text reads back as written (no character
// XML does not carry as it is, not white space alone) and every relative
// path is one the reader takes.
bool indexReadsBack(const QList<s_kdm_srv_struct> &list);

// Reads an index document. Only SERVER and KDM elements of the root become
// records.
QList<s_kdm_srv_struct> readIndex(const QDomDocument &document, DbKind kind);

// Reads a content document.
QList<s_kdm_srv_struct> readContent(const QDomDocument &document, DbKind kind, ContentRead mode);

// Writes the bytes to `path` through a temporary file that replaces it only
// once complete, every write checked (a full disk fails the save); on
// failure the old file stays and `error` holds "Error: Failed to open file
// %1" or "Error: Failed to write file %1". Anything but a regular file at
// `path` (a link above all) is refused, never written through.
bool save(const QString &path, const QByteArray &bytes, QString &error);

// Copies the regular file `source` to `destination`, which must not exist
// (not even as a link). The copy's mode is 0644 narrowed by the umask, and
// owner-readable and writable whatever the umask and the source's mode, so
// the database can remove it again. Nothing stays at `destination` on failure.
bool copyIn(const QString &source, const QString &destination);

} // namespace dbfile
