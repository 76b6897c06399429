// The promise of a settings-file rewrite, checked on one key: setting `key`
// to `value` in `before` changes the text only where that key's value
// stands (or adds its line, and no more, when the key is new), every other
// key comes back with the very bytes of its value, and the key reads back as
// the value set.
#pragma once

#include "app/base/ini_document.h"
#include "app/base/ini_text.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>

// What is wrong with `after`, the rewrite of `before` with `key` set to
// `value`; empty when the rewrite keeps its promise.
inline QString iniRewriteFault(const QByteArray &before, const QString &key, const QVariant &value,
                               const QByteArray &after)
{
    const IniDocument old(before);
    const IniDocument now(after);
    const QString name = normalizedSettingsKey(key);
    const QByteArray text = iniValueText(value);
    int start = 0;
    int end = 0;
    if (old.valueSpan(name, start, end)) {
        if (after != before && after != before.left(start) + text + before.mid(end))
            return QStringLiteral("more than the value of %1 changed").arg(name);
    } else {
        const int grown = after.size() - before.size();
        int prefix = 0;
        const int most = std::min(before.size(), after.size());
        while (prefix < most && before.at(prefix) == after.at(prefix))
            ++prefix;
        int suffix = 0;
        while (suffix < most - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
            ++suffix;
        if (grown <= 0 || prefix + suffix < before.size())
            return QStringLiteral("the new key %1 is not one insertion").arg(name);
    }
    if (!now.contains(name) || iniValueText(now.value(name)) != text)
        return QStringLiteral("%1 does not read back as set").arg(name);
    const QStringList oldKeys = old.keys();
    const QStringList nowKeys = now.keys();
    QSet<QString> keys(oldKeys.begin(), oldKeys.end());
    keys.insert(name);
    if (QSet<QString>(nowKeys.begin(), nowKeys.end()) != keys)
        return QStringLiteral("other keys came or went");
    for (const QString &other : oldKeys) {
        if (other == name)
            continue;
        int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
        old.valueSpan(other, s1, e1);
        now.valueSpan(other, s2, e2);
        if (before.mid(s1, e1 - s1) != after.mid(s2, e2 - s2))
            return QStringLiteral("the value of %1 changed").arg(other);
    }
    return QString();
}
