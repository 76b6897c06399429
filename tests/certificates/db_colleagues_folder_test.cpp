// The certificate database in a folder shared with colleagues the Unix way:
// a team's folder of mode 2775 or, sticky, 3775 (made with umask 002, the
// users in its group), and a scratch folder of mode 1777 holding files
// anyone may write. One colleague made the database, the other changes it
// (nobody on root's, root on nobody's): what the system lets a colleague do
// to another's files is done and leaves nothing behind, hidden or not; what
// it refuses (a sticky folder keeps another's entry folder from being
// renamed or removed) is refused with the system's reason, before anything
// changes.
#include "cert_maker.h"
#include "certificates/dbcontent.h"
#include "db_test_helpers.h"
#include "salle_and_projector_db.h"

#include "colleagues_folder.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const char *const kServerCert = "cert_smpte_SM.pem";
const char *const kInteropCert = "cert_interop_SM.pem";
const QStringList kMade = kSalleAndProjector;

// The shared folder that is the database folder, root's, and the umask its
// users work with.
struct SharedFolder {
    const char *what;
    mode_t mode;
    gid_t group;
    mode_t umask;
};

const SharedFolder kTeamsFolder = {"a team's folder", 02775, kNobodysGroup, 002};
const SharedFolder kTeamsStickyFolder = {"a team's sticky folder", 03775, kNobodysGroup, 002};
const SharedFolder kScratchFolder = {"a scratch folder", 01777, 0, 0};

// Who made the database; the other colleague changes it.
enum class Maker { Root, Nobody };

class ColleaguesFolderDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "two users' files can be made by root only";
        ASSERT_TRUE(QDir().mkpath(m_in));
        ASSERT_TRUE(QFile::copy(certmaker::make("salle2.pem", {"SM.Salle2"}), m_in + "/salle2.pem"));
        ASSERT_TRUE(QFile::copy(certmaker::make("salle1_interop.pem", {"SM.Salle1", "sha1"}), m_in + "/interop.pem"));
        ASSERT_TRUE(QFile::copy(certmaker::make("salle.pem", {"SM.Salle1"}), m_in + "/salle.pem"));
        ASSERT_TRUE(QFile::copy(certmaker::make("proj.pem", {"PR.Proj"}), m_in + "/proj.pem"));
        ASSERT_TRUE(giveToUnprivileged(m_temp.path()));
    }

    // Runs `work` as `who` under `umask`: nobody in a child (in the
    // folder's group), root here. What it reports; "<not run> ..." when no
    // child could drop root.
    static QString as(Maker who, mode_t umask, const std::function<QString()> &work)
    {
        const auto withUmask = [&] {
            const mode_t old = ::umask(umask);
            const QString report = work();
            ::umask(old);
            return report;
        };
        if (who == Maker::Root)
            return withUmask();
        const UnprivilegedRun run = runUnprivileged(withUmask);
        return run.ran ? run.report : "<not run> " + run.report;
    }

    // The database of a server Salle1 (with its Interop certificate too
    // when `second`) and a projector Proj_1234, made by `maker` in the
    // shared folder `folder`.
    void makeDatabase(const SharedFolder &folder, Maker maker, bool second)
    {
        ASSERT_TRUE(QDir(m_db).removeRecursively());
        ASSERT_TRUE(QDir().mkdir(m_db));
        const QByteArray db = QFile::encodeName(m_db);
        ASSERT_EQ(::chown(db.constData(), 0, folder.group), 0);
        ASSERT_EQ(::chmod(db.constData(), folder.mode), 0);
        const QString made = as(maker, folder.umask, [&] {
            CDbContent db(kCertificateDb, m_db, kSilent);
            QStringList files = {m_in + "/salle.pem"};
            if (second)
                files << m_in + "/interop.pem";
            const bool added =
                db.add_certificate_files(files, kServer) && db.add_certificate_file(m_in + "/proj.pem", kProjector);
            return added ? QString() : db.last_error;
        });
        ASSERT_EQ(made.toStdString(), "");
    }

    QStringList listed() const
    {
        CDbContent index(kCertificateDb, m_db, kSilent);
        return index.read_index() ? names(index.index_entries) : QStringList("<unreadable>");
    }

    // Every entry below the database folder, hidden ones too, as `shown`
    // tells it (empty: left out), in name order.
    QStringList below(const std::function<QString(const QFileInfo &)> &shown) const
    {
        QStringList out;
        QDirIterator it(m_db, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString line = shown(it.fileInfo());
            if (!line.isEmpty())
                out << line;
        }
        out.sort();
        return out;
    }

    // Every path below the database folder, with its owner, when it was
    // last changed (a file written again with the same text is a change)
    // and a file's text.
    QStringList snapshot() const
    {
        return below([this](const QFileInfo &info) {
            struct stat st = {};
            ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
            return info.filePath().mid(m_db.size()) + " " + QString::number(st.st_uid) + " "
                   + QString::number(st.st_mtim.tv_sec) + "." + QString::number(st.st_mtim.tv_nsec) + " "
                   + (info.isFile() ? readText(info.filePath()) : QString());
        });
    }

    // The hidden names below the database folder (what a change left).
    QStringList hidden() const
    {
        return below([this](const QFileInfo &info) {
            return info.fileName().startsWith('.') ? info.filePath().mid(m_db.size()) : QString();
        });
    }

    // `change` done by the colleague who did not make the database: "1 " or
    // "0 ", then its message.
    QString change(Maker maker, const SharedFolder &folder, const std::function<bool(CDbContent &)> &change) const
    {
        return as(maker == Maker::Root ? Maker::Nobody : Maker::Root, folder.umask,
                  [&] { return changeTold(m_db, change); });
    }

    TempDir m_temp;
    QString m_db = m_temp.path() + "/DB";
    QString m_in = m_temp.path() + "/in";
};

