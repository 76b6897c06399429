#include "app/base/ini_text.h"

#include <QDataStream>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool isPlainKeyChar(ushort ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'
           || ch == '.';
}

// A key part: letters, digits, "_", "-" and "." as they are, "/" as "\",
// other characters as "%XX" (up to U+00FF) or "%UXXXX".
void appendKey(const QString &key, QByteArray &out)
{
    for (const QChar c : key) {
        ushort ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if (isPlainKeyChar(ch)) {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            char digits[4];
            for (int i = 3; i >= 0; --i) {
                digits[i] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            out.append(digits, 4);
        }
    }
}

bool isHexDigit(ushort ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// A value text: control characters, quotes and backslashes escaped,
// characters outside ASCII as "\x" and their hexadecimal code (a hex digit
// right after such a code escaped too, so that it does not join it); quoted
// when it holds ";", "," or "=" or starts or ends with a blank.
void appendValueText(const QString &text, QByteArray &out)
{
    const int start = out.size();
    bool quote = false;
    bool escapeHexDigit = false;
    for (const QChar c : text) {
        const ushort ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quote = true;
        if (escapeHexDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeHexDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    if (quote || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString bytesForm(const char *type, const QByteArray &bytes)
{
    return QLatin1String(type) + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// A value in the QSettings notation, before escaping.
QString valueForm(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: return bytesForm("@ByteArray(", value.toByteArray());
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        const bool dateTime = value.userType() == QMetaType::QDateTime;
        QByteArray streamed;
        {
            QDataStream stream(&streamed, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return bytesForm(dateTime ? "@DateTime(" : "@Variant(", streamed);
    }
    }
}

void appendValue(const QVariant &value, QByteArray &out)
{
    // A list of one item is written as that item, as the reader gives it.
    const bool list = value.userType() == QMetaType::QStringList
                      || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        appendValueText(valueForm(value), out);
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        // An empty list reads back as no value, whose list is empty.
        out += "@Invalid()";
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendValueText(valueForm(items.at(i)), out);
    }
}

} // namespace

QString normalizedSettingsKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QByteArray iniKeyText(const QString &key)
{
    QByteArray out;
    appendKey(key, out);
    return out;
}

QByteArray iniSectionLine(const QString &name)
{
    const QByteArray text = iniKeyText(name);
    if (text.isEmpty())
        return "[General]";
    // "[General]" is the general section in any letter case; a section of
    // that name is marked with "%", its letters kept.
    if (text.compare("general", Qt::CaseInsensitive) == 0)
        return "[%" + text + ']';
    return '[' + text + ']';
}

QByteArray iniValueText(const QVariant &value)
{
    QByteArray out;
    appendValue(value, out);
    return out;
}

QByteArray iniText(const QMap<QString, QVariant> &keys)
{
    // Section name, then its keys in name order.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        const QString key = normalizedSettingsKey(it.key());
        const int slash = key.indexOf(QLatin1Char('/'));
        sections[slash < 0 ? QString() : key.left(slash)].insert(slash < 0 ? key : key.mid(slash + 1), it.value());
    }
    QByteArray out;
    bool first = true;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (!first)
            out += '\n';
        first = false;
        out += iniSectionLine(section.key()) + '\n';
        for (auto key = section.value().constBegin(); key != section.value().constEnd(); ++key)
            out += iniKeyText(key.key()) + '=' + iniValueText(key.value()) + '\n';
    }
    return out;
}
