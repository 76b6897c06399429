// Changes of the database cut short at each of their steps (the program
// killed as it is about to link, rename, remove, write or sync a file):
// the next refresh leaves the lists and the disk in agreement, as they were
// before the change or as the change would have left them.
#include "call_kill.h"
#include "colleagues_folder.h"
#include "cert_maker.h"
#include "two_server_db.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString kServerA = kBoth.at(1);
const QString kServerB = kBoth.at(0);
const char *const kContent = "serCrt_content.dbc";
const char *const kIndex = "serCrt_db_content.xml";

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Files of the user's own, below the temporary folder, with the text each
// must keep.
using UsersFiles = QMap<QString, QString>;

class DbCutShort : public TwoServerDb
{
protected:
    // What does not agree between the lists and the disk: a file that the
    // index or a content file lists and that is not there (or not under the
    // path it is listed with), a file in an entry folder that is not listed
    // in both, an entry folder that no list names, anything else left in the
    // database folder. The user's own files are no concern of the lists.
    QStringList disagreements(const UsersFiles &users = {}) const
    {
        QStringList faults;
        CDbContent db(kCertificateDb, m_db, kSilent);
        if (!db.read_index())
            return {"index unreadable"};
        QSet<QString> inIndex;
        for (const s_kdm_srv_struct &e : qAsConst(db.index_entries)) {
            for (const s_server_cert_prop_struct &c : e.serverCerts) {
                inIndex.insert(c.relativePath);
                if (c.relativePath != e.serverName + "/" + c.name || !QFileInfo::exists(m_db + "/" + c.relativePath))
                    faults << "the index lists " + c.relativePath;
            }
        }
        const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        const auto usersOwn = [&users](const QString &relative) { return users.contains("DB/" + relative); };
        for (const QFileInfo &top : QDir(m_db).entryInfoList(all)) {
            if (top.fileName() == kIndex || usersOwn(top.fileName()))
                continue;
            if (!top.isDir() || top.isSymLink() || top.fileName().startsWith('.')) {
                faults << "left in the database folder: " + top.fileName();
                continue;
            }
            if (std::none_of(db.index_entries.cbegin(), db.index_entries.cend(),
                             [&top](const s_kdm_srv_struct &e) { return e.serverName == top.fileName(); }))
                faults << "no list names the folder " + top.fileName();
            QSet<QString> inContent;
            QFile file(top.filePath() + "/" + kContent);
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                for (const s_kdm_srv_struct &e : qAsConst(db.index_entries)) {
                    for (const s_server_cert_prop_struct &c : e.serverCerts) {
                        if (c.relativePath.startsWith(top.fileName() + "/")
                            && !text.contains("<RELATIVE_PATH>" + c.relativePath + "</RELATIVE_PATH>"))
                            faults << "the content file lacks " + c.relativePath;
                    }
                }
                QRegularExpression pathElement("<RELATIVE_PATH>([^<]*)</RELATIVE_PATH>");
                for (auto it = pathElement.globalMatch(text); it.hasNext();) {
                    const QString relative = it.next().captured(1);
                    inContent.insert(relative);
                    if (!QFileInfo::exists(m_db + "/" + relative) || !relative.startsWith(top.fileName() + "/"))
                        faults << "the content file lists " + relative;
                }
            }
            for (const QFileInfo &inside : QDir(top.filePath()).entryInfoList(all)) {
                const QString relative = top.fileName() + "/" + inside.fileName();
                if (inside.fileName() == kContent || usersOwn(relative))
                    continue;
                if (!inIndex.contains(relative) || !inContent.contains(relative))
                    faults << "not listed: " + relative;
            }
        }
        return faults;
    }

    struct Change {
        const char *what;
        std::function<bool(CDbContent &)> run;
        QStringList after = {}; // the index once the change is done
        // A change of several parts (an add of many files) may also end
        // with the first parts done.
        QList<QStringList> between = {};
    };

    // Every change of the database, adding the certificate files
    // `newServer` (a new entry SERVERC) and `secondForA` (SERVERA's Interop
    // one), with the index each leaves.
    static QList<Change> everyChange(const QString &newServer, const QString &secondForA)
    {
        return {
            {"add a new entry",
             [newServer](CDbContent &db) { return db.add_certificate_file(newServer, kServer); },
             {"SERVERC:cert_smpte_SM.pem,", kServerB, kServerA}},
            {"add to an entry",
             [secondForA](CDbContent &db) { return db.add_certificate_file(secondForA, kServer); },
             {kServerB, "SERVERA:cert_smpte_SM.pem,cert_interop_SM.pem,"}},
            {"remove a certificate",
             [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
             {"SERVERB:cert_smpte_SM.pem,", kServerA}},
            {"remove the only certificate",
             [](CDbContent &db) { return db.remove_certificate("SERVERA", "cert_smpte_SM.pem"); },
             {kServerB}},
            {"remove an entry", [](CDbContent &db) { return db.remove_server("SERVERB"); }, {kServerA}},
            {"rename an entry",
             [](CDbContent &db) { return db.rename_server("SERVERB", "NEWB"); },
             {kServerA, "NEWB:cert_smpte_SM.pem,cert_interop_SM.pem,"}},
            {"rename a certificate",
             [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "ren.pem"); },
             {"SERVERB:cert_smpte_SM.pem,ren.pem,", kServerA}},
        };
    }

    // Runs the change on the database as the page opens it.
    void apply(const Change &change) const
    {
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        if (db.read_index()) {
            db.append_index_entries();
            change.run(db);
        }
    }

    // The user's files that lost their text or went.
    QStringList touched(const UsersFiles &users) const
    {
        QStringList faults;
        for (auto it = users.cbegin(); it != users.cend(); ++it) {
            if (readText(m_temp.file(it.key())) != it.value())
                faults << "the user's " + it.key() + " changed";
        }
        return faults;
    }

    // Who makes the change and the refresh after it: the test's own user,
    // or a colleague who may write the database's files but owns none of
    // them (nobody, in the group of root's database, umask 002; see
    // teamsStickyFolder).
    enum class Worker { Owner, Colleague };

    // Makes the database a team's sticky folder (mode 3775, root's, of
    // nobody's group) whose folders (2775) and files (0664) are root's, as
    // root makes them there with umask 002; the folder above it is nobody's.
    void teamsStickyFolder() const
    {
        ASSERT_EQ(::chown(QFile::encodeName(m_temp.path()).constData(), kNobody, kNobodysGroup), 0);
        QDirIterator it(m_db, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray path = QFile::encodeName(it.next());
            ASSERT_EQ(::lchown(path.constData(), 0, kNobodysGroup), 0);
            ASSERT_EQ(::chmod(path.constData(), it.fileInfo().isDir() ? 02775 : 0664), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(m_db).constData(), 0, kNobodysGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_db).constData(), 03775), 0);
    }

    // A refresh as `worker` makes it, as the page makes it: empty when it
    // is done and its lists are the index's, else what went wrong.
    QString refreshedBy(Worker worker) const
    {
        const auto refresh = [this] {
            ::umask(002);
            CDbContent db(kCertificateDb, m_db, kShowMessages);
            if (!db.read_index())
                return QStringLiteral("index unreadable");
            db.append_index_entries();
            if (!db.rebuild(nullptr, kNoQuestion))
                return "refresh: " + db.last_error;
            return names(db.entries) == listed() ? QString() : "lists: " + names(db.entries).join(' ');
        };
        if (worker == Worker::Owner)
            return refresh();
        const UnprivilegedRun run = runUnprivileged(refresh);
        return run.ran ? run.report : "<not run> " + run.report;
    }

    // Runs the change in a child killed at its first, second, ... call that
    // changes a file or folder, until a run is not cut short. After each cut
    // a refresh must leave the lists and the disk in agreement, as `before`
    // or as the change leaves them, and the user's files as they were. Each
    // run starts from the database as SetUp made it, changed by `prepare`.
    void cutAtEachStep(const Change &change, const QStringList &before, const std::function<void()> &prepare = {},
                       const UsersFiles &users = {}, Worker worker = Worker::Owner)
    {
        SCOPED_TRACE(change.what);
        if (!callTracingWorks())
            GTEST_SKIP() << "this process may not trace a child";
        const auto work = [&] {
            if (worker == Worker::Colleague && (!dropRoot().isEmpty() || (::umask(002), false)))
                ::_exit(127);
            apply(change);
        };
        int call = 1;
        for (;; ++call) {
            SCOPED_TRACE(call);
            ASSERT_TRUE(restored());
            if (prepare)
                ASSERT_NO_FATAL_FAILURE(prepare());
            const CallKill run = runKilledAtCall(work, fileChangingCalls(), call);
            ASSERT_NE(run, CallKill::Failed);
            if (run == CallKill::Finished)
                break;
            EXPECT_EQ(refreshedBy(worker).toStdString(), "");
            const bool partly =
                std::any_of(change.between.cbegin(), change.between.cend(),
                            [this](const QStringList &state) { return sorted(state) == sorted(listed()); });
            EXPECT_TRUE(sorted(listed()) == sorted(before) || sorted(listed()) == sorted(change.after) || partly)
                << listed().join(' ').toStdString();
            EXPECT_EQ(disagreements(users), QStringList());
            EXPECT_EQ(touched(users), QStringList());
        }
        EXPECT_GT(call, 1);
        // Not cut short, the change is done.
        EXPECT_EQ(sorted(listed()), sorted(change.after));
        EXPECT_EQ(disagreements(users), QStringList());
        EXPECT_EQ(touched(users), QStringList());
    }
};

