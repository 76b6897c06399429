/*
 * Exercises s_timed_text_struct::load on Interop subtitle files written to a temporary folder. On
 * success it fills id, language, title and the smpte flag, and lists in extra_files the font URIs
 * followed by the images the spots show. On failure it returns false with a single error message.
 * The helpers build documents from font URIs and spot XML, and load() runs the loader with a
 * preset error so each test sees whether a message was set. The cases cover files outside the
 * folder, size limits, encodings, SMPTE files, parse limits and paths that cannot be read.
 */
#include "editor/timed_text.h"

#include "temp_dir.h"

#include <QFile>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const char *const Id = "3f0e2c1a-5b6d-4e7f-8a9b-0c1d2e3f4a5b";

// An Interop document with the given fonts (LoadFont URIs) and spots (inner
// XML of DCSubtitle after the fonts).
QByteArray interop(const QStringList &fonts, const QString &spots, const QString &head = QString())
{
    // A null head gives the default SubtitleID and Language; a given head replaces both, which
    // lets a case leave out the SubtitleID.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DCSubtitle Version=\"1.0\">\n");
    xml += head.isNull()
               ? QStringLiteral("<SubtitleID>%1</SubtitleID>\n<Language>fr</Language>\n").arg(QLatin1String(Id))
               : head;
    int n = 0;
    for (const QString &font : fonts)
        xml += QStringLiteral("<LoadFont Id=\"F%1\" URI=\"%2\"/>\n").arg(++n).arg(font);
    xml += QStringLiteral("<Font Id=\"F1\" Size=\"42\">\n") + spots + QStringLiteral("</Font>\n</DCSubtitle>\n");
    return xml.toUtf8();
}

QString imageSpot(int in, int out, const QString &image)
{
    // Each spot has one text line and one image, with in and out written as the last field of its
    // time.
    return QStringLiteral(
               "<Subtitle TimeIn=\"0:0:0:%1\" TimeOut=\"0:0:0:%2\"><Text>t</Text><Image>%3</Image></Subtitle>\n")
        .arg(in)
        .arg(out)
        .arg(image);
}

struct Loaded {
    bool ok;
    QString error;
    s_timed_text_struct entry;
};

Loaded load(const QString &file)
{
    Loaded result;
    result.entry.file = file;
    // The error starts as 'stale' so tests can tell whether load set or cleared it.
    result.error = QStringLiteral("stale");
    result.ok = result.entry.load(&result.error);
    return result;
}

TEST(TimedTextLoad, AcceptsInteropWithFontsAndImages)
{
    TempDir dir;
    dir.write("font.ttf", QByteArray(1000, 'f'));
    dir.write("0001.png", "png");
    dir.write("0002.png", "png");
    // The second image sits in nested fonts and fades in and out.
    const QString nested = QStringLiteral("<Font Id=\"F2\" Italic=\"yes\"><Font Script=\"super\">"
                                          "<Subtitle TimeIn=\"00:00:00:200\" TimeOut=\"00:00:01.200\" "
                                          "FadeUpTime=\"00:00:00:050\" FadeDownTime=\"300\">"
                                          "<Image VAlign=\"top\">0002.png</Image></Subtitle></Font></Font>\n");
    // The second spot sits inside two more Font elements and uses other time formats and fades,
    // yet its image must still be listed.
    const QString file =
        dir.write("reel1.xml", interop({"font.ttf", "Arial.TTF"}, imageSpot(0, 100, "0001.png") + nested));
    Loaded r = load(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.entry.id, QLatin1String(Id));
    EXPECT_EQ(r.entry.language, QStringLiteral("fr"));
    // With no MovieTitle, the title comes from the file name without its extension.
    EXPECT_EQ(r.entry.title, QStringLiteral("reel1")); // no MovieTitle
    EXPECT_EQ(r.entry.smpte, 0);
    EXPECT_EQ(r.entry.file, file);
    // Fonts come first in LoadFont order, then images; Arial.TTF has no file in the folder yet
    // loads, while '../arial.ttf' is refused later.
    EXPECT_EQ(r.entry.extra_files, QStringList({"font.ttf", "Arial.TTF", "0001.png", "0002.png"}));
}

