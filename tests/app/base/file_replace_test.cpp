// Replacing a file's content: atomically in an open folder, in place in a
// folder that takes no new file, never a file the user may not write, a
// link at the path in place of what it points at, and on a disk whose
// modes the mount fixes.
#include "app/base/file_replace.h"

#include "app/base/fd_io.h"
#include "app/base/settings_file.h"
#include "app/base/xml_guard.h"

#include "call_kill.h"
#include "colleagues_folder.h"
#include "file_size_limit.h"
#include "folding_place.h"
#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What the link at `path` holds; empty for anything but a link.
QByteArray linkText(const QString &path)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length > 0 ? QByteArray(text, int(length)) : QByteArray();
}

const char *resultName(ReplaceResult result)
{
    switch (result) {
    case ReplaceResult::Replaced: return "replaced";
    case ReplaceResult::NotCreated: return "not created";
    case ReplaceResult::NotWritten: return "not written";
    }
    return "?";
}

// Runs `work` as a normal user, for whom the folder `closed` in `dir` takes
// no new file meanwhile; the report of the work lists what went wrong.
void expectAsNormalUser(const TempDir &dir, const QString &closed, const std::function<QString()> &work)
{
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    const UnprivilegedRun run = runUnprivileged(work);
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}

// True when `bytes` is `text` followed by nothing but white space, which a
// reader of XML passes over after the root element (the check reads it so).
bool holdsWithTrailingSpace(const QByteArray &bytes, const QByteArray &text)
{
    return bytes.startsWith(text) && bytes.mid(text.size()).trimmed().isEmpty();
}

} // namespace

TEST(ReplaceFileContent, OpenFolderTakesTheNewFileWhole)
{
    TempDir dir;
    const QString path = dir.write("open/task.xml", "old text");
    const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, kept));
    QString reason;
    EXPECT_EQ(replaceFileContent(path, "new", reason), ReplaceResult::Replaced);
    EXPECT_EQ(contentOf(path), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(path) & 0x7077, kept); // the old file's permissions pass to the new one
    EXPECT_EQ(replaceFileContent(dir.file("open/fresh.xml"), "fresh", reason), ReplaceResult::Replaced);
    EXPECT_EQ(contentOf(dir.file("open/fresh.xml")), QByteArray("fresh"));
    EXPECT_EQ(QDir(dir.file("open")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"fresh.xml", "task.xml"})); // no temporary file left
    EXPECT_EQ(replaceFileContent(dir.file("missing/task.xml"), "x", reason), ReplaceResult::NotCreated);
    // The system would take a zero character as the end of the path.
    EXPECT_EQ(replaceFileContent(dir.file(QStringLiteral("open/task.xml") + QChar(0) + "tail"), "x", reason),
              ReplaceResult::NotCreated);
    EXPECT_EQ(contentOf(path), QByteArray("new"));
}

// As a normal user a read-only folder takes no new file (root would pass).
TEST(ReplaceFileContent, FolderThatTakesNoNewFileRewritesOnlyAWritableFile)
{
    TempDir dir;
    const QString writable = dir.write("closed/task.xml", "old text");
    const QString readOnly = dir.write("closed/kept.xml", "kept");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString closed = dir.file("closed");
    expectAsNormalUser(dir, closed, [&]() -> QString {
        struct Case {
            QString path;
            QByteArray bytes;
            ReplaceResult expected;
            QByteArray after; // what the path holds afterwards
        } const cases[] = {
            {writable, "a longer new text", ReplaceResult::Replaced, "a longer new text"},
            {writable, "short", ReplaceResult::Replaced, "short"}, // cut to the new length
            {readOnly, "new", ReplaceResult::NotCreated, "kept"},
            {closed + "/new.xml", "new", ReplaceResult::NotCreated, "<unreadable>"},
        };
        QStringList faults;
        for (const Case &c : cases) {
            QString reason;
            const ReplaceResult result = replaceFileContent(c.path, c.bytes, reason);
            if (result != c.expected || contentOf(c.path) != c.after)
                faults << QStringLiteral("%1 <- %2: %3, holds %4")
                              .arg(c.path, QString(c.bytes), resultName(result), QString(contentOf(c.path)));
        }
        if (QDir(closed).entryList(QDir::Files | QDir::Hidden) != QStringList({"kept.xml", "task.xml"}))
            faults << "files made: " + QDir(closed).entryList(QDir::Files | QDir::Hidden).join(' ');
        return faults.join('\n');
    });
}

