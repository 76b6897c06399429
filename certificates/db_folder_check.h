// An entry folder of a certificate database held against what its content
// file lists, for a refresh: what the file lists must be there, and every
// certificate file there must be listed.
#pragma once

#include "certificates/kdm_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dbfolder {

struct Checked {
    // The entry as the folder holds it, named after the folder: the
    // certificates listed whose files are there (each with the folder's
    // relative path), then the certificate files there that were not listed,
    // in name order.
    s_kdm_srv_struct entry;
    // The content file does not list exactly that: it is to be written
    // afresh.
    bool changed = false;
    // Unlisted second names of listed files (what a certificate rename cut
    // short leaves): to be removed.
    QStringList secondNames;
    // What writes and copies cut short left there (to be deleted when they
    // are regular files), and what changes set aside there: to be deleted
    // once no list can name it.
    QStringList leftovers;
    QStringList setAside;
};

// Checks the folder `folder` of the entry `name`. `listed` is what its
// content file gave (read as a refresh reads it), `hasContent` whether there
// is one. A certificate file found unlisted is a projector's when the
// certificates listed say so; when none is listed, `projector` says it (1 or
// 0), or, when it is -1, a file name that begins with "projo_".
Checked check(const QString &folder, const QString &name, const QList<s_kdm_srv_struct> &listed, bool hasContent,
              int projector);

} // namespace dbfolder
