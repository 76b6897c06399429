// KDM entries: the fields taken from a KDM file, and adding and removing
// entries of the KDM kind.
#include "certificates/dbcontent.h"
#include "certificates/kdm_file_facts.h"
#include "call_kill.h"
#include "db_test_helpers.h"
#include "file_size_limit.h"
#include "folding_place.h"

#include "qt_print.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

s_kdm_file_facts facts()
{
    s_kdm_file_facts f;
    f.recipientCommonName = "SM.CINEMA_MPEG_1.X";
    f.contentTitle = "Title";
    f.messageType = "http://www.smpte-ra.org/430-1/2006/KDM#kdm-key-type";
    f.hasSigner = true;
    f.signerCommonName = "CS SM.signer";
    f.notValidBefore = "2012-03-05T14:07:00+01:00";
    f.notValidAfter = "2012-04-05T14:07:00-05:00";
    f.messageId = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    return f;
}

// The entry of a KDM file of that name, with the facts above.
s_kdm_srv_struct kdmEntry(const QString &name, const QString &title = "Title")
{
    s_kdm_srv_struct e;
    e.init();
    s_kdm_file_facts f = facts();
    f.contentTitle = title;
    QString error;
    EXPECT_TRUE(CDbContent::import_kdm_facts(f, name, e, "", "tag", error)) << error.toStdString();
    return e;
}

// The entry of a KDM file of that name with its own message id, under the
// folder tag `tag`.
s_kdm_srv_struct kdmEntryWithId(const char *name, char id, const QString &tag = "tag")
{
    s_kdm_srv_struct e;
    e.init();
    s_kdm_file_facts f = facts();
    f.messageId[0] = id;
    QString error;
    EXPECT_TRUE(CDbContent::import_kdm_facts(f, name, e, "", tag, error)) << error.toStdString();
    return e;
}

// The files of a folder, hidden ones too, in name order.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Runs `change` on the database at `db` as the KDM manager opens it: its
// index read into both lists.
void onOpened(const QString &db, const std::function<void(CDbContent &)> &change)
{
    CDbContent opened(kKdmDb, db, kSilent);
    if (opened.read_index()) {
        opened.append_index_entries();
        change(opened);
    }
}

// A KDM database in a fresh folder, and a KDM file to add to it.
struct KdmDatabase {
    KdmDatabase() { QDir().mkpath(db); }

    TempDir temp;
    QString db = temp.path() + "/DB";
    QString source = temp.write("src.xml", "<kdm/>");
    CDbContent kdms{kKdmDb, db, kSilent};
};

TEST(KdmEntries, FieldsFromAKdmFile)
{
    s_kdm_srv_struct out;
    QString error;
    ASSERT_TRUE(CDbContent::import_kdm_facts(facts(), "/in/k.xml", out, "", "tag", error));
    EXPECT_EQ(out.kdmName, "k.xml");
    EXPECT_EQ(out.serverName, "CINEMA_1");
    EXPECT_EQ(out.props.kdmDir, "Title-tag/k.xml");
    EXPECT_TRUE(out.cplName.isEmpty());
    EXPECT_TRUE(out.props.cplDir.isEmpty());
    EXPECT_EQ(out.props.timeZone, "+01:00");
    EXPECT_EQ(out.props.startValidity, QDateTime(QDate(2012, 3, 5), QTime(14, 7), Qt::UTC));
    EXPECT_EQ(out.props.standard, 1);
    EXPECT_EQ(out.props.smpteCertSelection, 1);
    EXPECT_EQ(out.props.kdmUuid, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

    // Audio marking: no flag 16, the disable flag 0, above channel n gives n.
    const struct {
        int flag, channel, choice;
    } audio[] = {{2, 0, 16}, {1, 0, 0}, {1, 6, 0}, {2, 6, 6}};
    for (const auto &a : audio) {
        s_kdm_file_facts f = facts();
        f.audioForensic = a.flag;
        f.audioForensicChannel = a.channel;
        ASSERT_TRUE(CDbContent::import_kdm_facts(f, "k.xml", out, "/c/cpl.xml", "tag", error));
        EXPECT_EQ(out.props.audioWatermark, a.choice) << a.flag << " " << a.channel;
        EXPECT_EQ(out.props.cplDir, "Title-tag/cpl.xml");
    }
    s_kdm_file_facts noSigner = facts();
    noSigner.hasSigner = false;
    EXPECT_FALSE(CDbContent::import_kdm_facts(noSigner, "k.xml", out, "", "t", error));
    EXPECT_EQ(error, "Error: Failed to load signer cert");
    noSigner.messageType = "interop";
    EXPECT_TRUE(CDbContent::import_kdm_facts(noSigner, "k.xml", out, "", "t", error));
    EXPECT_EQ(out.props.smpteCertSelection, 0);
}

// The dates are the KDM's clock times in the zone of its start, whatever
// this machine's zone: one that falls in its spring-forward gap is kept, to
// the second, and an end given in another offset (summer time begun in
// between) is the same instant on the clock of the start's zone. The texts
// are ISO 8601 as other tools write it too: UTC as "Z", an offset without
// its colon, a fraction of a second (dropped). A text that names no instant
// (no offset, or other characters in its place) is no date, and a start
// without an offset leaves the zone empty, which reads as UTC.
TEST(KdmEntries, KdmDatesAreKeptAsTheZoneOfTheStartShowsThem)
{
    const ScopedTimeZone zone("America/Los_Angeles");
    const struct {
        const char *before, *after, *zone, *start, *end;
    } cases[] = {
        {"2027-03-14T02:30:32-08:00", "2027-04-14T02:15:07-08:00", "-08:00", "14/03/2027 02:30:32",
         "14/04/2027 02:15:07"},
        {"2027-03-20T10:00:00+01:00", "2027-04-05T10:00:00+02:00", "+01:00", "20/03/2027 10:00:00",
         "05/04/2027 09:00:00"},
        {"2027-03-31T23:30:00-01:00", "2027-04-30T23:30:00+01:00", "-01:00", "31/03/2027 23:30:00",
         "30/04/2027 21:30:00"},
        {"2027-03-14T02:30:32Z", "2027-04-14T02:15:07+01:00", "+00:00", "14/03/2027 02:30:32", "14/04/2027 01:15:07"},
        {"2027-03-20T10:00:00+0100", "2027-04-05T10:00:00+0200", "+01:00", "20/03/2027 10:00:00",
         "05/04/2027 09:00:00"},
        {"2027-03-20T10:00:00.250+05:30", "2027-04-05T10:00:00.999+05:30", "+05:30", "20/03/2027 10:00:00",
         "05/04/2027 10:00:00"},
        {"2027-03-20T10:00:00", "2027-04-05T10:00:00+02:00", "", "", "05/04/2027 08:00:00"},
        {"2027-03-20T10:00:00ABCDEF", "2027-04-05T10:00:00", "", "", ""},
    };
    for (const auto &c : cases) {
        s_kdm_file_facts f = facts();
        f.notValidBefore = c.before;
        f.notValidAfter = c.after;
        s_kdm_srv_struct out;
        QString error;
        ASSERT_TRUE(CDbContent::import_kdm_facts(f, "k.xml", out, "", "tag", error)) << error.toStdString();
        EXPECT_EQ(out.props.timeZone, QString(c.zone)) << c.before;
        EXPECT_EQ(kdmDateText(out.props.startValidity), QString(c.start)) << c.before;
        EXPECT_EQ(kdmDateText(out.props.endValidity), QString(c.end)) << c.after;
    }
}

TEST(KdmEntries, AddAndRemoveStayInTheKdmFolder)
{
    KdmDatabase k;
    QString error;
    for (const char *name : {"a.xml", "b.xml"}) {
        s_kdm_srv_struct e;
        e.init();
        s_kdm_file_facts f = facts();
        f.messageId[0] = name[0]; // each KDM its own id
        ASSERT_TRUE(CDbContent::import_kdm_facts(f, name, e, "", "tag", error));
        ASSERT_TRUE(k.kdms.add_kdm_entry(e, k.source)) << k.kdms.last_error.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(k.db + "/Title-tag/a.xml"));
    ASSERT_EQ(k.kdms.entries.size(), 2);

    // A FIFO given as the KDM is refused at once, not read.
    const QString fifo = k.temp.path() + "/pipe.xml";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    s_kdm_srv_struct piped;
    piped.init();
    s_kdm_file_facts f = facts();
    f.messageId[0] = 'p';
    ASSERT_TRUE(CDbContent::import_kdm_facts(f, "p.xml", piped, "", "tag", error));
    EXPECT_FALSE(k.kdms.add_kdm_entry(piped, fifo));
    EXPECT_EQ(k.kdms.last_error, "Error: Failed to copy " + fifo);
    EXPECT_FALSE(QFileInfo::exists(k.db + "/Title-tag/p.xml"));
    ASSERT_EQ(k.kdms.entries.size(), 2);

    // A KDM named like the content file is refused.
    s_kdm_srv_struct clash;
    clash.init();
    f.messageId[0] = 'c';
    ASSERT_TRUE(CDbContent::import_kdm_facts(f, "kdm_content.dbc", clash, "", "tag", error));
    const QString content = k.db + "/Title-tag/kdm_content.dbc";
    const QByteArray contentBytes = [&content] {
        QFile file(content);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(k.kdms.add_kdm_entry(clash, k.source));
    EXPECT_EQ(k.kdms.last_error, "Error: Invalid name kdm_content.dbc");
    ASSERT_EQ(k.kdms.entries.size(), 2);

    // Nothing is removed or written when the content file is a link.
    const QString outside = k.temp.write("outside.dbc", contentBytes);
    ASSERT_TRUE(QFile::remove(content));
    ASSERT_TRUE(QFile::link(outside, content));
    EXPECT_FALSE(k.kdms.remove_kdm("a.xml"));
    EXPECT_EQ(k.kdms.last_error, "Error: Failed to write file " + content + ". Too many levels of symbolic links");
    EXPECT_TRUE(QFileInfo::exists(k.db + "/Title-tag/a.xml"));
    ASSERT_EQ(k.kdms.entries.size(), 2);
    CDbContent index(kKdmDb, k.db, kSilent);
    ASSERT_TRUE(index.read_index());
    EXPECT_EQ(index.index_entries.size(), 2);
    QFile written(outside);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), contentBytes);
    ASSERT_TRUE(QFile::remove(content));
    ASSERT_TRUE(QFile::copy(outside, content));

    // A content file that cannot be written keeps the KDM, and says why.
    {
        FileSizeLimit limit(kFullDisk);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(k.kdms.remove_kdm("a.xml"));
    }
    EXPECT_EQ(k.kdms.last_error,
              "Error: Failed to rewrite " + content + ". Failed to write file " + content + ". File too large");
    EXPECT_TRUE(QFileInfo::exists(k.db + "/Title-tag/a.xml"));

    EXPECT_TRUE(k.kdms.remove_kdm("a.xml")) << k.kdms.last_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(k.db + "/Title-tag/a.xml"));
    QList<s_kdm_srv_struct> scanned;
    ASSERT_TRUE(k.kdms.scan_content_files(scanned));
    ASSERT_EQ(scanned.size(), 1);
    EXPECT_EQ(scanned.at(0).kdmName, "b.xml");

    EXPECT_TRUE(k.kdms.remove_kdm("b.xml"));
    EXPECT_FALSE(QFileInfo::exists(k.db + "/Title-tag"));
    EXPECT_TRUE(QFileInfo::exists(k.db));
    EXPECT_FALSE(k.kdms.remove_kdm("b.xml"));
}