// In a shared folder (mode 1777, as a scratch folder; 3775, as a team's
// folder, the user in its group) a colleague's file (root's) that the user
// may write but not replace is rewritten in place: it keeps its owner and
// mode. Under a file-size limit it keeps its old content and the reason is
// the system's. A file of the colleague's that the user may not write is
// refused as anywhere. Nothing else is left in the folder.
TEST(ReplaceFileContent, InASharedFolderAColleaguesFileIsRewrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a colleague's file can be made by root only";
    for (const ColleaguesFolder &f : kColleaguesFolders) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        ASSERT_TRUE(giveToUnprivileged(dir.path()));
        const QString writable = dir.write("shared/task.xml", "the colleague's old text");
        const QString readOnly = dir.write("shared/kept.xml", "kept");
        const QByteArray folder = QFile::encodeName(dir.file("shared"));
        ASSERT_TRUE(shareAsRoots(f, dir.file("shared"), {writable, readOnly}));
        ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0644), 0);
        struct stat before;
        ASSERT_EQ(::stat(QFile::encodeName(writable).constData(), &before), 0);
        const UnprivilegedRun run = runUnprivileged([&]() -> QString {
            QStringList faults;
            QString reason;
            ReplaceResult result;
            {
                FileSizeLimit limit(10);
                result = replaceFileContent(writable, "a new text longer than the limit", reason);
            }
            if (result != ReplaceResult::NotWritten || reason != "File too large"
                || contentOf(writable) != "the colleague's old text")
                faults << QStringLiteral("under a limit: %1 (%2), holds %3")
                              .arg(resultName(result), reason, QString(contentOf(writable)));
            for (const QByteArray &text : {QByteArray("a longer new text than the old one"), QByteArray("short")}) {
                result = replaceFileContent(writable, text, reason);
                if (result != ReplaceResult::Replaced || contentOf(writable) != text)
                    faults << QStringLiteral("%1: %2 (%3), holds %4")
                                  .arg(QString(text), resultName(result), reason, QString(contentOf(writable)));
            }
            result = replaceFileContent(readOnly, "new", reason);
            if (result != ReplaceResult::NotCreated || reason != "Permission denied" || contentOf(readOnly) != "kept")
                faults << QStringLiteral("a file the user may not write: %1 (%2)").arg(resultName(result), reason);
            return faults.join('\n');
        });
        if (!run.ran)
            GTEST_SKIP() << run.report.toStdString();
        EXPECT_EQ(run.report.toStdString(), "");
        struct stat after;
        ASSERT_EQ(::stat(QFile::encodeName(writable).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, f.fileMode);
        EXPECT_EQ(QDir(dir.file("shared")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"kept.xml", "task.xml"}));

        // Root, who may act for every owner, replaces the user's file
        // whole, in the user's own sticky folder too.
        ASSERT_EQ(::chown(folder.constData(), kNobody, f.group), 0);
        ASSERT_EQ(::chown(QFile::encodeName(writable).constData(), kNobody, f.group), 0);
        QString reason;
        EXPECT_EQ(replaceFileContent(writable, "root's text", reason), ReplaceResult::Replaced) << reason.toStdString();
        ASSERT_EQ(::stat(QFile::encodeName(writable).constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(contentOf(writable), "root's text");
    }
}

