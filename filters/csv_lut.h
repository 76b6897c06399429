// CSV LUT files: one decimal integer per line, 12-bit or 16-bit entries, one
// of a fixed set of entry counts between 512 and 65536, resampled to the
// preview's 4096 points on the 12-bit scale.
#ifndef FILTERS_CSV_LUT_H
#define FILTERS_CSV_LUT_H

#include <QByteArray>
#include <QString>
#include <QVector>

constexpr int kLutPoints = 4096;        // points of a resampled LUT
constexpr double kLutMaxValue = 4095.0; // top of the 12-bit scale
constexpr int kMaxLutEntries = 65536;   // entries read from one file at most
// Larger files are refused unread: 65536 entries with generous padding.
constexpr qint64 kMaxLutFileBytes = 16 * 1024 * 1024;

enum class CsvLutStatus {
    Ok,
    Missing,    // nothing at the path (readLutFile, lutFileState)
    NotCsv,     // a name that does not end in ".csv" (readLutFile)
    CannotOpen, // something at the path that cannot be read: see the reason
    InvalidCharacters,
    InvalidSize
};

struct CsvLut {
    CsvLutStatus status = CsvLutStatus::CannotOpen;
    QString reason;         // why it cannot be opened, in the system's words
    int entryCount = 0;     // entries read (the invalid size reported)
    int invalidLine = 0;    // the line, from 1, of the entry that is no number
    QVector<double> points; // kLutPoints values on success, else empty
};

// True for 512, 1024, 2048, 4096, 8192, 16384, 32768 and 65536.
bool isAllowedLutSize(int count);

// Parses the bytes of a LUT file: UTF-8 with or without a byte-order mark, or
// UTF-16 or UTF-32 in either byte order by their mark. 16-bit entries are divided by 16; every
// value is then clamped to 0 ... 4095. Reading stops after 65536 entries.
CsvLut parseCsvLut(const QByteArray &bytes, int bitDepth);

// Reads a regular file of at most kMaxLutFileBytes and parses it.
CsvLut readCsvLut(const QString &path, int bitDepth);

// Whether the LUT file at `path` (links followed) can be used, as far as the
// system tells without reading it: Missing when nothing is there, CannotOpen
// with the system's reason in `reason` when it cannot be reached or read (a
// folder on the way that its user may not enter, a file he may not read) or
// is no regular file, else Ok.
CsvLutStatus lutFileState(const QString &path, QString &reason);

// Reads the LUT file a colour filter names: as lutFileState when that is not
// Ok, NotCsv unless its name ends in ".csv" (in any letter case), else as
// readCsvLut.
CsvLut readLutFile(const QString &path, int bitDepth);

// What went wrong in a failed read ("" for CsvLutStatus::Ok), as a
// sentence that names the file, but for an entry count outside the allowed
// sizes: "look.csv cannot be found.", "look.csv cannot be opened (Permission
// denied).", "Invalid entry size (1000). ...".
QString csvLutProblem(const CsvLut &lut, const QString &path);
// The same as an error text: "Error: " and the problem.
QString csvLutError(const CsvLut &lut, const QString &path);

// Resamples `values` to kLutPoints points: a copy for 4096 entries, box
// means for more, linear interpolation for fewer (first and last entries
// kept, a rising LUT gives a rising curve). Empty for an empty input.
QVector<double> resampleLut(const QVector<double> &values);

#endif
