/*
 * Exercises the helpers in file_utils.h: XML escaping, removing, creating, renaming and copying
 * paths, combo box selection, file and folder sizes, disk space and image suffixes. Most cases
 * build a small tree in a TempDir and check both the return value and the exact error text. Cases
 * that need another user, a read-only or mounted file system, or a file held by another process
 * run their body through runUnprivileged, runWithOwnMounts or a forked LockHolder, and skip when
 * that run cannot start. Those child bodies return a report string that is empty when every check
 * passed, so the parent only compares it with "".
 */
#include "app/base/file_utils.h"

#include "own_mounts.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that holds a file locked, or leased, until released.
class LockHolder
{
public:
    // A record lock, as a writer takes one, or a lease, as a file server
    // holds one on a file a client has open.
    enum class Kind { RecordLock, Lease };

    // Forks a child that opens the file and takes the lock or lease, sends one status byte back on
    // the ready pipe, then blocks until the destructor releases it. The parent waits for that
    // byte, so locked() is settled when the constructor returns. If either pipe fails, m_pid stays
    // -1 and locked() stays false.
    explicit LockHolder(const QString &path, Kind kind = Kind::RecordLock)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        // Child only. Its descriptor is never closed, so the lock or lease lasts until _exit.
        if (m_pid == 0) {
            char ok = 0;
            // F_SETLEASE with F_RDLCK needs a descriptor opened read-only, hence O_RDONLY. The
            // default action of SIGIO ends the process, which would drop the lease as soon as the
            // removal opens the file.
            if (kind == Kind::Lease) {
                // The break of the lease is signalled; the holder keeps it
                // until released.
                ::signal(SIGIO, SIG_IGN);
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
                ok = (fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) ? 1 : 0;
            } else {
                // A write lock needs a descriptor open for writing. l_start and l_len stay zero
                // from the initialiser, which locks the whole file. F_SETLK fails at once rather
                // than waiting.
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
                struct flock lock = {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? 1 : 0;
            }
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(m_release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        char ok = 0;
        // The read returns 0 (end of file) if the child died or fork failed before writing, which
        // counts as not locked.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    // Wakes the child and reaps it, so the lock is gone before the caller's TempDir deletes the
    // tree.
    ~LockHolder()
    {
        if (m_pid > 0) {
            (void)!::write(m_release[1], "x", 1);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_release[0]);
        ::close(m_release[1]);
    }
    bool locked() const { return m_locked; }

private:
    // Release pipe: the child reads from [0] and the parent writes to [1].
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_locked = false;
};

} // namespace

// & is escaped even inside an existing entity, so "&lt;" becomes "&amp;lt;" and escaping is not
// idempotent. Tab, LF, CR and a valid surrogate pair (the emoji) pass through. Other C0 controls,
// NUL, U+FFFE, U+FFFF and lone surrogates are removed.
TEST(EscapeXml, EscapesMarkupAndDropsCharactersXmlForbids)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"&lt;", "&amp;lt;"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xac"), QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xac")},
        {QString("tab\tlf\ncr\r"), QString("tab\tlf\ncr\r")},
        {QString("a") + QChar(0x01) + "b" + QChar(0x1F) + QChar(0) + "c", "abc"},
        {QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y", "xy"},
        {QString("p") + QChar(0xD800) + "q" + QChar(0xDC00), "pq"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escapeXml(c.in), c.out) << c.in.toStdString();
}

// The error string must stay "untouched", so an empty or missing path succeeds without writing an
// error. The 20 ms bound shows no retry delay ran.
TEST(RemovePath, EmptyOrMissingPathIsDoneAtOnce)
{
    TempDir dir;
    QString error = "untouched";
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(removePath(QString(), &error));
    EXPECT_TRUE(removePath(dir.file("missing"), &error));
    EXPECT_LT(timer.elapsed(), 20);
    EXPECT_EQ(error, "untouched");
}

TEST(RemovePath, RemovesTreeAndLeavesLinkedFoldersAlone)
{
    TempDir dir;
    dir.write("outside/keep.txt", "keep");
    dir.write("tree/sub/b.txt", "x");
    dir.write("tree/a.txt", "a");
    ASSERT_TRUE(QFile::link(dir.file("outside"), dir.file("tree/link")));

    QString error;
    EXPECT_FALSE(isPathInUse(dir.file("tree"), &error));
    EXPECT_TRUE(removePath(dir.file("tree"), &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("tree")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("outside/keep.txt")));
}

