// Replacing writers stopped half-way: a private key saved over an old one
// and killed at each step leaves the old or the new key whole, and no copy
// of it under another name once the next save has run. As a normal user, a
// file its owner made read-only is refused and kept, a link is replaced, and
// a replaced file's permission bits stay.
#include <zovadu/dbcert.h>
#include <zovadu/dbkey.h>
#include <zovadu/dbreq.h>

#include "call_kill.h"
#include "cert_builder.h"
#include "colleagues_folder.h"
#include <zovadu/cxx/file_in_place.h>
#include <zovadu/cxx/replacing_write.h>
#include "folding_place.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace certtest;
using zovadu::setTemporaryFiles;
using zovadu::TemporaryFiles;

namespace {

std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

int writeBytes(const std::string &path, const std::string &bytes)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return -1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok ? 0 : -1;
}

std::string saved(dbkey *key, const std::string &path)
{
    return dbkey_save_path(key, path.c_str(), nullptr) == 0 ? readFile(path) : std::string();
}

class KilledKeySave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = workDir() + "/killed_save";
        shell("rm -rf '" + m_folder + "'");
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
        m_target = m_folder + "/signer.key";
        m_old = dbkey_from_pkey(nullptr, key(0));
        m_new = dbkey_from_pkey(nullptr, key(1));
        m_oldText = saved(m_old, m_folder + "/old.pem");
        m_newText = saved(m_new, m_folder + "/new.pem");
        ASSERT_FALSE(m_oldText.empty());
        ASSERT_FALSE(m_newText.empty());
        ::unlink((m_folder + "/old.pem").c_str());
        ::unlink((m_folder + "/new.pem").c_str());
    }
    void TearDown() override
    {
        dbkey_free(m_old);
        dbkey_free(m_new);
    }
    // The folder as the user left it: the old key alone.
    void restore()
    {
        shell("rm -rf '" + m_folder + "'/* '" + m_folder + "'/.[!.]*");
        writeFile("killed_save/signer.key", m_oldText);
        ::chmod(m_target.c_str(), 0600);
    }
    void saveNew() { (void)dbkey_save_path(m_new, m_target.c_str(), nullptr); }

    std::string m_folder, m_target, m_oldText, m_newText;
    dbkey *m_old = nullptr;
    dbkey *m_new = nullptr;
};

bool hasUnnamedFiles(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Through unnamed files only a kill between linking the new file under a
// temporary name and renaming it leaves a copy; through named ones (a file
// system without unnamed files) any kill after creating it may. Either way
// the next save removes it.
TEST_F(KilledKeySave, EveryStepLeavesOneWholeKeyAndTheNextSaveClearsLeftovers)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    for (const TemporaryFiles kind : {TemporaryFiles::UnnamedWherePossible, TemporaryFiles::NamedOnly}) {
        const bool unnamed = kind == TemporaryFiles::UnnamedWherePossible && hasUnnamedFiles(m_folder);
        SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
        setTemporaryFiles(kind);
        restore();
        const std::vector<long> calls = callsMade([this] { saveNew(); }, fileChangingCalls());
        ASSERT_GE(calls.size(), 3u);
        // The new name is made durable: the folder is synced after the last
        // link or rename.
        EXPECT_TRUE(folderSyncedAfterPlacing(calls));

        int leftBehind = 0;
        for (int nth = 1; nth <= static_cast<int>(calls.size()); ++nth) {
            SCOPED_TRACE("killed at call " + std::to_string(nth));
            restore();
            ASSERT_EQ(runKilledAtCall([this] { saveNew(); }, fileChangingCalls(), nth), CallKill::Killed);
            const std::string now = readFile(m_target);
            EXPECT_TRUE(now == m_oldText || now == m_newText);
            EXPECT_EQ(modeOf(m_target), 0600u);
            for (const std::string &name : namesIn(m_folder)) {
                if (name == "signer.key")
                    continue;
                ++leftBehind;
                EXPECT_EQ(modeOf(m_folder + "/" + name), 0600u) << name;
            }
            saveNew();
            EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"signer.key"});
            EXPECT_EQ(readFile(m_target), m_newText);
        }
        if (unnamed) {
            EXPECT_LE(leftBehind, 1);
        }
    }
    setTemporaryFiles(TemporaryFiles::UnnamedWherePossible);
}

