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
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <unordered_map>

// Parts of an IniDocument.
//
// A key's line: where its key starts (the file's first byte for the
// first line of a file that starts with a UTF-8 mark: QSettings reads
// the mark as part of that key), its "=", and where the QSettings reader
// ends the line (the value read runs to there). Only the line
// QSettings takes is kept: a later line of the same key in the same
// section takes its place. Nothing is copied out of the text.
struct IniEntry {
    int keyStart;
    int equalsPos;
    int lineStop;
    int section; // its section's index in the sections
};
// A section, however often it comes back: its name's bytes between the
// brackets, blanks left out (index 0 is the general section, whose
// span is empty), and where a new key goes: after the last line of its
// last key, or of its section line when it has none; -1 when neither is
// there.
struct IniSection {
    int nameStart;
    int nameEnd;
    int insertAt;
};
Q_DECLARE_TYPEINFO(IniEntry, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(IniSection, Q_PRIMITIVE_TYPE);

class IniDocument
{
public:
    // The text of an empty or missing file.
    IniDocument() = default;
    // Reads `bytes` as QSettings does: lines of "key=value" below
    // "[section]" lines (keys before the first one are in the general
    // section), values quoted or escaped in its notation and continued on the
    // next line after a backslash, ";" starting a comment, and text bytes in
    // UTF-8 where they are valid UTF-8 (as the family's programs that set a
    // UTF-8 text codec write them) and Latin-1 otherwise (as a hand-edited
    // file may hold them).
    explicit IniDocument(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }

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
    using Entry = IniEntry;
    using Section = IniSection;
    // Indexes into m_entries or m_sections by the hash of the name as
    // QSettings reads it (an entry's with its section's index as the seed).
    using Index = std::unordered_multimap<uint, int>;

    int valueStart(const Entry &entry) const;
    int valueEnd(const Entry &entry) const;
    QVariant decodedValue(const Entry &entry) const;
    int lineEndAfter(int pos) const;
    // The section's name as the QSettings reader names it: "" for the
    // general one, else the name and "/".
    void sectionName(int section, QString &name) const;
    void entryKey(const Entry &entry, QString &key) const;
    int findSection(const QString &name) const;
    int findEntry(int section, const QString &key) const;
    // The section QSettings reads for the normalised `key`: the general
    // one for a key without "/"; else the last section in name order whose
    // name comes no later than the key (QSettings reads that one section
    // only, and finds the key only when that section's name starts it); -1
    // when there is none.
    int sectionAtMost(const QString &key) const;
    // The entry QSettings takes for the normalised `key`, -1 for none.
    int effectiveEntry(const QString &key) const;

    QByteArray m_bytes;
    bool m_utf8Marked = false;
    // Where the first line starts when QSettings reads the file's UTF-8
    // mark (and the blanks after it) as part of it; -1 for none.
    int m_markedLineStart = -1;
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
    Index m_entryIndex;
    QVector<Section> m_sections;
    Index m_sectionIndex;
    // The sections' indexes in the order of their names.
    QVector<int> m_sectionOrder;
};
