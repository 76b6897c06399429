// A certificate database of two servers for the tests of changes: SERVERA
// with one certificate, SERVERB with two (SMPTE and Interop), kept whole
// beside it so that each case can start from it again.
#pragma once

#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"
#include "qt_print.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

// The index of the database, as names() gives it, and with SERVERA alone.
const QStringList kOnlyServerA("SERVERA:cert_smpte_SM.pem,");
const QStringList kBoth({"SERVERB:cert_smpte_SM.pem,cert_interop_SM.pem,", kOnlyServerA.at(0)});

class TwoServerDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::clearRequests();
        Dialogs::clearQueue();
        CDbContent db(kCertificateDb, m_db, kSilent);
        ASSERT_TRUE(db.add_certificate_files({certmaker::make("two_a.pem", {"SM.SERVERA"}),
                                              certmaker::make("two_b.pem", {"SM.SERVERB"}),
                                              certmaker::make("two_b1.pem", {"SM.SERVERB", "sha1"})},
                                             kServer))
            << db.last_error.toStdString();
        ASSERT_EQ(listed(), kBoth);
        QString error;
        ASSERT_TRUE(copyFolder(m_db, m_whole, error)) << error.toStdString();
    }

    // The database as SetUp made it, again.
    ::testing::AssertionResult restored() const
    {
        QString error;
        if (QDir(m_db).removeRecursively() && copyFolder(m_whole, m_db, error))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << error.toStdString();
    }

    // The entries of the index file as a fresh database reads them.
    QStringList listed() const
    {
        CDbContent index(kCertificateDb, m_db, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    }

    // The database as the page opens it.
    void open(CDbContent &db) const
    {
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
    }

    // A refresh as the page makes it; false with its message in `told`.
    bool refresh(QString &told) const
    {
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        const bool done = db.rebuild(nullptr, kNoQuestion);
        told = db.last_error;
        return done;
    }

    TempDir m_temp;
    QString m_db = m_temp.path() + "/DB";
    QString m_whole = m_temp.path() + "/whole";
};
