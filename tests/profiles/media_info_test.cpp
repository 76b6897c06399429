/*
 * Tests the save and load of a media-info file made of records, each a big-endian 4-byte code
 * (MEDIA_INFO_CODE_BASE + n), a big-endian 4-byte length and the value. The helpers build such
 * records by hand, and a TempDir holds the files. The tests cover a full round trip with its cuts
 * and defaults, which malformed inputs the reader accepts or refuses, the exact stdout text for
 * size errors, and a writer that fails partway through.
 */
#include "profiles/media_info.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// Most significant byte first: 1920 (0x780) becomes 00 00 07 80.
QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray record(uint32_t n, const QByteArray &value)
{
    return be32(MEDIA_INFO_CODE_BASE + n) + be32(uint32_t(value.size())) + value;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes to m.info inside dir and loads that file.
bool load(const TempDir &dir, const QByteArray &bytes, s_media_info &info)
{
    return brn_media_load(dir.write(QStringLiteral("m.info"), bytes), info);
}

} // namespace

TEST(MediaInfo, RoundTrip)
{
    TempDir dir;
    s_media_info m;
    initMediaInfo(m);
    m.video_path = QStringLiteral("/media/video.mxf");
    m.video_standard = 7;
    m.video_width = 1920;
    m.video_height = 1080;
    m.frame_rate_num = 24000;
    m.frame_rate_den = 1001;
    m.video_frames = 240;
    m.audio_frames = 0;
    // The high word is 1 and the low word is 2, and the check below finds them as the 8 bytes 00
    // 00 00 01 00 00 00 02 in record 24.
    m.audio_offset = 0x0000000100000002LL;
    m.video_offset = -5;
    std::strcpy(m.subtitle_path, "/subs/x.xml");
    m.video_key.present = true;
    std::memset(m.video_key.key, 0xAB, 16);
    m.title = QStringLiteral("Caf\u00e9");
    m.comment = QString(3000, QLatin1Char('c')); // longer than the reader takes: cut
    m.total_size = 0xFFFFFFF0u;
    m.private_data[3] = QStringLiteral("p3");
    m.video_hash[31] = 9;
    m.stream_type = 5;
    m.dual3d_mode = 1;
    m.text_80 = QStringLiteral("eighty");
    std::memset(m.id83, 7, 9);
    const QString path = dir.file(QStringLiteral("m.info"));
    ASSERT_TRUE(brn_media_save(path, m));
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(
        bytes.contains(be32(MEDIA_INFO_CODE_BASE + 24) + be32(8) + QByteArray("\x00\x00\x00\x01\x00\x00\x00\x02", 8)));
    // A saved file closes with record 22 holding no value, which is the end record.
    EXPECT_TRUE(bytes.endsWith(be32(MEDIA_INFO_CODE_BASE + 22) + be32(0)));

    s_media_info b;
    ASSERT_TRUE(brn_media_load(path, b));
    EXPECT_EQ(b.video_path, m.video_path);
    EXPECT_EQ(b.video_standard, 7);
    EXPECT_EQ(b.frame_rate_num, 24000);
    EXPECT_EQ(b.frame_rate_den, 1001);
    EXPECT_EQ(b.audio_offset, m.audio_offset);
    EXPECT_EQ(b.video_offset, -5);
    EXPECT_STREQ(b.subtitle_path, "/subs/x.xml");
    EXPECT_TRUE(b.video_key.present);
    EXPECT_EQ(b.video_key.key[15], 0xAB);
    EXPECT_FALSE(b.audio_key.present);
    EXPECT_EQ(b.title, m.title);
    // The comment is read back cut to 2047 characters.
    EXPECT_EQ(b.comment, m.comment.left(2047));
    EXPECT_EQ(b.total_size, m.total_size);
    EXPECT_EQ(b.private_data[3], QStringLiteral("p3"));
    EXPECT_EQ(b.video_hash[31], 9);
    EXPECT_EQ(b.dual3d_mode, 1);
    EXPECT_EQ(b.text_80, QStringLiteral("eighty"));
    EXPECT_EQ(std::memcmp(b.uuid, m.uuid, 16), 0);
    EXPECT_EQ(std::memcmp(b.cpl_uuid, m.cpl_uuid, 16), 0);
    EXPECT_EQ(std::memcmp(b.pkl_uuid, m.pkl_uuid, 16), 0);
    EXPECT_EQ(std::memcmp(b.id83, m.id83, 9), 0);
    // extra_id is expected not to come back equal to the saved value.
    EXPECT_NE(std::memcmp(b.extra_id, m.extra_id, 16), 0);
    EXPECT_EQ(b.authoring_version[0], 1);
    EXPECT_EQ(b.brn_version, 1);
    EXPECT_EQ(b.authoring_software, QStringLiteral("Vantor 1.2.5"));
    EXPECT_EQ(b.video_frames_intrinsic, 240); // 0 takes the plain length
    // The high nibble of byte 6 is the version (4), and the top two bits of byte 8 must be 10,
    // which is the RFC 4122 layout for a random UUID.
    EXPECT_EQ(b.uuid[6] >> 4, 4);
    EXPECT_EQ(b.uuid[8] & 0xC0, 0x80);
}