// A file that cannot be opened for appending goes where its folder lets it
// go, as `rm` removes it: a read-only file in the user's own folder, a
// colleague's read-only copy in a team's group folder (2775). Where the
// system refuses its removal, it keeps its whole tree and the error gives
// the system's reason: a colleague's entry (folder 0755, file 0644), a
// colleague's file in a sticky folder (1777), a read-only disk. Only a
// running program (as a lock, below) is "in use". Each case runs as a
// normal user but the running program (root may append to a mode-0400
// file).
TEST(RemovePath, OnlyWhatTheSystemRefusesKeepsItsTreeAndTheErrorSaysWhy)
{
    TempDir dir;
    dir.write("own/a.txt", "a");
    const QString readOnly = dir.write("own/sub/readonly.txt", "x");
    // The file is mode 0400. Whether it goes depends on its folder's permissions, not on its own
    // mode.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));
    const QString onDisk = dir.write("disk/tree/cert.pem", "x");
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    // The colleague is root, where the test runs as root; the user is then
    // in the group folder's group.
    const QString colleagues = dir.write("colleague/tree/cert.pem", "x");
    const QString inSticky = dir.write("sticky/cert.pem", "x");
    const QString inGroup = dir.write("group/tree/cert.pem", "x");
    // The colleague cases need root to chown entries, so without root only the "own" case runs
    // (see the loop in the run below).
    const bool colleague = ::geteuid() == 0;
    // 0755 lets the user enter and list colleague/tree, but not unlink cert.pem from it, so the
    // system answers EACCES ("Permission denied").
    ASSERT_TRUE(QFile::setPermissions(dir.file("colleague/tree"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                      | QFile::ReadGroup | QFile::ExeGroup
                                                                      | QFile::ReadOther | QFile::ExeOther));
    if (colleague) {
        for (const QString &path : {dir.file("colleague/tree"), dir.file("sticky"), inSticky, inGroup})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 0, 0), 0);
        // In a sticky folder only the owner of an entry (or of the folder) may unlink it, so
        // removing root's 0644 file fails with EPERM ("Operation not permitted").
        ASSERT_EQ(::chmod(QFile::encodeName(dir.file("sticky")).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(inSticky).constData(), 0644), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(dir.file("group")).constData(), 65534, 65534), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(dir.file("group/tree")).constData(), 0, 65534), 0);
        // 02775 makes group/tree writable by its group, so a member of that group may unlink
        // root's 0644 cert.pem there, as rm would.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.file("group/tree")).constData(), 02775), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(inGroup).constData(), 0644), 0);
    }

    struct Case {
        const char *what;
        // When told is empty the tree must be removed with no error text. Otherwise removal must
        // fail, the error must equal told, and the tree must still exist.
        QString tree, told; // nothing told: the tree goes
    };
    const std::vector<Case> asUser = {
        {"a read-only file", dir.file("own"), QString()},
        {"a colleague's copy in a group folder", dir.file("group/tree"), QString()},
        {"a colleague's entry", dir.file("colleague/tree"),
         QString("Error: Failed to remove %1. Permission denied").arg(colleagues)},
        {"a colleague's file in a sticky folder", inSticky,
         QString("Error: Failed to remove %1. Operation not permitted").arg(inSticky)},
    };
    const auto check = [](const Case &c) {
        QString error;
        const bool removed = removePath(c.tree, &error);
        // Each of the three tests flags a mismatch with told.isEmpty(). For the sticky case told
        // is set, so removed must be false, error must match, and exists(inSticky) must be true;
        // any other result adds a report line.
        if (removed != c.told.isEmpty() || error != c.told || QFileInfo::exists(c.tree) == c.told.isEmpty())
            return QStringLiteral("%1: %2 (%3)\n").arg(c.what, error, removed ? "removed" : "kept");
        return QString();
    };
    const UnprivilegedRun run = runUnprivileged([&] {
        QString report;
        for (const Case &c : asUser) {
            if (c.tree == dir.file("own") || colleague)
                report += check(c);
        }
        return report;
    });
    // The unprivileged run could not start, for example without a user to switch to, so the run's
    // reason is shown as the skip message.
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");

    const Case disk = {"a read-only disk", dir.file("disk/tree"),
                       QString("Error: Failed to remove %1. Read-only file system").arg(onDisk)};
    const ChildRun readOnlyDisk = runWithOwnMounts([&] {
        const QString why = mountReadOnly(dir.file("disk"));
        // Inside its own mount namespace the child remounts disk read-only. Any text dropRoot
        // returns is prepended to the check's report, so a failure of either leaves the report
        // non-empty. A failed mount is tagged "<no mount>" and is not judged.
        return why.isEmpty() ? (dropRoot() + check(disk)) : QStringLiteral("<no mount> ") + why;
    });
    if (readOnlyDisk.ran && !readOnlyDisk.report.startsWith("<no mount>"))
        EXPECT_EQ(readOnlyDisk.report.toStdString(), "");

    // The test program, running, where its user may write it.
    QString error;
    const QString program = QCoreApplication::applicationFilePath();
    // The running test binary counts as in use, and the error uses the in-use wording rather than
    // a removal failure.
    if (::geteuid() == 0 || QFileInfo(program).ownerId() == ::geteuid()) {
        EXPECT_TRUE(isPathInUse(program, &error));
        EXPECT_EQ(error.toStdString(), QString("Error: File %1 is in use.").arg(program).toStdString());
    }
}