TEST(TimedTextLoad, OverlappingSpotsListTheSharedImageForEachSpot)
{
    TempDir dir;
    dir.write("a.png", "png");
    dir.write("b.png", "png");
    const QString file =
        dir.write("My.Movie.en.xml", interop({}, imageSpot(0, 1000, "a.png") + imageSpot(500, 2000, "b.png")));
    Loaded r = load(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The title keeps only the name up to its first dot, so 'My.Movie.en.xml' gives 'My'.
    EXPECT_EQ(r.entry.title, QStringLiteral("My"));
    // 0-500 shows a; 500-1000 shows both, the earlier spot's elements first
    // by their indexes; 1000-2000 shows b.
    EXPECT_EQ(r.entry.extra_files, QStringList({"a.png", "a.png", "b.png", "b.png"}));
}

TEST(TimedTextLoad, ReadsLongReelsWhole)
{
    // Far longer than one part of the parse: every spot's image is listed.
    TempDir dir;
    dir.write("a.png", "png");
    QString spots;
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        spots += imageSpot(i * 100, i * 100 + 50, "a.png");
    const QByteArray document = interop({}, spots);
    // 3000 spots make a document of more than 3 × 64 KiB, which is 196608 bytes.
    ASSERT_GT(document.size(), 3 * 64 * 1024);
    Loaded r = load(dir.write("long.xml", document));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Spots that do not overlap each add their image once.
    EXPECT_EQ(r.entry.extra_files.size(), count);
    EXPECT_EQ(r.entry.extra_files.count("a.png"), count);
}

TEST(TimedTextLoad, ReadsTheDeclaredEncoding)
{
    TempDir dir;
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                       "<DCSubtitle><SubtitleID>x</SubtitleID><MovieTitle>Caf\u00e9</MovieTitle>"
                                       "<Language>fran\u00e7ais</Language></DCSubtitle>");
    // The file holds Latin-1 bytes, so the accented letters come out right only if the declared
    // encoding is used.
    const QString file = dir.write("latin1.xml", QTextCodec::codecForName("ISO-8859-1")->fromUnicode(xml));
    Loaded r = load(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.entry.title, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(r.entry.language, QStringLiteral("fran\u00e7ais"));
}

TEST(TimedTextLoad, FontSizeLimit)
{
    TempDir dir;
    // 655360 bytes is 640 × 1024, the limit itself, and passes; one byte more fails, and the error
    // names the font by its URI.
    dir.write("exact.ttf", QByteArray(655360, 'f'));
    dir.write("over.ttf", QByteArray(655361, 'f'));
    Loaded exact = load(dir.write("a.xml", interop({"exact.ttf"}, QString())));
    EXPECT_TRUE(exact.ok) << exact.error.toStdString();
    Loaded over = load(dir.write("b.xml", interop({"over.ttf"}, QString())));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, QStringLiteral("Error: Font file size is larger than 640kB (over.ttf)."));
}