TEST(MediaInfo, ReaderCases)
{
    // Record 22 with an empty value is the end record; the reader ignores whatever follows it.
    const QByteArray end = record(22, QByteArray());
    const struct {
        const char *label;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"no end record", record(11, be32(1920)), true},
        {"32-bit offset", record(24, be32(5)) + end, true},
        {"invalid code", be32(0x12350000) + be32(0), false},
        {"obsolete path", record(2, QByteArray("x", 2)) + record(12, be32(9)) + end, true},
        {"unknown 85 and 40", record(85, QByteArray("t", 2)) + record(40, QByteArray(3, 'x')) + end, true},
        {"byte record of 4 bytes", record(4, be32(1)), false},
        {"id record too short", record(45, QByteArray(8, 'x')), false},
        {"hash record too long", record(68, QByteArray(40, 'x')), false},
        {"key record of 2 bytes", record(32, QByteArray(2, 'x')) + end, true},
        {"truncated value", be32(MEDIA_INFO_CODE_BASE + 11) + be32(4) + QByteArray(2, 'x'), false},
        {"truncated length", be32(MEDIA_INFO_CODE_BASE + 11) + QByteArray(2, 'x'), false},
        {"oversized text", be32(MEDIA_INFO_CODE_BASE + 0) + be32(0x7FFFFFFF) + QByteArray(100, 'a'), false},
        {"unknown record running past the end", be32(MEDIA_INFO_CODE_BASE + 99) + be32(1000) + QByteArray(10, 'a'),
         true},
        {"unterminated text", record(46, QByteArray("abc")) + end, true},
    };
    // Each case gets its own directory, so no file is left over from a previous case.
    for (const auto &c : cases) {
        TempDir dir;
        s_media_info m;
        EXPECT_EQ(load(dir, c.bytes, m), c.ok) << c.label;
    }
    TempDir dir;
    s_media_info m;
    // The 600-byte record 28 is cut to the 255 characters that subtitle_path holds, and record 12
    // comes after the end record, so it is never read.
    ASSERT_TRUE(load(dir,
                     record(24, be32(5)) + record(46, QByteArray("abc")) + record(28, QByteArray(600, 'p'))
                         + record(11, be32(1920)) + end + record(12, be32(1)),
                     m));
    EXPECT_EQ(m.audio_offset, 5);
    EXPECT_EQ(m.title, QStringLiteral("abc"));
    EXPECT_EQ(std::strlen(m.subtitle_path), 255u); // cut to the array
    EXPECT_EQ(m.video_width, 1920);
    EXPECT_EQ(m.video_height, 0); // after the end record
    EXPECT_FALSE(brn_media_load(dir.file(QStringLiteral("missing")), m));
    // Only regular files are read: a folder or a FIFO (which must not block)
    // is an error, not an empty file.
    EXPECT_FALSE(brn_media_load(dir.path(), m));
    const QString fifo = dir.file(QStringLiteral("pipe.info"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(brn_media_load(fifo, m));
    // Saving into a folder that does not exist must fail.
    EXPECT_FALSE(brn_media_save(dir.file(QStringLiteral("no/such/folder")), m));
}

// Key records take any length and keep their first 16 bytes; a 64-bit record
// of the wrong size names 4 bytes as the size expected, the total size (which
// has only its 8-byte form) names 8.
TEST(MediaInfo, KeyRecordsAndSizeMessages)
{
    const QByteArray end = record(22, QByteArray());
    TempDir dir;
    s_media_info m;
    QByteArray key(20, 'k');
    key[15] = 'z';
    ASSERT_TRUE(load(dir, record(33, key) + end, m));
    EXPECT_TRUE(m.audio_key.present);
    EXPECT_EQ(m.audio_key.key[15], 'z');

    // The reader prints size errors to stdout, so the exact line is captured and compared.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load(dir, record(24, QByteArray(3, 'x')), m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "unexpected size for INFO_CODE_AUDIO_OFFSET 3 instead of 4 bytes\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load(dir, record(52, be32(5)), m));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "unexpected size for INFO_CODE_TOTAL_SIZE 4 instead of 8 bytes\n");
}

TEST(MediaInfo, WriteErrorsAreReportedAndLeaveNoFile)
{
    TempDir dir;
    s_media_info m;
    initMediaInfo(m);
    // Files of this process may hold 64 bytes only: the writer fails midway.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 64;
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error rather than
    // kill the process; the signal is ignored before the limit is set.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = brn_media_save(dir.file(QStringLiteral("m.info")), m);
    // The limit and the signal handler are restored before any expectation runs.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    // A failed save must leave no file at all in the directory, not even a partial one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
