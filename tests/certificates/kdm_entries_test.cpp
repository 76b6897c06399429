// KDM entries: the fields taken from a KDM file, and adding and removing
// entries of the KDM kind.
#include "certificates/dbcontent.h"
#include "certificates/kdm_file_facts.h"
#include "call_kill.h"
#include "db_test_helpers.h"

#include "qt_print.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
s_kdm_srv_struct kdmEntry(const char *name, const QString &title = "Title")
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
    EXPECT_EQ(out.props.startValidity, QDateTime(QDate(2012, 3, 5), QTime(14, 7)));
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
        const struct {
            s_kdm_srv_struct entry;
            QString file;
            QString told;
        } refused[] = {{entryOf("k.xml", 'b'), second, "kdm k.xml seems to already exist as " + listed},
                       {entryOf("k2.xml", 'a'), k.source, "kdm k2.xml seems to already exist as " + listed},
                       {entryOf("u.xml", 'u'), second,
                        "kdm u.xml seems to already exist: " + unlisted + " is there and no list names it"}};
        for (const auto &r : refused) {
            EXPECT_FALSE(db.add_kdm_entry(r.entry, r.file));
            EXPECT_EQ(db.last_error, r.told);
            EXPECT_EQ(files(), before);
        }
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
    EXPECT_EQ(k.kdms.rename_refusal("a.xml", QString(), "b.xml"), QString());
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

// A rename killed at any of its steps, with hard links or on a file
// system without them (link refused as vfat refuses it, or not implemented
// as on some FUSE systems), leaves the KDM file where the content files,
// which the next Refresh trusts, say it is. That Refresh leaves no other
// name of it behind, so a different KDM may take that name, and a second
// rename goes through.
TEST(KdmEntries, ARenameCutShortLeavesTheKdmWhereItsListsSay)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    const auto listedFiles = [](const QString &db) {
        CDbContent again(kKdmDb, db, kSilent);
        EXPECT_TRUE(again.rebuild(nullptr, kNoQuestion)) << again.last_error.toStdString();
        QStringList out;
        for (const s_kdm_srv_struct &e : qAsConst(again.entries))
            out << e.props.kdmDir;
        out.sort();
        return out;
    };
    const struct {
        const char *label;
        int error; // of every link, 0: links work
    } systems[] = {{"hard links", 0}, {"link refused (EPERM)", EPERM}, {"link not implemented (ENOSYS)", ENOSYS}};
    for (const auto &system : systems) {
        SCOPED_TRACE(system.label);
        if (system.error != 0 && !callFailingWorks())
            GTEST_SKIP() << "calls of a traced child cannot be failed here";
        const FailingCalls failing = system.error != 0 ? FailingCalls{linkCalls(), system.error} : FailingCalls{};
        int call = 1;
        for (;; ++call) {
            SCOPED_TRACE(call);
            KdmDatabase k;
            ASSERT_TRUE(k.kdms.add_kdm_entry(kdmEntry("a.xml"), k.source)) << k.kdms.last_error.toStdString();
            const CallKill run = runKilledAtCall(
                [&k] {
                    CDbContent db(kKdmDb, k.db, kSilent);
                    if (db.read_index()) {
                        db.append_index_entries();
                        db.rename_kdm("a.xml", "b.xml");
                    }
                },
                fileChangingCalls(), call, failing);
            ASSERT_NE(run, CallKill::Failed);
            const QStringList listed = listedFiles(k.db);
            ASSERT_EQ(listed.size(), 1);
            const QString name = listed.at(0).section('/', -1);
            EXPECT_EQ(readText(k.db + "/" + listed.at(0)), "<kdm/>") << listed.at(0).toStdString();
            EXPECT_EQ(filesIn(k.db + "/Title-tag"), QStringList({name, "kdm_content.dbc"}));
            if (run == CallKill::Finished) {
                EXPECT_EQ(listed.at(0), "Title-tag/b.xml");
                break;
            }
            if (name == "a.xml") {
                CDbContent db(kKdmDb, k.db, kSilent);
                ASSERT_TRUE(db.read_index());
                db.append_index_entries();
                EXPECT_TRUE(db.rename_kdm("a.xml", "b.xml")) << db.last_error.toStdString();
                EXPECT_EQ(listedFiles(k.db), QStringList("Title-tag/b.xml"));
            }
            // The name given up is free for another KDM.
            CDbContent db(kKdmDb, k.db, kSilent);
            const QString other = k.temp.write("other.xml", "<kdm>other</kdm>");
            EXPECT_TRUE(db.add_kdm_entry(kdmEntryWithId("a.xml", 'o'), other)) << db.last_error.toStdString();
            EXPECT_EQ(listedFiles(k.db), QStringList({"Title-tag/a.xml", "Title-tag/b.xml"}));
        }
        EXPECT_GT(call, 1);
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
            [&] {
                CDbContent db(kKdmDb, k.db, kSilent);
                if (db.read_index()) {
                    db.append_index_entries();
                    db.rename_kdm(c.listedAs, c.newName);
                }
            },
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