TEST_F(DbCutShort, EachChangeCutShortAtEachStepIsRepairedByTheNextRefresh)
{
    const QString newServer = certmaker::make("cut_c.pem", {"SM.SERVERC"});
    const QString secondForA = certmaker::make("cut_a1.pem", {"SM.SERVERA", "sha1"});
    for (const Change &change : everyChange(newServer, secondForA))
        cutAtEachStep(change, {kServerB, kServerA});
}

// The changes by a colleague who may write root's database but owns none
// of it, in a team's sticky folder (those the folder lets the colleague
// make): the index is rewritten in place, what a change keeps aside is the
// colleague's own copy. Cut short at each step, the colleague's next
// refresh leaves the lists and the disk in agreement and nothing hidden
// behind.
TEST_F(DbCutShort, AColleaguesChangeInATeamsStickyFolderCutShortIsRepairedByTheNextRefresh)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague's database can be made by root only";
    const QString newServer = m_temp.file("cut_c.pem");
    const QString secondForA = m_temp.file("cut_a1.pem");
    ASSERT_TRUE(QFile::copy(certmaker::make("cut_c.pem", {"SM.SERVERC"}), newServer));
    ASSERT_TRUE(QFile::copy(certmaker::make("cut_a1.pem", {"SM.SERVERA", "sha1"}), secondForA));
    const QStringList made = {"add a new entry", "add to an entry", "remove a certificate", "rename a certificate"};
    for (const Change &change : everyChange(newServer, secondForA)) {
        if (made.contains(change.what))
            cutAtEachStep(
                change, {kServerB, kServerA}, [this] { teamsStickyFolder(); }, {}, Worker::Colleague);
    }
}