// A link at the path is replaced by a regular file, wherever it points, and
// what it points at stays as it was. Where the folder takes no new file, or
// the disk is full, the link stays as it was and no file is left beside it.
TEST(ReplaceFileContent, ALinkIsReplacedAndWhatItPointsAtStays)
{
    TempDir dir;
    const QString job = dir.write("elsewhere/job.xml", "the other job");
    QDir().mkpath(dir.file("open"));
    QDir().mkpath(dir.file("closed"));
    struct Case {
        const char *link;
        const char *pointsAt;
        rlim_t sizeLimit; // 0: none
        ReplaceResult expected;
    } const cases[] = {
        {"open/dangling.xml", "../elsewhere/none.xml", 0, ReplaceResult::Replaced},
        {"open/file.xml", "../elsewhere/job.xml", 0, ReplaceResult::Replaced},
        {"open/folder.xml", "../elsewhere", 0, ReplaceResult::Replaced},
        {"open/device.xml", "/dev/null", 0, ReplaceResult::Replaced},
        {"open/full.xml", "../elsewhere/job.xml", 4, ReplaceResult::NotWritten},
        {"closed/file.xml", "../elsewhere/job.xml", 0, ReplaceResult::NotCreated},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(QFile::link(c.pointsAt, dir.file(c.link))) << c.link;
    const QString closed = dir.file("closed");
    expectAsNormalUser(dir, closed, [&]() -> QString {
        QStringList faults;
        for (const Case &c : cases) {
            const QString path = dir.file(c.link);
            QString reason;
            ReplaceResult result;
            {
                std::unique_ptr<FileSizeLimit> limit(c.sizeLimit ? new FileSizeLimit(c.sizeLimit) : nullptr);
                result = replaceFileContent(path, "the new task", reason);
            }
            const QFileInfo after(path);
            const bool replaced = !after.isSymLink() && after.isFile() && contentOf(path) == "the new task";
            const bool kept = linkText(path) == c.pointsAt;
            if (result != c.expected || (c.expected == ReplaceResult::Replaced ? !replaced : !kept))
                faults << QStringLiteral("%1: %2, %3")
                              .arg(c.link, resultName(result),
                                   after.isSymLink() ? "a link" : "holds " + contentOf(path));
        }
        if (contentOf(job) != "the other job")
            faults << "the job a link pointed at holds " + contentOf(job);
        const auto entries = [](const QString &folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ');
        };
        if (entries(dir.file("open")) != "dangling.xml device.xml file.xml folder.xml full.xml"
            || entries(closed) != "file.xml" || entries(dir.file("elsewhere")) != "job.xml")
            faults << "files made: " + entries(dir.file("open")) + " | " + entries(closed) + " | "
                          + entries(dir.file("elsewhere"));
        return faults.join('\n');
    });
}

// A full disk in a folder that takes no new file (as a normal user): the
// in-place rewrite fails and the old content is put back, also where the
// old file is larger than the disk now takes, so that putting it back stops
// where the new text stopped, every old byte still in place. The reason then
// says only why the writing failed.
TEST(ReplaceFileContent, AFailedRewriteInPlaceKeepsTheOldContentAndSaysSo)
{
    TempDir dir;
    struct Case {
        int oldSize;
        int newSize;
        rlim_t sizeLimit;
    } const cases[] = {
        {13, 2000, 100},    // the old content fits under the limit
        {3000, 2000, 1024}, // it does not: put back up to the limit only
        {3000, 5000, 1024},
    };
    QStringList paths;
    for (const Case &c : cases)
        paths << dir.write(QStringLiteral("closed/task-%1.xml").arg(paths.size()), QByteArray(c.oldSize, 'o'));
    const QString closed = dir.file("closed");
    expectAsNormalUser(dir, closed, [&]() -> QString {
        QStringList faults;
        for (int i = 0; i < paths.size(); ++i) {
            const Case &c = cases[i];
            QString reason;
            ReplaceResult result;
            {
                FileSizeLimit limit(c.sizeLimit);
                if (!limit.active())
                    return QStringLiteral("no size limit");
                result = replaceFileContent(paths[i], QByteArray(c.newSize, 'n'), reason);
            }
            if (result != ReplaceResult::NotWritten || reason.contains("put back")
                || contentOf(paths[i]) != QByteArray(c.oldSize, 'o'))
                faults << QStringLiteral("%1 bytes over %2 under a limit of %3: %4 (%5), %6 bytes afterwards")
                              .arg(c.newSize)
                              .arg(c.oldSize)
                              .arg(c.sizeLimit)
                              .arg(resultName(result), reason)
                              .arg(contentOf(paths[i]).size());
        }
        return faults.join('\n');
    });
}

// Killed right before any one of its file-changing calls, a rewrite in place
// (as a normal user, in a folder that takes no new file) leaves the old
// content or the new one, never the new text over the tail of the old.
TEST(ReplaceFileContent, ARewriteInPlaceKilledAtAnyStepLeavesTheOldOrTheNewContent)
{
    TempDir dir;
    const QByteArray shorter = "<task>\n<NAME>new</NAME>\n</task>\n";
    const QByteArray longer = "<task>\n<NAME>the old job, which held more text than the new</NAME>\n</task>\n";
    struct Case {
        QByteArray before;
        QByteArray after;
    } const cases[] = {{longer, shorter}, {shorter, longer}};
    const QString path = dir.write("closed/task.xml", QByteArray());
    const QString closed = dir.file("closed");
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.size() > c.after.size() ? "a shorter text" : "a longer text");
        const auto setUp = [&] {
            QFile file(path); // the same file, still the normal user's
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(c.before);
        };
        const auto work = [&] {
            if (!dropRoot().isEmpty())
                return;
            QString reason;
            replaceFileContent(path, c.after, reason);
        };
        setUp();
        const std::vector<long> calls = callsMade(work, fileChangingCalls());
        if (calls.empty())
            GTEST_SKIP() << "no child could be traced";
        EXPECT_EQ(contentOf(path), c.after);
        for (int nth = 1; nth <= int(calls.size()); ++nth) {
            setUp();
            ASSERT_EQ(runKilledAtCall(work, fileChangingCalls(), nth), CallKill::Killed);
            const QByteArray now = contentOf(path);
            QDomDocument document;
            EXPECT_TRUE((now == c.before || holdsWithTrailingSpace(now, c.after)) && parseXmlBytes(now, document))
                << "killed at call " << nth << ", the file holds " << now.toStdString();
            EXPECT_EQ(QDir(closed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList("task.xml"));
        }
    }
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The new name is made durable: the folder is synced after the rename that
// gives it, for a file and for a link at the path.
TEST(ReplaceFileContent, TheFolderIsSyncedAfterTheRename)
{
    TempDir dir;
    const QString file = dir.write("open/task.xml", "old");
    const QString link = dir.file("open/link.xml");
    ASSERT_TRUE(QFile::link("task.xml", link));
    for (const QString &path : {file, link}) {
        const std::vector<long> calls = callsMade(
            [&] {
                QString reason;
                replaceFileContent(path, "new", reason);
            },
            fileChangingCalls());
        if (calls.empty())
            GTEST_SKIP() << "no child could be traced";
        EXPECT_TRUE(folderSyncedAfterPlacing(calls)) << path.toStdString();
    }
}

// The temporary files of replacements whose writer was killed go; one still
// held by its writer, and other hidden files, stay.
TEST(ReplaceFileContent, UnfinishedReplacementsAreRemovedOnceTheirWriterIsGone)
{
    TempDir dir;
    const QString abandoned = dir.write("open/.task.xml.0000000k3x9ab.partial", "<task");
    const QString held = dir.write("open/.task.xml.00000000zz12q.partial", "<ta");
    dir.write("open/.task.xml.backup.partial", "mine");
    dir.write("open/.settings", "mine");
    dir.write("open/task.xml", "old");
    const OpenFd writer(::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX | LOCK_NB), 0);
    removeUnfinishedReplacements(dir.file("open"));
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_EQ(QDir(dir.file("open")).entryList(QDir::Files | QDir::Hidden),
              QStringList({".settings", ".task.xml.00000000zz12q.partial", ".task.xml.backup.partial", "task.xml"}));

    // One made for a writer that puts it in place itself is held as long as
    // it is open.
    QString made;
    {
        const OpenFd own(createReplacementFile(dir.file("open/task.xml"), 0600, made));
        ASSERT_GE(own.get(), 0);
        removeUnfinishedReplacements(dir.file("open"));
        EXPECT_TRUE(QFileInfo::exists(made)) << made.toStdString();
    }
    removeUnfinishedReplacements(dir.file("open"));
    EXPECT_FALSE(QFileInfo::exists(made)) << made.toStdString();
}

