// The elements of the database files as their readers take them: which
// element (by local name) sets which field of a record, and how the children
// of a content file's root make its entries. Shared by the reader of a parsed
// document and the reader of the bytes.
#pragma once

#include "certificates/db_file_format.h"
#include "certificates/kdm_records.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace dbfields {

// A relative path taken from a file: refused (read as empty) when it could
// lead out of the database folder.
QString readRelative(const QString &text);

bool isIndexRoot(QStringView name);   // SRV_CRT_DB_LIST or KDM_DB_LIST
bool isContentRoot(QStringView name); // SERVER_LIST or KDM_LIST

// Sets the field of a CERT element's child; other names are skipped.
void setCertField(s_server_cert_prop_struct &cert, QStringView name, const QString &value);

enum class NameField { Server, Kdm };

// The field elements of one SERVER or KDM element, in document order (CERT
// is read by the caller). A projector certificate is pending from its
// PROJ_NAME on, and its PROJ_RELATIVE_PATH adds it to the record.
class EntryFields
{
public:
    EntryFields(s_kdm_srv_struct &record, NameField nameField);
    void set(QStringView name, const QString &value);

private:
    s_kdm_srv_struct &m_record;
    NameField m_nameField;
    s_server_cert_prop_struct m_projector;
};

// The entries of a content file, from the children of its root elements in
// document order, collected as `mode` says.
class ContentEntries
{
public:
    ContentEntries(DbKind kind, ContentRead mode);

    void beginRoot();
    void name(const QString &value);
    // The running entry, reset to the KDM defaults, for the KDM's fields.
    s_kdm_srv_struct &beginKdm();
    void endKdm();
    void cert(const s_server_cert_prop_struct &cert);
    void endRoot();
    // The entries, once every node has been read.
    QList<s_kdm_srv_struct> take();

private:
    DbKind m_kind;
    ContentRead m_mode;
    s_kdm_srv_struct m_running;
    QList<s_kdm_srv_struct> m_kdms;
    QList<s_kdm_srv_struct> m_out;
};

} // namespace dbfields
