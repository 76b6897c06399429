/*
 * Converts Qt text to UTF-8 and hands it to zovadu::shownText with a length limit, so every
 * message escapes and cuts text one way; paths get the path limit.
 */
#include "app/base/shown_text.h"

#include <zovadu/cxx/message_text.h>

#include <QByteArray>

#include <string_view>

namespace {

QString shown(const QByteArray &bytes, size_t max)
{
    return QString::fromStdString(
        zovadu::shownText(std::string_view(bytes.constData(), size_t(bytes.size())), '\0', max));
}

} // namespace

QString shownText(const QString &text)
{
    return shown(text.toUtf8(), zovadu::kShownTextMax);
}

QString shownPath(const QString &path)
{
    return shown(path.toUtf8(), zovadu::kShownPathMax);
}

QString shownPath(const QByteArray &bytes)
{
    return shown(bytes, zovadu::kShownPathMax);
}