// A second, different KDM under a name the database lists (same file name
// and title), and the same KDM again under another name, are refused with
// the reason before anything is written: the listed KDM's file stays the
// one listed, and no copy is left that no list names. Also by a database
// object that has not read the lists (the folder's content file says it).
TEST(KdmEntries, OneKdmPerNameAndEachKdmOnce)
{
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a fresh database object" : "the same database object");
        KdmDatabase k;
        const auto entryOf = [](const char *name, char id) {
            s_kdm_srv_struct e;
            e.init();
            s_kdm_file_facts f = facts();
            f.messageId[0] = id;
            QString error;
            EXPECT_TRUE(CDbContent::import_kdm_facts(f, name, e, "", "tag", error));
            return e;
        };
        ASSERT_TRUE(k.kdms.add_kdm_entry(entryOf("k.xml", 'a'), k.source)) << k.kdms.last_error.toStdString();
        // A file no list names, in the place of a KDM, is named.
        const QString unlisted = k.temp.write("DB/Title-tag/u.xml", "<kdm>mine</kdm>");
        const auto files = [&k] {
            QStringList out;
            for (const QFileInfo &file : QDir(k.db + "/Title-tag").entryInfoList(QDir::Files | QDir::Hidden))
                out << file.fileName() + "=" + readText(file.filePath());
            return out << readText(k.db + "/kdm_db_content.xml");
        };
        const QStringList before = files();

        CDbContent other(kKdmDb, k.db, kSilent);
        CDbContent &db = fresh ? other : k.kdms;
        const QString second = k.temp.write("second.xml", "<kdm>another</kdm>");
        const QString listed = k.db + "/Title-tag/k.xml";
        // A record of another writer's that names no folder.
        s_kdm_srv_struct topLevel = entryOf("t.xml", 't');
        topLevel.props.kdmDir = "t.xml";
        const struct {
            s_kdm_srv_struct entry;
            QString file;
            QString told;
        } refused[] = {{entryOf("k.xml", 'b'), second, "kdm k.xml seems to already exist as " + listed},
                       {entryOf("k2.xml", 'a'), k.source, "kdm k2.xml seems to already exist as " + listed},
                       {entryOf("u.xml", 'u'), second,
                        "kdm u.xml seems to already exist: " + unlisted + " is there and no list names it"},
                       {topLevel, second, "Error: Invalid name t.xml: a KDM lies in a folder of the database"}};
        for (const auto &r : refused) {
            EXPECT_FALSE(db.add_kdm_entry(r.entry, r.file));
            EXPECT_EQ(db.last_error, r.told);
            EXPECT_EQ(files(), before);
        }
        EXPECT_FALSE(QFileInfo::exists(k.db + "/t.xml"));
        ASSERT_TRUE(k.kdms.rebuild(nullptr, kNoQuestion)) << k.kdms.last_error.toStdString();
        ASSERT_EQ(k.kdms.entries.size(), 1);
        EXPECT_EQ(k.kdms.entries.at(0).props.kdmUuid, entryOf("k.xml", 'a').props.kdmUuid);
    }
}

// A rename moves the KDM within its own folder, also when its folder's name
// holds the KDM's name; the lists follow.
TEST(KdmEntries, ARenameStaysInTheKdmsFolder)
{
    KdmDatabase k;
    ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml", "Trailer a.xml"), k.source)) << k.kdms.last_error.toStdString();
    QDir().mkpath(k.db + "/Trailer b.xml-tag");
    EXPECT_EQ(k.kdms.renameRefusal("a.xml", QString(), "b.xml"), QString());
    ASSERT_TRUE(k.kdms.rename_kdm("a.xml", "b.xml")) << k.kdms.last_error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(k.db + "/Trailer a.xml-tag/b.xml"));
    EXPECT_FALSE(QFileInfo::exists(k.db + "/Trailer a.xml-tag/a.xml"));
    EXPECT_EQ(QDir(k.db + "/Trailer b.xml-tag").entryList(QDir::Files | QDir::Hidden), QStringList());
    CDbContent again(kKdmDb, k.db, kSilent);
    ASSERT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
    ASSERT_EQ(again.entries.size(), 1);
    EXPECT_EQ(again.entries.at(0).kdmName, "b.xml");
    EXPECT_EQ(again.entries.at(0).props.kdmDir, "Trailer a.xml-tag/b.xml");
}

// The KDMs a fresh database object lists after a refresh, by their
// relative locations.
QStringList listedAfterRefresh(const QString &db)
{
    CDbContent again(kKdmDb, db, kSilent);
    EXPECT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
    QStringList out;
    for (const s_kdm_srv_struct &e : qAsConst(again.entries))
        out << e.props.kdmDir;
    out.sort();
    return out;
}

