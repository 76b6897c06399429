// Removing servers, projectors and certificates: all or nothing as the lists
// and the index see it, whatever stops the removal half-way (a folder that
// cannot be emptied, a full disk), an entry folder or certificate file that
// is a link goes as the link, and a refusal names what was to go and why.
#include "two_server_db.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "file_size_limit.h"
#include "own_mounts.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every path below `folder`, with a file's text or a link's target.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = path.mid(folder.size() + 1);
        if (it.fileInfo().isSymLink())
            line += " -> " + it.fileInfo().symLinkTarget();
        else if (it.fileInfo().isFile())
            line += " = " + readText(path);
        out << line;
    }
    out.sort();
    return out;
}

QStringList hiddenNames(const QString &folder)
{
    return QDir(folder).entryList({".*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

using DbRemoval = TwoServerDb;

// As a normal user a read-only folder inside an entry folder cannot be
// emptied. The entry leaves the lists and the index all the same, its folder
// leaves the database folder, and what could not be deleted waits under a
// hidden name: no entry and no problem for a refresh, which deletes it once
// it can.
TEST_F(DbRemoval, AFolderThatCannotBeEmptiedLeavesTheDatabaseAtOnce)
{
    m_temp.write("DB/SERVERB/sub/kept", "x");
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const QString sub = m_db + "/SERVERB/sub";
    ASSERT_TRUE(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));

    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        const auto check = [&faults](bool ok, const QString &what) {
            if (!ok)
                faults << what;
        };
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        check(db.remove_server("SERVERB"), "remove: " + db.last_error);
        check(listed() == kOnlyServerA && names(db.entries) == kOnlyServerA, "listed: " + listed().join(' '));
        check(!QFileInfo::exists(m_db + "/SERVERB"), "the folder stays");
        const QStringList waiting = hiddenNames(m_db);
        check(waiting.size() == 1, "set aside: " + waiting.join(' '));

        check(db.rebuild(nullptr, kNoQuestion), "refresh: " + db.last_error);
        check(db.last_error.isEmpty() && names(db.entries) == kOnlyServerA, "refresh found " + db.last_error);
        check(hiddenNames(m_db) == waiting, "what cannot be deleted went");
        QFile::setPermissions(m_db + "/" + waiting.value(0) + "/sub",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        check(db.rebuild(nullptr, kNoQuestion), "second refresh: " + db.last_error);
        check(hiddenNames(m_db).isEmpty(), "left: " + hiddenNames(m_db).join(' '));
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// A removal whose index (or content file) cannot be written leaves every
// file, both lists and the index as they were; a certificate file that is a
// link is back in its place.
TEST_F(DbRemoval, AFullDiskLeavesEverythingAsItWas)
{
    struct Case {
        const char *what;
        std::function<bool(CDbContent &)> remove;
        QString named;  // what was to go
        QString failed; // the file whose writing failed
    };
    const QString index = m_db + "/serCrt_db_content.xml";
    const Case cases[] = {
        {"entry", [](CDbContent &db) { return db.remove_server("SERVERB"); }, m_db + "/SERVERB", index},
        {"certificate", [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
         m_db + "/SERVERB/cert_interop_SM.pem", m_db + "/SERVERB/serCrt_content.dbc"},
        {"certificate that is a link",
         [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_smpte_SM.pem"); },
         m_db + "/SERVERB/cert_smpte_SM.pem", m_db + "/SERVERB/serCrt_content.dbc"},
        {"only certificate", [](CDbContent &db) { return db.remove_certificate("SERVERA", "cert_smpte_SM.pem"); },
         m_db + "/SERVERA/cert_smpte_SM.pem", index},
    };
    const QString linked = m_db + "/SERVERB/cert_smpte_SM.pem";
    ASSERT_TRUE(QFile::rename(linked, m_temp.path() + "/elsewhere.pem"));
    ASSERT_TRUE(QFile::link(m_temp.path() + "/elsewhere.pem", linked));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        const QStringList files = snapshot(m_db);
        const QStringList entries = names(db.entries);
        {
            FileSizeLimit limit(kFullDisk);
            ASSERT_TRUE(limit.active());
            EXPECT_FALSE(c.remove(db));
        }
        EXPECT_EQ(db.last_error,
                  "Error: Failed to remove " + c.named + ". Failed to write file " + c.failed + ". File too large");
        EXPECT_EQ(snapshot(m_db), files);
        EXPECT_EQ(names(db.entries), entries);
        EXPECT_EQ(names(db.index_entries), entries);
    }
    // With room again, a certificate goes with its line in the content file.
    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    EXPECT_TRUE(db.remove_certificate("SERVERB", "cert_interop_SM.pem")) << db.last_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_db + "/SERVERB/cert_interop_SM.pem"));
    EXPECT_FALSE(readText(m_db + "/SERVERB/serCrt_content.dbc").contains("cert_interop_SM.pem"));
    EXPECT_TRUE(hiddenNames(m_db).isEmpty());
}

// An entry folder that is a link to a folder outside the database: removing
// the entry, or its only certificate, removes the link and the entry and
// leaves what it points to; what would change a file behind it is refused
// as a write through a link.
TEST_F(DbRemoval, AnEntryFolderThatIsALinkGoesAsALink)
{
    const QString elsewhere = m_temp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const char *entry : {"SERVERA", "SERVERB"}) {
        ASSERT_TRUE(QDir().rename(m_db + "/" + entry, elsewhere + "/" + entry));
        ASSERT_TRUE(QFile::link(elsewhere + "/" + entry, m_db + "/" + entry));
    }
    const QStringList outside = snapshot(elsewhere);
    const QString indexText = readText(m_db + "/serCrt_db_content.xml");
    const QStringList both = listed();

    struct Refusal {
        const char *what;
        std::function<bool(CDbContent &)> run;
        QString named; // the change, and what it was of
        QString refused;
    };
    const Refusal refusals[] = {
        {"remove one of two certificates",
         [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
         "remove " + m_db + "/SERVERB/cert_interop_SM.pem", m_db + "/SERVERB/cert_interop_SM.pem"},
        {"rename", [](CDbContent &db) { return db.rename_server("SERVERB", "NEWB"); }, "rename " + m_db + "/SERVERB",
         m_db + "/SERVERB/serCrt_content.dbc"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        EXPECT_FALSE(r.run(db));
        EXPECT_EQ(db.last_error, "Error: Failed to " + r.named + ". Failed to write file " + r.refused
                                     + ". Too many levels of symbolic links");
        EXPECT_EQ(listed(), both);
        EXPECT_TRUE(QFileInfo(m_db + "/SERVERB").isSymLink());
        EXPECT_EQ(snapshot(elsewhere), outside);
    }

    struct Removal {
        const char *what;
        QString entry; // the entry that goes
        std::function<bool(CDbContent &)> remove;
    };
    const Removal removals[] = {
        {"entry", "SERVERB", [](CDbContent &db) { return db.remove_server("SERVERB"); }},
        {"only certificate", "SERVERA",
         [](CDbContent &db) { return db.remove_certificate("SERVERA", "cert_smpte_SM.pem"); }},
    };
    for (const Removal &r : removals) {
        SCOPED_TRACE(r.what);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        EXPECT_TRUE(r.remove(db)) << db.last_error.toStdString();
        EXPECT_FALSE(QFileInfo(m_db + "/" + r.entry).isSymLink());
        EXPECT_EQ(listed().size(), 1);
        EXPECT_TRUE(listed().filter(r.entry + ":").isEmpty());
        EXPECT_EQ(names(db.entries), listed());
        EXPECT_EQ(snapshot(elsewhere), outside);
        EXPECT_TRUE(hiddenNames(m_db).isEmpty());
        // The next case starts from both entries again.
        if (!QFileInfo(m_db + "/" + r.entry).isSymLink()) {
            ASSERT_TRUE(QFile::link(elsewhere + "/" + r.entry, m_db + "/" + r.entry));
        }
        m_temp.write("DB/serCrt_db_content.xml", indexText.toUtf8());
    }
}

// A certificate file that is a link out of the database stays listed while
// the link is there, also when what it points to is away for a while (a
// refresh tells it); it is removed alone: the link and its lines go, what it
// points to stays, and a refresh does not bring it back.
TEST_F(DbRemoval, ACertificateFileThatIsALinkGoesAsALink)
{
    const QString target = m_temp.path() + "/elsewhere.pem";
    const QString file = m_db + "/SERVERB/cert_interop_SM.pem";
    ASSERT_TRUE(QFile::rename(file, target));
    ASSERT_TRUE(QFile::link(target, file));
    const QString text = readText(target);
    const QStringList after = {"SERVERB:cert_smpte_SM.pem,", kOnlyServerA.at(0)};

    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(listed(), kBoth);
    ASSERT_TRUE(QFile::rename(target, target + ".away"));
    EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
    EXPECT_EQ(db.last_error, "Error: Failed to open file " + file + ". No such file or directory");
    EXPECT_EQ(listed(), kBoth);
    EXPECT_EQ(names(db.entries), kBoth);
    EXPECT_TRUE(readText(m_db + "/SERVERB/serCrt_content.dbc").contains("cert_interop_SM.pem"));
    ASSERT_TRUE(QFile::rename(target + ".away", target));
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(listed(), kBoth);
    EXPECT_TRUE(db.remove_certificate("SERVERB", "cert_interop_SM.pem")) << db.last_error.toStdString();
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readText(target), text);
    EXPECT_EQ(listed(), after);
    EXPECT_FALSE(readText(m_db + "/SERVERB/serCrt_content.dbc").contains("cert_interop_SM.pem"));
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(listed(), after);
}

// As a normal user, a database folder that takes no change refuses a removal
// before anything changes, and the refusal names what was to be removed and
// why.
TEST_F(DbRemoval, ARefusedRemovalNamesWhatWasToGoAndWhy)
{
    ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
        QStringList faults;
        const auto check = [&faults](bool ok, const QString &what) {
            if (!ok)
                faults << what;
        };
        struct Case {
            const char *what;
            std::function<bool(CDbContent &)> remove;
            QString named;
        };
        const Case cases[] = {
            {"certificate", [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
             m_db + "/SERVERB/cert_interop_SM.pem"},
            {"only certificate", [](CDbContent &db) { return db.remove_certificate("SERVERA", "cert_smpte_SM.pem"); },
             m_db + "/SERVERA/cert_smpte_SM.pem"},
            {"entry", [](CDbContent &db) { return db.remove_server("SERVERB"); }, m_db + "/SERVERB"},
        };
        const QStringList files = snapshot(m_db);
        QFile::setPermissions(m_db, QFile::ReadOwner | QFile::ExeOwner);
        for (const Case &c : cases) {
            CDbContent db(kCertificateDb, m_db, kShowMessages);
            open(db);
            check(!c.remove(db), QString(c.what) + " removed");
            check(db.last_error == "Error: Failed to remove " + c.named + ". Permission denied",
                  QString(c.what) + ": " + db.last_error);
            check(names(db.entries) == kBoth, QString(c.what) + " left the list");
        }
        QFile::setPermissions(m_db, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        check(snapshot(m_db) == files, "files changed");
        check(listed() == kBoth, "listed: " + listed().join(' '));
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// A removal that the folders allow can still fail at its first move (here a
// mount where the content file or the entry folder stands): the refusal
// names what the user asked to remove and why, and nothing changes.
TEST_F(DbRemoval, ARemovalStoppedAtItsFirstMoveNamesWhatWasToGoAndWhy)
{
    const ChildRun run = runWithOwnMounts([&]() -> QString {
        QStringList faults;
        struct Case {
            const char *what;
            std::function<QString()> mount;
            std::function<bool(CDbContent &)> remove;
            QString named;
        };
        const QString content = m_db + "/SERVERB/serCrt_content.dbc";
        const Case cases[] = {
            {"certificate", [&] { return bindMount(content, content); },
             [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
             m_db + "/SERVERB/cert_interop_SM.pem"},
            {"only certificate", [&] { return mountTmpfs(m_db + "/SERVERA"); },
             [](CDbContent &db) { return db.remove_certificate("SERVERA", "cert_smpte_SM.pem"); },
             m_db + "/SERVERA/cert_smpte_SM.pem"},
            {"entry", [] { return QString(); }, [](CDbContent &db) { return db.remove_server("SERVERA"); },
             m_db + "/SERVERA"},
        };
        for (const Case &c : cases) {
            const QString why = c.mount();
            if (!why.isEmpty())
                return why;
            const QString index = readText(m_db + "/serCrt_db_content.xml");
            CDbContent db(kCertificateDb, m_db, kShowMessages);
            open(db);
            if (c.remove(db))
                faults << QString(c.what) + " removed";
            const QRegularExpression told("^Error: Failed to remove " + QRegularExpression::escape(c.named)
                                          + "\\. \\S[^\\n]*$");
            if (!told.match(db.last_error).hasMatch())
                faults << QString(c.what) + ": " + db.last_error;
            if (names(db.entries) != kBoth || readText(m_db + "/serCrt_db_content.xml") != index)
                faults << QString(c.what) + " left the lists";
            if (!hiddenNames(m_db).isEmpty())
                faults << QString(c.what) + " set aside: " + hiddenNames(m_db).join(' ');
        }
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// Runs `work` in a child process that ends at once, as a crash would end it,
// at its first write past `limit` bytes. True when the child ended there.
bool stoppedAtWrite(rlim_t limit, const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit small = {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        std::signal(SIGXFSZ, [](int) { ::_exit(0); });
        if (::setrlimit(RLIMIT_FSIZE, &small) == 0)
            work();
        ::_exit(1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A removal cut short at any write leaves the database as it was before or
// as it would be after, once a refresh has looked: never a certificate
// listed whose file is gone, and nothing left set aside.
TEST_F(DbRemoval, ARemovalCutShortIsAllOrNothingAfterARefresh)
{
    const QString content = m_db + "/SERVERB/serCrt_content.dbc";
    struct Case {
        const char *what;
        rlim_t limit;
        std::function<bool(CDbContent &)> remove;
        QStringList after;
    };
    const Case cases[] = {
        {"entry", kFullDisk, [](CDbContent &db) { return db.remove_server("SERVERB"); }, kOnlyServerA},
        // Stopped at the content file, then at the index (the new content
        // file is smaller than the old one, the index larger).
        {"certificate at its content file",
         kFullDisk,
         [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
         {"SERVERB:cert_smpte_SM.pem,", kOnlyServerA.at(0)}},
        {"certificate at the index",
         rlim_t(QFileInfo(content).size()),
         [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
         {"SERVERB:cert_smpte_SM.pem,", kOnlyServerA.at(0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        ASSERT_TRUE(stoppedAtWrite(c.limit, [&] {
            CDbContent db(kCertificateDb, m_db, kShowMessages);
            open(db);
            c.remove(db);
        }));
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
        EXPECT_TRUE(listed() == kBoth || listed() == c.after) << listed().join(' ').toStdString();
        for (const s_kdm_srv_struct &entry : qAsConst(db.index_entries)) {
            for (const s_server_cert_prop_struct &cert : entry.serverCerts)
                EXPECT_TRUE(QFileInfo::exists(m_db + "/" + cert.relativePath)) << cert.relativePath.toStdString();
        }
        EXPECT_TRUE(hiddenNames(m_db).isEmpty()) << hiddenNames(m_db).join(' ').toStdString();
    }
}

// What an interrupted removal left while the index still names it (its
// folder moved aside, the index not yet written) is no one else's to
// delete: another removal, or a refresh that fails, keeps it with every
// file. A refresh that writes the index drops the entry and then deletes it.
TEST_F(DbRemoval, ALeftoverTheIndexStillNamesStaysUntilARefreshDropsIt)
{
    const QString leftover = m_db + "/.removed-lumora-0000000000000abc";
    ASSERT_TRUE(QDir().rename(m_db + "/SERVERA", leftover));
    const QStringList files = snapshot(leftover);
    const QString content = m_db + "/SERVERB/serCrt_content.dbc";
    const QString contentText = readText(content);

    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    m_temp.write("DB/SERVERB/serCrt_content.dbc", "<SERVER_LIST><SERVER>");
    EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
    EXPECT_EQ(snapshot(leftover), files);
    EXPECT_EQ(listed(), kBoth);
    m_temp.write("DB/SERVERB/serCrt_content.dbc", contentText.toUtf8());

    EXPECT_TRUE(db.remove_certificate("SERVERB", "cert_interop_SM.pem")) << db.last_error.toStdString();
    EXPECT_EQ(snapshot(leftover), files);
    EXPECT_EQ(listed(), QStringList({"SERVERB:cert_smpte_SM.pem,", kOnlyServerA.at(0)}));
    EXPECT_TRUE(db.remove_server("SERVERB")) << db.last_error.toStdString();
    EXPECT_EQ(snapshot(leftover), files);
    EXPECT_EQ(listed(), kOnlyServerA);

    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(listed(), QStringList());
    EXPECT_TRUE(hiddenNames(m_db).isEmpty()) << hiddenNames(m_db).join(' ').toStdString();
}

// A path something else takes while a write fails: a folder with a folder in
// it, made by the signal of the write past the file-size limit.
char g_taken[PATH_MAX];
char g_takenInside[PATH_MAX];

void takePath(int)
{
    ::mkdir(g_taken, S_IRWXU);
    ::mkdir(g_takenInside, S_IRWXU);
}

// What a failed change moved cannot go back when something took its place
// meanwhile: it stays where it was kept, and the error says where that is.
// (A renamed entry and a renamed certificate move before their files are
// written; removals move nothing until the lists no longer need it.)
TEST_F(DbRemoval, WhatCannotGoBackIsToldWhereItWasKept)
{
    struct Case {
        const char *what;
        QString old, kept, content;
        std::function<bool(CDbContent &)> change;
        QString keptFile; // what must stay where it was kept
    };
    const Case cases[] = {
        {"entry", m_db + "/SERVERB", m_db + "/NEWB", m_db + "/NEWB/serCrt_content.dbc",
         [](CDbContent &db) { return db.rename_server("SERVERB", "NEWB"); }, m_db + "/NEWB/cert_smpte_SM.pem"},
        {"certificate", m_db + "/SERVERB/cert_interop_SM.pem", m_db + "/SERVERB/ren.pem",
         m_db + "/SERVERB/serCrt_content.dbc",
         [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "ren.pem"); },
         m_db + "/SERVERB/ren.pem"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restored());
        qstrncpy(g_taken, QFile::encodeName(c.old).constData(), sizeof g_taken);
        qstrncpy(g_takenInside, QFile::encodeName(c.old + "/x").constData(), sizeof g_takenInside);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        {
            FileSizeLimit limit(kFullDisk);
            ASSERT_TRUE(limit.active());
            std::signal(SIGXFSZ, takePath);
            EXPECT_FALSE(c.change(db));
        }
        EXPECT_EQ(db.last_error, "Error: Failed to rename " + c.old + ". Failed to write file " + c.content
                                     + ". File too large\nError: Failed to move " + c.kept + " back to " + c.old
                                     + ". File exists");
        EXPECT_TRUE(QFileInfo::exists(c.keptFile));
        EXPECT_EQ(listed(), kBoth);
    }
}

// A file system mounted in an entry folder is never entered when the entry
// goes: the entry leaves the database, its folder waits set aside with the
// mount, and no refresh deletes a file there. Nor does a refresh enter a
// leftover that is itself a mount point.
TEST_F(DbRemoval, AMountInARemovedEntryIsNeverEntered)
{
    const ChildRun run = runWithOwnMounts([&]() -> QString {
        QStringList faults;
        const auto check = [&faults](bool ok, const QString &what) {
            if (!ok)
                faults << what;
        };
        const QString mounted = m_db + "/.removed-lumora-000000000000beef";
        for (const QString &mountPoint : {m_db + "/SERVERB/m", mounted}) {
            QDir().mkpath(mountPoint);
            const QString why = mountTmpfs(mountPoint);
            if (!why.isEmpty())
                return why;
            m_temp.write(mountPoint.mid(m_temp.path().size() + 1) + "/kept", "kept");
        }
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        open(db);
        check(db.remove_server("SERVERB"), "remove: " + db.last_error);
        check(listed() == kOnlyServerA, "listed: " + listed().join(' '));
        const QStringList aside =
            hiddenNames(m_db).filter(QRegularExpression("^\\.removed-(?!lumora-000000000000beef)"));
        check(aside.size() == 1, "set aside: " + hiddenNames(m_db).join(' '));
        const QString mount = m_db + "/" + aside.value(0) + "/m";
        m_temp.write(mount.mid(m_temp.path().size() + 1) + "/new", "new");
        check(db.rebuild(nullptr, kNoQuestion), "refresh: " + db.last_error);
        for (const QString &file : {mount + "/kept", mount + "/new", mounted + "/kept"})
            check(QFileInfo::exists(file), file + " went");
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

} // namespace
