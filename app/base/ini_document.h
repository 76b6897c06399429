// A settings file's text as read, with the keys and values the QSettings INI
// reader finds in it, and the same text with some keys set to new values.
//
// A rewrite changes only the values of the keys it sets: every other byte of
// the file, comments, blank lines, other programs' keys and values in their
// own spelling and encoding included, stays as it was read, and no value the
// rewrite does not set is decoded to be written again. A key that is not in
// the file yet goes into its section, after the section's last key, or into a
// new section at the end, in the QSettings notation.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// Copies share one reading of the text, which never changes: a copy costs
// nothing, whatever the size of the file.
class IniDocument
{
public:
    // The text of an empty or missing file.
    IniDocument();
    // Reads `bytes` as QSettings does: lines of "key=value" below
    // "[section]" lines (keys before the first one are in the general
    // section), values quoted or escaped in its notation and continued on the
    // next line after a backslash, ";" starting a comment, and text bytes in
    // UTF-8 where they are valid UTF-8 (as the family's programs that set a
    // UTF-8 text codec write them) and Latin-1 otherwise (as a hand-edited
    // file may hold them). Keys and sections are found by their names in
    // name order, so that no choice of names makes the reading slow.
    explicit IniDocument(const QByteArray &bytes);

    const QByteArray &bytes() const;

    // Keys in their normalised form (see normalizedSettingsKey), found where
    // a QSettings object that has read no other key finds them: a key without
    // "/" in the general section only; any other key only in the section
    // whose name comes last in name order among those that come no later
    // than the key, and only when that name starts the key (QSettings
    // reads that section alone). Where a key stands more than once, the
    // value is the one QSettings takes.
    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    QStringList keys() const;

    // The file's text with each key of `values` set to its value (see above).
    // A key whose value in the file already reads as the new one is left as
    // it stands. A new key goes into the section QSettings reads for it,
    // or into a new section of its first part; where QSettings would read
    // neither (another section comes between them in name order), no line
    // of the key could be found, and it is left out.
    QByteArray withValues(const QMap<QString, QVariant> &values) const;

    // Where the value of `key` (as keys() gives it) stands in bytes():
    // [start, end), the value's text without the blanks around it; false for
    // a key not in the file.
    bool valueSpan(const QString &key, int &start, int &end) const;

private:
    struct Parsed;
    std::shared_ptr<const Parsed> m_parsed;
};