// A file another program holds, by a record lock or by a lease (a file
// server's on a file a client has open), is in use.
TEST(RemovePath, LockedFileIsInUseAndNothingIsDeleted)
{
    // Each kind gets a fresh TempDir and holder. SCOPED_TRACE labels any failure with the kind.
    for (const LockHolder::Kind kind : {LockHolder::Kind::RecordLock, LockHolder::Kind::Lease}) {
        SCOPED_TRACE(kind == LockHolder::Kind::Lease ? "a lease" : "a record lock");
        TempDir dir;
        dir.write("tree/a.txt", "a");
        const QString locked = dir.write("tree/b.txt", "b");
        // Declared after dir, so it is destroyed first and releases the file before the TempDir
        // cleanup.
        LockHolder holder(locked, kind);
        if (kind == LockHolder::Kind::Lease && !holder.locked())
            continue; // no leases on this file system, or for this user
        ASSERT_TRUE(holder.locked());

        QString error;
        // The error names the held file, and a.txt, which is free, must survive: use is checked
        // before anything is deleted.
        EXPECT_FALSE(removePath(dir.file("tree"), &error));
        EXPECT_EQ(error.toStdString(), QString("Error: File %1 is in use.").arg(locked).toStdString());
        EXPECT_TRUE(QFileInfo::exists(dir.file("tree/a.txt")));
    }
}

TEST(RemovePath, RemovesHiddenEntriesWithTheirFolder)
{
    TempDir dir;
    dir.write("tree/visible.txt", "v");
    dir.write("tree/.hidden", "h");
    // Covers a hidden folder that holds only a hidden file.
    dir.write("tree/.sub/.deeper", "d");
    QString error;
    EXPECT_TRUE(removePath(dir.file("tree"), &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("tree")));
}

