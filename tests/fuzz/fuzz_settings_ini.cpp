// Settings files come from the family's other programs and from their users'
// editors: the reader must take any bytes, and a rewrite that sets one key
// must give back every other line as it was, and every key must read as the
// family's programs read it: each key the program reads, and each key
// QSettings finds, reads as a QSettings object of its own (without a text codec,
// and with UTF-8) reads it. The input is a header of ten
// bytes (which key to set, and to what) followed by the file's bytes.
//  - byte 0: bits 0-1 the kind of value (text, number, size, bytes), bit 2 a
//    key of the file or a new one, bits 3-4 the form of the text;
//  - byte 1: which key of the file (or whose section a new key joins);
//  - bytes 2-9: the value's bytes.
#include "app/base/ini_document.h"
#include "app/base/ini_text.h"

#include "ini_rewrite_check.h"
#include "work_folder.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QSize>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 10;
// The keys compared with the QSettings reading, at most: each takes a file
// and a QSettings object of its own.
constexpr int kMostComparedKeys = 48;
// Keys are listed with their section's name in front: a long section name
// above many keys makes the list as long as their product.
constexpr qint64 kMostListedChars = qint64(1) << 24;

// Whether the keys of `bytes` can be listed: a bound of their total length
// (the longest a section name can be, from a "[" to the next "]", times the
// number of "=" signs) stays within kMostListedChars.
bool listable(const QByteArray &bytes)
{
    qint64 longestName = 0;
    int nextClose = bytes.size();
    for (int i = bytes.size() - 1; i >= 0; --i) {
        if (bytes.at(i) == ']')
            nextClose = i;
        else if (bytes.at(i) == '[')
            longestName = std::max<qint64>(longestName, nextClose - i);
    }
    return (longestName + 1) * (bytes.count('=') + 1) <= kMostListedChars;
}

QVariant valueOf(uint8_t kind, const char *bytes)
{
    switch (kind & 3) {
    case 0:
        // Texts of any characters: Latin-1, or UTF-16 units (surrogates alone
        // included).
        if (kind & 8) {
            ushort units[4];
            std::memcpy(units, bytes, sizeof units);
            return QString::fromUtf16(units, 4);
        }
        return QString::fromLatin1(bytes, (kind & 16) ? 8 : 3);
    case 1: return int(uint8_t(bytes[0]) << 8 | uint8_t(bytes[1])) - 30000;
    case 2: return QSize(int8_t(bytes[0]), int8_t(bytes[1]));
    default: return QByteArray(bytes, 8);
    }
}

// The key to set: one of the file's, or a new one in the section of one of
// the file's keys (or in the general section).
QString keyOf(uint8_t kind, uint8_t index, const QStringList &keys)
{
    if (!(kind & 4) && !keys.isEmpty())
        return keys.at(index % keys.size());
    const QString near = keys.isEmpty() ? QString() : keys.at(index % keys.size());
    const int slash = near.indexOf(QLatin1Char('/'));
    const QString section = slash < 0 ? QString() : near.left(slash);
    return section.isEmpty() ? QStringLiteral("zz_new") : section + QStringLiteral("/zz_new");
}

