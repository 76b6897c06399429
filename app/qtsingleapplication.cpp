#include "app/qtsingleapplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

const char kAck[] = "ack";
const int kPeerTimeoutMs = 5000;

// Reads one length-prefixed message from a connection and acknowledges it.
class PeerConnection : public QObject
{
public:
    explicit PeerConnection(QLocalSocket *socket)
        : QObject(socket), m_socket(socket)
    {
        connect(socket, &QLocalSocket::readyRead, this, [this] { readSome(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its message is dropped.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    }

private:
    void readSome()
    {
        m_buffer += m_socket->readAll();
        if (m_expected < 0) {
            if (m_buffer.size() < 4)
                return;
            QDataStream in(m_buffer.left(4));
            quint32 length = 0;
            in >> length;
            if (length > quint32(QtSingleApplication::kMaxMessageBytes)) {
                m_socket->abort();
                return;
            }
            m_expected = int(length);
            m_buffer.remove(0, 4);
        }
        if (m_buffer.size() < m_expected)
            return;
        if (m_buffer.size() > m_expected) {
            m_socket->abort();
            return;
        }
        // The message itself is not used.
        m_socket->write(kAck, 3);
        m_socket->flush();
        m_socket->disconnectFromServer();
        m_expected = -1;
        m_buffer.clear();
    }

    QLocalSocket *m_socket;
    QByteArray m_buffer;
    int m_expected = -1;
};

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString idKey(const QString &id)
{
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QString base = id.section(QLatin1Char('/'), -1);
    base.remove(QRegExp(QStringLiteral("[^A-Za-z0-9_.-]")));
    return QStringLiteral("%1-%2-%3").arg(base.left(32)).arg(::getuid()).arg(QString::fromLatin1(hash));
}

} // namespace

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv), m_id(id)
{
}

QtSingleApplication::~QtSingleApplication()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        delete m_lock;
        m_lock = nullptr;
    }
}

QString QtSingleApplication::lockFilePath() const
{
    return runtimeFolder() + QLatin1Char('/') + idKey(m_id) + QStringLiteral(".lock");
}

QString QtSingleApplication::serverName() const
{
    return runtimeFolder() + QLatin1Char('/') + idKey(m_id) + QStringLiteral(".sock");
}

bool QtSingleApplication::isRunning()
{
    if (m_asked)
        return m_otherRunning;
    m_asked = true;
    m_lock = new QLockFile(lockFilePath());
    // Never treat a live holder's lock as stale; a dead holder's lock is
    // recognised by its process id and taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_otherRunning = true;
        delete m_lock;
        m_lock = nullptr;
        return true;
    }
    startPeer();
    return false;
}

void QtSingleApplication::startPeer()
{
    const QString name = serverName();
    // We hold the lock, so a socket left at this path is a dead instance's.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name))
        return;
    QObject::connect(m_server, &QLocalServer::newConnection, m_server, [this] { acceptConnections(); });
}

void QtSingleApplication::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        new PeerConnection(socket);
}

bool QtSingleApplication::sendMessage(const QString &message, int timeoutMs)
{
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > kMaxMessageBytes)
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
