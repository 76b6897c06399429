// The CSV LUT reader: accepted entry counts and bit depths, the three
// refusals with their texts, what is not a regular file, and the resampling
// to 4096 points.
#include "filters/csv_lut.h"

#include "temp_dir.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCodec>

#include <sys/stat.h>

namespace {

// "first\nfirst+step\n..." with `count` lines.
QByteArray ramp(int count, int first, int step)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(first + i * step) + '\n';
    return text;
}

// `count` lines rising evenly from 0 to `top`.
QByteArray evenRamp(int count, int top)
{
    QByteArray text;
    for (qint64 i = 0; i < count; ++i)
        text += QByteArray::number(i * top / (count - 1)) + '\n';
    return text;
}

bool isRising(const QVector<double> &values)
{
    for (int i = 1; i < values.size(); ++i) {
        if (values[i] < values[i - 1])
            return false;
    }
    return true;
}

} // namespace

TEST(CsvLut, EveryAllowedCountAndBitDepthGivesARisingCurveOf4096Points)
{
    TempDir dir;
    for (int count = 512; count <= 65536; count *= 2) {
        for (int bitDepth : {12, 16}) {
            SCOPED_TRACE(std::to_string(count) + " entries, " + std::to_string(bitDepth) + " bits");
            const int top = bitDepth == 16 ? 65535 : 4095;
            const QString path =
                dir.write(QStringLiteral("lut%1_%2.csv").arg(count).arg(bitDepth), evenRamp(count, top));
            const CsvLut lut = readCsvLut(path, bitDepth);
            ASSERT_EQ(lut.status, CsvLutStatus::Ok);
            EXPECT_EQ(lut.entryCount, count);
            ASSERT_EQ(lut.points.size(), kLutPoints);
            EXPECT_LT(lut.points.first(), 1.0);
            EXPECT_GT(lut.points.last(), 4094.0);
            EXPECT_LE(lut.points.last(), kLutMaxValue);
            EXPECT_TRUE(isRising(lut.points));
        }
    }
}

TEST(CsvLut, RefusalsCarryTheirTexts)
{
    TempDir dir;
    struct Case {
        const char *name;
        QByteArray text;
        CsvLutStatus status;
        const char *message; // after "Error: "
    } const cases[] = {
        {"1000.csv", ramp(1000, 0, 1), CsvLutStatus::InvalidSize,
         "Invalid entry size (1000). Allowed sizes are: 512, 1024, 2048, 4096, 8192, 16384, 32768 and 65536)."},
        {"empty.csv", QByteArray(), CsvLutStatus::InvalidSize, "Invalid entry size (0)."},
        {"blank_last.csv", ramp(512, 0, 8) + '\n', CsvLutStatus::InvalidCharacters,
         " contains invalid characters on line 513.\nPlease verify that the file has one entry per line."},
        {"word.csv", "1\n2\nthree\n", CsvLutStatus::InvalidCharacters, " contains invalid characters on line 3."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QLatin1String(c.name), c.text);
        const CsvLut lut = readCsvLut(path, 12);
        EXPECT_EQ(lut.status, c.status);
        EXPECT_TRUE(lut.points.isEmpty());
        const QString error = csvLutError(lut, path);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error: "))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << qPrintable(error);
    }
}

