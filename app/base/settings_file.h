// A settings file (INI text, in the QSettings notation) that the program
// reads or changes: the settings store and the windows' and dialogs' state
// files. Every settings file is read here, and written here:
//  - at its path as QSettings takes it (settingsPath), for its read, its
//    lock, its write and the folders the write makes, so that the program
//    and the family's QSettings programs share one file;
//  - read at each step that needs it: when it is opened, and by a write
//    again before it takes the lock and under the lock; a text read again is
//    parsed again only when its bytes have changed, and the text written
//    only when a value is asked for after the write;
//  - read only when it is a regular file of at most kMaxSettingsFileBytes
//    (a FIFO would hold the program for ever, a huge file would take its
//    memory); anything else reads as holding no keys, is named once in the
//    settings-file problems (settings_problems.h) and is never written over;
//  - written only when a change is to be made, under the file's settings
//    lock (SettingsLock), as the same text with only the keys this program
//    sets changed (IniDocument), through the program's own checked
//    replacement (replaceFileContent), so that a failed write (a full disk,
//    a file-size limit) leaves the old file as it was; a text that would pass
//    kMaxSettingsFileBytes is not written;
//  - through a symbolic link at its path, as the QSettings writer does: the
//    file the link names is replaced in its own folder, keeping its mode, or
//    made when it is missing.
#pragma once

#include "app/base/ini_document.h"

#include <QMap>
#include <QString>
#include <QVariant>

// No settings file of the family comes near 1 MiB (they hold a few KiB); a
// larger one than this is not read. The limit bounds what reading any file
// it takes can cost: a reading takes up to about 54 times the file's size
// (one key holding a list of one-letter items, one of them an "@" form,
// which QSettings gives as a value for each item; about 28 times for keys
// of one letter in many sections, each an entry of its own; copies of a
// reading share it), and a rewrite adds at most about 2.5 times the file
// (the new text, and the file's bytes read again to see that it has not
// changed), or a second reading where another program changed the file
// since it was read (about 52 times for keys of one letter), so no file the
// limit takes costs more than about 110 MiB to read or rewrite.
constexpr qint64 kMaxSettingsFileBytes = qint64(2) << 20;

enum class SettingsRead {
    Read,    // a regular file, read whole
    Missing, // nothing at the path (or a dangling symbolic link): no keys
    Refused  // not a regular file, too large, or unreadable
};

// Reads the settings file at `path` (links followed) into `bytes`. A file
// found missing or no regular file as it is opened, and a regular file just
// after (another program's rename over it was under way), is read again. For
// Refused, `reason` says why in the words of a settings-file message, of
// what stands at the path: "it is not a regular file", "it cannot be read:
// larger than 2 MiB", "it cannot be read: Permission denied". Never blocks.
SettingsRead readSettingsFile(const QString &path, QByteArray &bytes, QString &reason);

// Whether the settings file at `path` can be read (or is missing) and, as far
// as can be told before a write, written: false where reading it or writing
// it would be named in the settings-file problems. For a caller that then
// reads or writes it at once, so that its problem is named with the others.
bool settingsFileUsable(const QString &path);

class SettingsFile
{
public:
    // When a file that its user may not write is named in the settings-file
    // problems.
    enum class UnwritableNamed {
        // As soon as it is read: a file that every job writes as it ends
        // (the window's state), so that the user learns with the job's start
        // that what the job changes there will not be kept. It is judged as
        // its write will need it: its folder must take the lock file, no lock
        // that cannot go may be in the way, and the file its links lead to
        // must be writable, or its folder take it new.
        OnRead,
        // Only when a write of it fails: a file written only where something
        // in it is to change (the settings store, a page's or a dialog's own
        // file), which the job may well never write.
        OnFailedWrite
    };

    // Reads the file (see readSettingsFile); a file that cannot be read is
    // named in the settings-file problems.
    explicit SettingsFile(const QString &path, UnwritableNamed unwritable = UnwritableNamed::OnFailedWrite);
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
    // in the file, or there were none; where they leave the file as it is,
    // nothing is written and no lock is taken. False when the file could not
    // be read when this was made, the lock could not be taken, or the file as
    // it is now could not be read whole (its keys would be lost), the new
    // text would pass kMaxSettingsFileBytes, or the file could not be
    // replaced: the file keeps its old content, the changes are dropped, and
    // errorText() tells why.
    bool sync();
    // Why the last sync() failed: the lock file in the way, or the system's
    // reason for the failed write.
    QString errorText() const { return m_error; }

private:
    // Holds `document` as the file's content.
    void keep(const IniDocument &document);
    // The file's content as this last read or wrote it.
    const IniDocument &document() const;

    QString m_path;
    // The one path the file is read, locked and written at (see settingsPath).
    QString m_filePath;
    // The file as this read it, which value() gives; after a write, the text
    // written, read at the first value() asked for.
    mutable IniDocument m_document;
    mutable QByteArray m_written;
    mutable bool m_writtenUnread = false;
    bool m_read = false;
    QString m_readError;
    QMap<QString, QVariant> m_changes;
    bool m_cleared = false;
    QString m_error;
};