// A KDM's name is one whatever its normalization: a rename or an add to
// another spelling of a listed KDM's name is refused as a name already
// listed, in its folder or another, although an ordinary folder takes the
// two spellings for two files.
TEST(KdmEntries, AnotherSpellingOfAListedKdmsNameIsTaken)
{
    const QString name = QString::fromUtf8("Am\xc3\xa9lie.xml");
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    KdmDatabase k;
    ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId("b.xml", 'b'), k.source)) << k.kdms.last_error.toStdString();
    ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId("c.xml", 'c', "other"), k.source))
        << k.kdms.last_error.toStdString();
    s_kdm_srv_struct amelie = kdmEntryWithId("a.xml", 'a');
    amelie.kdmName = name;
    amelie.props.kdmDir = "Title-tag/" + name;
    ASSERT_TRUE(k.kdms.add_kdm_entry(amelie, k.source)) << k.kdms.last_error.toStdString();
    const QString told = "kdm " + decomposed + " seems to already exist as " + k.db + "/Title-tag/" + name;
    const QStringList listed = listedAfterRefresh(k.db);
    for (const char *kdm : {"b.xml", "c.xml"}) {
        SCOPED_TRACE(kdm);
        EXPECT_FALSE(k.kdms.rename_kdm(kdm, decomposed));
        EXPECT_EQ(k.kdms.last_error, "Error: Failed to rename " + k.db + "/"
                                         + (kdm == QString("b.xml") ? "Title-tag" : "Title-other") + "/" + kdm + ". "
                                         + told);
    }
    s_kdm_srv_struct again = kdmEntryWithId("d.xml", 'd');
    again.kdmName = decomposed;
    again.props.kdmDir = "Title-tag/" + decomposed;
    EXPECT_FALSE(k.kdms.add_kdm_entry(again, k.source));
    EXPECT_EQ(k.kdms.last_error, told);
    EXPECT_EQ(listedAfterRefresh(k.db), listed);
    EXPECT_EQ(filesIn(k.db + "/Title-tag"), QStringList({name, "b.xml", "kdm_content.dbc"}));
}

// A rename killed at any of its steps, with hard links or on a file
// system without them (link refused as vfat refuses it, or not implemented
// as on some FUSE systems), or without a rename that replaces nothing: once
// it has begun (its new name is recorded or made) the next Refresh finishes
// it, else the KDM stays as it was. Either way the KDM file is where the
// lists say and no other name of it is left; a different KDM may take the
// name given up, and a second rename goes through.
TEST(KdmEntries, ARenameCutShortIsFinishedByTheNextRefresh)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const std::vector<long> noReplaceAndLinks = {SYS_renameat2, SYS_linkat,
#ifdef SYS_link
                                                 SYS_link
#endif
    };
    const struct {
        const char *label;
        FailingCalls failing; // no calls: every call works
    } systems[] = {{"hard links", {}},
                   {"link refused (EPERM)", {linkCalls(), EPERM}},
                   {"link not implemented (ENOSYS)", {linkCalls(), ENOSYS}},
                   {"neither links nor a rename that replaces nothing (ENOSYS)", {noReplaceAndLinks, ENOSYS}}};
    for (const auto &system : systems) {
        SCOPED_TRACE(system.label);
        if (!system.failing.calls.empty() && !callFailingWorks())
            GTEST_SKIP() << "calls of a traced child cannot be failed here";
        int call = 1;
        int finishedByRefresh = 0;
        for (;; ++call) {
            SCOPED_TRACE(call);
            KdmDatabase k;
            ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
            const QString folder = k.db + "/Title-tag";
            const CallKill run = runKilledAtCall(
                [&k] { onOpened(k.db, [&](CDbContent &opened) { opened.rename_kdm("a.xml", "b.xml"); }); },
                fileChangingCalls(), call, system.failing);
            ASSERT_NE(run, CallKill::Failed);
            const bool begun =
                readText(folder + "/kdm_content.dbc").contains("b.xml") || QFileInfo::exists(folder + "/b.xml");
            const QStringList listed = listedAfterRefresh(k.db);
            EXPECT_EQ(listed, QStringList(begun ? "Title-tag/b.xml" : "Title-tag/a.xml"));
            ASSERT_EQ(listed.size(), 1);
            const QString name = listed.at(0).section('/', -1);
            EXPECT_EQ(readText(k.db + "/" + listed.at(0)), "<kdm/>") << listed.at(0).toStdString();
            EXPECT_EQ(filesIn(folder), QStringList({name, "kdm_content.dbc"}));
            if (run == CallKill::Finished)
                break;
            finishedByRefresh += begun ? 1 : 0;
            if (name == "a.xml") {
                onOpened(k.db, [](CDbContent &opened) {
                    EXPECT_TRUE(opened.rename_kdm("a.xml", "b.xml")) << opened.last_error.toStdString();
                });
                EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/b.xml"));
            }
            // The name given up is free for another KDM.
            CDbContent db(kKdmDb, k.db, kSilent);
            const QString other = k.temp.write("other.xml", "<kdm>other</kdm>");
            EXPECT_TRUE(db.add_kdm_entry(kdmEntryWithId("a.xml", 'o'), other)) << db.last_error.toStdString();
            EXPECT_EQ(listedAfterRefresh(k.db), QStringList({"Title-tag/a.xml", "Title-tag/b.xml"}));
        }
        EXPECT_GT(finishedByRefresh, 0);
        EXPECT_LT(finishedByRefresh, call - 1);
    }
}

// What a rename recorded in the content file and cut short left, as a
// refresh finishes it: the file takes its new name, or keeps the one it
// has, and only the old name of a file that has the new one too goes. A
// file of another's under the new name is not the KDM's, and files the
// user keeps beside it (a copy, a backup, a hard link) are none of the
// database's: all stay as they are. A KDM whose file is gone is unlisted
// and named. Until then no rename or removal in that folder is done, and a
// refresh cut short at any step is finished by the next.
TEST(KdmEntries, ARefreshFinishesARenameItRecordedAndRemovesNothingElse)
{
    const struct {
        const char *label;
        const char *newName; // what stands under b.xml: "" nothing, "link" a hard link of a.xml
        bool moved;          // a.xml is gone: moved to b.xml, or deleted when nothing stands there
        QString listed;
        QStringList files; // the folder's files but the user's
        const char *told;  // how the refresh names what it unlists, "" nothing
    } states[] = {
        {"recorded, not made", "", false, "Title-tag/b.xml", {"b.xml"}, ""},
        {"moved", "<kdm/>", true, "Title-tag/b.xml", {"b.xml"}, ""},
        {"made as a hard link", "link", false, "Title-tag/b.xml", {"b.xml"}, ""},
        {"another file under the new name", "<kdm>theirs</kdm>", false, "Title-tag/a.xml", {"a.xml", "b.xml"}, ""},
        // A copy is never taken for a hard link of the KDM, however alike.
        {"a copy of the KDM under the new name", "<kdm/>", false, "Title-tag/a.xml", {"a.xml", "b.xml"}, ""},
        {"the file deleted", "", true, "", {}, "/Title-tag/a.xml is no longer listed: the file is gone"},
    };
    const QStringList users = {"a (copy).xml", "a.xml.bak", "mine.xml"};
    const auto prepare = [&users](KdmDatabase &k, const auto &state) {
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        const QString folder = k.db + "/Title-tag";
        k.temp.write("DB/Title-tag/" + users.at(0), "<kdm/>");
        k.temp.write("DB/Title-tag/" + users.at(1), "<kdm/>");
        ASSERT_EQ(::link(QFile::encodeName(folder + "/a.xml").constData(),
                         QFile::encodeName(folder + "/" + users.at(2)).constData()),
                  0);
        s_kdm_srv_struct recorded = k.kdms.entries.at(0);
        recorded.renamingTo = "b.xml";
        ASSERT_TRUE(k.kdms.rewrite_content_file(folder + "/kdm_content.dbc", {recorded}));
        const QString a = folder + "/a.xml";
        const QString b = folder + "/b.xml";
        if (QString(state.newName) == "link") {
            ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(b).constData()), 0);
        } else if (state.moved && *state.newName != 0) {
            ASSERT_TRUE(QFile::rename(a, b));
        } else if (*state.newName != 0) {
            k.temp.write("DB/Title-tag/b.xml", state.newName);
        }
        if (state.moved && *state.newName == 0) {
            ASSERT_TRUE(QFile::remove(a));
        }
    };
    const auto outcome = [&users](const KdmDatabase &k, const auto &state) {
        CDbContent again(kKdmDb, k.db, kSilent);
        EXPECT_TRUE(again.read_index());
        QStringList listed;
        for (const s_kdm_srv_struct &e : qAsConst(again.index_entries))
            listed << e.props.kdmDir;
        EXPECT_EQ(listed, state.listed.isEmpty() ? QStringList() : QStringList(state.listed));
        const QString folder = k.db + "/Title-tag";
        QStringList files = users;
        files << state.files << "kdm_content.dbc";
        files.sort();
        EXPECT_EQ(filesIn(folder), files);
        for (const QString &user : users)
            EXPECT_EQ(readText(folder + "/" + user), "<kdm/>") << user.toStdString();
        if (!state.listed.isEmpty()) {
            EXPECT_EQ(readText(k.db + "/" + state.listed), "<kdm/>");
        }
        if (QString(state.newName).startsWith("<kdm>")) {
            EXPECT_EQ(readText(folder + "/b.xml"), state.newName);
        }
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.label);
        {
            KdmDatabase k;
            prepare(k, state);
            const QString a = k.db + "/Title-tag/a.xml";
            EXPECT_FALSE(k.kdms.rename_kdm("a.xml", "c.xml"));
            EXPECT_EQ(k.kdms.last_error, "Error: Failed to rename " + a
                                             + ". A rename in its folder was cut short; Refresh finishes it first");
            EXPECT_FALSE(k.kdms.remove_kdm("a.xml"));
            EXPECT_EQ(k.kdms.last_error, "Error: Failed to remove " + a
                                             + ". A rename in its folder was cut short; Refresh finishes it first");
            const bool told = *state.told != 0;
            EXPECT_EQ(k.kdms.rebuild(nullptr, kNoQuestion), !told);
            EXPECT_EQ(k.kdms.last_error, told ? "Error: " + k.db + state.told : QString());
            outcome(k, state);
        }
        if (!callTracingWorks())
            continue;
        for (int call = 1;; ++call) {
            SCOPED_TRACE(call);
            KdmDatabase k;
            prepare(k, state);
            const CallKill run = runKilledAtCall(
                [&k] { onOpened(k.db, [&](CDbContent &opened) { opened.rebuild(nullptr, kNoQuestion); }); },
                fileChangingCalls(), call);
            ASSERT_NE(run, CallKill::Failed);
            onOpened(k.db, [](CDbContent &opened) { opened.rebuild(nullptr, kNoQuestion); });
            outcome(k, state);
            if (run == CallKill::Finished)
                break;
        }
    }
}

