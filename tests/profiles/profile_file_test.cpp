/*
 * Tests of the profile file. They cover how save names and lays out the XML, saves that fail
 * without reporting success or harming the existing file, loads that refuse what is not a profile,
 * and reading and rewriting of the older PROFILE format. Helpers make a profile with a fixed
 * device and codec, read a file back as bytes, and build old-format XML from NAME=value rows.
 * ClosedFolder stops new files from being created in a folder, so a test can show that saving an
 * existing profile still works there while creating a new one fails.
 */
#include "profiles/profile.h"
#include "app/base/regular_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file never equals expected
// content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test starts from the same device and codec, so cases differ only in the fields they set.
CProfile fresh()
{
    return CProfile(QStringLiteral("DCP/ZEP"), QStringLiteral("JP2K FOR DCINEMA"));
}

// An old PROFILE file built from "NAME=value" rows ("#" rows become comments).
QByteArray oldProfile(const std::vector<const char *> &rows)
{
    QByteArray xml = "<PROFILE>";
    for (const char *row : rows) {
        const QByteArray r(row);
        if (r.startsWith('#')) {
            // "#x" becomes "<!--x-->", a comment node placed among the element rows.
            xml += "<!--" + r.mid(1) + "-->";
            continue;
        }
        const int eq = r.indexOf('=');
        const QByteArray name = r.left(eq);
        // Each row becomes one element, in row order, since the old reader goes by position.
        xml += "<" + name + ">" + r.mid(eq + 1) + "</" + name + ">";
    }
    return xml + "</PROFILE>";
}

} // namespace

TEST(ProfileFile, FileNamesAndLayout)
{
    TempDir dir;
    const struct {
        const char *name;
        const char *file;
    } cases[] = {
        {"Feature", "Feature.pro"}, {"Feature.pro", "Feature.pro"}, {"Feature.PRO", "Feature.PRO.pro"}, {"", ".pro"}};
    for (const auto &c : cases) {
        CProfile p = fresh();
        p.name = QLatin1String(c.name);
        ASSERT_TRUE(p.save(dir.path())) << c.name;
        EXPECT_TRUE(QFile::exists(dir.file(QLatin1String(c.file)))) << c.name;
    }
    // A name with a slash or an embedded NUL cannot be a single file name, and save must refuse
    // it.
    for (const QString &unsaved : {QStringLiteral("a/b"), QStringLiteral("Fea") + QChar(0) + QStringLiteral("ture")}) {
        CProfile p = fresh();
        p.name = unsaved;
        EXPECT_FALSE(p.save(dir.path()));
    }
    // The NUL name must not be cut short into a file named "Fea".
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Fea"))));

    const QByteArray text = readFile(dir.file(QStringLiteral("Feature.pro")));
    // The first bytes are fixed: an XML declaration with UTF-8, then the PROFILE_V2 root on its
    // own line.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROFILE_V2>\n"));
    EXPECT_TRUE(
        text.endsWith("</PROFILE_V2>\n<!-- Generated with Vantor version 1.2.5 (xml profile version 2.0) -->\n"));

    CProfile loaded = fresh();
    EXPECT_TRUE(loaded.load(dir.path() + QLatin1Char('/'), QStringLiteral("Feature.pro")));
    EXPECT_EQ(loaded.name, QStringLiteral("Feature.pro")); // written last to that file
    // The folder is kept exactly as passed, including the trailing slash.
    EXPECT_EQ(loaded.folder, dir.path() + QLatin1Char('/'));
}

TEST(ProfileFile, FailedSaveNeverReportsSuccessNorDestroysTheOldFile)
{
    TempDir dir;
    CProfile p = fresh();
    p.name = QStringLiteral("Feature");
    // A folder that does not exist makes save return false.
    EXPECT_FALSE(p.save(dir.file(QStringLiteral("missing"))));

    // A folder in the way of the file: the save fails and the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Busy.pro")));
    p.name = QStringLiteral("Busy");
    EXPECT_FALSE(p.save(dir.path()));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("Busy.pro"))).isDir());
    // No file of any kind, hidden temporaries included, is left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A write that fails midway (files of this process may hold 100 bytes
    // only) reports failure and leaves the existing profile as it was.
    const QByteArray before = "<PROFILE_V2><NAME>Feature</NAME></PROFILE_V2>\n";
    dir.write(QStringLiteral("Feature.pro"), before);
    p.name = QStringLiteral("Feature");
    // Saves the current file-size limit so it can be restored right after the save.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 100;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = p.save(dir.path());
    // The limit and the handler are restored before any expectation, so later writes in this
    // process are not cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Feature.pro"))), before);
    // Only the original file remains; a partly written temporary must not survive the failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Feature.pro")});
}

