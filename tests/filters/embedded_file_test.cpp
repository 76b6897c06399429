#include "filters/embedded_file.h"
#include "filters/filters.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The base64 text of the leaf that carries the file, or "<null>" when no
// leaf is written.
QString base64Of(const QString &path)
{
    QByteArray leaf;
    EmbeddedFileBudget budget;
    appendEmbeddedFileLeaf(leaf, "D", path, budget);
    if (leaf.isEmpty())
        return QStringLiteral("<null>");
    const QByteArray open("<D>"), close("</D>\n");
    EXPECT_TRUE(leaf.startsWith(open) && leaf.endsWith(close)) << leaf.constData();
    return QString::fromLatin1(leaf.mid(open.size(), leaf.size() - open.size() - close.size()));
}

} // namespace

TEST(EmbeddedFile, ReadsOnlyRegularFiles)
{
    TempDir dir;
    const QByteArray bytes("\x00\x01\xfe\xff rest", 9);
    EXPECT_EQ(base64Of(dir.write(QStringLiteral("a.bin"), bytes)), QString::fromLatin1(bytes.toBase64()));
    EXPECT_EQ(base64Of(dir.write(QStringLiteral("empty"), QByteArray())), QString());
    EXPECT_EQ(base64Of(dir.file(QStringLiteral("missing"))), QStringLiteral("<null>"));
    EXPECT_EQ(base64Of(dir.path()), QStringLiteral("<null>"));
    // A FIFO would block a plain read: it is refused at once.
    const QString fifo = dir.file(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(base64Of(fifo), QStringLiteral("<null>"));
    // Past the cap nothing is allocated (a sparse file costs no disk).
    const QString huge = dir.file(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxEmbeddedFileBytes + 1));
    }
    EXPECT_EQ(base64Of(huge), QStringLiteral("<null>"));
    // Nor is room made for its text ahead of writing.
    EXPECT_EQ(embeddedTextSize(huge), 0);
    EXPECT_EQ(embeddedTextSize(fifo), 0);

    s_filter_overlay ov;
    ov.init();
    for (const QString &path : {fifo, huge}) {
        ov.overlayfile = path;
        EXPECT_FALSE(ov.toXml().contains(QLatin1String("OVERLAY_EXTRA_DATA"))) << path.toStdString();
    }
}

// A file is read and encoded a few megabytes at a time: the parts' texts join
// into the text of the whole file, and the file takes its size from the
// budget.
TEST(EmbeddedFile, FileOfSeveralReadPartsIsEmbeddedWhole)
{
    TempDir dir;
    QByteArray bytes(7 * 1024 * 1024 + 1, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4093);
    s_filter_overlay ov;
    ov.init();
    ov.overlayfile = dir.write(QStringLiteral("overlay.png"), bytes);
    QByteArray utf8;
    EmbeddedFileBudget budget;
    ov.writeXml(utf8, budget);
    EXPECT_TRUE(utf8.contains("<OVERLAY_EXTRA_DATA>" + bytes.toBase64() + "</OVERLAY_EXTRA_DATA>\n</Overlay>\n"));
    EXPECT_EQ(budget.remaining(), kMaxEmbeddedJobBytes - bytes.size());
    EXPECT_TRUE(budget.leftOut().isEmpty());
}

TEST(EmbeddedFile, WritesNewFilesNamedAfterUuids)
{
    TempDir dir;
    QString out;
    writeBase64ToNewFile(QStringLiteral("/x/curve.day.csv"), QStringLiteral("QU JD\nRA=="), dir.path(), out);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.endsWith(QLatin1String(".day.csv")));
    EXPECT_EQ(QFileInfo(out).fileName().length(), 36 + 8);
    EXPECT_EQ(readFile(out), QByteArray("ABCD"));

    QString second;
    writeBase64ToNewFile(QStringLiteral("/x/curve.day.csv"), QStringLiteral("QUJD"), dir.path(), second);
    EXPECT_NE(second, out);
    QString noSuffix;
    writeBase64ToNewFile(QStringLiteral("plain"), QString(), dir.path() + QLatin1Char('/'), noSuffix);
    EXPECT_TRUE(noSuffix.endsWith(QLatin1Char('.')));
    EXPECT_TRUE(noSuffix.contains(QLatin1String("//")));
    EXPECT_EQ(readFile(noSuffix), QByteArray());

    QString failed = QStringLiteral("old");
    writeBase64ToNewFile(QStringLiteral("a.csv"), QStringLiteral("QUJD"), dir.file(QStringLiteral("none")), failed);
    EXPECT_TRUE(failed.isEmpty());
}

TEST(EmbeddedFile, ShortWriteRemovesTheFile)
{
    TempDir dir;
    // Limit the size of files this process may write to 2 bytes: decoding
    // "ABCD" then writes short, and no truncated copy may remain.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 2;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString out;
    writeBase64ToNewFile(QStringLiteral("a.csv"), QStringLiteral("QUJD"), dir.path(), out);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(EmbeddedFile, ReaderExtractionRule)
{
    TempDir dir;
    const QString existing = dir.write(QStringLiteral("frame.png"), "old");
    const QString xml = QStringLiteral("<Overlay><OVERLAYFILE>%1</OVERLAYFILE>"
                                       "<OVERLAY_EXTRA_DATA>bmV3</OVERLAY_EXTRA_DATA></Overlay>");
    QDomDocument doc;
    const struct {
        QString path;
        QString folder;
        int reextract;
        bool extracted;
    } cases[] = {
        {existing, QString(), 1, false},  // no folder: never
        {existing, dir.path(), 0, false}, // file exists, no re-extract
        {existing, dir.path(), 1, true},
        {dir.file(QStringLiteral("gone.png")), dir.path(), 0, true},
    };
    for (const auto &c : cases) {
        doc.setContent(xml.arg(c.path), true);
        s_filter_overlay ov;
        ov.init();
        ov.readXml(doc.documentElement(), c.folder, c.reextract);
        EXPECT_EQ(ov.overlayfile != c.path, c.extracted) << qPrintable(c.path);
        if (c.extracted) {
            EXPECT_EQ(readFile(ov.overlayfile), QByteArray("new"));
        }
    }
    EXPECT_EQ(readFile(existing), QByteArray("old"));
}
