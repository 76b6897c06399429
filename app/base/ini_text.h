// The QSettings INI notation (its INI format, which is also its native format
// on this system) as its writer without a text codec writes it, so that the
// program can write its settings files through its own checked replacement
// instead of the QSettings writer, which puts a file cut short by a failed
// write in place of the old one. IniDocument reads the notation back.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// A key as QSettings stores it: without leading, trailing or repeated "/".
QString normalizedSettingsKey(const QString &key);

// The file's text for `keys` (normalised keys and their values): one section
// per first key part ("[General]" for keys without one), sections and keys
// in name order, values in the QSettings notation (texts escaped, byte
// arrays, sizes, points and rectangles in their "@" forms, lists separated by
// ", ", other types as streamed "@Variant" data), lines ended by "\n".
QByteArray iniText(const QMap<QString, QVariant> &keys);

// One key part (a section name, or a key within its section) in the notation:
// "/" as a backslash, characters other than letters, digits, "_", "-" and "."
// as "%XX" or "%UXXXX".
QByteArray iniKeyText(const QString &key);

// The section line of a section name: "[General]" for the empty name,
// "[%General]" for the section named "General" (any letter case of it
// marked with "%" the same way).
QByteArray iniSectionLine(const QString &name);

// A value in the notation, as it stands after "=".
QByteArray iniValueText(const QVariant &value);
