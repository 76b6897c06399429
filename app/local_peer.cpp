#include "app/local_peer.h"

#include "app/process_lock.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

// The wire format of the family's single-instance peers: a big-endian
// 32-bit length, the UTF-8 message, answered by "ack".
const char kAck[] = "ack";
const int kAnswerTimeoutMs = 5000;

// The user's runtime folder: XDG_RUNTIME_DIR when it names a folder, else a
// private folder in the temporary folder (TMPDIR, or /tmp when unset). Never
// anything else: an unusable TMPDIR must not move the lock to "/".
QString runtimeFolder()
{
    const QString xdg = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return QDir::cleanPath(xdg);
    QString temp = QFile::decodeName(qgetenv("TMPDIR"));
    if (temp.isEmpty())
        temp = QStringLiteral("/tmp");
    return QDir::cleanPath(temp) + QStringLiteral("/runtime-%1").arg(::getuid());
}

// The per-user name of an id: its last path step (safe characters only),
// the user id and a hash of the whole id.
QString idKey(const QString &id)
{
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QString base = id.section(QLatin1Char('/'), -1);
    base.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    return QStringLiteral("%1-%2-%3").arg(base.left(32)).arg(::getuid()).arg(QString::fromLatin1(hash));
}

// Acknowledges one framed message on a connection, then lets it go.
void answer(QLocalSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never finishes its message is dropped.
    QTimer::singleShot(kAnswerTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        *buffer += socket->readAll();
        if (buffer->size() < 4)
            return;
        QDataStream in(buffer->left(4));
        quint32 length = 0;
        in >> length;
        if (length > quint32(QtLocalPeer::kMaxMessageBytes) || buffer->size() > int(length) + 4) {
            socket->abort();
            return;
        }
        if (buffer->size() < int(length) + 4)
            return;
        socket->write(kAck, 3);
        socket->flush();
        socket->disconnectFromServer();
    });
}

} // namespace

QtLocalPeer::QtLocalPeer(QObject *parent, const QString &id) : QObject(parent), m_id(id) {}

QtLocalPeer::~QtLocalPeer()
{
    // The socket closes before the lock is let go.
    m_server.reset();
    m_lock.reset();
}

QString QtLocalPeer::lockFilePath() const
{
    return runtimeFolder() + QLatin1Char('/') + idKey(m_id) + QStringLiteral(".lock");
}

QString QtLocalPeer::serverName() const
{
    return runtimeFolder() + QLatin1Char('/') + idKey(m_id) + QStringLiteral(".sock");
}

QtLocalPeer::Claim QtLocalPeer::claim()
{
    if (m_server)
        return Claim::Taken;
    auto lock = std::make_unique<ProcessLock>(lockFilePath());
    switch (lock->tryAcquire()) {
    case ProcessLock::State::HeldElsewhere: return Claim::HeldElsewhere;
    case ProcessLock::State::Failed: m_error = lock->errorString(); return Claim::Failed;
    case ProcessLock::State::Acquired: break;
    }
    m_error.clear();
    m_lock = std::move(lock);
    QLocalServer::removeServer(serverName());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(serverName())) {
        QLocalServer *server = m_server.get();
        connect(server, &QLocalServer::newConnection, server, [server] {
            while (QLocalSocket *socket = server->nextPendingConnection())
                answer(socket);
        });
    }
    return Claim::Taken;
}

bool QtLocalPeer::sendMessage(const QString &message, int timeoutMs)
{
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > QtLocalPeer::kMaxMessageBytes)
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray packet;
    {
        QDataStream out(&packet, QIODevice::WriteOnly);
        out << quint32(bytes.size());
    }
    packet += bytes;
    socket.write(packet);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (reply.size() < 3 && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply.startsWith(kAck);
}
