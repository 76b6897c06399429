// Replacing a file's content: atomically in an open folder, in place in a
// folder that takes no new file, and never a file the user may not write.
#include "app/base/file_replace.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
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

} // namespace

TEST(ReplaceFileContent, OpenFolderTakesTheNewFileWhole)
{
    TempDir dir;
    const QString path = dir.write("open/task.xml", "old text");
    QString reason;
    EXPECT_EQ(replaceFileContent(path, "new", reason), ReplaceResult::Replaced);
    EXPECT_EQ(contentOf(path), QByteArray("new"));
    EXPECT_EQ(replaceFileContent(dir.file("open/fresh.xml"), "fresh", reason), ReplaceResult::Replaced);
    EXPECT_EQ(contentOf(dir.file("open/fresh.xml")), QByteArray("fresh"));
    EXPECT_EQ(QDir(dir.file("open")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"fresh.xml", "task.xml"})); // no temporary file left
    EXPECT_EQ(replaceFileContent(dir.file("missing/task.xml"), "x", reason), ReplaceResult::NotCreated);
}

// As a normal user a read-only folder takes no new file (root would pass).
TEST(ReplaceFileContent, FolderThatTakesNoNewFileRewritesOnlyAWritableFile)
{
    TempDir dir;
    const QString writable = dir.write("closed/task.xml", "old text");
    const QString readOnly = dir.write("closed/kept.xml", "kept");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    const QString closed = dir.file("closed");
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));

    const UnprivilegedRun run = runUnprivileged([&]() -> QString {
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
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!run.ran)
        GTEST_SKIP() << run.report.toStdString();
    EXPECT_TRUE(run.report.isEmpty()) << run.report.toStdString();
}