// A replacement killed at any step leaves at most its own temporary file,
// which the next replacement of the same file removes; the temporary files
// of another file, and one whose writer still runs, stay.
TEST(ReplaceFileContent, AReplacementRemovesWhatKilledOnesOfTheSameFileLeft)
{
    TempDir dir;
    const QString path = dir.write("open/task.xml", "old");
    const QString running = dir.write("open/.task.xml.00000000zz12q.partial", "<ta");
    dir.write("open/.other.xml.0000000k3x9ab.partial", "<o");
    const OpenFd writer(::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX | LOCK_NB), 0);
    const auto save = [&](const QByteArray &text) {
        QString reason;
        return replaceFileContent(path, text, reason);
    };
    const std::vector<long> calls = callsMade([&] { save("new"); }, fileChangingCalls());
    if (calls.empty())
        GTEST_SKIP() << "no child could be traced";
    for (int nth = 1; nth <= int(calls.size()); ++nth) {
        ASSERT_EQ(runKilledAtCall([&] { save("new"); }, fileChangingCalls(), nth), CallKill::Killed);
        EXPECT_EQ(save("next"), ReplaceResult::Replaced);
        EXPECT_EQ(contentOf(path), QByteArray("next"));
        EXPECT_EQ(QDir(dir.file("open")).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
                  ".other.xml.0000000k3x9ab.partial .task.xml.00000000zz12q.partial task.xml")
            << "killed at call " << nth;
    }
}