// The QSettings reading of `key` in `bytes`, by a reader that has read no
// other key: QSettings reads a file's sections when a key asks for them,
// and a reader that has read other keys first may find more. Each reading
// has a file of its own, since QSettings keeps what it read of a file by
// its name, size and time.
QVariant qsettingsValue(const QByteArray &bytes, const QString &key, bool utf8)
{
    static int count = 0;
    const QString path = fuzzWorkFolder().filePath(QStringLiteral("s%1.ini").arg(++count));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
    QVariant value;
    {
        QSettings settings(path, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        value = settings.value(key);
    }
    QFile::remove(path);
    return value;
}

// Every key QSettings finds in `bytes` (each section read).
QStringList qsettingsKeys(const QByteArray &bytes)
{
    const QString path = fuzzWorkFolder().filePath(QStringLiteral("all.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
    QStringList keys = QSettings(path, QSettings::IniFormat).allKeys();
    QFile::remove(path);
    return keys;
}

// The value types the program reads from their streamed "@Variant" form.
bool isReadType(int type)
{
    return type < QMetaType::User && type != QMetaType::QDateTime && type != QMetaType::QVariantList
           && type != QMetaType::QVariantMap && type != QMetaType::QVariantHash && type != QMetaType::QStringList
           && type != QMetaType::QByteArrayList && type != QMetaType::QRegExp && type != QMetaType::QRegularExpression
           && type != QMetaType::QEasingCurve && type != QMetaType::QJsonValue && type != QMetaType::QJsonObject
           && type != QMetaType::QJsonArray && type != QMetaType::QJsonDocument && type != QMetaType::QModelIndex
           && type != QMetaType::QPersistentModelIndex && type != QMetaType::QLocale && type != QMetaType::QBitArray
           && type != QMetaType::QCborValue && type != QMetaType::QCborArray && type != QMetaType::QCborMap
           && type != QMetaType::QCborSimpleType && type < QMetaType::FirstGuiType;
}

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

// Whether the program's value `ours` is the QSettings `theirs`: the same
// type and an equal value (numbers by their streamed bytes, so that a NaN
// equals itself), item by item in a list. A value the program does not decode (see isReadType) reads as no
// value.
bool sameValue(const QVariant &ours, const QVariant &theirs)
{
    if (!ours.isValid() && theirs.isValid() && !isReadType(theirs.userType()))
        return true;
    if (ours.userType() == QMetaType::QVariantList && theirs.userType() == QMetaType::QVariantList) {
        const QVariantList a = ours.toList();
        const QVariantList b = theirs.toList();
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (!sameValue(a.at(i), b.at(i)))
                return false;
        return true;
    }
    if (ours.userType() != theirs.userType())
        return false;
    const int type = ours.userType();
    return type == QMetaType::Double || type == QMetaType::Float ? streamed(ours) == streamed(theirs) : ours == theirs;
}

QString shown(const QVariant &value)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(value.typeName()), value.toString());
}

// What differs between the program's reading of `bytes` and the QSettings,
// for the keys each of them finds (some of them, see kMostComparedKeys);
// empty when nothing does. A text value reads as either QSettings object reads
// it: the program takes text bytes as UTF-8 where they are valid UTF-8, else
// as Latin-1, a run at a time, so a value whose runs differ that way may
// read as neither.
QString readingFault(const QByteArray &bytes, const IniDocument &document, const QStringList &keys)
{
    QStringList compared = keys.mid(0, kMostComparedKeys / 2);
    for (const QString &key : qsettingsKeys(bytes))
        if (compared.size() < kMostComparedKeys && !compared.contains(key))
            compared.append(key);
    for (const QString &key : compared) {
        if (normalizedSettingsKey(key) != key || key.isEmpty())
            continue;
        const QVariant ours = document.value(key);
        const QVariant latin1 = qsettingsValue(bytes, key, false);
        const QVariant utf8 = qsettingsValue(bytes, key, true);
        if (ours.isValid() != latin1.isValid() && !sameValue(ours, latin1))
            return QStringLiteral("%1: the program finds %2, QSettings %3").arg(key, shown(ours), shown(latin1));
        if (sameValue(ours, latin1) || sameValue(ours, utf8))
            continue;
        if (!sameValue(latin1, utf8))
            continue;
        return QStringLiteral("%1: the program reads %2, QSettings %3").arg(key, shown(ours), shown(latin1));
    }
    return QString();
}

void fail(const QString &fault)
{
    std::fprintf(stderr, "%s\n", fault.toUtf8().replace('\0', "\\0").constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const uint8_t kind = data[0];
    const QByteArray before(reinterpret_cast<const char *>(data + kHeaderBytes), int(size - kHeaderBytes));
    const IniDocument document(before);
    if (!listable(before)) {
        // Read and rewritten all the same, without listing the keys.
        (void)document.value(QStringLiteral("zz_new"));
        (void)document.withValues({{QStringLiteral("zz_new"), 1}});
        return 0;
    }
    const QStringList keys = document.keys();
    // Every value reads, whatever its form, as QSettings reads it.
    for (const QString &key : keys)
        (void)document.value(key);
    const QString readFault = readingFault(before, document, keys);
    if (!readFault.isEmpty())
        fail(readFault);

    const QString key = keyOf(kind, data[1], keys);
    if (normalizedSettingsKey(key).isEmpty())
        return 0;
    const QVariant value = valueOf(kind, reinterpret_cast<const char *>(data + 2));
    const QByteArray after = document.withValues({{key, value}});
    // A key that no reader would find wherever it went is left out:
    // QSettings does not find it in the file either.
    if (after == before && !document.contains(key) && !qsettingsValue(before, key, false).isValid())
        return 0;
    const QString fault = iniRewriteFault(before, key, value, after);
    if (!fault.isEmpty())
        fail(fault);
    // QSettings reads the new value where the rewrite put it.
    if (iniValueText(qsettingsValue(after, normalizedSettingsKey(key), false)) != iniValueText(value)
        && iniValueText(qsettingsValue(after, normalizedSettingsKey(key), true)) != iniValueText(value))
        fail(QStringLiteral("QSettings does not read %1 as set").arg(key));
    return 0;
}