// A certificate renamed to the name of a hard link of its own file keeps the
// file under that name, and its old name goes: cut short at any step, the
// next refresh lists it under one of its two names and leaves no other. A
// copy of it (the same bytes, another file) is no name of its own: a rename
// to it is refused and changes nothing.
TEST_F(DbCutShort, ARenameToAHardLinkOfItsOwnFileKeepsTheFile)
{
    const QString file = m_db + "/SERVERB/cert_interop_SM.pem";
    const QString text = readText(file);
    const auto linked = [&] {
        ::link(QFile::encodeName(file).constData(), QFile::encodeName(m_db + "/SERVERB/mine.pem").constData());
    };
    cutAtEachStep({"rename a certificate to its hard link",
                   [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "mine.pem"); },
                   {"SERVERB:cert_smpte_SM.pem,mine.pem,", kServerA}},
                  kBoth, linked, {{"DB/SERVERB/mine.pem", text}});
    EXPECT_FALSE(QFileInfo::exists(file));

    ASSERT_TRUE(restored());
    QFile::copy(file, m_db + "/SERVERB/copy.pem");
    CDbContent db(kCertificateDb, m_db, kSilent);
    open(db);
    EXPECT_FALSE(db.rename_certificate("SERVERB", "cert_interop_SM.pem", "copy.pem"));
    EXPECT_EQ(db.last_error, "The file name entered copy.pem already exists: " + m_db
                                 + "/SERVERB/copy.pem is not listed in the database");
    EXPECT_EQ(listed(), kBoth);
    EXPECT_EQ(readText(file), text);
}