// A refresh that cannot list the folder of a rename it recorded (a disk
// failing for a moment) says so and keeps the record: the next one finishes
// the rename as it was cut short, and the file keeps its new name alone.
TEST(KdmEntries, ARenameRecordedWhereTheFolderCannotBeListedIsFinishedLater)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const struct {
        const char *label;
        bool linked; // b.xml is made as a hard link of a.xml
    } states[] = {{"recorded, not made", false}, {"made as a hard link", true}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.label);
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        const QString folder = QDir(k.db).canonicalPath() + "/Title-tag";
        s_kdm_srv_struct recorded = k.kdms.entries.at(0);
        recorded.renamingTo = "b.xml";
        ASSERT_TRUE(k.kdms.rewrite_content_file(folder + "/kdm_content.dbc", {recorded}));
        if (state.linked) {
            ASSERT_EQ(::link(QFile::encodeName(folder + "/a.xml").constData(),
                             QFile::encodeName(folder + "/b.xml").constData()),
                      0);
        }
        const QString told = k.temp.file("told.txt");
        const CallKill run = runWithListingsFailing(
            [&] {
                onOpened(k.db, [&](CDbContent &opened) {
                    opened.rebuild(nullptr, kNoQuestion);
                    k.temp.write("told.txt", opened.last_error.toUtf8());
                });
            },
            folder.toStdString(), EIO);
        if (run == CallKill::Failed)
            GTEST_SKIP() << "this machine's calls cannot be answered with an error";
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(readText(told), "Error: Failed to list folder " + k.db
                                      + "/Title-tag. Input/output error. The rename of a.xml recorded there "
                                        "stays unfinished");
        EXPECT_TRUE(readText(folder + "/kdm_content.dbc").contains("b.xml"));
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/b.xml"));
        EXPECT_EQ(filesIn(folder), QStringList({"b.xml", "kdm_content.dbc"}));
        EXPECT_EQ(readText(folder + "/b.xml"), "<kdm/>");
    }
}

// The calls that rename a file or folder.
std::vector<long> renameCalls()
{
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_renameat, SYS_renameat2};
}

// Removing the last KDM of a folder takes the folder along only when
// nothing else is in it, by a listing read whole: a listing that fails for
// a moment, or a file the user puts there just before the folder goes,
// keeps the folder with the user's file, and only the KDM's file goes.
TEST(KdmEntries, ARemovalKeepsAFolderItCannotListOrThatGainedAFile)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const char *const notes = "the user's notes";
    const struct {
        const char *label;
        bool listingFails; // else the notes come just before the folder would move
    } cases[] = {{"a listing that fails", true}, {"a file put there meanwhile", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        const QString folder = QDir(k.db).canonicalPath() + "/Title-tag";
        const auto remove = [&k] { onOpened(k.db, [](CDbContent &opened) { opened.remove_kdm("a.xml"); }); };
        CallKill run = CallKill::Failed;
        if (c.listingFails) {
            k.temp.write("DB/Title-tag/notes.txt", notes);
            run = runWithListingsFailing(remove, folder.toStdString(), EIO);
        } else {
            // Just before the folder would move.
            run = runStoppedAtCalls(remove, renameCalls(), [&](long, int nth) {
                if (nth == 1)
                    k.temp.write("DB/Title-tag/notes.txt", notes);
            });
        }
        if (run == CallKill::Failed)
            GTEST_SKIP() << "this machine's calls cannot be answered with an error";
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(readText(folder + "/notes.txt"), notes);
        EXPECT_FALSE(QFileInfo::exists(folder + "/a.xml"));
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList());
        EXPECT_EQ(QDir(k.db).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QStringList({"Title-tag", "kdm_db_content.xml"}));
    }
}

// A removal takes the file its record names, whatever the KDM is called
// (a record "x.xml" of the file "a.xml", as another writer's index may
// have it): a file of the user's under the KDM's name stays, and the folder
// goes only when nothing else is in it.
TEST(KdmEntries, ARemovalTakesTheFileItsRecordNames)
{
    for (const bool usersFile : {true, false}) {
        SCOPED_TRACE(usersFile ? "a file of the user's under the KDM's name" : "nothing else there");
        KdmDatabase k;
        s_kdm_srv_struct entry = kdmEntry("x.xml");
        entry.props.kdmDir = "Title-tag/a.xml";
        ASSERT_TRUE(k.kdms.add_kdm_entry(entry, k.source)) << k.kdms.last_error.toStdString();
        const QString folder = k.db + "/Title-tag";
        if (usersFile)
            k.temp.write("DB/Title-tag/x.xml", "<kdm>mine</kdm>");
        EXPECT_TRUE(k.kdms.remove_kdm("x.xml")) << k.kdms.last_error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/a.xml"));
        if (usersFile) {
            EXPECT_EQ(filesIn(folder), QStringList({"kdm_content.dbc", "x.xml"}));
            EXPECT_EQ(readText(folder + "/x.xml"), "<kdm>mine</kdm>");
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList());
    }
}