TEST(TimedTextLoad, RefusesWithTheFirstReason)
{
    TempDir dir;
    TempDir outside;
    dir.write("ok.ttf", "font");
    dir.write("ok.png", "png");
    dir.write("sub/inner.png", "png");
    outside.write("secret.ttf", "font");
    outside.write("secret.png", "png");
    // A symbolic link inside the folder that points at a file in the other folder.
    QFile::link(outside.file("secret.png"), dir.file("link.png"));
    const QString folder = dir.path();
    // Name of the other folder, used to build '../<name>/…' references that lead out of the
    // folder.
    const QString outsideName = QFileInfo(outside.path()).fileName();

    struct Case {
        const char *name;
        QByteArray document;
        QString error;
    } cases[] = {
        {"missing font", interop({"verdana.ttf"}, QString()), "Error: Failed to find verdana.ttf"},
        {"absolute font reference", interop({outside.file("secret.ttf")}, QString()),
         "Error: Failed to find secret.ttf"},
        {"font above the folder", interop({"../" + outsideName + "/secret.ttf"}, QString()),
         "Error: Failed to find secret.ttf"},
        {"arial above the folder", interop({"../arial.ttf"}, QString()), "Error: Failed to find arial.ttf"},
        {"font naming a folder", interop({"sub"}, QString()), "Error: Failed to find sub"},
        {"missing image", interop({"ok.ttf"}, imageSpot(0, 10, "none.png")),
         "Error: Failed to find " + folder + "/none.png"},
        {"image above the folder", interop({}, imageSpot(0, 10, "../" + outsideName + "/secret.png")),
         "Error: Failed to find " + folder + "/../" + outsideName + "/secret.png"},
        {"image through a link out", interop({}, imageSpot(0, 10, "link.png")),
         "Error: Failed to find " + folder + "/link.png"},
        {"no subtitle ID", interop({}, imageSpot(0, 10, "ok.png"), "<Language>en</Language>"),
         "Error: Failed to find subtitle ID"},
        {"font checked before image", interop({"gone.ttf"}, imageSpot(0, 10, "gone.png")),
         "Error: Failed to find gone.ttf"},
    };
    // Missing fonts, and fonts that lie outside the folder, are named by the last part of their
    // URI, while images are named by the folder joined with the reference as written; the last
    // case shows that fonts are checked before images.
    for (const Case &c : cases) {
        // Every case rewrites the same file.
        const QString file = dir.write("case.xml", c.document);
        Loaded r = load(file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
    }

    // A font without URI names the folder itself: it passes and lists an
    // empty name.
    Loaded noUri = load(dir.write("nouri.xml", interop({"", "ok.ttf"}, QString())));
    EXPECT_TRUE(noUri.ok) << noUri.error.toStdString();
    EXPECT_EQ(noUri.entry.extra_files, QStringList({"", "ok.ttf"}));

    // Images in a sub-folder stay inside and are accepted.
    Loaded inner = load(dir.write("inner.xml", interop({}, imageSpot(0, 10, "sub/inner.png"))));
    EXPECT_TRUE(inner.ok) << inner.error.toStdString();
}

TEST(TimedTextLoad, RefusesSmpteAndUnparsableAndUnreadableFiles)
{
    TempDir dir;
    dir.write("f.ttf", "font");
    const QString smpte =
        dir.write("smpte.xml", "<dcst:SubtitleReel xmlns:dcst=\"http://www.smpte-ra.org/schemas/428-7/2010/DCST\">"
                               "<dcst:Id>urn:uuid:0f8a7e5c-1111-2222-3333-444455556666</dcst:Id>"
                               "<dcst:LoadFont ID=\"f\">urn:uuid:f.ttf</dcst:LoadFont></dcst:SubtitleReel>");
    // A root element in the SMPTE namespace is refused, but smpte is still set to 1.
    Loaded s = load(smpte);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, "Error: Unsupported smpte xml file " + smpte);
    EXPECT_EQ(s.entry.smpte, 1);

    const QString empty = dir.write("empty.xml", QByteArray());
    Loaded e = load(empty);
    EXPECT_FALSE(e.ok);
    // Parse errors carry the file path and the parser's own message in parentheses.
    EXPECT_EQ(e.error, "Error: Unable to parse xml file " + empty + " (line 1: no element found)");

    // A file beyond a limit of the reader names the limit.
    const QString deep = dir.write("deep.xml", "<DCSubtitle>" + QByteArray("\n<a>").repeated(256));
    EXPECT_EQ(load(deep).error,
              "Error: Unable to parse xml file " + deep + " (line 257: elements nested more than 256 deep)");
    QFile huge(dir.file("huge.xml"));
    // A sparse 513 MiB file, refused by its size at 1 MiB over the 512 MiB limit.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(513) << 20)); // sparse, nothing written
    huge.close();
    EXPECT_EQ(load(huge.fileName()).error,
              "Error: Unable to parse xml file " + huge.fileName() + " (larger than 512 MiB)");

    // Nothing to read: absent, a folder, a pipe (which must not block).
    const QString fifo = dir.file("pipe.xml");
    // A named pipe with no writer, so load must return instead of waiting for data.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {dir.file("absent.xml"), dir.path(), fifo}) {
        Loaded unreadable = load(path);
        EXPECT_FALSE(unreadable.ok) << path.toStdString();
        // These paths return false and leave the error empty instead of giving a message.
        EXPECT_TRUE(unreadable.error.isEmpty()) << path.toStdString();
    }
}

} // namespace