// A certificate file that is a link out of the database: removing it cut
// short leaves it listed or gone, never there unlisted, and what it points
// to stays as it was.
TEST_F(DbCutShort, ALinkRemovalCutShortIsRepairedByTheNextRefresh)
{
    const QString target = "elsewhere.pem";
    const QString text = readText(m_db + "/SERVERB/cert_interop_SM.pem");
    const auto linkOut = [&] {
        m_temp.write(target, text.toUtf8());
        QFile::remove(m_db + "/SERVERB/cert_interop_SM.pem");
        QFile::link(m_temp.file(target), m_db + "/SERVERB/cert_interop_SM.pem");
    };
    cutAtEachStep({"remove a certificate that is a link",
                   [](CDbContent &db) { return db.remove_certificate("SERVERB", "cert_interop_SM.pem"); },
                   {"SERVERB:cert_smpte_SM.pem,", kServerA}},
                  {kServerB, kServerA}, linkOut, {{target, text}});
}

// One add of several files writes the index once and each entry's content
// file once, however many files it takes. Cut short at any step, the next
// refresh lists the copies placed so far, as the add would have.
TEST_F(DbCutShort, AnAddOfManyFilesWritesTheListsOnce)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QStringList files = {
        certmaker::make("many_c.pem", {"SM.SERVERC"}), certmaker::make("many_d.pem", {"SM.SERVERD"}),
        certmaker::make("many_a1.pem", {"SM.SERVERA", "sha1"}), certmaker::make("many_a2.pem", {"CS.SERVERA"})};
    const QString c = "SERVERC:cert_smpte_SM.pem,";
    const QString d = "SERVERD:cert_smpte_SM.pem,";
    const QString a1 = "SERVERA:cert_smpte_SM.pem,cert_interop_SM.pem,";
    const Change add = {"add four files",
                        [&](CDbContent &db) { return db.add_certificate_files(files, kServer); },
                        {kServerB, "SERVERA:cert_smpte_SM.pem,cert_interop_SM.pem,cert_smpte_CS.pem,", c, d},
                        {{kServerB, kServerA, c}, {kServerB, kServerA, c, d}, {kServerB, a1, c, d}}};

    // Each replacement of a file gives its name a new inode.
    ASSERT_TRUE(restored());
    const auto inode = [](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : quint64(0);
    };
    const QStringList watched = {m_db + "/" + kIndex, m_db + "/SERVERA/" + kContent};
    QList<quint64> last;
    QList<int> replaced;
    for (const QString &path : watched) {
        last << inode(path);
        replaced << 0;
    }
    const auto look = [&] {
        for (int i = 0; i < watched.size(); ++i) {
            const quint64 now = inode(watched.at(i));
            replaced[i] += now != last.at(i) ? 1 : 0;
            last[i] = now;
        }
    };
    ASSERT_EQ(runStoppedAtCalls([&] { apply(add); }, fileChangingCalls(), [&](long, int) { look(); }),
              CallKill::Finished);
    look();
    EXPECT_EQ(replaced, QList<int>({1, 1}));
    EXPECT_EQ(sorted(listed()), sorted(add.after));

    cutAtEachStep(add, {kServerB, kServerA});
}