// Where a folder's content file is lost, a refresh keeps its KDMs listed
// and names the file; adding a KDM there, or removing or renaming one of
// them, then keeps the others listed, and an add or a rename the index
// cannot follow leaves the folder as it was. An add the index cannot follow
// into a folder of its own leaves no folder.
TEST(KdmEntries, AChangeWhereTheContentFileIsLostKeepsTheOthersListed)
{
    const auto remove = [](KdmDatabase &k) { return k.kdms.remove_kdm("a.xml"); };
    const auto rename = [](KdmDatabase &k) { return k.kdms.rename_kdm("a.xml", "z.xml"); };
    const auto add = [](KdmDatabase &k) { return k.kdms.add_kdm_entry(kdmEntryWithId("d.xml", 'd'), k.source); };
    const auto addElsewhere = [](KdmDatabase &k) {
        return k.kdms.add_kdm_entry(kdmEntryWithId("d.xml", 'd', "new"), k.source);
    };
    const struct {
        const char *label;
        std::function<bool(KdmDatabase &)> change;
        bool indexFails;
        QStringList files; // of the folder afterwards
    } cases[] = {
        {"a removal", remove, false, {"b.xml", "kdm_content.dbc"}},
        {"a rename", rename, false, {"b.xml", "kdm_content.dbc", "z.xml"}},
        {"a rename the index cannot follow", rename, true, {"a.xml", "b.xml"}},
        {"an add", add, false, {"a.xml", "b.xml", "d.xml", "kdm_content.dbc"}},
        {"an add the index cannot follow", add, true, {"a.xml", "b.xml"}},
        {"an add into a new folder the index cannot follow", addElsewhere, true, {"a.xml", "b.xml"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        KdmDatabase k;
        // A KDM of another folder makes the index larger than the content
        // file of the two, with room for a rename's record.
        for (const char *name : {"a.xml", "b.xml"})
            ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId(name, name[0]), k.source))
                << k.kdms.last_error.toStdString();
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId("c.xml", 'c', "other"), k.source))
            << k.kdms.last_error.toStdString();
        const QString content = k.db + "/Title-tag/kdm_content.dbc";
        const qint64 indexSize = QFileInfo(k.db + "/kdm_db_content.xml").size();
        ASSERT_LT(QFileInfo(content).size() + 64, indexSize);
        ASSERT_TRUE(QFile::remove(content));
        EXPECT_FALSE(k.kdms.rebuild(nullptr, kNoQuestion));
        EXPECT_EQ(k.kdms.last_error, "Error: File " + content + " does not exist");
        if (c.indexFails) {
            FileSizeLimit limit(rlim_t(indexSize - 1));
            ASSERT_TRUE(limit.active());
            EXPECT_FALSE(c.change(k));
        } else {
            ASSERT_TRUE(c.change(k)) << k.kdms.last_error.toStdString();
        }
        EXPECT_EQ(filesIn(k.db + "/Title-tag"), c.files);
        EXPECT_FALSE(QFileInfo::exists(k.db + "/Title-new"));
        QStringList listed = {"Title-other/c.xml"};
        for (const QString &file : c.files) {
            if (file.endsWith(".xml"))
                listed << "Title-tag/" + file;
        }
        CDbContent again(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(again.read_index());
        again.append_index_entries();
        EXPECT_EQ(again.rebuild(nullptr, kNoQuestion), !c.indexFails) << again.last_error.toStdString();
        QStringList refreshed;
        for (const s_kdm_srv_struct &e : qAsConst(again.entries))
            refreshed << e.props.kdmDir;
        refreshed.sort();
        EXPECT_EQ(refreshed, listed);
    }
}

// In a database copied from a Mac, whose folder the disk spells in
// decomposed form while the index holds the composed one, a change before
// any refresh where the folder's content file is lost keeps the folder's
// other KDMs listed too.
TEST(KdmEntries, AChangeInAMacsCopyWhereTheContentFileIsLostKeepsTheOthersListed)
{
    const QString tag = QString::fromUtf8("Lumi\xc3\xa8re");
    const QString folder = QString("Title-" + tag).normalized(QString::NormalizationForm_D);
    const struct {
        const char *label;
        std::function<bool(CDbContent &, const QString &)> change;
        QStringList listed; // of the folder afterwards
    } cases[] = {
        {"a removal", [](CDbContent &db, const QString &) { return db.remove_kdm("a.xml"); }, {"b.xml"}},
        {"a rename",
         [](CDbContent &db, const QString &) { return db.rename_kdm("a.xml", "z.xml"); },
         {"b.xml", "z.xml"}},
        {"an add",
         [&tag](CDbContent &db, const QString &source) {
             return db.add_kdm_entry(kdmEntryWithId("d.xml", 'd', tag), source);
         },
         {"a.xml", "b.xml", "d.xml"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        KdmDatabase k;
        for (const char *name : {"a.xml", "b.xml"})
            ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId(name, name[0], tag), k.source))
                << k.kdms.last_error.toStdString();
        ASSERT_TRUE(QFile::remove(k.db + "/Title-" + tag + "/kdm_content.dbc"));
        ASSERT_TRUE(QDir().rename(k.db + "/Title-" + tag, k.db + "/" + folder));

        CDbContent db(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
        ASSERT_TRUE(c.change(db, k.source)) << db.last_error.toStdString();
        QStringList listed;
        for (const QString &name : c.listed)
            listed << folder + "/" + name;
        EXPECT_EQ(listedAfterRefresh(k.db), listed);
    }
}

// What the index lists and no content file does (an add cut short, another
// writer's index, one that names no folder) is dropped by a refresh, which
// names each, as it names a KDM whose file is gone.
TEST(KdmEntries, ARefreshNamesEveryIndexRecordItDrops)
{
    const struct {
        const char *label;
        const char *kdmDir; // of the record the index alone lists
    } cases[] = {{"in its folder", "Title-tag/b.xml"}, {"in no folder", "b.xml"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId("a.xml", 'a'), k.source)) << k.kdms.last_error.toStdString();
        s_kdm_srv_struct indexOnly = kdmEntryWithId("b.xml", 'b');
        indexOnly.props.kdmDir = c.kdmDir;
        k.temp.write("DB/" + QString(c.kdmDir), "<kdm/>");
        ASSERT_TRUE(k.kdms.write_index({k.kdms.entries.at(0), indexOnly}));
        CDbContent db(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
        EXPECT_FALSE(db.rebuild(nullptr, kNoQuestion));
        EXPECT_EQ(db.last_error, "Error: " + k.db + "/" + c.kdmDir + " is no longer listed: no content file lists it");
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/a.xml"));
        EXPECT_EQ(readText(k.db + "/" + c.kdmDir), "<kdm/>");
    }
}

// An add killed at any of its steps leaves what the user saw true: a KDM
// the index listed stays listed after the next refresh, which says nothing;
// an add made again lists the KDM once.
TEST(KdmEntries, AnAddCutShortKeepsWhatTheIndexListed)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    for (int call = 1;; ++call) {
        SCOPED_TRACE(call);
        KdmDatabase k;
        const CallKill run = runKilledAtCall(
            [&k] {
                CDbContent db(kKdmDb, k.db, kSilent);
                db.add_kdm_entry(kdmEntry("a.xml"), k.source);
            },
            fileChangingCalls(), call);
        ASSERT_NE(run, CallKill::Failed);
        CDbContent seen(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(seen.read_index());
        const bool shown = !seen.index_entries.isEmpty();
        const QStringList listed = listedAfterRefresh(k.db);
        if (shown) {
            EXPECT_EQ(listed, QStringList("Title-tag/a.xml"));
        }
        CDbContent again(kKdmDb, k.db, kSilent);
        if (listed.isEmpty()) {
            EXPECT_TRUE(again.add_kdm_entry(kdmEntry("a.xml"), k.source)) << again.last_error.toStdString();
        }
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/a.xml"));
        EXPECT_EQ(readText(k.db + "/Title-tag/a.xml"), "<kdm/>");
        if (run == CallKill::Finished)
            break;
    }
}

// On a folder that gives every file one inode number (some network and FUSE
// file systems), two files are never taken for two names of one: a rename
// onto a file of the user's is refused, and a refresh finishing a recorded
// rename keeps that file and the KDM as they are.
TEST(KdmEntries, OnAFolderOfOneInodeNumberTwoFilesAreNeverOne)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "a refresh finishing a recorded rename" : "a rename");
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        const QString folder = QDir(k.db).canonicalPath() + "/Title-tag";
        k.temp.write("DB/Title-tag/b.xml", "<kdm>theirs</kdm>");
        if (recorded) {
            s_kdm_srv_struct record = k.kdms.entries.at(0);
            record.renamingTo = "b.xml";
            ASSERT_TRUE(k.kdms.rewrite_content_file(folder + "/kdm_content.dbc", {record}));
        }
        const CallKill run = runWithOneInodeNumber(
            [&] {
                onOpened(k.db, [&](CDbContent &opened) {
                    const bool done =
                        recorded ? opened.rebuild(nullptr, kNoQuestion) : opened.rename_kdm("a.xml", "b.xml");
                    k.temp.write("told.txt", (QString::number(done) + " " + opened.last_error).toUtf8());
                });
            },
            {folder.toStdString()});
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(readText(k.temp.file("told.txt")), recorded ? QString("1 ")
                                                              : "0 Error: Failed to rename " + k.db
                                                                    + "/Title-tag/a.xml. " + k.db
                                                                    + "/Title-tag/b.xml is there and no list names it");
        EXPECT_EQ(readText(folder + "/a.xml"), "<kdm/>");
        EXPECT_EQ(readText(folder + "/b.xml"), "<kdm>theirs</kdm>");
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/a.xml"));
    }
}