// Each change a colleague makes to a database another made, in a team's
// folder, sticky or not, and in a scratch folder: done, with the index as
// the change leaves it and nothing hidden left behind. An older copy that
// the colleague may not write (0644, as copies were once made) goes with its
// entry where the folder lets it go. (What a sticky folder keeps from the
// colleague is below.)
TEST_F(ColleaguesFolderDb, AColleagueChangesTheDatabaseAsTheSystemLetsIt)
{
    const struct {
        const char *what;
        bool second; // Salle1 holds its Interop certificate too
        std::function<bool(CDbContent &)> change;
        QStringList after;
        bool takesTheEntryFolder = false; // renames or removes the maker's entry folder
        bool olderCopy = false;           // the maker's certificate file is 0644
    } cases[] = {
        {"add a new entry", false,
         [this](CDbContent &db) { return db.add_certificate_file(m_in + "/salle2.pem", kServer); },
         QStringList("Salle2:cert_smpte_SM.pem,") + kMade},
        {"add to the other's entry",
         false,
         [this](CDbContent &db) { return db.add_certificate_file(m_in + "/interop.pem", kServer); },
         {"Salle1:cert_smpte_SM.pem,cert_interop_SM.pem,", "Proj_1234:projo_PR.pem,"}},
        {"rename a certificate",
         false,
         [](CDbContent &db) { return db.rename_certificate("Salle1", kServerCert, "Renamed.pem"); },
         {"Salle1:Renamed.pem,", "Proj_1234:projo_PR.pem,"}},
        {"remove a certificate", true, [](CDbContent &db) { return db.remove_certificate("Salle1", kInteropCert); },
         kMade},
        {"refresh", false, [](CDbContent &db) { return db.rebuild(nullptr, kNoQuestion); }, kMade},
        {"rename the other's entry",
         false,
         [](CDbContent &db) { return db.rename_server("Salle1", "Salle9"); },
         {"Salle9:cert_smpte_SM.pem,", "Proj_1234:projo_PR.pem,"},
         true},
        {"remove the other's entry",
         false,
         [](CDbContent &db) { return db.remove_server("Salle1"); },
         {"Proj_1234:projo_PR.pem,"},
         true},
        {"remove the other's entry holding an older copy",
         false,
         [](CDbContent &db) { return db.remove_server("Salle1"); },
         {"Proj_1234:projo_PR.pem,"},
         true,
         true},
    };
    for (const SharedFolder &folder : {kTeamsFolder, kTeamsStickyFolder, kScratchFolder}) {
        SCOPED_TRACE(folder.what);
        for (const Maker maker : {Maker::Root, Maker::Nobody}) {
            SCOPED_TRACE(maker == Maker::Root ? "nobody changes root's database" : "root changes nobody's database");
            for (const auto &c : cases) {
                if (c.takesTheEntryFolder && (folder.mode & S_ISVTX) != 0 && maker == Maker::Root)
                    continue;
                SCOPED_TRACE(c.what);
                ASSERT_NO_FATAL_FAILURE(makeDatabase(folder, maker, c.second));
                if (c.olderCopy)
                    ASSERT_EQ(::chmod(QFile::encodeName(m_db + "/Salle1/" + kServerCert).constData(), 0644), 0);
                EXPECT_EQ(change(maker, folder, c.change).toStdString(), "1 ");
                EXPECT_EQ(listed(), c.after);
                EXPECT_EQ(hidden(), QStringList());
            }
        }
    }
}