// A file in a folder the user may not change: ten attempts, 20 ms apart.
TEST(RemovePath, UndeletableEntryMakesTenBoundedAttemptsThenFails)
{
    TempDir dir;
    dir.write("tree/visible.txt", "v");
    dir.write("tree/locked/file.txt", "f");
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    // With locked/ at 0500 the user cannot unlink file.txt, so every attempt fails.
    ASSERT_TRUE(QFile::setPermissions(dir.file("tree/locked"), QFile::ReadOwner | QFile::ExeOwner));
    const UnprivilegedRun run = runUnprivileged([&dir]() -> QString {
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool removed = removePath(dir.file("tree"), &error);
        const qint64 elapsed = timer.elapsed();
        // Ten attempts 20 ms apart take about 200 ms. The 190 ms floor allows timer slack, and the
        // 5 s ceiling catches unbounded retrying.
        if (removed || elapsed < 190 || elapsed >= 5000)
            return QStringLiteral("removed %1 after %2 ms").arg(removed).arg(elapsed);
        // Unlike the system-refused cases, this error names the top folder and carries no system
        // reason.
        if (error != QString("Error: Failed to remove %1").arg(dir.file("tree")))
            return error;
        return QFileInfo::exists(dir.file("tree/locked/file.txt")) ? QString() : QStringLiteral("file gone");
    });
    // Restores write access before any skip or expectation, so the TempDir can always clean up.
    QFile::setPermissions(dir.file("tree/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// A file system mounted in the tree, or on the folder itself, is never
// entered: its files stay, and the removal fails there. A bind mount of a
// folder of the same file system is a mount point too.
TEST(RemovePath, NeverEntersAMountPoint)
{
    TempDir dir;
    struct Case {
        const char *what;
        const char *mountedAt;
        bool bind;
    };
    const Case cases[] = {
        {"tmpfs inside", "tree/m", false},
        {"bind mount inside", "tree/m", true},
        {"tmpfs on the folder", "tree", false},
    };
    const ChildRun run = runWithOwnMounts([&]() -> QString {
        QStringList faults;
        for (const Case &c : cases) {
            // The tree is rebuilt for each case because the previous case ends by deleting it.
            dir.write("tree/a.txt", "a");
            dir.write("tree/z.txt", "z");
            const QString mountPoint = dir.file(c.mountedAt);
            QDir().mkpath(mountPoint);
            // dir.write returns the file's path, and QFileInfo::path gives its folder, so outside/
            // is bind-mounted onto the mount point.
            const QString mounted = c.bind ? bindMount(QFileInfo(dir.write("outside/kept", "kept")).path(), mountPoint)
                                           : mountTmpfs(mountPoint);
            // A mount that could not be made ends the run, and its message becomes the report.
            if (!mounted.isEmpty())
                return mounted;
            // Written after mounting, so kept lives in the mounted file system (in outside/ for
            // the bind case).
            dir.write(QString(c.mountedAt) + "/kept", "kept");
            QString error;
            if (removePath(dir.file("tree"), &error) || error != "Error: Failed to remove " + dir.file("tree"))
                faults << QStringLiteral("%1: removed, or not as told: %2").arg(c.what, error);
            if (!QFileInfo::exists(mountPoint + "/kept"))
                faults << QStringLiteral("%1: its files went").arg(c.what);
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
            QDir(dir.file("tree")).removeRecursively();
        }
        return faults.join('\n');
    });
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// An empty path and an existing path, even a plain file, count as done. Only the last level is
// created: a missing parent fails after at least 190 ms, the same window as the ten removal
// attempts.
TEST(CreateFolder, CreatesLastLevelOnly)
{
    TempDir dir;
    const QString file = dir.write("plain", "x");
    EXPECT_TRUE(createFolder(QString()));
    EXPECT_TRUE(createFolder(file));
    EXPECT_TRUE(createFolder(dir.file("new")));
    EXPECT_TRUE(QFileInfo(dir.file("new")).isDir());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(createFolder(dir.file("no/parent")));
    EXPECT_GE(timer.elapsed(), 190);
}

// An empty source, an empty target or the same path returns true, touches no file and leaves the
// error unset.
TEST(RenamePath, TrivialCasesTouchNothing)
{
    TempDir dir;
    const QString a = dir.write("a.txt", "a");
    QString error = "untouched";
    EXPECT_TRUE(renamePath(QString(), a, &error));
    EXPECT_TRUE(renamePath(a, QString(), &error));
    EXPECT_TRUE(renamePath(a, a, &error));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(error, "untouched");
}

// Renaming a file onto an existing folder replaces the whole folder tree. Afterwards "old" is the
// file holding "new".
TEST(RenamePath, ReplacesExistingFolderTreeAndReportsMissingSource)
{
    TempDir dir;
    const QString source = dir.write("new.pro", "new");
    dir.write("old/inner/file", "old");
    QString error;
    EXPECT_TRUE(renamePath(source, dir.file("old"), &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile moved(dir.file("old"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("new"));

    EXPECT_FALSE(renamePath(dir.file("gone"), dir.file("target"), &error));
    EXPECT_EQ(error, QString("Error: Cannot rename %1. File does not exist.").arg(dir.file("gone")));
}

// Takes the error by reference, unlike the other helpers. Hidden entries are not copied. A second
// copy stops at the first existing file and names the source file. The destination's parent is not
// created.
TEST(CopyFolder, CopiesTreeAndRefusesToOverwrite)
{
    TempDir dir;
    dir.write("src/a.txt", "a");
    dir.write("src/sub/b.txt", "b");
    dir.write("src/.hidden", "h");
    QString error;
    EXPECT_TRUE(copyFolder(dir.file("src"), dir.file("dst"), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.file("dst/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("dst/sub/b.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("dst/.hidden")));

    EXPECT_FALSE(copyFolder(dir.file("src"), dir.file("dst"), error));
    EXPECT_EQ(error, QString("Error: Failed to copy file %1").arg(dir.file("src") + "/a.txt"));

    EXPECT_FALSE(copyFolder(dir.file("src"), dir.file("no/parent"), error));
    EXPECT_EQ(error, QString("Error: Failed to create dest dir %1").arg(dir.file("no/parent")));
}

TEST(SelectComboItem, ExactMatchElseEditTextElseCurrentItemText)
{
    QComboBox fixed;
    fixed.addItems({"Interop", "SMPTE"});
    selectComboItem(&fixed, "SMPTE");
    EXPECT_EQ(fixed.currentIndex(), 1);
    // No exact match on a non-editable combo: the current item (index 1) takes the new text and no
    // item is added.
    selectComboItem(&fixed, "smpte");
    EXPECT_EQ(fixed.currentIndex(), 1);
    EXPECT_EQ(fixed.itemText(1), "smpte");
    EXPECT_EQ(fixed.count(), 2);

    QComboBox editable;
    editable.setEditable(true);
    editable.addItems({"24", "25"});
    // An editable combo without a match only sets its edit text.
    selectComboItem(&editable, "30");
    EXPECT_EQ(editable.currentText(), "30");
    EXPECT_EQ(editable.count(), 2);

    QComboBox empty;
    // An empty combo has no current item, so nothing is added.
    selectComboItem(&empty, "x");
    EXPECT_EQ(empty.count(), 0);
}

TEST(FileSizes, FolderSizeSkipsTmpAndEmptyFileZeroesIt)
{
    TempDir dir;
    dir.write("f/a.bin", QByteArray(10, 'a'));
    dir.write("f/b.bin", QByteArray(5, 'b'));
    dir.write("f/c.tmp", QByteArray(100, 'c'));
    dir.write("f/d.TmP", QByteArray(100, 'd'));
    dir.write("f/sub/e.bin", QByteArray(1000, 'e'));
    // 10 + 5 = 15: the .tmp and .TmP files (matched in any case) and everything in sub/ are left
    // out.
    EXPECT_EQ(getFolderSize(dir.file("f")), 15u);
    dir.write("f/empty.bin", QByteArray());
    // One empty file in the folder makes the whole result 0.
    EXPECT_EQ(getFolderSize(dir.file("f")), 0u);

    quint64 size = 7;
    EXPECT_TRUE(getFileSize(dir.file("f/a.bin"), size));
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(getFileSizeByStat(dir.file("f/b.bin"), size));
    EXPECT_EQ(size, 5u);
    size = 7;
    EXPECT_FALSE(getFileSize(dir.file("missing"), size));
    EXPECT_FALSE(getFileSizeByStat(dir.file("missing"), size));
    // On failure both size getters leave size at its previous value, 7.
    EXPECT_EQ(size, 7u);
}

TEST(DiskSpace, UnqueryableVolumeCountsAsEnoughSpace)
{
    TempDir dir;
    quint64 total = 1, free = 1;
    // A path that cannot be queried fails and sets total to 0.
    EXPECT_FALSE(getDiskSpace(dir.file("no/such/volume"), total, free));
    EXPECT_EQ(total, 0u);
    // hasFreeSpace treats an unqueryable volume as having room, even for the largest possible
    // request.
    EXPECT_TRUE(hasFreeSpace(dir.file("no/such/volume"), ~quint64(0)));
    ASSERT_TRUE(getDiskSpace(dir.path(), total, free));
    EXPECT_GE(total, free);
    EXPECT_TRUE(hasFreeSpace(dir.path(), 0));
    EXPECT_FALSE(hasFreeSpace(dir.path(), ~quint64(0)));
}

TEST(IsImageFile, KnownSuffixesInAnyCase)
{
    // Matches on the last suffix only, in any case. A bare name such as "png" has no suffix, so it
    // fails, and so does "a.png.txt".
    for (const char *yes : {"a.png", "B.JPG", ".PNG", "x.tiff", "y.JpEg", "z.dpx", "w.tga", "v.bmp", "u.tif"})
        EXPECT_TRUE(isImageFile(yes)) << yes;
    for (const char *no : {"", "png", "PNG", "a.gif", "a.png.txt", "tiff", "a.jp"})
        EXPECT_FALSE(isImageFile(no)) << no;
}