// Another process removing unfinished replacements (a profile load, say)
// may come upon a temporary file between its making and its locking. The
// replacement then writes under another name and succeeds.
TEST(ReplaceFileContent, ARemovalMeanwhileDoesNotFailTheReplacement)
{
    TempDir dir;
    const QString path = dir.write("open/task.xml", "old");
    const QString folder = dir.file("open");
    const auto temporaryFile = [&] {
        const QStringList names = QDir(folder).entryList({"*.partial"}, QDir::Files | QDir::Hidden);
        return names.isEmpty() ? QByteArray() : QFile::encodeName(folder + '/' + names.first());
    };
    const std::vector<long> calls = {
#ifdef SYS_rename
        SYS_rename,
#endif
        SYS_flock, SYS_renameat, SYS_renameat2};
    // The removal runs whole as the writer is about to lock its file, or
    // holds the file from then until the writer's next call of these.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "removed before the lock" : "held by the removal as it is locked");
        dir.write("open/task.xml", "old");
        std::unique_ptr<OpenFd> removal;
        QByteArray held;
        const CallKill run = runStoppedAtCalls(
            [&] {
                QString reason;
                replaceFileContent(path, "new", reason);
            },
            calls,
            [&](long, int nth) {
                if (nth == 1 && whole) {
                    removeUnfinishedReplacements(folder);
                } else if (nth == 1) {
                    held = temporaryFile();
                    removal.reset(new OpenFd(::open(held.constData(), O_RDONLY | O_CLOEXEC)));
                    ::flock(removal->get(), LOCK_EX | LOCK_NB);
                } else if (removal) {
                    ::unlink(held.constData());
                    removal.reset();
                }
            });
        if (run == CallKill::Failed)
            GTEST_SKIP() << "no child could be traced";
        EXPECT_EQ(contentOf(path).toStdString(), "new");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "task.xml");
    }
}

// On a disk mounted for every user, whose owner and modes the mount fixes,
// a user who is not its owner replaces a task or profile file and writes a
// settings file: the mode the disk refuses to change fails no write.
TEST(ReplaceFileContent, ADiskForEveryUserTakesTheWritesOfAUserNotItsOwner)
{
    const FoldingPlace place(PlaceUsers::Everyone);
    if (!place.notHere().empty())
        GTEST_SKIP() << place.notHere();
    const QString folder = place.root() + "/Jobs";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"task.xml", "Lumora.ini"}) {
        QFile old(folder + '/' + name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(name == QByteArray("task.xml") ? "old" : "[General]\nkept=1\n");
    }
    const QString report = place.reportOf(
        [&] {
            QString told;
            QString reason;
            for (const char *name : {"task.xml", "new.xml"}) {
                const QString path = folder + '/' + name;
                const ReplaceResult result = replaceFileContent(path, "new", reason);
                if (result != ReplaceResult::Replaced || contentOf(path) != "new")
                    told += QStringLiteral("%1: %2 %3\n").arg(name, resultName(result), reason);
            }
            SettingsFile settings(folder + "/Lumora.ini");
            settings.setValue("changed", 2);
            if (!settings.sync())
                told += "Lumora.ini: " + settings.errorText() + '\n';
            const QByteArray written = contentOf(folder + "/Lumora.ini");
            if (!written.contains("kept=1") || !written.contains("changed=2"))
                told += "Lumora.ini holds " + QString::fromUtf8(written) + '\n';
            return told;
        },
        folder);
    EXPECT_EQ(report.toStdString(), "");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"Lumora.ini", "new.xml", "task.xml"}));
}
