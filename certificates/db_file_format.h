// The four database file layouts (index and content file of the certificate
// and of the KDM kind): writers that give the whole file text and readers
// over a parsed document. Writing them to disk: db_file_write.h.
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

} // namespace dbfile