// A certificate kept in a form of its own (in DER, as earlier versions
// copied it, or with its private key beside it): renamed through its
// properties, and back to the name an add gives it, cut short at any step,
// the next refresh lists it under one of its two names, judging the file by
// the certificate it holds.
TEST_F(DbCutShort, ARenameOfACopyInAnotherFormCutShortIsRepairedByTheNextRefresh)
{
    const QString copy = m_db + "/SERVERB/cert_interop_SM.pem";
    const QByteArray pem = readText(copy).toUtf8();
    const struct {
        const char *what;
        QByteArray bytes;
    } forms[] = {{"DER", certmaker::derOf(copy)}, {"with its key", pem + readText(certmaker::keyFile()).toUtf8()}};
    const QStringList renamed = {"SERVERB:cert_smpte_SM.pem,ren.pem,", kServerA};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.what);
        ASSERT_FALSE(form.bytes.isEmpty());
        const auto inForm = [&] { m_temp.write("DB/SERVERB/cert_interop_SM.pem", form.bytes); };
        cutAtEachStep(
            {"rename a certificate",
             [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "ren.pem"); },
             renamed},
            kBoth, inForm);
        const auto renamedInForm = [&] {
            inForm();
            CDbContent db(kCertificateDb, m_db, kSilent);
            open(db);
            EXPECT_TRUE(db.rename_certificate("SERVERB", "cert_interop_SM.pem", "ren.pem"))
                << db.last_error.toStdString();
        };
        cutAtEachStep(
            {"rename it back",
             [](CDbContent &db) { return db.rename_certificate("SERVERB", "ren.pem", "cert_interop_SM.pem"); }, kBoth},
            renamed, renamedInForm);
    }
}

// An entry whose folder is a link out of the database: its removal cut
// short at any step leaves the link listed or gone, never there with no list
// naming it; nothing is left set aside after the next refresh, and what the
// link points to stays as it was.
TEST_F(DbCutShort, ALinkedEntryRemovalCutShortLeavesNoLinkUnlisted)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString elsewhere = m_temp.path() + "/elsewhere";
    const QString link = m_db + "/SERVERB";
    const auto textsOf = [](const QString &folder) {
        QStringList out;
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            out << file.fileName() + "=" + readText(file.filePath());
        return out;
    };
    const Change removal = {"remove a linked entry", [](CDbContent &db) { return db.remove_server("SERVERB"); },
                            kOnlyServerA};
    int call = 1;
    for (;; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(restored());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().rename(link, elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, link));
        const QStringList outside = textsOf(elsewhere);
        const CallKill run = runKilledAtCall([&] { apply(removal); }, fileChangingCalls(), call);
        ASSERT_NE(run, CallKill::Failed);
        CDbContent db(kCertificateDb, m_db, kShowMessages);
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
        db.rebuild(nullptr, kNoQuestion); // a linked entry is reported
        const bool linked = QFileInfo(link).isSymLink();
        EXPECT_EQ(sorted(listed()), sorted(linked ? kBoth : kOnlyServerA));
        EXPECT_EQ(names(db.entries), listed());
        EXPECT_EQ(QDir(m_db).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".removed-"),
                  QStringList());
        EXPECT_EQ(textsOf(elsewhere), outside);
        if (run == CallKill::Finished) {
            EXPECT_FALSE(linked);
            break;
        }
    }
    EXPECT_GT(call, 1);
}

// Another program's refresh that falls between any two steps of a change
// takes nothing the change is writing and spoils none of its steps: the
// change ends done, whole.
TEST_F(DbCutShort, ARefreshBetweenTheStepsOfAChangeLeavesItWhole)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const QString newServer = certmaker::make("meanwhile_c.pem", {"SM.SERVERC"});
    const Change changes[] = {
        {"add a new entry",
         [&](CDbContent &db) { return db.add_certificate_file(newServer, kServer); },
         {"SERVERC:cert_smpte_SM.pem,", kServerB, kServerA}},
        {"rename a certificate",
         [](CDbContent &db) { return db.rename_certificate("SERVERB", "cert_interop_SM.pem", "ren.pem"); },
         {"SERVERB:cert_smpte_SM.pem,ren.pem,", kServerA}},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(restored());
        int refreshes = 0;
        const Change refresh = {"refresh", [&refreshes](CDbContent &db) {
                                    ++refreshes;
                                    return db.rebuild(nullptr, kNoQuestion);
                                }};
        const CallKill run =
            runStoppedAtCalls([&] { apply(change); }, fileChangingCalls(), [&](long, int) { apply(refresh); });
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_GT(refreshes, 1);
        EXPECT_EQ(sorted(listed()), sorted(change.after));
        EXPECT_EQ(disagreements(), QStringList());
    }
}