// On a folder that ignores letter case and gives each spelling an inode
// number of its own (an SMB share mounted with noserverino), "A.xml" is the
// KDM "a.xml" itself, though it looks like another file with the same
// bytes: a rename to that spelling respells it, cut short at any step too
// and then refreshed there, and a refresh whose lists spell it so keeps it.
TEST(KdmEntries, OnAFolderIgnoringCaseAnotherSpellingOfTheKdmIsTheKdm)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const auto refreshThere = [](const KdmDatabase &k) {
        const CallKill run = runWithCaseFolding(
            [&k] { onOpened(k.db, [&](CDbContent &opened) { opened.rebuild(nullptr, kNoQuestion); }); },
            {(k.db + "/Title-tag").toStdString()});
        EXPECT_EQ(run, CallKill::Finished);
    };
    const auto listed = [](const KdmDatabase &k) {
        CDbContent again(kKdmDb, k.db, kSilent);
        EXPECT_TRUE(again.read_index());
        QStringList out;
        for (const s_kdm_srv_struct &e : qAsConst(again.index_entries))
            out << e.props.kdmDir;
        return out;
    };
    {
        SCOPED_TRACE("the lists spell it otherwise");
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        s_kdm_srv_struct respelled = k.kdms.entries.at(0);
        respelled.kdmName = "A.xml";
        respelled.props.kdmDir = "Title-tag/A.xml";
        ASSERT_TRUE(k.kdms.rewrite_content_file(k.db + "/Title-tag/kdm_content.dbc", {respelled}));
        ASSERT_TRUE(k.kdms.write_index({respelled}));
        refreshThere(k);
        EXPECT_EQ(filesIn(k.db + "/Title-tag"), QStringList({"a.xml", "kdm_content.dbc"}));
        EXPECT_EQ(readText(k.db + "/Title-tag/a.xml"), "<kdm/>");
        EXPECT_EQ(listed(k), QStringList("Title-tag/A.xml"));
    }
    for (int call = 1;; ++call) {
        SCOPED_TRACE(call);
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
        const QString folder = k.db + "/Title-tag";
        const CallKill run =
            runKilledAtCall([&k] { onOpened(k.db, [&](CDbContent &opened) { opened.rename_kdm("a.xml", "A.xml"); }); },
                            fileChangingCalls(), call, {}, {folder.toStdString()});
        ASSERT_NE(run, CallKill::Failed);
        refreshThere(k);
        const QStringList files = filesIn(folder);
        ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
        EXPECT_EQ(readText(folder + "/" + files.at(0)), "<kdm/>");
        const QStringList named = listed(k);
        ASSERT_EQ(named.size(), 1);
        EXPECT_EQ(named.at(0).compare("Title-tag/" + files.at(0), Qt::CaseInsensitive), 0);
        if (run == CallKill::Finished) {
            EXPECT_EQ(files.at(0), "A.xml");
            EXPECT_EQ(named, QStringList("Title-tag/A.xml"));
            break;
        }
    }
}

// A database copied from a Mac names its folders and files in decomposed
// form while its index and content files hold the composed one. A refresh
// keeps the KDM, says nothing, and lists it as the disk spells it, so that
// its removal then takes its file; a rename and a removal before any refresh
// find the file too, an add before any refresh joins the KDM in its folder,
// and a rename cut short before the copy is finished by the refresh.
TEST(KdmEntries, ADatabaseCopiedFromAMacKeepsItsKdms)
{
    const QString name = QString::fromUtf8("Am\xc3\xa9lie.xml");
    const QString title = QString::fromUtf8("Lumi\xc3\xa8re");
    const auto decomposed = [](const QString &text) { return text.normalized(QString::NormalizationForm_D); };
    const QString folder = title + "-tag";
    const auto renameToB = [&name](const QString &db) {
        return [&name, db] { onOpened(db, [&](CDbContent &opened) { opened.rename_kdm(name, "b.xml"); }); };
    };
    enum class First { Refresh, Rename, Add, RenameCutShort };
    for (const First first : {First::Refresh, First::Rename, First::Add, First::RenameCutShort}) {
        SCOPED_TRACE(first == First::Refresh  ? "a refresh first"
                     : first == First::Rename ? "the rename with no refresh first"
                     : first == First::Add    ? "the add with no refresh first"
                                              : "a rename cut short before the copy");
        if (first == First::RenameCutShort && !callTracingWorks())
            continue; // no rename can be cut short here
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry(name, title), k.source)) << k.kdms.last_error.toStdString();
        if (first == First::RenameCutShort) {
            // Killed as it enters the first call after its content file
            // recorded the new name, as a rename of another database finds.
            int afterRecord = 0;
            {
                KdmDatabase other;
                ASSERT_TRUE(other.kdms.add_kdm_entry(kdmEntry(name, title), other.source));
                const QString content = other.db + "/" + folder + "/kdm_content.dbc";
                ASSERT_EQ(runStoppedAtCalls(renameToB(other.db), fileChangingCalls(),
                                            [&](long, int nth) {
                                                if (afterRecord == 0 && readText(content).contains("RENAMING_TO"))
                                                    afterRecord = nth;
                                            }),
                          CallKill::Finished);
            }
            ASSERT_GT(afterRecord, 0);
            ASSERT_EQ(runKilledAtCall(renameToB(k.db), fileChangingCalls(), afterRecord), CallKill::Killed);
            ASSERT_EQ(filesIn(k.db + "/" + folder), QStringList({name, "kdm_content.dbc"}));
        }
        ASSERT_TRUE(QFile::rename(k.db + "/" + folder + "/" + name, k.db + "/" + folder + "/" + decomposed(name)));
        ASSERT_TRUE(QDir().rename(k.db + "/" + folder, k.db + "/" + decomposed(folder)));
        const QString file = k.db + "/" + decomposed(folder) + "/" + decomposed(name);

        CDbContent db(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(db.read_index());
        db.append_index_entries();
        QString kdm = name;
        if (first == First::Refresh) {
            EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
            ASSERT_EQ(db.entries.size(), 1);
            EXPECT_EQ(db.entries.at(0).props.kdmDir, decomposed(folder + "/" + name));
            EXPECT_EQ(listedAfterRefresh(k.db), QStringList(decomposed(folder + "/" + name)));
            kdm = db.entries.at(0).kdmName;
        } else if (first == First::Rename) {
            ASSERT_TRUE(db.rename_kdm(name, "b.xml")) << db.last_error.toStdString();
            EXPECT_EQ(filesIn(k.db + "/" + decomposed(folder)), QStringList({"b.xml", "kdm_content.dbc"}));
            EXPECT_EQ(readText(k.db + "/" + decomposed(folder) + "/b.xml"), "<kdm/>");
            kdm = "b.xml";
        } else if (first == First::RenameCutShort) {
            EXPECT_TRUE(db.rebuild(nullptr, kNoQuestion)) << db.last_error.toStdString();
            EXPECT_EQ(filesIn(k.db + "/" + decomposed(folder)), QStringList({"b.xml", "kdm_content.dbc"}));
            EXPECT_EQ(listedAfterRefresh(k.db), QStringList(decomposed(folder) + "/b.xml"));
            kdm = "b.xml";
        } else {
            s_kdm_srv_struct other = kdmEntry("b.xml", title);
            other.props.kdmUuid = "1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
            ASSERT_TRUE(db.add_kdm_entry(other, k.source)) << db.last_error.toStdString();
            EXPECT_EQ(QDir(k.db).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList(decomposed(folder)));
            EXPECT_EQ(filesIn(k.db + "/" + decomposed(folder)),
                      QStringList({decomposed(name), "b.xml", "kdm_content.dbc"}));
            EXPECT_EQ(listedAfterRefresh(k.db),
                      QStringList({decomposed(folder + "/" + name), decomposed(folder) + "/b.xml"}));
            ASSERT_TRUE(db.remove_kdm("b.xml")) << db.last_error.toStdString();
            kdm = decomposed(name); // as the add's refresh lists it
        }
        EXPECT_TRUE(QFileInfo::exists(file) == (first == First::Refresh || first == First::Add));
        ASSERT_TRUE(db.remove_kdm(kdm)) << db.last_error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(k.db + "/" + decomposed(folder)));
        EXPECT_EQ(listedAfterRefresh(k.db), QStringList());
    }
}

// A KDM removal that the disk refuses (a write-protected stick, on a folder
// that ignores case and has no links) is told with the system's reason, and
// the KDM stays listed with its file.
TEST(KdmEntries, ARemovalTheDiskRefusesIsToldWithItsReason)
{
    FoldingPlace place;
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    TempDir out;
    const QString db = place.root() + "/DB";
    ASSERT_TRUE(QDir().mkpath(db));
    const QString source = out.write("src.xml", "<kdm/>");
    {
        CDbContent kdms(kKdmDb, db, kSilent);
        for (const char *name : {"a.xml", "b.xml"})
            ASSERT_TRUE(kdms.add_kdm_entry(kdmEntryWithId(name, name[0]), source)) << kdms.last_error.toStdString();
    }
    const CallKill run = place.run(
        [&] {
            onOpened(db, [&](CDbContent &opened) {
                const bool removed = opened.remove_kdm("a.xml");
                out.write("told.txt", (QString::number(removed) + " " + opened.last_error).toUtf8());
            });
        },
        db + "/Title-tag", 0, FoldingPlace::writeProtected());
    ASSERT_EQ(run, CallKill::Finished);
    EXPECT_EQ(readText(out.file("told.txt")),
              "0 Error: Failed to delete " + db + "/Title-tag/a.xml. Read-only file system");
    EXPECT_EQ(listedAfterRefresh(db), QStringList({"Title-tag/a.xml", "Title-tag/b.xml"}));
}

