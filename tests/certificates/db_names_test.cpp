// The one way names become paths: whatever the text, the result lies
// strictly inside the database folder or is refused.
#include "certificates/db_names.h"

#include "qt_print.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

TEST(DbNames, NoGeneratedNameEscapesTheDatabaseFolder)
{
    TempDir temp;
    const QString db = temp.path() + QStringLiteral("/DB");
    ASSERT_TRUE(QDir().mkpath(db + "/inside"));
    // A link inside the database that points out of it.
    ASSERT_TRUE(QFile::link(temp.path(), db + "/link"));
    const QString root = QDir::cleanPath(db) + QLatin1Char('/');
    const QStringList pieces = {"a",    "..",       ".",    "/",      "\\", QString(QChar(0)),
                                "\x01", " ",        "link", "inside", "~",  "-",
                                "_",    "\xc3\xa9", "//",   "\n",     ":",  "*"};
    QRandomGenerator random(16);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int count = random.bounded(1, 7);
        for (int i = 0; i < count; ++i)
            text += pieces.at(random.bounded(pieces.size()));
        const QString path = dbnames::pathInside(db, text);
        if (path.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(path);
        ASSERT_TRUE(clean.startsWith(root) && clean.size() > root.size()) << text.toStdString();
        ASSERT_FALSE(clean == root + "link" || clean.startsWith(root + "link/")) << text.toStdString();
        if (dbnames::isSafeComponent(text))
            ASSERT_EQ(path, db + "/" + text);
    }
}

TEST(DbNames, ComponentsAndRoleParts)
{
    struct Case {
        QString text;
        bool safe;
    };
    const Case cases[] = {{"Paris", true},
                          {"", false},
                          {".", false},
                          {"..", false},
                          {"a/b", false},
                          {"a\\b", false},
                          {QString("a") + QChar(0), false},
                          {"a\tb", false},
                          {"...", true},
                          {"NAME_X", true}};
    for (const Case &c : cases)
        EXPECT_EQ(dbnames::isSafeComponent(c.text), c.safe) << c.text.toStdString();
    EXPECT_EQ(dbnames::roleFilePart("SM CS"), "SM_CS");
    EXPECT_EQ(dbnames::roleFilePart("a/b\\c\x01"), "a_b_c_");
    EXPECT_FALSE(dbnames::isSafeRelativePath("/etc/passwd"));
    EXPECT_FALSE(dbnames::isSafeRelativePath("A/../../x"));
    EXPECT_TRUE(dbnames::isSafeRelativePath("A/cert_smpte_SM.pem"));
    EXPECT_EQ(dbnames::folderPart("Title-tag/k.xml"), "Title-tag");
    EXPECT_EQ(dbnames::folderPart("k.xml"), ".");
}

} // namespace
