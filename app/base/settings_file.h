// A settings file (INI text, as the toolkit's settings reader reads it) that
// the program changes: the settings store and the windows' and dialogs'
// state files. Read through the toolkit; written through the program's own
// checked replacement (replaceFileContent) under the file's settings lock
// (SettingsLock), so that a failed write (a full disk, a file-size limit)
// leaves the old file as it was, and a lock no live writer holds never stops
// the program.
#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

class SettingsFile
{
public:
    // A path that names something other than a regular file (a FIFO, a
    // device, a folder; a link to a regular file is read through) is never
    // opened: it reads as holding no keys, and sync() refuses to write it.
    explicit SettingsFile(const QString &path);
    // Writes the changes not yet written, as sync() does; a failure is told
    // on standard error.
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    QString fileName() const { return m_path; }
    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Takes effect for value() at once, in the file with the next sync().
    void setValue(const QString &key, const QVariant &value);

    // Writes the changes made since the last sync() into the file as it is
    // now on disk (other keys, written meanwhile by others, stay). True when
    // they are in the file, or there were none. False when the lock could not
    // be taken, the file as it is now not be read whole (its keys would be
    // lost) or not be replaced: the file keeps its old content, the changes
    // are dropped, and errorText() tells why.
    bool sync();
    // Why the last sync() failed: the lock file in the way, or the system's
    // reason for the failed write.
    QString errorText() const { return m_error; }

private:
    QString m_path;
    // Null when the path named no regular file when this was made.
    std::unique_ptr<QSettings> m_read;
    QMap<QString, QVariant> m_changes;
    QString m_error;
};
