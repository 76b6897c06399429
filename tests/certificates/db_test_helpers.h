// Shared by the certificate database tests: names for the database's flag
// arguments, a file-size limit that fails every database write, entry lists
// as short texts, and files read back.
#pragma once

#include "certificates/dbcontent.h"
#include "certificates/kdm_records.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <functional>

// CDbContent's kind and message mode.
constexpr bool kCertificateDb = false;
constexpr bool kKdmDb = true;
constexpr bool kShowMessages = false;
constexpr bool kSilent = true;
// CDbContent::rebuild without its question.
constexpr bool kNoQuestion = true;
// What a certificate file is added as.
constexpr bool kServer = false;
constexpr bool kProjector = true;

// A file-size limit smaller than any index or content file of a database.
constexpr rlim_t kFullDisk = 64;

// Each entry as "name:" followed by its certificate names, each with ",".
inline QStringList names(const QList<s_kdm_srv_struct> &list)
{
    QStringList out;
    for (const s_kdm_srv_struct &e : list) {
        QString text = e.serverName + ":";
        for (const s_server_cert_prop_struct &c : e.serverCerts)
            text += c.name + ",";
        out << text;
    }
    return out;
}

// A file's bytes, or "<missing>".
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

// A file's text, or "<missing>".
inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// `change` made on the database in `db` as the page opens it, without its
// boxes: "1 " or "0 ", then its message ("<unreadable> " and why when the
// index cannot be read).
inline QString changeTold(const QString &db, const std::function<bool(CDbContent &)> &change)
{
    CDbContent content(kCertificateDb, db, kSilent);
    if (!content.read_index())
        return "<unreadable> " + content.last_error;
    content.append_index_entries();
    const bool done = change(content);
    return QString::number(done) + " " + content.last_error;
}
