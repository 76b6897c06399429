#include "app/base/shown_text.h"

#include "zovadu/src/shown_text.h"

#include <QByteArray>

#include <string_view>

namespace {

QString shown(const QString &text, size_t max)
{
    const QByteArray bytes = text.toUtf8();
    return QString::fromStdString(
        zovadu::shownText(std::string_view(bytes.constData(), size_t(bytes.size())), '\0', max));
}

} // namespace

QString shownText(const QString &text)
{
    return shown(text, zovadu::kShownTextMax);
}

QString shownPath(const QString &path)
{
    return shown(path, zovadu::kShownPathMax);
}