// A KDM's folder is named after its title, and its file keeps the KDM
// file's name: where the disk cannot hold a character of one (exFAT, or the
// stand-in), the add is refused with that character named, as every add
// and rename of the database names it (the system says only "No such file
// or directory"), and leaves nothing behind. An ordinary folder takes both.
TEST(KdmEntries, AnAddTheDiskCannotNameIsToldWithTheCharacter)
{
    FoldingPlace place;
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    TempDir out;
    const QString source = out.write("k5.xml", "<kdm/>");
    const QString cannot = ": \"%1\" cannot stand in a name on this disk";
    const struct {
        const char *what;
        QString title, name;
        QString refusing; // the folder that refuses the name on the stand-in, below the database
        QString told;     // %1 the database folder
    } cases[] = {
        {"a title with a colon", "Feature: One", "k5.xml", "",
         "Error: Failed to create folder %1/Feature: One-tag. Invalid name Feature: One-tag" + cannot.arg(":")},
        {"a file name with a less-than sign", "Title", "k<5.xml", "/Title-tag",
         "Error: Failed to copy " + source + " into %1/Title-tag. Invalid name k<5.xml" + cannot.arg("<")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString db = place.root() + "/" + QString::fromLatin1(c.what) + "/DB";
        ASSERT_TRUE(QDir().mkpath(db));
        const QString told = place.reportOf(
            [&] {
                CDbContent kdms(kKdmDb, db, kSilent);
                return kdms.add_kdm_entry(kdmEntry(c.name, c.title), source) ? QString("added") : kdms.last_error;
            },
            db + c.refusing);
        EXPECT_EQ(told, c.told.arg(db));
        EXPECT_EQ(QDir(db).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_EQ(listedAfterRefresh(db), QStringList());

        KdmDatabase plain;
        ASSERT_TRUE(plain.kdms.add_kdm_entry(kdmEntry(c.name, c.title), source)) << plain.kdms.last_error.toStdString();
        EXPECT_EQ(listedAfterRefresh(plain.db), QStringList(c.title + "-tag/" + c.name));
    }
}

// A rename whose index cannot follow (as a normal user, the index and its
// folder read-only) puts back what it did: the file has its old name and
// the content file lists it so, without a record, and says why.
TEST(KdmEntries, ARenameTheIndexCannotFollowPutsBackWhatItDid)
{
    KdmDatabase k;
    ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
    const QString folder = k.db + "/Title-tag";
    const QString content = readText(folder + "/kdm_content.dbc");
    ASSERT_TRUE(giveToUnprivileged(k.temp.path()));
    const UnprivilegedRun run = runUnprivileged([&k, &folder]() -> QString {
        const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
        if (!QFile::setPermissions(k.db + "/kdm_db_content.xml", QFile::ReadOwner)
            || !QFile::setPermissions(k.db, readOnly))
            return "the database could not be made read-only";
        CDbContent db(kKdmDb, k.db, kSilent);
        if (!db.read_index())
            return db.last_error;
        db.append_index_entries();
        const bool renamed = db.rename_kdm("a.xml", "b.xml");
        QFile::setPermissions(k.db, readOnly | QFile::WriteOwner);
        const QString told = "Error: Failed to rename " + folder + "/a.xml. Failed to open file " + k.db
                             + "/kdm_db_content.xml. Permission denied";
        if (renamed || db.last_error != told)
            return "renamed " + QString::number(renamed) + ": " + db.last_error;
        return QString();
    });
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report, QString());
    EXPECT_EQ(filesIn(folder), QStringList({"a.xml", "kdm_content.dbc"}));
    EXPECT_EQ(readText(folder + "/kdm_content.dbc"), content);
    EXPECT_EQ(listedAfterRefresh(k.db), QStringList("Title-tag/a.xml"));
}

// A KDM rename whose index, or whose last content write, cannot follow puts
// back each step it took, also where a step cannot be put back, which it
// tells after its own failure: a case-only rename on a folder that ignores
// case and has no links (exFAT, or the stand-in), and a rename onto a hard
// link of the file on an ordinary folder. A folder put where the index or
// the content file goes, while the rename waits at a call, makes the write
// fail; the test takes it away again before it looks.
TEST(KdmEntries, ARenameTheListsCannotFollowPutsBackEachStep)
{
    FoldingPlace place;
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    enum class Fails { Index, LastContent };
    enum class AlsoFails { Nothing, ContentPutBack, NameGivenBack };
    const struct {
        const char *label;
        bool ontoHardLink; // else a case-only rename, a.xml to A.xml, on the place
        Fails fails;
        AlsoFails alsoFails;
        const char *told; // what last_error tells besides the failure (%1: the KDM's folder)
    } cases[] = {
        {"a case-only rename", false, Fails::Index, AlsoFails::Nothing, ""},
        {"a case-only rename whose content file cannot be put back", false, Fails::Index, AlsoFails::ContentPutBack,
         "\nError: Failed to write file %1/kdm_content.dbc. Is a directory"},
        {"a case-only rename whose old spelling cannot be given back", false, Fails::Index, AlsoFails::NameGivenBack,
         "\nError: Failed to move %1/A.xml back to %1/a.xml. No such file or directory"},
        {"a rename onto a hard link", true, Fails::Index, AlsoFails::Nothing, ""},
        {"a rename onto a hard link whose last content write fails", true, Fails::LastContent, AlsoFails::Nothing,
         "\nError: Failed to write file %1/kdm_content.dbc. Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir plain;
        TempDir out;
        const QString db = (c.ontoHardLink ? plain.path() : place.root() + "/" + QString::fromLatin1(c.label)) + "/DB";
        ASSERT_TRUE(QDir().mkpath(db));
        const QString source = out.write("src.xml", "<kdm/>");
        {
            CDbContent kdms(kKdmDb, db, kSilent);
            ASSERT_TRUE(kdms.add_kdm_entry(kdmEntry("a.xml"), source)) << kdms.last_error.toStdString();
        }
        const QString folder = db + "/Title-tag";
        const QString index = db + "/kdm_db_content.xml";
        const QString content = folder + "/kdm_content.dbc";
        const QString newName = c.ontoHardLink ? "b.xml" : "A.xml";
        if (c.ontoHardLink)
            ASSERT_EQ(::link(QFile::encodeName(folder + "/a.xml").constData(),
                             QFile::encodeName(folder + "/b.xml").constData()),
                      0);
        const auto blocked = [](const QString &path) { return path + ".kept"; };
        const auto block = [&blocked](const QString &path) {
            return QFile::rename(path, blocked(path)) && QDir().mkdir(path);
        };
        const auto unblock = [&blocked](const QString &path) {
            if (QFileInfo(path).isDir() && QDir().rmdir(path))
                QFile::rename(blocked(path), path);
        };
        bool failed = false; // the index or the last content write is blocked
        bool alsoFailed = false;
        const auto whileStopped = [&] {
            if (!failed && c.fails == Fails::Index && readText(content).contains("RENAMING_TO")) {
                failed = block(index);
            } else if (!failed && c.fails == Fails::LastContent && readText(index).contains("Title-tag/b.xml")) {
                failed = block(content);
            } else if (failed && !alsoFailed && c.alsoFails != AlsoFails::Nothing
                       && filesIn(folder).contains("A.xml")) {
                // The rename is about to give back the old spelling.
                alsoFailed = c.alsoFails == AlsoFails::ContentPutBack
                                 ? block(content)
                                 : QFile::rename(folder + "/A.xml", folder + "/x.xml");
            }
        };
        const auto rename = [&] {
            onOpened(db, [&](CDbContent &opened) {
                const bool renamed = opened.rename_kdm("a.xml", newName);
                out.write("told.txt", (QString::number(renamed) + " " + opened.last_error).toUtf8());
            });
        };
        const CallKill run = c.ontoHardLink
                                 ? runStoppedAtCalls(rename, fileChangingCalls(), [&](long, int) { whileStopped(); })
                                 : place.runStopped(rename, folder, whileStopped);
        unblock(index);
        unblock(content);
        ASSERT_EQ(run, CallKill::Finished);
        ASSERT_TRUE(failed);
        EXPECT_EQ(alsoFailed, c.alsoFails != AlsoFails::Nothing);
        const QString told = readText(out.file("told.txt"));
        ASSERT_TRUE(told.startsWith("0 Error: Failed to rename " + folder + "/a.xml. ")) << told.toStdString();
        const QString besides = QString::fromUtf8(c.told).arg(folder);
        if (besides.isEmpty())
            EXPECT_FALSE(told.contains('\n')) << told.toStdString();
        else
            EXPECT_TRUE(told.endsWith(besides)) << told.toStdString();
        if (c.alsoFails != AlsoFails::Nothing)
            continue;

        // Each step put back: the file under its old name (a hard link of
        // the new one still), and both lists naming it so.
        const QStringList files = c.ontoHardLink ? QStringList({"a.xml", "b.xml", "kdm_content.dbc"})
                                                 : QStringList({"a.xml", "kdm_content.dbc"});
        EXPECT_EQ(filesIn(folder), files);
        CDbContent after(kKdmDb, db, kSilent);
        ASSERT_TRUE(after.read_index()) << after.last_error.toStdString();
        ASSERT_EQ(after.index_entries.size(), 1);
        EXPECT_EQ(after.index_entries.at(0).props.kdmDir, "Title-tag/a.xml");
        if (c.fails == Fails::Index) {
            QList<s_kdm_srv_struct> scanned;
            ASSERT_TRUE(after.scan_content_files(scanned)) << after.last_error.toStdString();
            ASSERT_EQ(scanned.size(), 1);
            EXPECT_EQ(scanned.at(0).props.kdmDir, "Title-tag/a.xml");
            EXPECT_EQ(scanned.at(0).renamingTo, QString());
        }
    }
}

// A rename whose new path is the KDM's own file (its own name, the name of a
// file whose index record names it otherwise, or a spelling under which the
// file system finds it, as one ignoring case finds "A.xml" for "a.xml")
// changes nothing on disk but the name asked for: at no step is the file
// missing under its new name, and the lists follow.
TEST(KdmEntries, ARenameOntoItsOwnFileKeepsTheKdm)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const struct {
        const char *label;
        const char *listedAs;  // the index's name of the file a.xml
        const char *contentAs; // the content file's
        const char *newName;
        bool otherSpelling; // the new name reaches the file too
    } cases[] = {
        {"its own name", "a.xml", "a.xml", "a.xml", false},
        {"an index name that differs from its file's", "x.xml", "x.xml", "a.xml", false},
        {"only the index names it otherwise", "x.xml", "a.xml", "a.xml", false},
        {"a spelling the file system finds it under", "a.xml", "a.xml", "A.xml", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        KdmDatabase k;
        s_kdm_srv_struct entry = kdmEntry(c.listedAs);
        entry.props.kdmDir = "Title-tag/a.xml";
        ASSERT_TRUE(k.kdms.add_kdm_entry(entry, k.source)) << k.kdms.last_error.toStdString();
        const QString folder = k.db + "/Title-tag";
        entry.kdmName = c.contentAs;
        ASSERT_TRUE(k.kdms.rewrite_content_file(folder + "/kdm_content.dbc", {entry}));
        const QString target = folder + "/" + c.newName;
        if (c.otherSpelling) {
            ASSERT_EQ(::link(QFile::encodeName(folder + "/a.xml").constData(), QFile::encodeName(target).constData()),
                      0);
        }
        QStringList missing;
        const CallKill run = runStoppedAtCalls(
            [&] { onOpened(k.db, [&](CDbContent &opened) { opened.rename_kdm(c.listedAs, c.newName); }); },
            fileChangingCalls(),
            [&](long, int nth) {
                if (readText(target) != "<kdm/>")
                    missing << QString::number(nth);
            });
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(missing, QStringList()) << "calls entered while the file was missing";
        CDbContent again(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
        ASSERT_EQ(again.entries.size(), 1);
        EXPECT_EQ(again.entries.at(0).kdmName, c.newName);
        EXPECT_EQ(again.entries.at(0).props.kdmDir, QString("Title-tag/") + c.newName);
        EXPECT_EQ(readText(target), "<kdm/>");
        EXPECT_EQ(filesIn(folder), QStringList({c.newName, "kdm_content.dbc"}));
    }
}

// One KDM (by its message id) is listed once in the whole database: an
// import of it under another title tag, or again after it was renamed, is
// refused naming where it is listed, also by an object that has not read the
// lists, and nothing is written.
TEST(KdmEntries, AKdmIsListedOnceInTheWholeDatabase)
{
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a fresh database object" : "the same database object");
        KdmDatabase k;
        ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntryWithId("k.xml", 'a'), k.source)) << k.kdms.last_error.toStdString();
        CDbContent other(kKdmDb, k.db, kSilent);
        CDbContent &db = fresh ? other : k.kdms;
        EXPECT_FALSE(db.add_kdm_entry(kdmEntryWithId("k.xml", 'a', "other"), k.source));
        EXPECT_EQ(db.last_error, "kdm k.xml seems to already exist as " + k.db + "/Title-tag/k.xml");
        ASSERT_TRUE(k.kdms.rename_kdm("k.xml", "r.xml")) << k.kdms.last_error.toStdString();
        for (const char *tag : {"tag", "other"}) {
            EXPECT_FALSE(db.add_kdm_entry(kdmEntryWithId("k.xml", 'a', tag), k.source)) << tag;
            EXPECT_EQ(db.last_error, "kdm k.xml seems to already exist as " + k.db + "/Title-tag/r.xml") << tag;
        }
        EXPECT_FALSE(QFileInfo::exists(k.db + "/Title-other"));
        EXPECT_EQ(filesIn(k.db + "/Title-tag"), QStringList({"kdm_content.dbc", "r.xml"}));
        CDbContent again(kKdmDb, k.db, kSilent);
        ASSERT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
        ASSERT_EQ(again.entries.size(), 1);
        EXPECT_EQ(again.entries.at(0).props.kdmDir, "Title-tag/r.xml");
    }
}