// A refresh cut short leaves what the next one puts right: here over a
// database whose entry and certificate were renamed on disk only, with the
// temporary files of writes whose writer is gone and an entry folder that
// an add left empty. The user's own files stay, whatever their names: among
// them a hard link to the renamed certificate, which is not listed, as an
// entry holds one certificate of a role.
TEST_F(DbCutShort, ARefreshCutShortIsFinishedByTheNext)
{
    const QStringList repaired = {"SERVERB:cert_smpte_SM.pem,ren.pem,", "NEWA:cert_smpte_SM.pem,"};
    const UsersFiles users = {{"DB/serCrt_db_content.xml.backup", "<SRV_CRT_DB_LIST/>"},
                              {"DB/SERVERB/serCrt_content.dbc.backup", "<SERVER_LIST/>"},
                              {"DB/SERVERB/notes.txt", "not a certificate"},
                              {"DB/SERVERB/spare.pem", readText(m_db + "/SERVERB/cert_interop_SM.pem")}};
    const auto breakDatabase = [&] {
        QDir().rename(m_db + "/SERVERA", m_db + "/NEWA");
        QFile::rename(m_db + "/SERVERB/cert_interop_SM.pem", m_db + "/SERVERB/ren.pem");
        ::link(QFile::encodeName(m_db + "/SERVERB/ren.pem").constData(),
               QFile::encodeName(m_db + "/SERVERB/spare.pem").constData());
        m_temp.write("DB/.serCrt_db_content.xml.0000000k3x9ab.partial", "<SRV_CRT_DB_LIST>");
        m_temp.write("DB/SERVERB/.serCrt_content.dbc.00000000zz12q.partial", "<SERVER_LIST>");
        m_temp.write("DB/NEWC/.cert_smpte_SM.pem.0000000000001.partial", "-----BEGIN");
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            m_temp.write(it.key(), it.value().toUtf8());
    };
    cutAtEachStep({"refresh", [](CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); }, repaired}, repaired,
                  breakDatabase, users);
}

// A copy placed under an add's name beside a certificate of its role that
// the user renamed (as an add of an earlier version could leave it) is not
// listed by the next refresh: the renamed certificate holds its role, as
// every add judges it. The copy keeps its bytes.
TEST_F(DbCutShort, ACopyBesideARenamedCertificateOfItsRoleIsNotListed)
{
    const QString newer = readText(certmaker::make("newer_a.pem", {"SM.SERVERA", "sha256", "keyEncipherment", 99}));
    {
        CDbContent db(kCertificateDb, m_db, kSilent);
        open(db);
        ASSERT_TRUE(db.rename_certificate("SERVERA", "cert_smpte_SM.pem", "old.pem")) << db.last_error.toStdString();
        EXPECT_FALSE(db.add_certificate_file(m_temp.write("newer_a.pem", newer.toUtf8()), kServer));
    }
    const UsersFiles users = {{"DB/SERVERA/cert_smpte_SM.pem", newer}};
    m_temp.write(users.firstKey(), newer.toUtf8());
    const QStringList expected = {kServerB, "SERVERA:old.pem,"};
    ASSERT_EQ(listed(), expected);

    CDbContent db(kCertificateDb, m_db, kShowMessages);
    open(db);
    EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
    EXPECT_EQ(names(db.entries), expected);
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(disagreements(users), QStringList());
    EXPECT_EQ(touched(users), QStringList());
}

} // namespace
