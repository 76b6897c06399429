// Settings files come from the family's other programs and from their users'
// editors: the reader must take any bytes, and a rewrite that sets one key
// must give back every other line as it was. The input is a header of ten
// bytes (which key to set, and to what) followed by the file's bytes.
//  - byte 0: bits 0-1 the kind of value (text, number, size, bytes), bit 2 a
//    key of the file or a new one, bits 3-4 the form of the text;
//  - byte 1: which key of the file (or whose section a new key joins);
//  - bytes 2-9: the value's bytes.
#include "app/base/ini_document.h"
#include "app/base/ini_text.h"

#include "ini_rewrite_check.h"

#include <QSize>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 10;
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
    // Every value reads, whatever its form.
    for (const QString &key : keys)
        (void)document.value(key);

    const QString key = keyOf(kind, data[1], keys);
    if (normalizedSettingsKey(key).isEmpty())
        return 0;
    const QVariant value = valueOf(kind, reinterpret_cast<const char *>(data + 2));
    const QByteArray after = document.withValues({{key, value}});
    const QString fault = iniRewriteFault(before, key, value, after);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().replace('\0', "\\0").constData());
        std::abort();
    }
    return 0;
}