// A KDM's folder is named after its content title and must stay visible to
// the folder scan; its name must be one the index spells.
TEST(KdmEntries, FolderNamesFromTitlesStayVisible)
{
    const struct {
        const char *title;
        const char *folder;
    } titles[] = {{"Title", "Title-tag"}, {".x", "_x-tag"}, {"..", "_.-tag"}, {"A/B", "A_B-tag"}};
    for (const auto &t : titles) {
        s_kdm_file_facts f = facts();
        f.contentTitle = t.title;
        s_kdm_srv_struct out;
        QString error;
        ASSERT_TRUE(CDbContent::import_kdm_facts(f, "k.xml", out, "/c/cpl.xml", "tag", error));
        EXPECT_EQ(out.props.kdmDir, QString(t.folder) + "/k.xml") << t.title;
        EXPECT_EQ(out.props.cplDir, QString(t.folder) + "/cpl.xml") << t.title;
        EXPECT_EQ(out.cplContentTitle, t.title);
    }

    KdmDatabase k;
    s_kdm_srv_struct e;
    e.init();
    s_kdm_file_facts f = facts();
    f.contentTitle = ".hidden";
    QString error;
    ASSERT_TRUE(CDbContent::import_kdm_facts(f, "k.xml", e, "", "tag", error));
    ASSERT_TRUE(k.kdms.add_kdm_entry(e, k.source)) << k.kdms.last_error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(k.db + "/_hidden-tag/k.xml"));
    ASSERT_TRUE(k.kdms.rebuild(nullptr, kNoQuestion)) << k.kdms.last_error.toStdString();
    ASSERT_EQ(k.kdms.entries.size(), 1);
    EXPECT_EQ(k.kdms.entries.at(0).kdmName, "k.xml");

    // A hidden KDM file name is refused before anything is written.
    ASSERT_TRUE(CDbContent::import_kdm_facts(f, "/in/.k2.xml", e, "", "tag", error));
    EXPECT_FALSE(k.kdms.add_kdm_entry(e, k.source));
    EXPECT_EQ(k.kdms.last_error, "Error: Invalid name .k2.xml");
    EXPECT_FALSE(QFileInfo::exists(k.db + "/_hidden-tag/.k2.xml"));
    EXPECT_EQ(k.kdms.entries.size(), 1);
}

} // namespace