// A change the system does not let nobody make to root's database is
// refused with the system's reason and leaves nothing, not a new entry's
// folder, not its copy, nothing hidden: in a sticky folder (a team's, a
// scratch folder) root's entry folder cannot be renamed or removed, as `mv`
// and `rm -r` cannot; in a scratch folder whose files of root's the others
// may only read (made with umask 022), nothing can be changed.
TEST_F(ColleaguesFolderDb, AChangeThatCannotBeMadeLeavesNothing)
{
    struct Case {
        const char *what;
        std::function<bool(CDbContent &)> change;
        QString told;
    };
    const QString salle = m_db + "/Salle1";
    const Case keptEntry[] = {
        {"rename the other's entry", [](CDbContent &db) { return db.rename_server("Salle1", "Salle9"); },
         "0 Error: Failed to rename " + salle + ". Operation not permitted"},
        {"remove the other's entry", [](CDbContent &db) { return db.remove_server("Salle1"); },
         "0 Error: Failed to remove " + salle + ". Operation not permitted"},
        {"remove the other's only certificate",
         [](CDbContent &db) { return db.remove_certificate("Salle1", kServerCert); },
         "0 Error: Failed to remove " + salle + "/" + kServerCert + ". Operation not permitted"},
    };
    const SharedFolder readOnlyFiles = {"a scratch folder of read-only files", 01777, 0, 022};
    const Case readOnly[] = {
        {"add a new entry", [this](CDbContent &db) { return db.add_certificate_file(m_in + "/salle2.pem", kServer); },
         "0 Error: Failed to add server. Error: Failed to open file " + m_db
             + "/serCrt_db_content.xml. Permission denied"},
        {"rename a certificate",
         [](CDbContent &db) { return db.rename_certificate("Salle1", kInteropCert, "Renamed.pem"); },
         "0 Error: Failed to rename " + salle + "/" + kInteropCert + ". Permission denied"},
        {"remove a certificate", [](CDbContent &db) { return db.remove_certificate("Salle1", kInteropCert); },
         "0 Error: Failed to remove " + salle + "/" + kInteropCert + ". Permission denied"},
        {"remove an entry", [](CDbContent &db) { return db.remove_server("Salle1"); },
         "0 Error: Failed to remove " + salle + "/" + kInteropCert + ". Permission denied"},
    };
    const struct {
        SharedFolder folder;
        bool second;
        std::vector<Case> cases;
    } shapes[] = {
        {kTeamsStickyFolder, false, {std::begin(keptEntry), std::end(keptEntry)}},
        {kScratchFolder, false, {std::begin(keptEntry), std::end(keptEntry)}},
        {readOnlyFiles, true, {std::begin(readOnly), std::end(readOnly)}},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.folder.what);
        ASSERT_NO_FATAL_FAILURE(makeDatabase(shape.folder, Maker::Root, shape.second));
        const QStringList before = snapshot();
        for (const Case &c : shape.cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(change(Maker::Root, shape.folder, c.change).toStdString(), c.told.toStdString());
            EXPECT_EQ(snapshot(), before);
        }
    }
}

} // namespace
