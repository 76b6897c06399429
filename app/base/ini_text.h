// The text of an INI settings file as the toolkit's settings reader reads it
// (its INI format, which is also its native format on this system), so that
// the program can write its settings files through its own checked
// replacement instead of the toolkit's writer, which puts a file cut short by
// a failed write in place of the old one.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// A key as the toolkit stores it: without leading, trailing or repeated "/".
QString normalizedSettingsKey(const QString &key);

// The file's text for `keys` (normalised keys and their values): one section
// per first key part ("[General]" for keys without one), sections and keys
// in name order, values in the toolkit's notation (texts escaped, byte
// arrays, sizes, points and rectangles in their "@" forms, lists separated by
// ", ", other types as streamed "@Variant" data), lines ended by "\n".
QByteArray iniText(const QMap<QString, QVariant> &keys);