// Only regular files of a bounded size are read: a folder, a FIFO (which
// would block an ordinary open) and an oversized file are refused unread,
// each with its reason.
TEST(CsvLut, OnlyRegularFilesOfBoundedSizeAreRead)
{
    TempDir dir;
    QDir().mkpath(dir.file("folder.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo.csv")).constData(), 0600), 0);
    QFile big(dir.file("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kMaxLutFileBytes + 1));
    big.close();
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {{"folder.csv", "not a regular file"},
                 {"fifo.csv", "not a regular file"},
                 {"big.csv", "larger than 16 MiB"},
                 {"missing.csv", "no such file"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CsvLut lut = readCsvLut(dir.file(QLatin1String(c.name)), 16);
        EXPECT_EQ(lut.status, CsvLutStatus::CannotOpen);
        EXPECT_EQ(csvLutError(lut, QStringLiteral("x.csv")).toStdString(),
                  std::string("Error: x.csv cannot be opened (") + c.reason + ").");
    }
}

// Whether a LUT file can be used, judged without reading it, as its user
// finds it: nothing at the path (also below a file, or at a dangling link)
// is missing; a folder on the way that he may not enter, a file he may not
// read and anything but a regular file cannot be opened, with the reason.
TEST(CsvLut, AFileThatCannotBeReadIsToldFromOneThatIsMissing)
{
    TempDir dir;
    const QString readable = dir.write("luts/look.csv", ramp(512, 0, 8));
    dir.write("luts/closed.csv", ramp(512, 0, 8));
    dir.write("closed/look.csv", ramp(512, 0, 8));
    QDir().mkpath(dir.file("luts/folder.csv"));
    QFile::link(readable, dir.file("luts/link.csv"));
    QFile::link(dir.file("luts/gone.csv"), dir.file("luts/dangling.csv"));
    ASSERT_TRUE(giveToUnprivileged(dir.path()));
    ::chmod(QFile::encodeName(dir.file("luts/closed.csv")).constData(), 0);
    ::chmod(QFile::encodeName(dir.file("closed")).constData(), 0);
    const struct {
        const char *path;
        CsvLutStatus status;
        const char *reason;
    } cases[] = {
        {"luts/look.csv", CsvLutStatus::Ok, ""},
        {"luts/link.csv", CsvLutStatus::Ok, ""},
        {"luts/gone.csv", CsvLutStatus::Missing, ""},
        {"luts/dangling.csv", CsvLutStatus::Missing, ""},
        {"luts/look.csv/look.csv", CsvLutStatus::Missing, ""},
        {"luts/closed.csv", CsvLutStatus::CannotOpen, "Permission denied"},
        {"closed/look.csv", CsvLutStatus::CannotOpen, "Permission denied"},
        {"luts/folder.csv", CsvLutStatus::CannotOpen, "not a regular file"},
    };
    const UnprivilegedRun run = runUnprivileged([&] {
        QStringList faults;
        for (const auto &c : cases) {
            QString reason;
            const CsvLutStatus status = lutFileState(dir.file(QLatin1String(c.path)), reason);
            if (status != c.status || reason != QLatin1String(c.reason))
                faults << QStringLiteral("%1: %2 (%3)").arg(QLatin1String(c.path)).arg(int(status)).arg(reason);
            // Reading it tells the same.
            const CsvLut read = readLutFile(dir.file(QLatin1String(c.path)), 12);
            if (read.status != c.status || read.reason != QLatin1String(c.reason))
                faults << QStringLiteral("%1 read: %2 (%3)")
                              .arg(QLatin1String(c.path))
                              .arg(int(read.status))
                              .arg(read.reason);
        }
        return faults.join('\n');
    });
    ::chmod(QFile::encodeName(dir.file("closed")).constData(), 0755);
    ASSERT_TRUE(run.ran) << run.report.toStdString();
    EXPECT_EQ(run.report.toStdString(), "");
}

TEST(CsvLut, LinesValuesAndClamping)
{
    // A last line without a line feed counts; CR LF line ends read as well.
    EXPECT_EQ(parseCsvLut(ramp(4096, 0, 1).chopped(1), 12).status, CsvLutStatus::Ok);
    QByteArray crlf = ramp(4096, 0, 1);
    crlf.replace("\n", "\r\n");
    EXPECT_EQ(parseCsvLut(crlf, 12).status, CsvLutStatus::Ok);

    // 65540 lines: the first 65536 are taken.
    const CsvLut longFile = parseCsvLut(ramp(65540, 0, 1), 16);
    EXPECT_EQ(longFile.status, CsvLutStatus::Ok);
    EXPECT_EQ(longFile.entryCount, 65536);

    // The identity in 12 and in 16 bits.
    EXPECT_EQ(parseCsvLut(ramp(4096, 0, 1), 12).points, parseCsvLut(ramp(4096, 0, 16), 16).points);

    // Values are clamped to the 12-bit scale after the 16-bit division.
    QByteArray text = ramp(4096, 0, 1);
    text.replace("0\n1\n2\n", "-5\n70000\n65535\n");
    const CsvLut twelve = parseCsvLut(text, 12);
    EXPECT_DOUBLE_EQ(twelve.points[0], 0.0);
    EXPECT_DOUBLE_EQ(twelve.points[1], 4095.0);
    const CsvLut sixteen = parseCsvLut(text, 16);
    EXPECT_DOUBLE_EQ(sixteen.points[1], 4095.0);
    EXPECT_DOUBLE_EQ(sixteen.points[2], 4095.0);
    EXPECT_DOUBLE_EQ(sixteen.points[3], 3.0 / 16);
}

// A spreadsheet's "Unicode text" and other tools' exports: UTF-16 and UTF-32
// in either byte order by their byte-order mark, UTF-8 with or without one,
// CR LF line ends; each reads as the plain file does, and a line that is no
// number is still refused whatever the encoding.
TEST(CsvLut, ReadsUnicodeTextByItsByteOrderMark)
{
    QString text;
    for (int i = 0; i < 1024; ++i)
        text += QString::number(i * 4) + QStringLiteral("\r\n");
    const CsvLut plain = parseCsvLut(text.toLatin1(), 12);
    ASSERT_EQ(plain.status, CsvLutStatus::Ok);
    const auto encoded = [](const char *codec, const QString &lines) {
        // The codecs named "-BE" and "-LE" write no mark: it is put in front.
        QTextCodec *c = QTextCodec::codecForName(codec);
        return c->fromUnicode(QString(QChar(QChar::ByteOrderMark)) + lines);
    };
    for (const char *codec : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        SCOPED_TRACE(codec);
        const QByteArray bytes = encoded(codec, text);
        ASSERT_FALSE(bytes.startsWith(text.left(2).toLatin1()));
        const CsvLut lut = parseCsvLut(bytes, 12);
        EXPECT_EQ(lut.status, CsvLutStatus::Ok);
        EXPECT_EQ(lut.entryCount, 1024);
        EXPECT_EQ(lut.points, plain.points);
        EXPECT_EQ(parseCsvLut(encoded(codec, QStringLiteral("1\n2x\n")), 12).status, CsvLutStatus::InvalidCharacters);
    }
}

TEST(ResampleLut, BoxMeansAndMonotoneInterpolation)
{
    auto values = [](int count, int step) {
        QVector<double> v;
        for (int i = 0; i < count; ++i)
            v.append(double(i * step));
        return v;
    };
    const QVector<double> down = resampleLut(values(8192, 1));
    for (int i : {0, 1, 2047, 4095})
        EXPECT_DOUBLE_EQ(down[i], 2 * i + 0.5);

    // 512 entries 0, 8, ... 4088: the identity up to 4080, then the last
    // interval spread evenly over the remaining 15 points.
    const QVector<double> up = resampleLut(values(512, 8));
    ASSERT_EQ(up.size(), kLutPoints);
    for (int j : {0, 1, 7, 8, 2000, 4080})
        EXPECT_DOUBLE_EQ(up[j], j);
    EXPECT_DOUBLE_EQ(up[4081], 4080 + 8.0 / 15);
    EXPECT_DOUBLE_EQ(up[4095], 4088.0);
    EXPECT_TRUE(isRising(up));

    const QVector<double> k4 = resampleLut(values(1024, 1));
    EXPECT_DOUBLE_EQ(k4[4088], 1022.0);
    EXPECT_DOUBLE_EQ(k4[4095], 1023.0);
    EXPECT_TRUE(isRising(k4));
    const QVector<double> k2 = resampleLut(values(2048, 1));
    EXPECT_DOUBLE_EQ(k2[4092], 2046.0);
    EXPECT_DOUBLE_EQ(k2[4094], 2046.0 + 2.0 / 3);
    EXPECT_DOUBLE_EQ(k2[4095], 2047.0);
    EXPECT_TRUE(isRising(k2));

    EXPECT_TRUE(resampleLut(QVector<double>()).isEmpty());
}
