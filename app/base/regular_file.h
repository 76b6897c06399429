// Reading files that come from outside: only regular files are read (a FIFO,
// a device or a folder could block, never end or mislead), and never more
// than a stated number of bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

#include <cstddef>
#include <functional>

// Task files and profile files larger than this are refused before they are
// read. The largest the program writes carries the embedded files of one job
// (LUTs, user frame, overlay: at most 256 MiB of file bytes together), about
// 341 MiB as base64 text, and the rest of the task, a few MiB even with
// thousands of KDM recipients: what it writes, it reads back. No DOM reader
// of outside XML takes a larger document.
constexpr qint64 kMaxTaskFileBytes = qint64(384) << 20;

enum class ReadResult {
    Ok,
    NotRegular, // missing, a folder, a FIFO, a device, ...
    TooLarge,
    Failed // open or read error
};

// Reads the whole regular file at `path` into `bytes` when it holds at most
// `maxBytes` bytes. The open never blocks, whatever the path names.
ReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

// The same checks and read, into a buffer of the caller's: `allocate` is
// called once with the capacity the read needs (the stated size plus one)
// and returns the buffer, or null when it cannot provide one (TooLarge).
// On Ok, `got` holds the number of bytes read.
ReadResult readRegularFile(const QString &path, qint64 maxBytes, const std::function<char *(size_t capacity)> &allocate,
                           size_t &got);

// The same checks, reading a part at a time: open() refuses what readRegularFile
// refuses, read() hands over the file's bytes, and result() tells how the
// reading went. A file that grows past its stated size ends as TooLarge.
class RegularFileReader
{
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader &) = delete;
    RegularFileReader &operator=(const RegularFileReader &) = delete;

    ReadResult open(const QString &path, qint64 maxBytes);
    // The size the file had when opened.
    size_t statedSize() const { return m_statedSize; }
    // Up to `capacity` next bytes into `buffer`: how many, 0 at the end, -1
    // once the reading failed.
    long long read(char *buffer, size_t capacity);
    // Ok while the reading goes well, else the reason it stopped.
    ReadResult result() const { return m_result; }

private:
    int m_fd = -1;
    size_t m_statedSize = 0;
    size_t m_got = 0;
    ReadResult m_result = ReadResult::NotRegular;
};

// A read-only descriptor of the regular file at `path` (release with
// close); -1 for anything else. Never blocks.
int openRegularFd(const QString &path);

// Opens the regular file at `path` for reading as a stdio stream (for
// readers that take a FILE); null for anything else. Never blocks.
FILE *openRegularFile(const QString &path);

// True when `path` names a regular file (links followed).
bool isRegularFile(const QString &path);

// Why reading `path` gave `result` (not Ok), in words for a message: "no
// such file", "not a regular file", "larger than 384 MiB" (`maxBytes`),
// "not enough memory", or the system's reason the file cannot be opened or
// read ("Permission denied").
QString readRefusal(const QString &path, ReadResult result, qint64 maxBytes);

// A number of bytes as messages give it: "384 MiB", "640 KiB", "1000 bytes".
QString byteCountText(qint64 bytes);
