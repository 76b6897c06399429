#pragma once

#include <QString>
#include <QStringList>

// One timed-text (subtitle or caption) file of a job.
struct s_timed_text_struct {
    int smpte = 0;           // the parsed file was SMPTE subtitle XML
    QString id;              // subtitle ID, written as the SUB's UUID
    QString title;           // movie title, or the file's base name
    QString file;            // path of the XML file, as the caller gave it
    QString type;            // "Subtitle" or "Caption", set by the caller
    QString language;        // the document's language text
    QStringList extra_files; // fonts then images, relative to the file's folder

    // Reads and checks `file`; fills id, title, language and extra_files.
    // `error` is set to "" first and to the reason on a refusal; a file that
    // cannot be opened or read is refused with an empty text, and
    // `unreadable`, when given, then says why ("No such file or directory").
    // Load into a fresh entry only: extra_files is appended to.
    bool load(QString *error, QString *unreadable = nullptr);
    // The file as load looks for it, and as its messages name it: a relative
    // path resolved against the working folder (empty for none).
    QString lookedForFile() const;
};