// True when `text` is `whole` followed by nothing but line feeds.
bool holdsWithFeeds(const std::string &text, const std::string &whole)
{
    return text.compare(0, whole.size(), whole) == 0 && text.find_first_not_of('\n', whole.size()) == std::string::npos;
}

// A key saved over the user's own key in a folder that takes no new file
// (read-only for its owner, a normal user) is rewritten in place. Killed at
// each step, it leaves the old key or the new one whole (followed at most
// by line feeds, which a key reader passes over), still 0600, and nothing
// else in the folder; the next save writes the new key alone.
TEST_F(KilledKeySave, InAFolderThatTakesNoNewFileEveryStepLeavesOneWholeKey)
{
    if (!callTracingWorks())
        GTEST_SKIP() << "this process may not trace a child";
    // The new key's text is the shorter one, so that line feeds pad it.
    dbkey *shorter = m_newText.size() <= m_oldText.size() ? m_new : m_old;
    const std::string shortText = shorter == m_new ? m_newText : m_oldText;
    const std::string longText = shorter == m_new ? m_oldText : m_newText;
    TempDir dir;
    const std::string folder = dir.file("keys").toStdString();
    const std::string target = folder + "/signer.key";
    const auto prepare = [&] {
        ::mkdir(folder.c_str(), 0700);
        ::chmod(folder.c_str(), 0700);
        ::unlink(target.c_str());
        ASSERT_EQ(writeBytes(target, longText), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        ASSERT_TRUE(giveToUnprivileged(dir.path()));
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    };
    const auto save = [&] {
        if (!dropRoot().isEmpty())
            ::_exit(127);
        (void)dbkey_save_path(shorter, target.c_str(), nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(prepare());
    const std::vector<long> calls = callsMade(save, fileChangingCalls());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(readFile(target), shortText);
    EXPECT_EQ(modeOf(target), 0600u);
    for (int nth = 1; nth <= static_cast<int>(calls.size()); ++nth) {
        SCOPED_TRACE("killed at call " + std::to_string(nth));
        ASSERT_NO_FATAL_FAILURE(prepare());
        ASSERT_EQ(runKilledAtCall(save, fileChangingCalls(), nth), CallKill::Killed);
        const std::string now = readFile(target);
        EXPECT_TRUE(now == longText || holdsWithFeeds(now, shortText)) << now;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"signer.key"});
    }
    ::chmod(folder.c_str(), 0700);
}

// The clean-up takes only this writer's own temporary files of this target.
TEST_F(KilledKeySave, TheNextSaveRemovesOnlyItsOwnTemporaryFiles)
{
    restore();
    const char *kept[] = {"signer.key.zovadu-tmp-ABCDEFG", "signer.key.zovadu-tmp-ABCDEFGHI",
                          "other.key.zovadu-tmp-ABCDEFGH", "signer.key.backup01", "signer.key.zovadu-tmp-ABCD_FGH"};
    for (const char *name : kept)
        writeFile(std::string("killed_save/") + name, "mine");
    const std::string folderLike = m_folder + "/signer.key.zovadu-tmp-DIRECTRY";
    ASSERT_EQ(::mkdir(folderLike.c_str(), 0700), 0);
    const std::string linkLike = m_folder + "/signer.key.zovadu-tmp-SYMLINKS";
    ASSERT_EQ(::symlink("signer.key", linkLike.c_str()), 0);
    writeFile("killed_save/signer.key.zovadu-tmp-Ab3dEf9h", m_oldText);

    saveNew();
    std::vector<std::string> expected = {"signer.key", "signer.key.zovadu-tmp-DIRECTRY",
                                         "signer.key.zovadu-tmp-SYMLINKS"};
    expected.insert(expected.end(), std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(m_folder), expected);
    EXPECT_EQ(readFile(m_target), m_newText);
}

// The path writers of keys, certificates and requests, each with what it
// saves.
class PathWriters : public ::testing::Test
{
protected:
    struct Writer {
        const char *name;
        std::function<int(const char *)> save;
        bool privateFile;
    };

    void SetUp() override
    {
        m_key = dbkey_from_pkey(nullptr, certtest::key(0));
        CertTemplate tmpl;
        tmpl.subject = smpteSubject("SM.cert");
        m_cert = dbcert_add_x509(nullptr, build(tmpl, certtest::key(0), nullptr, certtest::key(0)).release());
        m_request = dbreq_new();
        dbreq_set_cn(m_request, "SM.request");
        ASSERT_NE(m_key, nullptr);
        ASSERT_NE(m_cert, nullptr);
        ASSERT_EQ(dbreq_create(m_request, m_key), 0);
        dbkey *key = m_key;
        dbcert *cert = m_cert;
        dbreq *request = m_request;
        m_writers = {
            {"key", [key](const char *path) { return dbkey_save_path(key, path, nullptr); }, true},
            {"certificate PEM", [cert](const char *path) { return dbcert_save_pem_path(cert, path); }, false},
            {"certificate DER", [cert](const char *path) { return dbcert_save_der_path(cert, path); }, false},
            {"request", [request](const char *path) { return dbreq_save_path(request, path); }, false},
        };
    }
    void TearDown() override
    {
        dbkey_free(m_key);
        dbcert_free(m_cert);
        dbreq_free(m_request);
    }

    dbkey *m_key = nullptr;
    dbcert *m_cert = nullptr;
    dbreq *m_request = nullptr;
    std::vector<Writer> m_writers;
};

// Each path writer of keys, certificates and requests, as a normal user: a
// file at 0400 is refused with the reason an open for writing gives and keeps
// its bytes and mode; a link at the path is replaced by the new file and its
// target keeps its bytes.
TEST_F(PathWriters, ReadOnlyFilesAreRefusedAndLinksReplaced)
{
    const std::vector<Writer> &writers = m_writers;
    const std::string old = "the owner's old bytes\n";
    TempDir dir;
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    const std::string folder = dir.path().toStdString();
    const UnprivilegedRun run = runUnprivileged([&]() {
        QString report;
        auto fault = [&report](const Writer &w, const std::string &what) {
            report += QString::fromStdString(std::string(w.name) + ": " + what + "\n");
        };
        for (const Writer &w : writers) {
            const std::string path = folder + "/protected.pem";
            ::unlink(path.c_str());
            if (writeBytes(path, old) != 0 || ::chmod(path.c_str(), 0400) != 0)
                return QStringLiteral("cannot prepare %1").arg(QString::fromStdString(path));
            errno = 0;
            if (w.save(path.c_str()) != -1)
                fault(w, "a read-only file was replaced");
            else if (errno != EACCES)
                fault(w, std::string("refused with ") + std::strerror(errno));
            if (readFile(path) != old || modeOf(path) != 0400)
                fault(w, "the read-only file changed");

            const std::string target = folder + "/target.pem";
            const std::string link = folder + "/link.pem";
            ::unlink(target.c_str());
            ::unlink(link.c_str());
            if (writeBytes(target, old) != 0 || ::chmod(target.c_str(), 0400) != 0
                || ::symlink("target.pem", link.c_str()) != 0)
                return QStringLiteral("cannot prepare the link");
            struct stat st;
            if (w.save(link.c_str()) != 0)
                fault(w, std::string("a link was refused: ") + std::strerror(errno));
            else if (::lstat(link.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || readFile(link).empty())
                fault(w, "the link was not replaced by the new file");
            if (readFile(target) != old)
                fault(w, "the link's target changed");
        }
        return report;
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// As a normal user under the umask 022, through unnamed and named temporary
// files: a certificate or request saved over a file keeps that file's
// permission bits, narrower or wider than a new file gets; a key is always
// 0600; a new file gets 0644, a new key 0600.
TEST_F(PathWriters, ReplacedFilesKeepTheirPermissionBits)
{
    const std::vector<Writer> &writers = m_writers;
    constexpr mode_t kNone = 0; // no file at the path before the save
    const mode_t before[] = {kNone, 0640, 0600, 0664, 0604};
    const std::string old = "the owner's old bytes\n";
    TempDir dir;
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    const std::string folder = dir.path().toStdString();
    const UnprivilegedRun run = runUnprivileged([&]() {
        ::umask(022);
        QString report;
        for (const TemporaryFiles kind : {TemporaryFiles::UnnamedWherePossible, TemporaryFiles::NamedOnly}) {
            setTemporaryFiles(kind);
            for (const Writer &w : writers) {
                for (const mode_t mode : before) {
                    const std::string path = folder + "/saved.pem";
                    ::unlink(path.c_str());
                    if (mode != kNone && (writeBytes(path, old) != 0 || ::chmod(path.c_str(), mode) != 0))
                        return QStringLiteral("cannot prepare %1").arg(QString::fromStdString(path));
                    const mode_t expected = w.privateFile ? 0600 : mode != kNone ? mode : 0644;
                    if (w.save(path.c_str()) != 0 || readFile(path) == old)
                        report +=
                            QStringLiteral("%1 over %2: not saved\n").arg(w.name).arg(mode, 4, 8, QLatin1Char('0'));
                    else if (modeOf(path) != expected)
                        report += QStringLiteral("%1 over %2: mode %3\n")
                                      .arg(w.name)
                                      .arg(mode, 4, 8, QLatin1Char('0'))
                                      .arg(modeOf(path), 4, 8, QLatin1Char('0'));
                }
            }
        }
        setTemporaryFiles(TemporaryFiles::UnnamedWherePossible);
        return report;
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// In a shared folder (mode 1777, as a scratch folder; 3775, as a team's
// folder, the user in its group) a user saves over a colleague's file that
// the user may write but not replace (root's, 0666 or 0664): a certificate
// or a request is written in place (the file keeps its owner and mode); a
// key is refused (EPERM), never written into a file its owner could read;
// a file the user may not write is refused as anywhere (EACCES). The user's
// own files there are replaced as anywhere. Nothing else is left.
TEST_F(PathWriters, InASharedFolderAColleaguesFileIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague's file can be made by root only";
    const std::vector<Writer> &writers = m_writers;
    const std::string old = "the colleague's old bytes\n";
    for (const ColleaguesFolder &f : kColleaguesFolders) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        ASSERT_TRUE(giveToUnprivileged(dir.path()));
        const std::string folder = dir.path().toStdString() + "/shared";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_TRUE(shareAsRoots(f, QString::fromStdString(folder), {}));
        struct Target {
            std::string name;
            uid_t owner;
            mode_t mode;
        };
        const std::vector<Target> targets = {
            {"colleagues.pem", 0, f.fileMode}, {"readonly.pem", 0, 0644}, {"own.pem", kNobody, 0644}};
        const auto prepare = [&] {
            for (const Target &t : targets) {
                const std::string path = folder + "/" + t.name;
                ::unlink(path.c_str());
                if (writeBytes(path, old) != 0 || ::chown(path.c_str(), t.owner, f.group) != 0
                    || ::chmod(path.c_str(), t.mode) != 0)
                    return false;
            }
            return true;
        };
        for (const Writer &w : writers) {
            SCOPED_TRACE(w.name);
            ASSERT_TRUE(prepare());
            struct stat before;
            ASSERT_EQ(::stat((folder + "/colleagues.pem").c_str(), &before), 0);
            const UnprivilegedRun run = runUnprivileged([&]() {
                QString report;
                const auto result = [&](const std::string &name) {
                    errno = 0;
                    const int saved = w.save((folder + "/" + name).c_str());
                    return saved == 0 ? std::string("saved") : std::string(std::strerror(errno));
                };
                const std::string colleagues = result("colleagues.pem");
                const std::string expected = w.privateFile ? std::strerror(EPERM) : "saved";
                if (colleagues != expected)
                    report += QString::fromStdString("colleague's file: " + colleagues + "\n");
                if (result("readonly.pem") != std::strerror(EACCES))
                    report += "a file the user may not write was saved\n";
                if (result("own.pem") != "saved")
                    report += "the user's own file was not saved\n";
                return report;
            });
            if (!run.ran)
                GTEST_SKIP() << run.report.toStdString();
            EXPECT_EQ(run.report.toStdString(), "");
            struct stat after;
            ASSERT_EQ(::stat((folder + "/colleagues.pem").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, 0u);
            EXPECT_EQ(after.st_mode & 07777, f.fileMode);
            EXPECT_EQ(readFile(folder + "/colleagues.pem") == old, w.privateFile);
            EXPECT_EQ(readFile(folder + "/readonly.pem"), old);
            EXPECT_NE(readFile(folder + "/own.pem"), old);
            EXPECT_EQ(namesIn(folder), std::vector<std::string>({"colleagues.pem", "own.pem", "readonly.pem"}));
        }
    }
}

// On a disk mounted for every user, whose owner and modes the mount fixes,
// a user who is not its owner saves each kind of file over one that is
// there and as a new one, through unnamed and named temporary files: the
// mode the disk refuses to change (a key's 0600 too) fails no save.
TEST_F(PathWriters, ADiskForEveryUserTakesTheSavesOfAUserNotItsOwner)
{
    const std::vector<Writer> &writers = m_writers;
    const FoldingPlace place(PlaceUsers::Everyone);
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    const std::string folder = place.root().toStdString();
    const std::string old = "the old bytes\n";
    for (const Writer &w : writers)
        ASSERT_EQ(writeBytes(folder + "/" + w.name + ".old", old), 0);
    const QString report = place.reportOf(
        [&] {
            QString told;
            for (const TemporaryFiles kind : {TemporaryFiles::UnnamedWherePossible, TemporaryFiles::NamedOnly}) {
                setTemporaryFiles(kind);
                for (const Writer &w : writers) {
                    for (const char *which : {".old", ".new"}) {
                        const std::string path = folder + "/" + w.name + which;
                        if (w.save(path.c_str()) != 0 || readFile(path) == old || readFile(path).empty())
                            told += QStringLiteral("%1%2: %3\n").arg(w.name, which, std::strerror(errno));
                        ::unlink((folder + "/" + w.name + ".new").c_str());
                    }
                }
            }
            return told;
        },
        place.root());
    EXPECT_EQ(report.toStdString(), "");
}

// Only a refusal of the mode (EPERM, as a disk whose modes the mount fixes
// gives it; EOPNOTSUPP or ENOSYS, as a share or a FUSE file system that keeps
// no modes gives it) is taken as the disk's own mode; a change of mode that
// fails otherwise fails the save, and the old file stays.
TEST(SaveOverAFile, OnlyARefusedModeChangeIsTakenAsTheDisksOwnMode)
{
    if (!callFailingWorks())
        GTEST_SKIP() << "calls of a traced child cannot be failed here";
    const struct {
        int error;
        const char *result;
    } cases[] = {{EPERM, "0 new"}, {EOPNOTSUPP, "0 new"}, {ENOSYS, "0 new"}, {EIO, "-1 old"}, {EROFS, "-1 old"}};
    TempDir dir;
    const std::string path = dir.file("saved.pem").toStdString();
    const std::string report = dir.file("report").toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        ASSERT_EQ(writeBytes(path, "old"), 0);
        const CallKill run = runKilledAtCall(
            [&] {
                const int saved =
                    zovadu::writeFileReplacing(path.c_str(), std::string("new"), zovadu::FileAccess::Shared);
                writeBytes(report, std::to_string(saved) + " " + readFile(path));
            },
            {}, 0, {modeCalls(), c.error});
        ASSERT_EQ(run, CallKill::Finished);
        EXPECT_EQ(readFile(report), c.result);
        EXPECT_EQ(namesIn(dir.path().toStdString()), std::vector<std::string>({"report", "saved.pem"}));
    }
}

// A rewrite in place that the file-size limit would cut is refused before a
// byte is written, in a process that leaves SIGXFSZ at its default (which
// ends it at the first write past the limit): whether the new text or the
// old one passes the limit, the process lives and the file holds its old
// content.
TEST(RewriteInPlace, ARewriteTheFileSizeLimitWouldCutIsRefusedUnwritten)
{
    struct Case {
        const char *what;
        size_t oldBytes;
        size_t newBytes;
    };
    const Case cases[] = {{"a longer text", 100, 5000}, {"an old file over the limit", 5000, 100}};
    const rlim_t limit = 4096;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.path().toStdString() + "/kept.pem";
        const std::string old(c.oldBytes, 'o');
        ASSERT_EQ(writeBytes(path, old), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small = {limit, limit};
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &small) != 0)
                ::_exit(2);
            const std::string text(c.newBytes, 'n');
            const zovadu::InPlaceResult r = zovadu::rewriteInPlace(fd, text.data(), text.size(), 1 << 20);
            ::_exit(r == zovadu::InPlaceResult::OldKept && errno == EFBIG ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readFile(path), old);
    }
}

} // namespace
