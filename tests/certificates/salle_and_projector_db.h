// The database the tests of shared disks start from: a server Salle1 and a
// projector Proj_1234, each with one certificate.
#pragma once

#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

// The index of that database, as names() gives it.
const QStringList kSalleAndProjector = {"Salle1:cert_smpte_SM.pem,", "Proj_1234:projo_PR.pem,"};

// Makes that database in `db`, in place of whatever is there.
inline void makeSalleAndProjectorDb(const QString &db)
{
    ASSERT_TRUE(QDir(db).removeRecursively());
    CDbContent made(kCertificateDb, db, kSilent);
    ASSERT_TRUE(made.add_certificate_file(certmaker::make("salle.pem", {"SM.Salle1"}), kServer))
        << made.last_error.toStdString();
    ASSERT_TRUE(made.add_certificate_file(certmaker::make("proj.pem", {"PR.Proj"}), kProjector))
        << made.last_error.toStdString();
    CDbContent index(kCertificateDb, db, kSilent);
    ASSERT_TRUE(index.read_index()) << index.last_error.toStdString();
    ASSERT_EQ(names(index.index_entries), kSalleAndProjector);
}
