#include "filters/csv_lut.h"

#include "app/base/regular_file.h"
#include "app/base/shown_text.h"
#include "app/base/system_reason.h"

#include <QFile>
#include <QTextCodec>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kSixteenBitDepth = 16;
const int kUtf8Mib = 106;
const double kSixteenBitScale = 0.0625;

double clampToScale(double value)
{
    if (value < 0.0)
        return 0.0;
    return value > kLutMaxValue ? kLutMaxValue : value;
}

// Upsampling: k output points per interval, out[k*i] = in[i]; the stretch
// after in[m-2] ends on in[m-1] at the last point and is spread evenly, so
// that no point steps back on a rising LUT.
void interpolate(const QVector<double> &in, QVector<double> &out)
{
    const int m = in.size();
    const int k = kLutPoints / m;
    out[0] = in[0];
    for (int i = 0; i <= m - 3; ++i) {
        for (int t = 1; t < k; ++t)
            out[k * i + t] = in[i] + t * (in[i + 1] - in[i]) / k;
        out[k * i + k] = in[i + 1];
    }
    const int start = k * (m - 2); // holds in[m-2]
    const int span = kLutPoints - 1 - start;
    for (int j = start + 1; j < kLutPoints; ++j)
        out[j] = in[m - 2] + double(j - start) * (in[m - 1] - in[m - 2]) / span;
}

// The file's text as a text stream reads it: UTF-32 or UTF-16 by its
// byte-order mark (a spreadsheet's "Unicode text"), else UTF-8, with or
// without its mark. Bytes that are no text in that encoding become U+FFFD,
// which no line takes as a number.
QString lutText(const QByteArray &bytes)
{
    QTextCodec *utf8 = QTextCodec::codecForMib(kUtf8Mib);
    QString text = QTextCodec::codecForUtfText(bytes, utf8)->toUnicode(bytes);
    if (text.startsWith(QChar(QChar::ByteOrderMark)))
        text.remove(0, 1);
    return text;
}

} // namespace

bool isAllowedLutSize(int count)
{
    for (int allowed = 512; allowed <= kMaxLutEntries; allowed *= 2) {
        if (count == allowed)
            return true;
    }
    return false;
}

CsvLut parseCsvLut(const QByteArray &bytes, int bitDepth)
{
    CsvLut lut;
    const QString text = lutText(bytes);
    QVector<double> values;
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size(); // a last line without a line feed
        bool ok = false;
        const int entry = text.midRef(start, end - start).toInt(&ok, 10);
        start = end + 1;
        if (!ok) {
            lut.status = CsvLutStatus::InvalidCharacters;
            lut.invalidLine = values.size() + 1;
            return lut;
        }
        if (values.size() == kMaxLutEntries)
            break; // the rest of the file is ignored
        values.append(clampToScale(bitDepth == kSixteenBitDepth ? entry * kSixteenBitScale : double(entry)));
    }
    lut.entryCount = values.size();
    if (!isAllowedLutSize(lut.entryCount)) {
        lut.status = CsvLutStatus::InvalidSize;
        return lut;
    }
    lut.points = resampleLut(values);
    lut.status = CsvLutStatus::Ok;
    return lut;
}

CsvLut readCsvLut(const QString &path, int bitDepth)
{
    QByteArray content;
    const ReadResult read = readRegularFile(path, kMaxLutFileBytes, content);
    if (read != ReadResult::Ok) {
        CsvLut lut;
        lut.reason = readRefusal(path, read, kMaxLutFileBytes);
        return lut;
    }
    return parseCsvLut(content, bitDepth);
}

CsvLutStatus lutFileState(const QString &path, QString &reason)
{
    reason.clear();
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return CsvLutStatus::Missing;
        reason = systemReason(errno);
        return CsvLutStatus::CannotOpen;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = QStringLiteral("not a regular file");
        return CsvLutStatus::CannotOpen;
    }
    if (::access(native.constData(), R_OK) != 0) {
        reason = systemReason(errno);
        return CsvLutStatus::CannotOpen;
    }
    return CsvLutStatus::Ok;
}

CsvLut readLutFile(const QString &path, int bitDepth)
{
    CsvLut lut;
    lut.status = lutFileState(path, lut.reason);
    if (lut.status != CsvLutStatus::Ok)
        return lut;
    // Only CSV files are read; another file would otherwise leave a curve
    // without points behind a path that counts as valid.
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        lut.status = CsvLutStatus::NotCsv;
    else
        lut = readCsvLut(path, bitDepth);
    return lut;
}

QString csvLutProblem(const CsvLut &lut, const QString &path)
{
    const QString file = shownPath(path);
    switch (lut.status) {
    case CsvLutStatus::Ok: return QString();
    case CsvLutStatus::Missing: return file + QStringLiteral(" cannot be found.");
    case CsvLutStatus::NotCsv: return file + QStringLiteral(" is not a csv LUT file.");
    case CsvLutStatus::CannotOpen:
        return lut.reason.isEmpty() ? file + QStringLiteral(" cannot be opened.")
                                    : QStringLiteral("%1 cannot be opened (%2).").arg(file, lut.reason);
    case CsvLutStatus::InvalidCharacters:
        return file
               + QStringLiteral(" contains invalid characters on line %1.\nPlease verify that the file has one entry "
                                "per line.")
                     .arg(lut.invalidLine);
    case CsvLutStatus::InvalidSize: break;
    }
    return QStringLiteral("Invalid entry size (%1). Allowed sizes are: 512, 1024, 2048, 4096, 8192, 16384, 32768 and "
                          "65536).")
        .arg(lut.entryCount);
}

QString csvLutError(const CsvLut &lut, const QString &path)
{
    return lut.status == CsvLutStatus::Ok ? QString() : QStringLiteral("Error: ") + csvLutProblem(lut, path);
}

QVector<double> resampleLut(const QVector<double> &values)
{
    const int m = values.size();
    if (m == 0)
        return QVector<double>();
    if (m == kLutPoints)
        return values;
    QVector<double> out(kLutPoints, 0.0);
    if (m > kLutPoints) {
        const int r = m / kLutPoints;
        for (int i = 0; i < kLutPoints; ++i) {
            double sum = 0.0;
            for (int j = 0; j < r; ++j)
                sum += values[i * r + j];
            out[i] = sum / r;
        }
    } else if (m == 1) {
        out.fill(values[0]);
    } else {
        interpolate(values, out);
    }
    return out;
}
