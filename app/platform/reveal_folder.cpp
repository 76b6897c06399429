/*
 * Reveals a folder in the file manager. On macOS it starts "open -R" detached. Elsewhere it first
 * tries the FileManager1 ShowFolders call on the session bus, and when that service is absent or
 * gives no reply it falls back to openDocument on the path. The path is made absolute first and
 * handed over as one argument or one URL.
 */
#include "app/platform/reveal_folder.h"

#include "app/platform/detached_program.h"
#include "app/platform/open_document.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

const char *const kService = "org.freedesktop.FileManager1";
const char *const kPath = "/org/freedesktop/FileManager1";
constexpr int kCallTimeoutMs = 5000;

bool showThroughBus(const QString &absolute)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Returning false here lets revealFolder fall back to openDocument.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kService)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kService), QStringLiteral("ShowFolders"));
    // ShowFolders takes a list of file URLs and a startup id; the empty string passes no startup
    // id.
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    // Blocks for up to five seconds; an error reply or a timeout counts as failure.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool revealFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // An absolute path never starts with "-", so no opener reads it as an
    // option.
    const QString absolute = QFileInfo(folder).absoluteFilePath();
#ifdef Q_OS_MACOS
    return startDetachedProgram(QStringLiteral("open"), {QStringLiteral("-R"), absolute});
#else
    if (showThroughBus(absolute))
        return true;
    return openDocument(absolute);
#endif
}
