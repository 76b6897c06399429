/*
 * Reaches the sibling programs by a single-instance message or a detached start, and exports the
 * three compiled-in certificate chains. messageOrStart sends to the target's QtLocalPeer and
 * starts the program only when no acknowledgement comes. exportCertificates asks the user to
 * confirm, picks a folder and checks that every chain resource exists. It then copies each chain
 * through copyCertificateFile, which asks before replacing a file and rewrites line endings.
 */
#include "app/sibling_launch.h"

#include "app/base/dialogs.h"
#include "app/base/file_utils.h"
#include "app/local_peer.h"
#include "app/platform/detached_program.h"
#include "app/base/settings.h"
#include "app/base/shown_text.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace {

const char *const kFamilyId = "QX";
const char *const kLumoraId = "Lumora.app/Contents/MacOS/Lumora";
const char *const kScheduleId = "LumoraSchedule.app/Contents/MacOS/LumoraSchedule";
const int kWaitBeforeMessageMs = 1200;
const int kMessageTimeoutMs = 2000;

QString appName()
{
    return QLatin1String(kApplicationName);
}

// One chain: its resource path, the name appended to a folder (with a leading slash), and the name
// shown when it is missing. That last name ends in a space so that several join into one list.
struct ChainFile {
    const char *resource;
    const char *fileName;
    const char *missingName;
};
const ChainFile kChains[] = {
    {":/certs/chain.lumora_interop.pem", "/chain.lumora_interop.pem", "chain.lumora_interop.pem "},
    {":/certs/chain.lumora_cs_smpte.pem", "/chain.lumora_cs_smpte.pem", "chain.lumora_cs_smpte.pem "},
    {":/certs/chain.lumora_sm_smpte.pem", "/chain.lumora_sm_smpte.pem", "chain.lumora_sm_smpte.pem "},
};

// Message to the program holding `id`, after waiting while another family
// program holds the shared id; otherwise the program is started.
bool messageOrStart(const char *id, const QString &message, const QString &program, const QStringList &arguments)
{
    QtLocalPeer family(nullptr, QLatin1String(kFamilyId));
    QtLocalPeer target(nullptr, QLatin1String(id));
    // The wait is a fixed 1.2 seconds, not a poll; the message then has up to 2 seconds to be
    // acknowledged.
    if (family.isClient())
        sleepMs(kWaitBeforeMessageMs);
    if (target.sendMessage(message, kMessageTimeoutMs))
        return true;
    // Any failure to get an acknowledgement, no listener included, starts the program from the
    // settings path with the argument list.
    return startDetachedProgram(program, arguments);
}

bool askYesNo(const QString &text)
{
    // Only the first button, Yes, makes this return true.
    return Dialogs::ask(nullptr, QMessageBox::Question, appName(), text,
                        {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1)
           == 0;
}

} // namespace

bool launchLumoraTask()
{
    return messageOrStart(kLumoraId, QStringLiteral("-task"), g_settings.getLumoraPath(), {QStringLiteral("-task")});
}

bool isInstanceAnswering(const QString &id)
{
    QtLocalPeer peer(nullptr, id);
    // The empty message serves only as a probe.
    return peer.sendMessage(QString(), kMessageTimeoutMs);
}

bool launchLumoraSchedule(bool init)
{
    const QStringList arguments = init ? QStringList{QStringLiteral("-init")} : QStringList();
    return messageOrStart(kScheduleId, QString(), g_settings.getLumoraSchedulePath(), arguments);
}

bool launchSolvane()
{
    return startDetachedProgram(g_settings.getSolvanePath(), {});
}

bool exportCertificates()
{
    if (!askYesNo(QStringLiteral("Please make sure that there is no encryption or KDM generation in process.\nIf so "
                                 "the export process might fail.\nDo you wish to continue ?")))
        return false;
    QString folder = Dialogs::getExistingDirectory(
        nullptr, QStringLiteral("Select a folder to put %1's Certificates in").arg(appName()), QString());
    // Cancelling the folder dialog returns true, unlike declining the first question.
    if (folder.isEmpty())
        return true;
    // Backslashes become forward slashes, so the chain names, which begin with "/", append
    // cleanly.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));

    QString missing;
    // Every resource is checked before any copy, so a missing one leaves the chosen folder
    // untouched. Two missing chains appear space-separated in one message.
    for (const ChainFile &chain : kChains) {
        if (!QFile::exists(QLatin1String(chain.resource)))
            missing += QLatin1String(chain.missingName);
    }
    if (!missing.isEmpty()) {
        Dialogs::critical(nullptr, appName(),
                          QStringLiteral("Error: Export was unsuccessful, the following cert(s) %1 is missing from %2")
                              .arg(missing, QStringLiteral(":/certs/")));
        return false;
    }
    for (const ChainFile &chain : kChains)
        copyCertificateFile(folder, QLatin1String(chain.fileName), QString());
    Dialogs::ask(nullptr, QMessageBox::Information, appName(), QStringLiteral("Export completed"),
                 {QStringLiteral("&OK")}, 0);
    return true;
}

void copyCertificateFile(const QString &destinationFolder, const QString &fileName, const QString &sourceFolder)
{
    const QString destination = destinationFolder + fileName;
    if (QFile::exists(destination)) {
        if (!askYesNo(QStringLiteral("Certificate %1 exists in destination %2.\nDo you wish to overwrite ?")
                          .arg(shownPath(fileName), shownPath(destinationFolder))))
            return;
        // The existing file is removed first because QFile::copy does not overwrite.
        QFile::remove(destination);
    }
    if (!sourceFolder.isEmpty()) {
        QFile::copy(sourceFolder + fileName, destination);
        // A copy from a source folder is byte for byte, without the line rewriting below.
        return;
    }
    QFile source(QStringLiteral(":/certs") + fileName);
    if (!source.open(QIODevice::ReadOnly))
        Dialogs::critical(nullptr, appName(),
                          QStringLiteral("Failed to open certificate file %1").arg(shownPath(fileName)));
    QFile target(destination);
    if (!target.open(QIODevice::WriteOnly))
        Dialogs::critical(nullptr, appName(),
                          QStringLiteral("Failed to create dest certificate file %1").arg(shownPath(destination)));
    if (!source.isOpen() || !target.isOpen())
        return;
    // Line by line, every line (the last included) ended by one "\n".
    while (!source.atEnd()) {
        QByteArray line = source.readLine();
        // Stripping "\n" and then "\r" turns CRLF and LF endings alike into LF, and a last line
        // without an ending gains one. For example, "abc\r\n" is written as "abc\n".
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        target.write(line + '\n');
    }
}
