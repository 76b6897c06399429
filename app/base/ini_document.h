// A settings file's text as read, with the keys and values the toolkit's INI
// reader finds in it, and the same text with some keys set to new values.
//
// A rewrite changes only the values of the keys it sets: every other byte of
// the file, comments, blank lines, other programs' keys and values in their
// own spelling and encoding included, stays as it was read, and no value the
// rewrite does not set is decoded to be written again. A key that is not in
// the file yet goes into its section, after the section's last key, or into a
// new section at the end, in the toolkit's notation.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class IniDocument
{
public:
    // The text of an empty or missing file.
    IniDocument() = default;
    // Reads `bytes` as the toolkit does: lines of "key=value" below
    // "[section]" lines (keys before the first one are in the general
    // section), values quoted or escaped in its notation and continued on the
    // next line after a backslash, ";" starting a comment, and text bytes in
    // UTF-8 where they are valid UTF-8 (as the family's programs that set a
    // UTF-8 text codec write them) and Latin-1 otherwise (as a hand-edited
    // file may hold them).
    explicit IniDocument(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }

    // Keys in their normalised form (see normalizedSettingsKey); where a key
    // stands more than once, the value is the one the toolkit takes.
    bool contains(const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    QStringList keys() const;

    // The file's text with each key of `values` set to its value (see above).
    // A key whose value in the file already reads as the new one is left as
    // it stands.
    QByteArray withValues(const QMap<QString, QVariant> &values) const;

    // Where the value of `key` (as keys() gives it) stands in bytes():
    // [start, end), the value's text without the blanks around it; false for
    // a key not in the file.
    bool valueSpan(const QString &key, int &start, int &end) const;

private:
    struct Entry {
        int section;    // its section's index in m_sections
        QString name;   // the key within its section, as the toolkit reads it
        int valueStart; // the value's first byte, past the blanks after "="
        int valueEnd;   // one past its last byte, blanks at the end left out
        int lineStop;   // where the toolkit's reader ends the line: the value read runs to here
    };
    // The sections by name; a section that comes back is the same one. A key
    // is never stored with its section's name in front: a long section name
    // above many keys would take memory and time by their product.
    struct Section {
        QString name; // "" for the general one, else "name/"
        // Where a new key goes: after the last line of the section's last key,
        // or of its section line when it has none; -1 when neither is there.
        int insertAt = -1;
        // Each key's entry the toolkit takes: the last one in the section.
        QHash<QString, int> entries;
    };

    QVariant decodedValue(const Entry &entry) const;
    int lineEndAfter(int pos) const;
    // The entry the toolkit takes for the normalised `key`, -1 for none: of
    // the sections whose name and one of their keys make up `key`, the one
    // last in name order (the toolkit reads sections in that order).
    int effectiveEntry(const QString &key) const;

    QByteArray m_bytes;
    bool m_utf8Marked = false;
    // Whether the last line runs to the end of the text (no line break ends
    // it, or a quote or a backslash left open keeps it going), so that text
    // added at the end would join it; where it starts, whether it is a
    // section line, the section it stands in, and its entry when it is one.
    bool m_endsOpen = false;
    int m_openLineStart = 0;
    bool m_openIsSectionLine = false;
    int m_openSection = 0;
    int m_openEntry = -1;
    QVector<Entry> m_entries;
    QVector<Section> m_sections;
    QHash<QString, int> m_sectionIndex;
};
