// A settings file (INI text, in the QSettings notation) that the program
// reads or changes: the settings store and the windows' and dialogs' state
// files. Every settings file is read here, and written here:
//  - parsed once while it stays as it was: a file read again in the same
//    run (the store is loaded several times as a job starts) is taken from
//    the reading kept, unless its size, times or inode tell it changed;
//  - read only when it is a regular file of at most kMaxSettingsFileBytes
//    (a FIFO would hold the program for ever, a huge file would take its
//    memory); anything else reads as holding no keys, is named once in the
//    settings-file problems (settings_problems.h) and is never written over;
//  - written under the file's settings lock (SettingsLock), as the same
//    text with only the keys this program sets changed (IniDocument), through
//    the program's own checked replacement (replaceFileContent), so that a
//    failed write (a full disk, a file-size limit) leaves the old file as it
//    was; a text that would pass kMaxSettingsFileBytes is not written;
//  - at the path as the system reaches it (systemPath), for its read, its
//    lock, its write and the folders the write makes;
//  - through a symbolic link at its path, as the QSettings writer does: the
//    file the link names is replaced in its own folder, keeping its mode, or
//    made when it is missing.
#pragma once

#include "app/base/ini_document.h"

#include <QMap>
#include <QString>
#include <QVariant>

// No settings file of the family comes near this (they hold a few KiB); a
// larger one is not read. A reading takes up to about eight times the
// file's size (a file of only short keys, each new), so the limit also
// bounds what reading any file the limit takes can cost.
constexpr qint64 kMaxSettingsFileBytes = qint64(16) << 20;

enum class SettingsRead {
    Read,    // a regular file, read whole
    Missing, // nothing at the path (or a dangling symbolic link): no keys
    Refused  // not a regular file, too large, or unreadable
};

// Reads the settings file at `path` (links followed) into `bytes`. For
// Refused, `reason` says why in the words of a settings-file message: "it
// is not a regular file", "it cannot be read: larger than 16 MiB", "it
// cannot be read: Permission denied". Never blocks.
SettingsRead readSettingsFile(const QString &path, QByteArray &bytes, QString &reason);

class SettingsFile
{
public:
    // When a file that its user may not write is named in the settings-file
    // problems.
    enum class UnwritableNamed {
        // As soon as it is read: a file written when a window or a dialog
        // closes, which may be after the job has ended.
        OnRead,
        // Only when a write of it fails: a file written, if at all, while the
        // job starts, and never where nothing in it is to change.
        OnFailedWrite
    };

    // Reads the file (see readSettingsFile); a file that cannot be read is
    // named in the settings-file problems.
    explicit SettingsFile(const QString &path, UnwritableNamed unwritable = UnwritableNamed::OnRead);
    // Writes the changes not yet written, as sync() does; a failure is named
    // in the settings-file problems and on standard error (a file that could
    // not be read has been named already, and is left alone).
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    QString fileName() const { return m_path; }
    // Whether a regular file was read when this was made.
    bool wasRead() const { return m_read; }
    // Why the file was not read when this was made; empty when it was read,
    // or when there was none.
    QString readError() const { return m_readError; }

    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Takes effect for value() at once, in the file with the next sync().
    void setValue(const QString &key, const QVariant &value);
    // Drops every key, as QSettings::clear() does: the next sync()
    // replaces the whole file with the keys set from now on.
    void clear();

    // Writes the changes made since the last sync() into the file as it is
    // now on disk (keys written meanwhile by others stay). True when they are
    // in the file, or there were none. False when the file could not be read
    // when this was made, the lock could not be taken, or the file as it is
    // now could not be read whole (its keys would be lost), the new text
    // would pass kMaxSettingsFileBytes, or the file could not be replaced:
    // the file keeps its old content, the changes are dropped, and
    // errorText() tells why.
    bool sync();
    // Why the last sync() failed: the lock file in the way, or the system's
    // reason for the failed write.
    QString errorText() const { return m_error; }

private:
    QString m_path;
    // The one path the file is read, locked and written at (see systemPath).
    QString m_systemPath;
    IniDocument m_document;
    bool m_read = false;
    QString m_readError;
    QMap<QString, QVariant> m_changes;
    bool m_cleared = false;
    QString m_error;
};