// Keeps new files out of a folder for the test's lifetime: the immutable
// flag for root (whom permissions do not stop), else a mode without write.
class ClosedFolder
{
public:
    // For a non-root user the mode becomes 0500. For root, FS_IMMUTABLE_FL is added through ioctl.
    // m_closed is set only when that change took effect.
    explicit ClosedFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_closed = ::chmod(m_path.constData(), 0500) == 0;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_closed = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Undoes only a change that took effect: restores mode 0700, or clears the immutable flag, so
    // TempDir can remove the folder afterwards.
    ~ClosedFolder()
    {
        if (!m_closed)
            return;
        if (::geteuid() != 0) {
            ::chmod(m_path.constData(), 0700);
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool closed() const { return m_closed; }

private:
    QByteArray m_path;
    // Stays false on any failure; the test then skips rather than asserting on a folder that is
    // still open.
    bool m_closed = false;
};

// A folder that takes no new file: the existing, writable profile is
// rewritten in place; a new one cannot be made.
TEST(ProfileFile, SaveInAClosedFolderRewritesAnExistingFile)
{
    TempDir dir;
    const QString folder = dir.file(QStringLiteral("profiles"));
    QDir().mkpath(folder);
    const QString file = dir.write(QStringLiteral("profiles/Feature.pro"), "old");
    CProfile p = fresh();
    p.name = QStringLiteral("Feature");
    ClosedFolder closed(folder);
    if (!closed.closed())
        GTEST_SKIP() << "this file system cannot close a folder";
    // No new file can be created, yet the existing writable file is rewritten in place with the
    // new content.
    EXPECT_TRUE(p.save(folder));
    EXPECT_TRUE(readFile(file).contains("<NAME>Feature</NAME>"));
    p.name = QStringLiteral("Other");
    // A different name needs a new file in the closed folder, so the save fails.
    EXPECT_FALSE(p.save(folder));
    // The failed save leaves no other file in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Feature.pro")});
}

TEST(ProfileFile, LoadRejectsWhatIsNoProfile)
{
    TempDir dir;
    // Unclosed NAME element: not well-formed XML.
    dir.write(QStringLiteral("broken.pro"), "<PROFILE_V2><NAME>x</PROFILE_V2>");
    dir.write(QStringLiteral("other.pro"), "<TASK/>");
    // Elements are matched by local name, so a namespace prefix is still accepted.
    dir.write(QStringLiteral("ns.pro"), "<k:PROFILE_V2 xmlns:k='urn:x'><k:NAME>N</k:NAME></k:PROFILE_V2>");
    // Larger than any profile: refused before it is read (sparse NULs).
    QFile huge(dir.file(QStringLiteral("huge.pro")));
    // resize makes a sparse file one byte over kMaxTaskFileBytes, so the size check can be tested
    // without writing the data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(kMaxTaskFileBytes + 1));
    CProfile p = fresh();
    EXPECT_FALSE(p.load(dir.path(), QStringLiteral("missing.pro")));
    // folder is set even when the file is missing.
    EXPECT_EQ(p.folder, dir.path());
    EXPECT_FALSE(p.load(dir.path(), QStringLiteral("broken.pro")));
    EXPECT_FALSE(p.load(dir.path(), QStringLiteral("other.pro")));
    EXPECT_FALSE(p.load(dir.path(), QStringLiteral("huge.pro")));
    EXPECT_TRUE(p.load(dir.path(), QStringLiteral("ns.pro")));
    EXPECT_EQ(p.name, QStringLiteral("N"));
    // Saved as Latin-1 by another editor: read right when its declaration
    // says so, refused when it says nothing (UTF-8).
    dir.write(QStringLiteral("latin1.pro"), "<PROFILE_V2><NAME>Mar\xE9"
                                            "e</NAME></PROFILE_V2>");
    dir.write(QStringLiteral("declared.pro"), "<?xml version='1.0' encoding='ISO-8859-1'?><PROFILE_V2><NAME>Mar\xE9"
                                              "e</NAME></PROFILE_V2>");
    // The 0xE9 byte is not valid UTF-8, and without a declaration UTF-8 is assumed, so the load
    // fails.
    EXPECT_FALSE(p.load(dir.path(), QStringLiteral("latin1.pro")));
    EXPECT_TRUE(p.load(dir.path(), QStringLiteral("declared.pro")));
    EXPECT_EQ(p.name, QStringLiteral("Mar\u00e9e"));
}

TEST(ProfileFile, OldFilesAreReadAndRewritten)
{
    // Rows in the fixed order the old reader expects: NAME, IS_DEFAULT, FORMAT, the two bitrates,
    // GOP, then DONOTREENCODE.
    const std::vector<const char *> base = {"NAME=Feature",   "IS_DEFAULT=1",   "FORMAT=JP2K FOR DCINEMA",
                                            "SD_BITRATE=125", "HD_BITRATE=200", "GOP=I only",
                                            "DONOTREENCODE=1"};
    TempDir dir;
    dir.write(QStringLiteral("Feature.pro"), oldProfile(base));
    CProfile p = fresh();
    p.stereoscopic = true;
    ASSERT_TRUE(p.load(dir.path(), QStringLiteral("Feature.pro")));
    EXPECT_EQ(p.hd_bitrate, 200);
    EXPECT_EQ(p.sd_bitrate, 200); // JPEG 2000 writes the HD rate for both
    // For this JPEG 2000 file, DONOTREENCODE=1 maps to rule 0 and packaging 0.
    EXPECT_EQ(p.rule, 0);
    EXPECT_EQ(p.mxf_packaging_format, 0);
    // The old file has no frame-rate row, so 29.97 is set.
    EXPECT_EQ(p.frame_rate, QStringLiteral("29.97"));
    EXPECT_TRUE(p.is_default);
    EXPECT_TRUE(p.stereoscopic); // not named by the old file
    // Loading an old file rewrites it in place in the new format.
    EXPECT_TRUE(readFile(dir.file(QStringLiteral("Feature.pro"))).contains("<PROFILE_V2>"));

    // A converted profile whose name differs from its file name ends after one
    // conversion: the new file is loaded, the old one stays.
    dir.write(QStringLiteral("old.pro"), oldProfile(base));
    CProfile q = fresh();
    EXPECT_TRUE(q.load(dir.path(), QStringLiteral("old.pro")));
    // The old file keeps its old root, since the converted profile went to a file matching its
    // name.
    EXPECT_TRUE(readFile(dir.file(QStringLiteral("old.pro"))).contains("<PROFILE>"));
}

TEST(ProfileFile, OldFileRowRules)
{
    // Each case gives the rows, whether readV1 succeeds, and the fields expected after a success.
    const struct {
        std::vector<const char *> rows;
        bool ok;
        const char *rate;
        int rule;
        int packaging;
        bool interlaced;
        bool tenBits;
    } cases[] = {
        // no rule element at row 10's position
        {{"NAME=A", "IS_DEFAULT=0", "FORMAT=JP2K FOR DCINEMA", "SD_BITRATE=1", "HD_BITRATE=2", "GOP=g"},
         false,
         "",
         0,
         0,
         false,
         false},
        // INTERLACED in the frame-rate position is passed over unread
        {{"NAME=A", "IS_DEFAULT=0", "FORMAT=MPEG2 FOR BRONDO", "SD_BITRATE=1", "HD_BITRATE=2", "GOP=g",
          "ENCODING_OPTION=2", "INTERLACED=1"},
         true,
         "29.97",
         2,
         2,
         false,
         false},
        {{"NAME=A", "IS_DEFAULT=0", "FORMAT=UNCOMP FOR HVN", "SD_BITRATE=1", "HD_BITRATE=2", "GOP=g",
          "DONOTREENCODE=true"},
         true,
         "29.97",
         1,
         2,
         false,
         true},
        {{"NAME=A", "IS_DEFAULT=0", "FORMAT=MPEG2 FOR BRONDO", "SD_BITRATE=1", "HD_BITRATE=2", "GOP=g",
          "DONOTREENCODE=0", "FRAME_RATE_IMAGE_SEQUENCE=25", "INTERLACED=1", "IS_3D_FORMAT=1", "TEN_BITS_SUPPORT=1",
          "LEADING_TRAILING_DURATION=3", "LEADING_TRAILING_FRAME_TYPE=1", "LEADING_TRAILING_FRAME_POS=2",
          "LEADING_TRAILING_FRAME_FILE=f.png", "FPS_STRETCH=1", "CANVAS=1", "SCALING_OPTION=Fill"},
         true,
         "25",
         1,
         2,
         true,
         true},
        // the group lacks its position element
        {{"NAME=A", "IS_DEFAULT=0", "FORMAT=MPEG2 FOR BRONDO", "SD_BITRATE=1", "HD_BITRATE=2", "GOP=g",
          "DONOTREENCODE=0", "FRAME_RATE_IMAGE_SEQUENCE=25", "INTERLACED=1", "TEN_BITS_SUPPORT=1",
          "LEADING_TRAILING_DURATION=3", "LEADING_TRAILING_FRAME_TYPE=1", "LEADING_TRAILING_FRAME_FILE=f"},
         false,
         "",
         0,
         0,
         false,
         false},
        // a comment at a required position fails the read
        {{"NAME=A", "#x", "IS_DEFAULT=0"}, false, "", 0, 0, false, false},
    };
    int i = 0;
    for (const auto &c : cases) {
        TempDir dir;
        dir.write(QStringLiteral("A.pro"), oldProfile(c.rows));
        CProfile p = fresh();
        // readV1 takes a bare file name and reads from folder, so folder is set directly.
        p.folder = dir.path();
        EXPECT_EQ(p.readV1(QStringLiteral("A.pro")), c.ok) << i;
        if (c.ok) {
            EXPECT_EQ(p.frame_rate, QLatin1String(c.rate)) << i;
            EXPECT_EQ(p.rule, c.rule) << i;
            EXPECT_EQ(p.mxf_packaging_format, c.packaging) << i;
            EXPECT_EQ(p.interlaced, c.interlaced) << i;
            EXPECT_EQ(p.ten_bits_support, c.tenBits) << i;
        }
        ++i;
    }
}
